/*
 * Gives each thread a message queue fed by posts, sends from other threads, paint requests and X
 * events. Senders change the queue under its mutex and then wake the owner, which may be asleep in
 * poll. The owner takes messages through TakeMessage, either by looping over GetMessage and
 * DispatchMessage or through a GLib source on the default main context. ServeThreadWhileModal
 * performs one step of either kind for nested loops. A quit is a flag beside the queue, not an
 * entry in it.
 */
#include "platform/window/MessageLoop.h"

#include <poll.h>

#include <atomic>
#include <chrono>
#include <unordered_map>
#include <vector>

#include "platform/window/WindowInternals.h"

namespace platform {

namespace detail {

// Reads X events until none is left. Filters see an event first, and one that returns true
// consumes it, so no message is made from it.
void PumpXEvents(ThreadContext& thread) {
    Display* display = thread.display;
    if (display == nullptr) return;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (RunEventFilters(thread, event)) continue;
        TranslateXEvent(thread, event);
    }
}

// Runs on the receiving thread and answers requests in order of arrival. No lock is held during
// the dispatch, because the window procedure may itself post or send and would need the queue's
// mutex again.
void HandleIncomingSends(ThreadContext& thread) {
    for (;;) {
        std::shared_ptr<SendRequest> request;
        {
            std::lock_guard lock(thread.queue->mutex);
            if (thread.queue->sends.empty()) return;
            request = thread.queue->sends.front();
            thread.queue->sends.pop_front();
        }
        {
            std::lock_guard lock(request->mutex);
            // The sender gave up before its message was started, so it is not delivered. If it
            // gives up during the dispatch, the message still runs and the answer is stored
            // unread.
            if (request->abandoned) continue;
        }
        const LResult result = DispatchMessage(request->message);
        {
            std::lock_guard lock(request->mutex);
            request->result = result;
            request->done = true;
        }
        request->answered.notify_all();
    }
}

namespace {

// Takes one message; WM_QUIT only when allowQuit and nothing else is waiting.
bool TakeMessage(ThreadContext& thread, Message* message, bool allowQuit) {
    // Drained before the queue is examined: a wake that comes later stays readable and ends the
    // next poll. In the opposite order it could be swallowed and the thread would sleep over new
    // work.
    thread.queue->DrainWake();
    // Sends and X events are processed before a posted message is taken. Window procedures can
    // therefore run inside this call even when it returns false.
    HandleIncomingSends(thread);
    PumpXEvents(thread);
    {
        std::lock_guard lock(thread.queue->mutex);
        if (!thread.queue->posted.empty()) {
            *message = thread.queue->posted.front();
            thread.queue->posted.pop_front();
            return true;
        }
        // WM_PAINT is made up here from the list of waiting windows, and only when nothing is
        // posted, so posted work goes first.
        if (!thread.queue->paintPending.empty()) {
            *message = {thread.queue->paintPending.front(), WM_PAINT, 0, 0};
            thread.queue->paintPending.pop_front();
            return true;
        }
    }
    // Comes last, so messages posted before the quit are still delivered. Clearing the flag makes
    // one PostQuitMessage yield one WM_QUIT.
    if (allowQuit && thread.quitPending) {
        thread.quitPending = false;
        *message = {nullptr, WM_QUIT, static_cast<WParam>(thread.quitCode), 0};
        return true;
    }
    return false;
}

// Something other than WM_QUIT can be taken (X events count once they are read).
bool HasWork(ThreadContext& thread) {
    {
        std::lock_guard lock(thread.queue->mutex);
        if (!thread.queue->posted.empty() || !thread.queue->paintPending.empty() ||
            !thread.queue->sends.empty()) {
            return true;
        }
    }
    // Also sends buffered requests to the server, which matters because the thread may go to sleep
    // right after this check.
    return thread.display != nullptr && XEventsQueued(thread.display, QueuedAfterFlush) > 0;
}

// GLib allocates this by the size given to g_source_new and hands back a GSource pointer. The
// casts work only while base is the first member.
struct QueueSource {
    GSource base;
    ThreadContext* thread;
};

// The timeout of -1 sets no limit of its own; the source is woken through its descriptors.
gboolean SourcePrepare(GSource* source, gint* timeout) {
    *timeout = -1;
    return HasWork(*reinterpret_cast<QueueSource*>(source)->thread);
}

gboolean SourceCheck(GSource* source) {
    ThreadContext& thread = *reinterpret_cast<QueueSource*>(source)->thread;
    // Reading the wake counter here keeps a pending quit from making the loop spin.
    thread.queue->DrainWake();
    return HasWork(thread);
}

// Handles at most one message per call, so other sources get a turn. A pending quit is left for
// whoever runs the loop.
gboolean SourceDispatch(GSource* source, GSourceFunc, gpointer) {
    ThreadContext& thread = *reinterpret_cast<QueueSource*>(source)->thread;
    Message message;
    if (TakeMessage(thread, &message, false)) DispatchMessage(message);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs queueSourceFuncs = {SourcePrepare, SourceCheck, SourceDispatch,
                                 nullptr,       nullptr,     nullptr};

}  // namespace

}  // namespace detail

// Takes the message out of the queue; with a null pointer it is taken and dropped.
bool PeekMessage(Message* message) {
    Message ignored;
    return detail::TakeMessage(detail::CurrentThread(), message ? message : &ignored, true);
}

bool WaitMessage(int timeoutMs) {
    detail::ThreadContext& thread = detail::CurrentThread();
    // Checked before polling, because events already in Xlib's queue do not make the socket
    // readable.
    if (detail::HasWork(thread) || thread.quitPending) return true;
    pollfd fds[2] = {{thread.queue->wakeFd, POLLIN, 0}, {-1, POLLIN, 0}};
    nfds_t count = 1;
    if (thread.display != nullptr) {
        fds[1].fd = ConnectionNumber(thread.display);
        count = 2;
    }
    poll(fds, count, timeoutMs);
    if (thread.display != nullptr) XEventsQueued(thread.display, QueuedAfterReading);
    return detail::HasWork(thread) || thread.quitPending;
}

void QueueWake::Wake() const {
    if (queue_) queue_->Wake();
}

// Must be called on the thread that is to be woken, since it captures the caller's queue.
QueueWake CurrentQueueWake() {
    QueueWake wake;
    wake.queue_ = detail::CurrentThread().queue;
    return wake;
}

bool GetMessage(Message* message) {
    // A wait can end with nothing to take, for example when a filter consumed the X event, hence
    // the loop.
    Message taken;
    while (!PeekMessage(&taken)) WaitMessage(-1);
    if (message) *message = taken;
    return taken.message != WM_QUIT;
}

// Calls the window procedure on the current thread. Messages still queued for a window that is
// gone or being destroyed are dropped with result 0.
LResult DispatchMessage(const Message& message) {
    auto record = detail::FindRecord(message.window);
    if (!record || record->destroying || message.message == WM_QUIT) return 0;
    WindowProcedure procedure = record->procedure ? record->procedure : DefWindowProc;
    return procedure(message.window, message.message, message.wParam, message.lParam);
}

bool PostMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
    auto record = detail::FindRecord(window);
    if (!record || record->destroying) return false;
    {
        std::lock_guard lock(record->queue->mutex);
        record->queue->posted.push_back({window, message, wParam, lParam});
    }
    // Outside the lock, so the woken thread does not run straight into a held mutex.
    record->queue->Wake();
    return true;
}

void PostQuitMessage(int exitCode) {
    detail::ThreadContext& thread = detail::CurrentThread();
    thread.quitPending = true;
    thread.quitCode = exitCode;
    thread.queue->Wake();
}

LResult SendMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
    LResult result = 0;
    SendMessageTimeout(window, message, wParam, lParam, -1, &result);
    return result;
}

// On the window's own thread the procedure is called directly and the timeout plays no part.
// Otherwise the request is queued for the owner and this thread waits for the answer.
bool SendMessageTimeout(WindowHandle window, unsigned message, WParam wParam, LParam lParam,
                        int timeoutMs, LResult* result) {
    auto record = detail::FindRecord(window);
    if (!record || record->destroying) return false;
    if (record->ownerThread == std::this_thread::get_id()) {
        const LResult answer = DispatchMessage({window, message, wParam, lParam});
        if (result) *result = answer;
        return true;
    }
    // Shared by both threads, so it stays valid for the receiver after a sender has given up.
    auto request = std::make_shared<detail::SendRequest>();
    request->message = {window, message, wParam, lParam};
    {
        std::lock_guard lock(record->queue->mutex);
        record->queue->sends.push_back(request);
    }
    record->queue->Wake();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const bool servesOwnSends = detail::HasCurrentThread();
    for (;;) {
        {
            std::unique_lock lock(request->mutex);
            // Waits in slices of 5 ms rather than up to the deadline, so that the loop can answer
            // sends to this thread and notice that the window has gone.
            request->answered.wait_for(lock, std::chrono::milliseconds(5),
                                       [&] { return request->done; });
            if (request->done) {
                if (result) *result = request->result;
                return true;
            }
            // A negative timeout means no limit. The sign is tested because -1 puts the deadline
            // in the past from the start.
            const bool expired = timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline;
            if (expired || !IsWindow(window)) {
                request->abandoned = true;
                return false;
            }
        }
        // Two threads sending to each other must not wait for each other forever.
        if (servesOwnSends) detail::HandleIncomingSends(detail::CurrentThread());
    }
}

unsigned RegisterWindowMessage(const std::string& name) {
    static std::mutex mutex;
    static auto* ids = new std::unordered_map<std::string, unsigned>;
    std::lock_guard lock(mutex);
    // emplace keeps an existing entry, so a known name gets its old id back. The size is read
    // before the insertion: the first name gets kFirstRegisteredMessage + 0, the second + 1.
    // Entries are not removed, so ids do not repeat.
    auto [it, added] =
        ids->emplace(name, kFirstRegisteredMessage + static_cast<unsigned>(ids->size()));
    return it->second;
}

bool AttachQueueToMainContext() {
    detail::ThreadContext& thread = detail::CurrentThread();
    if (thread.source != nullptr) return true;
    GSource* source = g_source_new(&detail::queueSourceFuncs, sizeof(detail::QueueSource));
    reinterpret_cast<detail::QueueSource*>(source)->thread = &thread;
    // Lets the source run again inside its own dispatch. A window procedure that opens a modal box
    // needs this, as GLib would otherwise hold the source back until the procedure returns.
    g_source_set_can_recurse(source, TRUE);
    g_source_set_name(source, "window message queue");
    g_source_add_unix_fd(source, thread.queue->wakeFd, G_IO_IN);
    if (Display* display = thread.EnsureDisplay()) {
        g_source_add_unix_fd(source, ConnectionNumber(display), G_IO_IN);
    }
    g_source_attach(source, nullptr);
    // Keeps the reference from g_source_new, which DetachQueueFromMainContext gives back.
    thread.source = source;
    return true;
}

namespace {
std::atomic<bool> modalLoopsEnding{false};
}

// Stays in force until AllowModalLoops, so a modal loop started in between ends at once as well.
void EndModalLoops() { modalLoopsEnding = true; }

void AllowModalLoops() { modalLoopsEnding = false; }

bool ModalLoopsEnding() { return modalLoopsEnding; }

// One step of a nested loop: waits at most timeoutMs, or until extraFd is readable (negative for
// none). False tells the caller to close.
bool ServeThreadWhileModal(int extraFd, int timeoutMs) {
    if (ModalLoopsEnding()) return false;
    detail::ThreadContext& thread = detail::CurrentThread();
    GMainContext* context = g_main_context_default();
    // Without an attached source, or while another thread owns the main context, the queue is
    // served directly.
    if (thread.source == nullptr || !g_main_context_acquire(context)) {
        Message message;
        if (PeekMessage(&message)) {
            if (message.message == WM_QUIT) {
                // PeekMessage has cleared the pending quit, so it is set again for the thread's
                // outer loop.
                PostQuitMessage(static_cast<int>(message.wParam));
                return false;
            }
            DispatchMessage(message);
            return true;
        }
        pollfd fds[3] = {{thread.queue->wakeFd, POLLIN, 0}};
        nfds_t count = 1;
        if (thread.display != nullptr) fds[count++] = {ConnectionNumber(thread.display), POLLIN, 0};
        if (extraFd >= 0) fds[count++] = {extraFd, POLLIN, 0};
        poll(fds, count, timeoutMs);
        if (thread.display != nullptr) XEventsQueued(thread.display, QueuedAfterReading);
        return true;
    }
    // One iteration by hand: its poll also waits for extraFd and for no longer than timeoutMs.
    gint priority = 0;
    g_main_context_prepare(context, &priority);
    std::vector<GPollFD> fds(8);
    gint timeout = -1;
    gint count = 0;
    // The query returns how many entries it needs. If that is 11 with room for 8, the vector grows
    // to 11 and the query is repeated.
    while ((count = g_main_context_query(context, priority, &timeout, fds.data(),
                                         gint(fds.size()))) > gint(fds.size())) {
        fds.resize(size_t(count));
    }
    fds.resize(size_t(count));
    // Added behind GLib's own entries; the check below gets the old count and does not see it.
    if (extraFd >= 0) fds.push_back({extraFd, G_IO_IN, 0});
    // A GLib timeout of -1 (no limit) or 250 becomes 100 when timeoutMs is 100; 40 stays 40.
    if (timeout < 0 || timeout > timeoutMs) timeout = timeoutMs;
    g_main_context_get_poll_func(context)(fds.data(), guint(fds.size()), timeout);
    if (g_main_context_check(context, priority, fds.data(), count))
        g_main_context_dispatch(context);
    g_main_context_release(context);
    return !thread.quitPending && !ModalLoopsEnding();
}

// Destroying takes the source off the context and the unref drops the reference kept at attaching.
// The null pointer lets the queue be attached again.
void DetachQueueFromMainContext() {
    detail::ThreadContext& thread = detail::CurrentThread();
    if (thread.source == nullptr) return;
    g_source_destroy(thread.source);
    g_source_unref(thread.source);
    thread.source = nullptr;
}

}  // namespace platform
