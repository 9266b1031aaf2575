// Fuzz target: a character's "Sounds.xml", loading the sounds it names on a loopback output.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/SoundManager.h"
#include "engine/SoundsXml.h"
#include "platform/audio/LoopbackAudioDevice.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

SoundManager& Sounds() {
    static const auto sounds = [] {
        auto made = std::make_unique<SoundManager>(
            []() -> std::unique_ptr<platform::AudioDevice> {
                // A loopback output lets sounds load on machines without sound hardware.
                return platform::LoopbackAudioDevice::Open();
            },
            L"");
        made->Init();
        std::error_code error;
        // Links the scratch folder's "Sounds" to Pip's real ones, so that files named in an input
        // can be found there. Removing the scratch folder at exit deletes the link, not the sounds
        // behind it.
        std::filesystem::create_directory_symlink(fuzz::PipFolder() + "Sounds",
                                                  fuzz::Scratch() + "Sounds", error);
        return made;
    }();
    return *sounds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One manager serves every input, so its state carries over between them.
    SoundManager& sounds = Sounds();
    fuzz::WriteInput(data, size, "XML/Sounds.xml");
    ReadSoundsXml(sounds, fuzz::Scratch());
    return 0;
}
