#pragma once
// Management window tests: one private X server and one toolkit start per test process (the
// toolkit cannot be started twice), pumping on the calling thread, and real pointer input
// through xdotool while the toolkit keeps being pumped.
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/ListDrag.h"

class wxWindow;

namespace manager_test {

// Starts Xvfb and the toolkit on this thread the first time; false when either fails.
bool StartToolkitOnce();
void PumpFor(std::chrono::milliseconds duration);
// Pumps until the condition holds or the time is up.
template <typename Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        PumpFor(std::chrono::milliseconds(5));
    }
    return true;
}
// Runs xdotool with the arguments, pumping until it ends; true on exit status 0.
bool RunXdotool(const std::vector<std::string>& arguments);
using ::ListDragScript;
// Screen position of a point given in the window's client coordinates.
std::string ScreenX(wxWindow* window, int x);
std::string ScreenY(wxWindow* window, int y);

}  // namespace manager_test
