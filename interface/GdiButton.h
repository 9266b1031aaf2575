#pragma once
// The clickable element: a picture placed relative to its parent, optionally with a second
// picture shown while hovered (push button) or while on (toggle button).
#include "engine/EngineLock.h"
#include "interface/GdiBase.h"

class GdiButton : public GdiBase {
  public:
    // Element and button fields only, no window (sliders build their own).
    GdiButton(GdiBase* parent, int actionCode, int offsetX, int offsetY);
    GdiButton(GdiBase* parent, int offsetX, int offsetY);

    // Window, first picture and, when secondPath decodes, the second picture.
    static GdiButton* Create(platform::ImgDecoder* decoder, const std::string& path,
                             const std::string& secondPath, int offsetX, int offsetY, bool toggle,
                             GdiBase* parent, int actionCode);
    static GdiButton* CreatePlain(platform::ImgDecoder* decoder, const std::string& path,
                                  int offsetX, int offsetY, GdiBase* parent, int actionCode);

    const char* TypeName() const override { return "Button"; }
    void OnTick() override;
    void UpdatePosition() override;
    virtual void Toggle();
    virtual void SetState(bool on) REQUIRES(EngineLock());

    // Exchanges the two pictures and flips the state.
    void SwapImages();
    bool IsToggle() const { return toggle_; }
    bool State() const { return state_; }
    bool HasSecondPicture() const { return second_.Bitmap() != nullptr; }

  protected:
    void BuildWindow(platform::ImgDecoder* decoder, const std::string& path,
                     const std::string& secondPath);
    void LoadSecondPicture(platform::ImgDecoder* decoder, const std::string& path);

    int offsetX_ = 0, offsetY_ = 0;
    GdiPicture second_;
    bool toggle_ = false;
    bool state_ = false;
    bool hovered_ = false;
};

// Carries out the element's action (codes close .. showAmalgamizer); null does nothing.
void ExecuteAction(GdiBase* element) REQUIRES(EngineLock());
