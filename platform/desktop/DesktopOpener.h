#pragma once
// Hands a document, program or address to the desktop's opener ("xdg-open", found on PATH).
#include <string>

namespace platform {

// Starts "xdg-open target" without a shell (the target is one argument, whatever characters
// it holds), waits for it at most `waitMs` and leaves a slower opener to be reaped when it
// ends. False when it could not be started.
bool OpenWithDesktop(const std::string& target, int waitMs);

}  // namespace platform
