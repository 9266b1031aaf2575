// Fuzz target: a picture file (interface pictures, collider pictures) through the decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/ImageDecoder.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Made once and kept for the whole run, so inputs don't pay for a new decoder. Failing to make
    // one aborts, as no input could be tested.
    static platform::ImgDecoder* const decoder = [] {
        platform::ImgDecoder* made = nullptr;
        if (!platform::ImgNewDecoder(&made)) std::abort();
        return made;
    }();
    platform::ImgPicture* picture = nullptr;
    // The picture is released only after a successful load, or memory would grow with each good
    // input.
    if (platform::ImgNewDIBFromFile(decoder, fuzz::WriteInput(data, size, "picture").c_str(),
                                    &picture))
        platform::ImgDeleteDIBSection(picture);
    return 0;
}
