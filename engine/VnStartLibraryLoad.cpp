// Work done when the engine library is loaded, before the program's own start-up: crash
// handling is in force from here on, and the engine lock exists before any thread takes it.
#include "engine/EngineLock.h"
#include "platform/crash/CrashHandler.h"

namespace {

struct LibraryLoad {
    LibraryLoad() {
        platform::InstallCrashHandler();
        EngineLock();
    }
};

const LibraryLoad libraryLoad;

}  // namespace
