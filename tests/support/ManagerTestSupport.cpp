#include "tests/support/ManagerTestSupport.h"

#include <stdlib.h>
#include <wx/window.h>

#include <memory>
#include <thread>

#include "engine/ToolkitHost.h"
#include "tests/support/XvfbSession.h"

namespace manager_test {

bool StartToolkitOnce() {
    static std::unique_ptr<XvfbSession> xvfb;
    static bool started = false;
    if (started) return true;
    if (!xvfb) {
        xvfb =
            std::make_unique<XvfbSession>(std::vector<std::string>{"-screen", "0", "1280x1024x24"});
        if (!xvfb->ok()) return false;
        setenv("DISPLAY", xvfb->display().c_str(), 1);
        setenv("NO_AT_BRIDGE", "1", 1);
    }
    started = ToolkitHost::Start();
    return started;
}

void PumpFor(std::chrono::milliseconds duration) {
    auto end = std::chrono::steady_clock::now() + duration;
    do {
        if (!ToolkitHost::Pump()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
}

bool RunXdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess child(argv, {});
    if (!child.started()) return false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (child.Running() && std::chrono::steady_clock::now() < end)
        PumpFor(std::chrono::milliseconds(10));
    PumpFor(std::chrono::milliseconds(100));
    return child.Wait(1000) == 0;
}

std::string ScreenX(wxWindow* window, int x) {
    return std::to_string(window->ClientToScreen(wxPoint(x, 0)).x);
}
std::string ScreenY(wxWindow* window, int y) {
    return std::to_string(window->ClientToScreen(wxPoint(0, y)).y);
}

}  // namespace manager_test
