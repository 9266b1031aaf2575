#pragma once
// What the screen showed at a breach, kept beside the report: the whole screen as a picture
// and the window tree with the windows' names, classes and places.
#include <string>
#include <vector>

#include "tests/support/GameDesktop.h"

// Writes REPORT.screen.ppm and REPORT.windows.txt; the files written (none when the X server
// is gone).
std::vector<std::string> SaveScreenEvidence(GameDesktop& desktop, const std::string& report);
