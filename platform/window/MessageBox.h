#pragma once
// A modal message box with one OK button.
#include <string>

#include "platform/window/Window.h"

namespace platform {

// Shows text (UTF-8, lines broken at '\n' and wrapped) with the caption, an error, warning
// or information icon from the MB_ICON* style, and OK; with MB_TOPMOST it stays above other
// windows. Modal on the calling thread: the thread's own windows keep being served while it
// is open. Works on a thread or in a process that has no other window and no toolkit (it
// opens its own X connection). Returns IDOK when closed, 0 when no display could be opened.
int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
               unsigned style);

}  // namespace platform
