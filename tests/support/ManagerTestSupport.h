#pragma once
// Management window tests: one private X server and one toolkit start per test process (the
// toolkit cannot be started twice), pumping on the calling thread, and real pointer input
// through xdotool while the toolkit keeps being pumped. Nothing here waits for a time: input
// is done once the toolkit has handled every event the server sent it.
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/ListDrag.h"

class wxMenu;
class wxWindow;

namespace manager_test {

// Starts Xvfb and the toolkit on this thread the first time; false when either fails.
bool StartToolkitOnce();
// One pass of the toolkit's loop; when it had nothing to do, a short rest.
void PumpOnce();
// Pumps until the condition holds or the time is up.
template <typename Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        PumpOnce();
    }
    return true;
}
// Returns once the toolkit has handled every event the server sent it before the call and
// the work those events left for its idle time (a list lays out its rows then); false when
// that did not end within 30 s. A pointer motion that is the last event in the queue is held
// by the toolkit until its next frame: a test that checks what such a motion does waits for
// that itself.
bool HandleSentEvents();
// Runs xdotool with the arguments, pumping until it ends (it closes its connection with a
// round trip, so the server has taken all its input then), then HandleSentEvents; true on
// exit status 0 with everything handled.
bool RunXdotool(const std::vector<std::string>& arguments);
// Drags with the left button from one screen point to another (ListDragScript), then
// HandleSentEvents; without the release, the pointer stays held over the target.
bool DragWithPointer(const std::string& fromX, const std::string& fromY, const std::string& toX,
                     const std::string& toY, bool release = true);
// Opens a popup menu with the input (a click that the toolkit answers with a menu) and closes
// it with Escape as soon as it shows (it holds the keyboard from then on); the menu that
// opened first, or nullptr when none did.
wxMenu* OpenAndCloseMenu(wxWindow* owner, const std::vector<std::string>& input);
// What a user does with a dialog of the toolkit: waits until the dialog titled `title` shows,
// gives it the keyboard and presses the key. Run it as a child process, since the dialog
// holds the toolkit's thread in its own loop until it ends.
std::vector<std::string> PressInDialogCommand(const std::string& title, const std::string& key);
using ::ListDragScript;
// Screen position of a point given in the window's client coordinates.
std::string ScreenX(wxWindow* window, int x);
std::string ScreenY(wxWindow* window, int y);

}  // namespace manager_test
