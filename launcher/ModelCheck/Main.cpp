// Loads one model file (the only argument) as the game would and exits 0 only when it loads.
// The game runs this before it loads a model from a pack: whatever the file does to the model
// library, it does it to this process, held to a memory and a processor-time limit.
#include <sys/resource.h>

#include "platform/model/AnimationControllerImport.h"
#include "platform/model/ModelCheck.h"

#if defined(__SANITIZE_ADDRESS__)
#define GLIM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLIM_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef GLIM_ADDRESS_SANITIZER
// The sanitizer reserves terabytes of address space, so the address-space limit cannot apply;
// its allocator enforces the same bound instead.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}
#endif

namespace {

void Limit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    setrlimit(resource, &limit);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Limit(RLIMIT_CORE, 0);
#ifndef GLIM_ADDRESS_SANITIZER
    Limit(RLIMIT_AS, platform::kModelCheckMemoryBytes);
#endif
    Limit(RLIMIT_CPU, platform::kModelCheckCpuSeconds);
    platform::FrameNameList model;
    return model.LoadFromX(argv[1], nullptr) ? 0 : 1;
}
