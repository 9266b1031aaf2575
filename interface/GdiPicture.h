#pragma once
// A decoded interface picture, premultiplied once, owned until released or exchanged.
#include <string>

#include "platform/graphics/ImageDecoder.h"

class GdiPicture {
  public:
    GdiPicture() = default;
    ~GdiPicture() { Release(); }
    GdiPicture(GdiPicture&& other) noexcept { Swap(other); }
    GdiPicture& operator=(GdiPicture&& other) noexcept {
        Swap(other);
        return *this;
    }
    GdiPicture(const GdiPicture&) = delete;
    GdiPicture& operator=(const GdiPicture&) = delete;

    // Decodes and premultiplies. A file that cannot be decoded leaves no picture and returns
    // false; width and height report what the decoder delivered (0 x 0 then).
    bool Load(platform::ImgDecoder* decoder, const std::string& path);
    void Release();
    void Swap(GdiPicture& other) noexcept;

    platform::Surface* Bitmap() const { return bitmap_; }
    int Width() const { return bitmap_ ? bitmap_->Width() : 0; }
    int Height() const { return bitmap_ ? bitmap_->Height() : 0; }

  private:
    platform::ImgPicture* picture_ = nullptr;
    platform::Surface* bitmap_ = nullptr;
};
