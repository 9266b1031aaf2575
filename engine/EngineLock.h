#pragma once
// The one lock guarding everything both threads reach (engine flags, character, interface,
// catalogue, sound manager, mouse data). Recursive: the frame takes it again inside the loop's
// hold. The main thread never waits for the engine thread while holding it.
#include <mutex>

std::recursive_mutex& EngineLock();

using EngineLockGuard = std::lock_guard<std::recursive_mutex>;
