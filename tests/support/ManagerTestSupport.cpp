#include "tests/support/ManagerTestSupport.h"

#include <stdlib.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <memory>
#include <thread>

#include "engine/ToolkitHost.h"
#include "tests/support/XvfbSession.h"

// After the toolkit's headers: Xlib's macros clash with names in them.
#include <X11/Xlib.h>

namespace manager_test {

using namespace std::chrono_literals;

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

void PumpOnce() {
    if (!ToolkitHost::Pump()) std::this_thread::sleep_for(2ms);
}

bool HandleSentEvents() {
    // The reply to the round trip comes after every event the server queued for this
    // connection before it, so all of them are in the toolkit's queue then; the loop has
    // handled them, and its idle time, once a pass finds nothing to do. Idle time is asked
    // for as well: a list whose rows changed ignores the pointer until it has laid them out
    // then, and a change made by a call rather than by an event does not ask for it.
    XSync(static_cast<Display*>(wxGetDisplay()), False);
    wxWakeUpIdle();
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (ToolkitHost::Pump())
        if (std::chrono::steady_clock::now() > end) return false;
    return true;
}

namespace {

// Starts xdotool and pumps until it ends; its exit status, or -1.
int RunXdotoolOnly(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess child(argv, {});
    if (!child.started()) return -1;
    auto end = std::chrono::steady_clock::now() + 30s;
    while (child.Running() && std::chrono::steady_clock::now() < end) PumpOnce();
    return child.Wait(1000);
}

}  // namespace

bool RunXdotool(const std::vector<std::string>& arguments) {
    const int status = RunXdotoolOnly(arguments);
    return HandleSentEvents() && status == 0;
}

bool DragWithPointer(const std::string& fromX, const std::string& fromY, const std::string& toX,
                     const std::string& toY, bool release) {
    std::vector<std::string> script = ListDragScript(fromX, fromY, toX, toY);
    if (!release) script.resize(script.size() - 2);
    return RunXdotool(script);
}

wxMenu* OpenAndCloseMenu(wxWindow* owner, const std::vector<std::string>& input) {
    wxMenu* opened = nullptr;
    std::unique_ptr<ChildProcess> escape;
    // The menu runs its own loop inside the click's handling: Escape is sent from there.
    auto record = [&](wxMenuEvent& event) {
        if (opened == nullptr) {
            opened = event.GetMenu();
            escape = std::make_unique<ChildProcess>(
                std::vector<std::string>{"xdotool", "key", "Escape"}, std::vector<std::string>{});
        }
        event.Skip();
    };
    owner->Bind(wxEVT_MENU_OPEN, record);
    const bool sent = RunXdotool(input);
    owner->Unbind(wxEVT_MENU_OPEN, record);
    if (escape && escape->Wait(30000) != 0) return nullptr;
    return sent ? opened : nullptr;
}

std::vector<std::string> PressInDialogCommand(const std::string& title, const std::string& key) {
    return {"sh", "-c",
            "id=$(xdotool search --sync --onlyvisible --name '^" + title +
                "$' | head -n1) && xdotool windowfocus --sync $id && xdotool key " + key};
}

std::string ScreenX(wxWindow* window, int x) {
    return std::to_string(window->ClientToScreen(wxPoint(x, 0)).x);
}
std::string ScreenY(wxWindow* window, int y) {
    return std::to_string(window->ClientToScreen(wxPoint(0, y)).y);
}

}  // namespace manager_test
