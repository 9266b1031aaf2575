#pragma once
// What a user does with a message box, as a command for a test to run against its display.
#include <string>
#include <vector>

// Waits for the box with this title, gives it the focus and presses Enter.
inline std::vector<std::string> CloseBoxCommand(const std::string& title) {
    return {"sh", "-c",
            "id=$(xdotool search --sync --name '^" + title +
                "$' | head -n1) && xdotool windowfocus --sync $id && xdotool key Return"};
}
