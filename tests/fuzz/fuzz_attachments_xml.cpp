// Fuzz target: A character's "Attachments.xml".
#include <cstddef>
#include <cstdint>

#include "characters/Attachment.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The result is dropped, since the run only has to get through the read without crashing.
    ReadAttachmentsXml(fuzz::WriteInput(data, size, "Attachments.xml"));
    return 0;
}
