/*
 * Keeps the state the window layer rests on: one context per thread and one registry for the
 * process. CurrentThread makes the context on first use; it goes at thread exit or through
 * ShutdownWindowThread, windows first, then the event source, then the X connection. Lookups take
 * the registry mutex and hand out shared pointers, so a record found by a caller stays valid after
 * its removal from the map.
 */
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "platform/window/WindowInternals.h"

namespace platform::detail {

ThreadQueue::ThreadQueue() : wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ThreadQueue::~ThreadQueue() {
    if (wakeFd >= 0) close(wakeFd);
}

void ThreadQueue::Wake() {
    const uint64_t one = 1;
    // Wakes add up in the eventfd counter, so several before a drain leave it readable just once.
    // A full counter makes the write fail, but the descriptor is readable then anyway, so the
    // result can be ignored.
    if (wakeFd >= 0) (void)!write(wakeFd, &one, sizeof one);
}

void ThreadQueue::DrainWake() {
    uint64_t count = 0;
    // One read returns the whole count and resets it to zero; with no wake pending it fails at
    // once because the descriptor is non-blocking.
    if (wakeFd >= 0) (void)!read(wakeFd, &count, sizeof count);
}

namespace {

// Windows are destroyed while the context is still reachable (their WM_DESTROY handlers
// and DestroyWindow use it), then the context itself goes.
struct ContextHolder {
    std::unique_ptr<ThreadContext> context;
    void Reset() {
        if (!context) return;
        // This is a copy, since DestroyWindow erases from the registry while the loop runs. A
        // window already destroyed along with its owner is simply refused.
        std::vector<std::shared_ptr<WindowRecord>> windows = ThreadWindows();
        // Newest first, so owned windows go before their owners.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) DestroyWindow((*it)->handle);
        context.reset();
    }
    ~ContextHolder() { Reset(); }
};
thread_local ContextHolder currentThread;

}  // namespace

ThreadContext& CurrentThread() {
    if (!currentThread.context) {
        currentThread.context = std::make_unique<ThreadContext>();
        currentThread.context->queue->owner = std::this_thread::get_id();
    }
    return *currentThread.context;
}

bool HasCurrentThread() { return currentThread.context != nullptr; }

void ResetCurrentThread() { currentThread.Reset(); }

Display* ThreadContext::EnsureDisplay() {
    if (display == nullptr && !displayTried) {
        // Set before the attempt, so a failed open is not repeated on later calls.
        displayTried = true;
        display = OpenOwnDisplay();
    }
    return display;
}

ThreadContext::~ThreadContext() {
    if (source != nullptr) {
        g_source_destroy(source);
        g_source_unref(source);
        source = nullptr;
    }
    if (display != nullptr) {
        // Must come before XCloseDisplay, which frees the Display.
        UnregisterOwnDisplay(display);
        XCloseDisplay(display);
        display = nullptr;
    }
}

Registry& GetRegistry() {
    static Registry* registry = new Registry;  // lives until exit; threads may outlive main
    return *registry;
}

std::shared_ptr<WindowRecord> FindRecord(WindowHandle window) {
    if (window == nullptr) return nullptr;
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.windows.find(window);
    return it == registry.windows.end() ? nullptr : it->second;
}

WindowHandle FindByXWindow(::Window xwindow) {
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.byXWindow.find(xwindow);
    return it == registry.byXWindow.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<WindowRecord>> ThreadWindows() {
    Registry& registry = GetRegistry();
    std::vector<std::shared_ptr<WindowRecord>> result;
    {
        std::lock_guard lock(registry.mutex);
        for (auto& [handle, record] : registry.windows) {
            if (record->ownerThread == std::this_thread::get_id()) result.push_back(record);
        }
    }
    // The map has no order. Handles are given out in rising steps, so sorting by handle gives
    // creation order.
    std::sort(result.begin(), result.end(),
              [](const auto& a, const auto& b) { return a->handle < b->handle; });
    return result;
}

void QueueOwn(ThreadContext& thread, const Message& message) {
    std::lock_guard lock(thread.queue->mutex);
    thread.queue->posted.push_back(message);
}

}  // namespace platform::detail

namespace platform {

void ShutdownWindowThread() { detail::ResetCurrentThread(); }

}  // namespace platform
