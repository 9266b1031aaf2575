// Loads one model file (the only argument) as the game would and exits 0 only when it loads.
// The game runs this before it loads a model from a pack: whatever the file does to the model
// library, it does it to this process, held to a memory and a processor-time limit.
#include <sys/resource.h>

#include "platform/model/AnimationControllerImport.h"
#include "platform/model/ModelCheck.h"

#if defined(__SANITIZE_ADDRESS__)
#define GLIM_ADDRESS_SANITIZER 1
#elif defined(__SANITIZE_THREAD__)
#define GLIM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLIM_ADDRESS_SANITIZER 1
#elif __has_feature(thread_sanitizer)
#define GLIM_THREAD_SANITIZER 1
#endif
#endif

// A sanitizer maps terabytes of shadow memory before main, so the address-space limit would
// refuse every later allocation; its allocator refuses each allocation over the same bound
// instead (kModelCheckMemoryBytes, in MiB).
#if defined(GLIM_ADDRESS_SANITIZER) || defined(GLIM_THREAD_SANITIZER)
static_assert(platform::kModelCheckMemoryBytes == 1024ull << 20);
#define GLIM_ALLOCATOR_BOUND "allocator_may_return_null=1:max_allocation_size_mb=1024"
#endif
#ifdef GLIM_ADDRESS_SANITIZER
extern "C" const char* __asan_default_options() { return GLIM_ALLOCATOR_BOUND; }
#endif
#ifdef GLIM_THREAD_SANITIZER
extern "C" const char* __tsan_default_options() { return GLIM_ALLOCATOR_BOUND; }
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
#if !defined(GLIM_ADDRESS_SANITIZER) && !defined(GLIM_THREAD_SANITIZER)
    Limit(RLIMIT_AS, platform::kModelCheckMemoryBytes);
#endif
    Limit(RLIMIT_CPU, platform::kModelCheckCpuSeconds);
    platform::FrameNameList model;
    return model.LoadFromX(argv[1], nullptr) ? 0 : 1;
}
