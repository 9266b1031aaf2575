#pragma once
// Base of every interface element: one layered, topmost popup window per element, showing
// one premultiplied 32-bit picture times a constant alpha. Elements are positioned in screen
// pixels; a dragged element follows the cursor and carries its children.
#include <cstdint>
#include <string>

#include "interface/GdiPicture.h"
#include "platform/window/Window.h"

class GdiBase {
  public:
    // With a given action code: window class "GDI_%3.3d".
    GdiBase(GdiBase* parent, int actionCode);
    // With the next automatic id: window class "GDI_AUTO_%3.3d".
    explicit GdiBase(GdiBase* parent);
    virtual ~GdiBase();
    GdiBase(const GdiBase&) = delete;
    GdiBase& operator=(const GdiBase&) = delete;

    // A collider picture in one step: automatic id, no parent, shown fully transparent.
    static GdiBase* Create(platform::ImgDecoder* decoder, const std::string& path, int x, int y);

    virtual void Redraw(std::uint8_t alpha, int sourceX, int sourceY);
    virtual GdiBase* FindByHandle(platform::WindowHandle window);
    virtual GdiBase* FindByAction(int code);
    // True when the element handled the message.
    virtual bool HandleMessage(unsigned message, std::intptr_t param);
    virtual const char* TypeName() const { return "Element"; }
    virtual void Hide();
    virtual void Show();
    virtual void SetPressed(bool on) {}
    virtual void OnTick();
    virtual void RepositionChildren() {}
    virtual void UpdateObstacle(bool moving) {}
    virtual void UpdatePosition() {}

    // Registers the element's own class and creates its hidden window; without a class of
    // its own (the name is taken) the element stays windowless for good.
    void CreateGdiWindow();
    // Decodes the element's picture; the element takes its size.
    void LoadImage(platform::ImgDecoder* decoder, const std::string& path);
    // Shows the element at its rectangle above other windows (placing it the first time).
    void PlaceAndShow();
    void MoveTo(int x, int y);
    void SetTopmost(bool show);
    void DragFollow();

    platform::WindowHandle Window() const { return window_; }
    GdiBase* Parent() const { return parent_; }
    int ActionCode() const { return actionCode_; }
    const std::string& ClassName() const { return className_; }
    std::uint8_t Alpha() const { return alpha_; }
    int X() const { return x_; }
    int Y() const { return y_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool IsVisible() const { return visible_; }
    bool IsDragging() const { return dragging_; }
    void SetDragging(bool on) { dragging_ = on; }

  protected:
    // The picture shown; subclasses exchange it with their second picture.
    GdiPicture picture_;
    GdiBase* parent_ = nullptr;
    int actionCode_ = -1;
    platform::WindowHandle window_ = nullptr;
    std::string className_;
    std::uint8_t alpha_ = 0;
    int x_ = 0, y_ = 0;
    int width_ = 0, height_ = 0;
    bool dragging_ = false;
    bool visible_ = true;
};

// Whether the left button is down with no release waiting: a drag follows the cursor only
// then. A release a busy thread has not handled yet ends the following at once, also when
// the button is down again for the next press, so the element does not go after a pointer
// that has let go of it.
bool DragButtonHeld();

// The cursor position stored at the last left-button press on an element (process-wide).
struct GdiDragPoint {
    int x = 0, y = 0;
};
GdiDragPoint& DragPoint();

// The window procedure of every element class: runs under the engine lock (an action that
// opens a menu or a message box lets go of it while that is open).
platform::LResult GdiWindowProc(platform::WindowHandle window, unsigned message,
                                platform::WParam wParam, platform::LParam lParam);

// Quiet move: position only, no activation, no restacking.
inline constexpr unsigned kQuietMoveFlags = 0x53D;
