/*
 * Carries out engine runs one after another on a single reused thread. StartRun sets a request
 * flag under the mutex and wakes the GLib main context; ThreadMain picks the flag up, calls run
 * and announces the stopped state through changed_, on which the waiting methods sleep. Terminate
 * sets a second flag, which ends the loop once no run is requested.
 */
#include "engine/EngineThread.h"

#include <glib.h>

#include "engine/DebugLog.h"

EngineThread::EngineThread(Procedures procedures) : procedures_(std::move(procedures)) {}

EngineThread::~EngineThread() {
    if (thread_.joinable()) Terminate(std::chrono::milliseconds(2500));
}

bool EngineThread::StartRun() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // After Terminate has set endRequested_ no further start is taken, even in the stopped
        // state.
        if (state_ != RunState::Stopped || endRequested_) return false;
        state_ = RunState::Starting;
        runRequested_ = true;
        if (!thread_.joinable()) {
            // The default main context is made here, before the thread that iterates it, and
            // not by whichever of the two threads reaches it first.
            g_main_context_default();
            thread_ = std::thread(&EngineThread::ThreadMain, this);
        }
    }
    // Between runs the thread blocks in the main context: wake it.
    g_main_context_wakeup(nullptr);
    return true;
}

bool EngineThread::WaitRunEnded(std::optional<std::chrono::milliseconds> timeout) {
    std::unique_lock<std::mutex> hold(mutex_);
    auto stopped = [this] { return state_ == RunState::Stopped; };
    if (!timeout) {
        changed_.wait(hold, stopped);
        return true;
    }
    return changed_.wait_for(hold, *timeout, stopped);
}

void EngineThread::WaitWhileStarting() {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [this] { return state_ != RunState::Starting; });
}

RunState EngineThread::State() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return state_;
}

void EngineThread::MarkRunning() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Moves on from Starting only, so a call that comes after MarkStopping cannot turn Stopping
    // back into Running.
    if (state_ == RunState::Starting) state_ = RunState::Running;
    changed_.notify_all();
}

void EngineThread::MarkStopping() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (state_ == RunState::Starting || state_ == RunState::Running) state_ = RunState::Stopping;
    changed_.notify_all();
}

bool EngineThread::Terminate(std::chrono::milliseconds timeout) {
    // A thread that was never started, or was already joined or detached, leaves nothing to wait
    // for.
    if (!thread_.joinable()) return true;
    bool ended;
    {
        std::unique_lock<std::mutex> hold(mutex_);
        endRequested_ = true;
        g_main_context_wakeup(nullptr);
        ended = changed_.wait_for(hold, timeout, [this] { return threadEnded_; });
    }
    if (!ended) {
        LogText("The engine thread did not end in time; it is left to finish on its own");
        thread_.detach();
        return false;
    }
    thread_.join();
    return true;
}

bool EngineThread::IsEngineThread() const {
    // After a detach thread_ no longer names the thread, so this is false even when called on it.
    return thread_.joinable() && std::this_thread::get_id() == thread_.get_id();
}

void EngineThread::ThreadMain() {
    if (procedures_.threadStart) procedures_.threadStart();
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        // Looked at before endRequested_, so a run accepted before Terminate is still carried out.
        if (runRequested_) {
            runRequested_ = false;
            // The run calls MarkRunning and MarkStopping, which lock this same non-recursive
            // mutex.
            hold.unlock();
            procedures_.run();
            hold.lock();
            state_ = RunState::Stopped;
            changed_.notify_all();
            continue;
        }
        if (endRequested_) break;
        hold.unlock();
        // A wake-up that came before this call makes it return at once.
        g_main_context_iteration(nullptr, TRUE);
        hold.lock();
    }
    hold.unlock();
    if (procedures_.threadEnd) procedures_.threadEnd();
    hold.lock();
    // Set after threadEnd has returned, so Terminate's timeout covers that clean-up too.
    threadEnded_ = true;
    changed_.notify_all();
}
