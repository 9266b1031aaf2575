/*
 * Builds one xdotool command line for a whole drag, so a single process sends the press, the
 * motion and the release in order.
 */
#include "tests/support/ListDrag.h"

std::vector<std::string> ListDragScript(const std::string& fromX, const std::string& fromY,
                                        const std::string& toX, const std::string& toY) {
    std::vector<std::string> script{"mousemove", fromX, fromY,   "sleep", "0.2",
                                    "mousedown", "1",   "sleep", "0.1"};
    // From fromY 100 the pointer passes 102, 104, 106 and 108 before it jumps to the target.
    for (int step = 1; step <= 4; ++step) {
        const std::string y = std::to_string(std::stoi(fromY) + 2 * step);
        script.insert(script.end(), {"mousemove", fromX, y, "sleep", "0.1"});
    }
    script.insert(script.end(), {"mousemove", toX, toY, "sleep", "0.2", "mousemove", toX, toY,
                                 "sleep", "0.2", "mouseup", "1"});
    return script;
}
