#pragma once
// A toggle button with a label beside it; the label is placed relative to the box's parent.
#include <memory>

#include "interface/GdiButton.h"
#include "interface/GdiLabel.h"

class GdiCheckBox : public GdiButton {
  public:
    GdiCheckBox(int actionCode, platform::ImgDecoder* decoder, int x, int y,
                const std::string& boxPath, const std::string& boxSecondPath,
                const std::string& labelPath, const std::string& labelSecondPath, int labelX,
                int labelY, GdiBase* parent);
    ~GdiCheckBox() override;

    void Redraw(std::uint8_t alpha, int sourceX, int sourceY) override;
    void OnTick() override {}
    void UpdatePosition() override;
    void Toggle() override;
    void Hide() override;
    void Show() override;

  private:
    std::unique_ptr<GdiLabel> label_;
};
