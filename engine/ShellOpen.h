#pragma once
// Opens a document, a program or a web address with the desktop's preferred application.
#include <string>

// Runs "xdg-open target" (no shell: the target is one argument whatever it holds) and
// returns once the opener has ended or after 200 ms; a slower opener is reaped later.
// Failures are silent apart from a debug-log line.
void ShellOpen(const std::wstring& target);
