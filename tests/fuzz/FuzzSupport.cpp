/*
 * Gives the fuzz targets a scratch folder to write each input into and a character for the readers
 * that need one. Both are function-local statics, made on first use and shared by every later
 * input of the process, so whatever one input changes in the character is still there for the
 * next.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "characters/Character.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"

namespace fuzz {

namespace {

// The library installs the game's crash handler as it loads. The fuzz engine installs its own
// only where none is, and only its own reports a crash with the input that caused it.
[[maybe_unused]] const bool gameCrashHandlerRemoved = [] {
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(signal, SIG_DFL);
    return true;
}();

class ScratchFolder {
  public:
    ScratchFolder() {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        path = std::string(base) + "/glim-fuzz-XXXXXX";
        // mkdtemp replaces the six X's in place, so they must still end the path here; the slash
        // is added only afterwards.
        if (mkdtemp(path.data()) == nullptr) std::abort();
        path += "/";
    }
    ~ScratchFolder() {
        // With an error code a failed removal is ignored instead of throwing out of a destructor
        // at exit.
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string path;
};

}  // namespace

const std::string& Scratch() {
    static const ScratchFolder folder;
    return folder.path;
}

std::string WriteInput(const std::uint8_t* data, std::size_t size, const std::string& name) {
    const std::string path = Scratch() + name;
    // The name may hold folders: "XML/Sounds.xml" needs "XML/" made first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Truncating keeps the tail of a longer earlier input out of this one.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

std::string PipFolder() { return GetExeDirectoryA() + "Glimmerons/Pip/"; }

Character& Pip() {
    // Made before the character and, as statics go in reverse order, destroyed after it.
    static const auto renderer = std::make_unique<Renderer>();
    static const auto character = [] {
        const std::string folder = PipFolder();
        auto made = std::make_unique<Character>(
            NarrowToWide(folder + "Model/Pip.x"), NarrowToWide(folder + "XML/Animation.xml"),
            NarrowToWide(folder + "XML/Ragdoll.xml"), 0.0f, 0.0f, 0.0f);
        // Targets use both without a check.
        if (!made->mesh || !made->behavior) std::abort();
        return made;
    }();
    return *character;
}

}  // namespace fuzz
