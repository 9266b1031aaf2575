/*
 * Converts the target to UTF-8 and hands it to the desktop opener; an empty or unconvertible
 * target is dropped without a log line.
 */
#include "engine/ShellOpen.h"

#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "platform/desktop/DesktopOpener.h"

namespace {
constexpr int kOpenerWaitMs = 200;
}

void ShellOpen(const std::wstring& target) {
    std::string narrow = WideToNarrow(target);
    if (narrow.empty()) return;
    if (!platform::OpenWithDesktop(narrow, kOpenerWaitMs)) LogText("can't start xdg-open");
}
