/*
 * Adds and removes window classes in the process-wide registry, holding its mutex across check and
 * change so that two threads cannot both register a name.
 */
#include "platform/system/LogSink.h"
#include "platform/window/WindowInternals.h"

namespace platform {

bool RegisterWindowClass(const WindowClass& windowClass) {
    if (windowClass.name.empty()) {
        platform::Log("Window class without a name");
        return false;
    }
    detail::Registry& registry = detail::GetRegistry();
    std::lock_guard lock(registry.mutex);
    // An existing entry is left untouched by emplace.
    if (!registry.classes.emplace(windowClass.name, windowClass).second) {
        platform::Log("Window class already registered: " + windowClass.name);
        return false;
    }
    return true;
}

bool UnregisterWindowClass(const std::string& name) {
    detail::Registry& registry = detail::GetRegistry();
    std::lock_guard lock(registry.mutex);
    for (const auto& [handle, record] : registry.windows) {
        // A window being destroyed still counts until DestroyWindow erases it.
        if (record->className == name) return false;
    }
    return registry.classes.erase(name) > 0;
}

}  // namespace platform
