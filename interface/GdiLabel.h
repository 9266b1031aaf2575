#pragma once
// A picture placed relative to its parent that can show one of two pictures.
#include "interface/GdiBase.h"

class GdiLabel : public GdiBase {
  public:
    GdiLabel(platform::ImgDecoder* decoder, const std::string& path, const std::string& secondPath,
             int offsetX, int offsetY, GdiBase* parent);
    void UpdatePosition() override;
    void SwapImages();

  private:
    int offsetX_ = 0, offsetY_ = 0;
    GdiPicture second_;
};
