/*
 * Loads a picture file into a 32-bit premultiplied bitmap and releases or exchanges it, with
 * picture_ and bitmap_ set, cleared and swapped together.
 */
#include "interface/GdiPicture.h"

#include <utility>

bool GdiPicture::Load(platform::ImgDecoder* decoder, const std::string& path) {
    Release();
    if (decoder == nullptr || path.empty()) return false;
    if (!platform::ImgNewDIBFromFile(decoder, path.c_str(), &picture_) || picture_ == nullptr)
        return false;
    std::uint8_t* pixels = nullptr;
    platform::ImgGetHandle(picture_, &bitmap_, &pixels);
    // Premultiplying needs an alpha channel, so other depths are refused and released.
    if (bitmap_ == nullptr || bitmap_->BitsPerPixel() != 32) {
        Release();
        return false;
    }
    bitmap_->Premultiply();
    return true;
}

void GdiPicture::Release() {
    // Only picture_ is deleted; bitmap_ is a view into it and must be cleared with it.
    platform::ImgDeleteDIBSection(picture_);
    picture_ = nullptr;
    bitmap_ = nullptr;
}

void GdiPicture::Swap(GdiPicture& other) noexcept {
    std::swap(picture_, other.picture_);
    std::swap(bitmap_, other.bitmap_);
}
