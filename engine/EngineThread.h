#pragma once
// The persistent engine thread. The widget toolkit cannot be started twice in one process, so
// the thread is made at the first start, stays for the life of the engine and runs one engine
// run per start; between runs it blocks in the default GLib main context, serving the toolkit.
//
// Run states: stopped -> starting (StartRun) -> running (MarkRunning, end of the start-up) ->
// stopping (MarkStopping, the run leaves its loop) -> stopped (the run has returned). A start
// is taken only in the stopped state, so there is never a second run.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

enum class RunState { Stopped, Starting, Running, Stopping };

class EngineThread {
  public:
    struct Procedures {
        std::function<void()> threadStart;  // once, on the thread, before its first run
        std::function<void()> run;          // one engine run
        std::function<void()> threadEnd;    // once, on the thread, before it ends
    };

    explicit EngineThread(Procedures procedures);
    // Ends the thread when it is between runs; a thread still inside a run is let go.
    ~EngineThread();
    EngineThread(const EngineThread&) = delete;
    EngineThread& operator=(const EngineThread&) = delete;

    // Starts a run (and the thread at the first call). False, and nothing happens, unless the
    // state is stopped.
    bool StartRun();
    // Waits until no run is active; no timeout waits without limit. True when stopped.
    bool WaitRunEnded(std::optional<std::chrono::milliseconds> timeout);
    // Waits while a run is starting (its start-up is bounded).
    void WaitWhileStarting();
    RunState State() const;

    // Called by the run on the engine thread.
    void MarkRunning();
    void MarkStopping();

    // Ends the thread after the current run (threadEnd runs on it) and joins it. False when it
    // did not end within the timeout: it is then let go and must not be touched again.
    bool Terminate(std::chrono::milliseconds timeout);

    bool IsEngineThread() const;

  private:
    void ThreadMain();

    Procedures procedures_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    RunState state_ = RunState::Stopped;
    bool runRequested_ = false;
    bool endRequested_ = false;
    bool threadEnded_ = false;
    std::thread thread_;
};
