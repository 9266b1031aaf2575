#include "platform/graphics/PictureSize.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace platform {

bool PictureFileFits(const std::string& path, std::string* error) {
    int width = 0, height = 0;
    if (gdk_pixbuf_get_file_info(path.c_str(), &width, &height) == nullptr) {
        if (error) *error = "not a picture: " + path;
        return false;
    }
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
        if (error) {
            *error = "picture of " + std::to_string(width) + "x" + std::to_string(height) +
                     " beyond " + std::to_string(kMaxPictureSide) + " a side: " + path;
        }
        return false;
    }
    return true;
}

}  // namespace platform
