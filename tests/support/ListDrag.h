#pragma once
// A drag on one of the toolkit's lists as xdotool arguments (no X headers: the toolkit's
// tests include it beside the toolkit's own).
#include <string>
#include <vector>

// xdotool arguments that drag with the left button from one screen point to another: the
// toolkit's list starts a drag only after a few motion events with the button down.
std::vector<std::string> ListDragScript(const std::string& fromX, const std::string& fromY,
                                        const std::string& toX, const std::string& toY);
