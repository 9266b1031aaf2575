#pragma once
// Thread-safety attributes: clang's -Wthread-safety checks at compile time that what a
// capability guards is touched only with it held (tools/check-thread-safety.sh runs it over
// the annotated files); other compilers see nothing.
#if defined(__clang__)
#define GLIM_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define GLIM_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(name) GLIM_THREAD_ATTRIBUTE(capability(name))
#define SCOPED_CAPABILITY GLIM_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(capability) GLIM_THREAD_ATTRIBUTE(guarded_by(capability))
#define REQUIRES(...) GLIM_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) GLIM_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) GLIM_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) GLIM_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) GLIM_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
// For the few functions that implement a capability's own holds.
#define NO_THREAD_SAFETY_ANALYSIS GLIM_THREAD_ATTRIBUTE(no_thread_safety_analysis)
