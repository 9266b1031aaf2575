/*
 * Passes each request of the renderer to the window layer, for the one window handle given at
 * construction. It keeps no picture, size or position of its own, and the results of keeping or
 * showing a picture come back unchanged from the window layer. A kept picture is known only by the
 * caller's key, so the same key must be used to keep, show and drop it.
 */
#pragma once
// The desktop window as the renderer sees it: a colour-key layered window of the window layer
// that the renderer sizes, moves and paints.
#include "engine/Renderer.h"
#include "platform/window/Messages.h"
#include "platform/window/StoredPictures.h"
#include "platform/window/Window.h"

class RendererDesktopWindow : public RendererWindow {
  public:
    explicit RendererDesktopWindow(platform::WindowHandle window) : window_(window) {}

    // Shown at the top, sized, neither moved nor redrawn.
    void ShowAtSize(int width, int height) override {
        // SWP_NOMOVE makes the zero position ignored; SWP_NOZORDER is left out so that the call
        // can still raise the window.
        platform::SetWindowPos(
            window_, true, 0, 0, width, height,
            platform::SWP_NOMOVE | platform::SWP_NOREDRAW | platform::SWP_SHOWWINDOW);
    }
    // Neither sized, restacked, redrawn nor activated: the keyboard focus stays where it is.
    void MoveTo(int x, int y) override {
        // SWP_NOSIZE makes the zero size ignored, and SWP_NOZORDER does the same for the stacking
        // argument.
        platform::SetWindowPos(window_, true, x, y, 0, 0,
                               platform::SWP_NOSIZE | platform::SWP_NOZORDER |
                                   platform::SWP_NOREDRAW | platform::SWP_NOCOPYBITS |
                                   platform::SWP_NOOWNERZORDER | platform::SWP_NOSENDCHANGING |
                                   platform::SWP_NOACTIVATE);
    }
    void Present(const std::uint8_t* bgra, int width, int height, int stride,
                 const platform::PixelBox& changed) override {
        platform::PresentPixelsPart(window_, bgra, width, height, stride,
                                    {changed.left, changed.top, changed.right, changed.bottom});
    }
    void PresentAt(int x, int y, const std::uint8_t* bgra, int width, int height, int stride,
                   const platform::PixelBox& changed) override {
        // One call replaces the base class's present followed by a move, which could briefly show
        // the new picture at the old place.
        platform::PresentPixelsPartAt(window_, x, y, bgra, width, height, stride,
                                      {changed.left, changed.top, changed.right, changed.bottom});
    }
    bool Keep(std::uint64_t key, const platform::PixelBox& box,
              const std::function<bool(std::size_t bytes)>& fits) override {
        // The caller's memory budget is applied through `fits`, so no limit is checked here.
        return platform::StoreShownPicture(window_, key, {box.left, box.top, box.right, box.bottom},
                                           fits);
    }
    bool ShowKept(std::uint64_t key, const platform::PixelBox& clear) override {
        return platform::ShowStoredPicture(window_, key,
                                           {clear.left, clear.top, clear.right, clear.bottom});
    }
    void DropKept(std::uint64_t key) override { platform::DropStoredPicture(window_, key); }

  private:
    platform::WindowHandle window_;
};
