// Crashes in the way its argument names, with nothing of its own installed: the crash handling
// it meets is what loading the engine library set up.
#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "engine/VnStart.h"
#include "platform/crash/CrashHandler.h"

namespace {

// Deep enough to run off any thread's stack; the limit only keeps the compiler content.
[[gnu::noinline]] int Recurse(int depth) {
    volatile char frame[256];
    frame[0] = char(depth);
    if (depth > 100000000) return frame[0];
    return Recurse(depth + 1) + frame[0];
}

void Crash(const char* how) {
    if (std::strcmp(how, "segv") == 0) {
        // Not null: the sanitizers would report a null store before it faults.
        // The address is read at run time so the optimiser cannot reason about it.
        volatile std::uintptr_t address = 16;
        volatile int* nowhere = reinterpret_cast<volatile int*>(address);
        *nowhere = 1;
    } else if (std::strcmp(how, "overflow") == 0) {
        Recurse(0);
    } else if (std::strcmp(how, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(how, "terminate") == 0) {
        std::terminate();
    } else if (std::strcmp(how, "bus") == 0) {
        raise(SIGBUS);
    } else if (std::strcmp(how, "ill") == 0) {
        raise(SIGILL);
    } else if (std::strcmp(how, "fpe") == 0) {
        raise(SIGFPE);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Keeps the engine library linked: its load is what installs the handling.
    volatile auto keepLinked = &VnStart;
    (void)keepLinked;
    if (argc < 2) return 2;
    if (argc > 2 && std::strcmp(argv[2], "thread") == 0) {
        std::thread worker([&] {
            platform::PrepareThreadForCrashReports();
            Crash(argv[1]);
        });
        worker.join();
    } else {
        Crash(argv[1]);
    }
    return 0;
}
