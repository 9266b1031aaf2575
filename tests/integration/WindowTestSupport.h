#pragma once
// Helpers for the window layer's tests: a private display, XTEST input, window threads that
// record what their windows receive, and pixels read back from the screen.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

// After gtest: Xlib's macros (None, Bool...) would break its templates.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/DebugLog.h"
#include "platform/window/Input.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/Window.h"
#include "tests/support/XvfbSession.h"

namespace windowtest {

using namespace std::chrono_literals;

// Messages a window received, in order, from its own thread.
class Recorder {
  public:
    void Add(const platform::Message& message) {
        {
            std::lock_guard lock(mutex_);
            messages_.push_back(message);
        }
        changed_.notify_all();
    }
    // Waits until a message matching the predicate arrived (searching from the start).
    bool WaitFor(const std::function<bool(const platform::Message&)>& match,
                 std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            for (const auto& m : messages_) {
                if (match(m)) return true;
            }
            return false;
        });
    }
    bool WaitForMessage(unsigned id, std::chrono::milliseconds timeout = 10s) {
        return WaitFor([id](const platform::Message& m) { return m.message == id; }, timeout);
    }
    // The ids of the messages whose id is in the filter, in order.
    std::vector<platform::Message> Only(const std::vector<unsigned>& ids) {
        std::lock_guard lock(mutex_);
        std::vector<platform::Message> result;
        for (const auto& m : messages_) {
            if (std::find(ids.begin(), ids.end(), m.message) != ids.end()) result.push_back(m);
        }
        return result;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        messages_.clear();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<platform::Message> messages_;
};

// The procedure of test windows: records everything, then an optional extra reaction.
struct TestWindowData {
    Recorder recorder;
    std::function<platform::LResult(platform::WindowHandle, unsigned, platform::WParam,
                                    platform::LParam, bool* handled)>
        react;
};

inline platform::LResult RecordingProc(platform::WindowHandle window, unsigned message,
                                       platform::WParam wParam, platform::LParam lParam) {
    auto* data = static_cast<TestWindowData*>(platform::GetWindowUserData(window));
    if (data != nullptr) {
        data->recorder.Add({window, message, wParam, lParam});
        if (data->react) {
            bool handled = false;
            platform::LResult result = data->react(window, message, wParam, lParam, &handled);
            if (handled) return result;
        }
    }
    return platform::DefWindowProc(window, message, wParam, lParam);
}

// A thread that owns windows and pumps its queue until WM_QUIT.
class WindowThread {
  public:
    WindowThread() : thread_([this] { Run(); }) {}
    ~WindowThread() { Stop(); }

    // Runs work on the thread and waits for its result.
    template <typename Work>
    auto Call(Work work) -> decltype(work()) {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        {
            std::lock_guard lock(mutex_);
            work_.push_back([&task] { task(); });
        }
        Wake();
        return result.get();
    }

    void Stop() {
        if (!thread_.joinable()) return;
        stop_ = true;
        Wake();
        thread_.join();
    }

  private:
    void Wake() {
        if (helper_ != nullptr) platform::PostMessage(helper_, platform::WM_NULL, 0, 0);
    }
    void Run() {
        static std::once_flag classOnce;
        std::call_once(classOnce, [] {
            platform::RegisterWindowClass({"WindowTestHelper", nullptr, false});
        });
        helper_ =
            platform::CreateWindow({"WindowTestHelper", "", platform::WindowKind::MessageOnly});
        while (!stop_) {
            std::vector<std::function<void()>> work;
            {
                std::lock_guard lock(mutex_);
                work.swap(work_);
            }
            for (auto& w : work) w();
            platform::Message message;
            while (platform::PeekMessage(&message)) {
                if (message.message == platform::WM_QUIT) stop_ = true;
                platform::DispatchMessage(message);
            }
            platform::WaitMessage(20);
        }
        platform::ShutdownWindowThread();
    }

    std::atomic<bool> stop_ = false;
    std::atomic<platform::WindowHandle> helper_ = nullptr;
    std::mutex mutex_;
    std::vector<std::function<void()>> work_;
    std::thread thread_;
};

// The test's own connection for XTEST input and reading pixels.
class Driver {
  public:
    explicit Driver(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
    ~Driver() {
        if (display_) XCloseDisplay(display_);
    }
    Display* display() const { return display_; }

    void MoveTo(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, 0);
        XSync(display_, False);
    }
    void Button(unsigned button, bool press) {
        XTestFakeButtonEvent(display_, button, press, 0);
        XSync(display_, False);
    }
    void Click(int x, int y, unsigned button = 1) {
        MoveTo(x, y);
        Button(button, true);
        Button(button, false);
    }
    // Two clicks sent in one batch, the second one pixel off: the server stamps them
    // together, so a busy machine cannot stretch them past the double-click time.
    void DoubleClick(int x, int y) {
        for (int i = 0; i < 2; ++i) {
            XTestFakeMotionEvent(display_, -1, x + i, y + i, 0);
            XTestFakeButtonEvent(display_, 1, True, 0);
            XTestFakeButtonEvent(display_, 1, False, 0);
        }
        XSync(display_, False);
    }
    void Key(KeySym keysym, bool press) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), press, 0);
        XSync(display_, False);
    }
    void Tap(KeySym keysym) {
        Key(keysym, true);
        Key(keysym, false);
    }
    // BGRX of one screen pixel, as 0xRRGGBB.
    unsigned long Pixel(int x, int y) {
        XImage* image =
            XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return 0xFFFFFFFF;
        unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }
    // Polls until the pixel has the value (the server and a compositor draw asynchronously).
    bool WaitForPixel(int x, int y, unsigned long expected, int tolerance = 0,
                      std::chrono::milliseconds timeout = 10s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Near(Pixel(x, y), expected, tolerance)) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    static bool Near(unsigned long a, unsigned long b, int tolerance) {
        for (int shift = 0; shift < 24; shift += 8) {
            int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
            if (std::abs(ca - cb) > tolerance) return false;
        }
        return true;
    }

  private:
    Display* display_;
};

// A test with its own Xvfb; DISPLAY points at it for the window layer.
class XvfbTest : public ::testing::Test {
  protected:
    // xvfbArgs go to the X server, for example {"-extension", "MIT-SHM"} to leave one out.
    explicit XvfbTest(std::vector<std::string> xvfbArgs = {}) : xvfb_(std::move(xvfbArgs)) {}
    void SetUp() override {
        ASSERT_TRUE(xvfb_.ok());
        // X errors and refusals of the window layer end up here.
        OpenDebugLogAt(::testing::TempDir() + "glim-window-log-" + std::to_string(getpid()) +
                       ".txt");
        setenv("DISPLAY", xvfb_.display().c_str(), 1);
        driver_ = std::make_unique<Driver>(xvfb_.display());
        ASSERT_NE(driver_->display(), nullptr);
    }
    XvfbSession xvfb_;
    std::unique_ptr<Driver> driver_;
};

}  // namespace windowtest
