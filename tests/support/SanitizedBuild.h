#pragma once
// Whether the tests were built under a sanitizer (the address or the thread checker), and how
// much slower the game runs there: each frame takes several times the processor time and
// advances the world by the largest step, over which a hanging body sags further below the
// pointer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
inline constexpr double kSlowness = kSanitizedBuild ? 2.5 : 1.0;
