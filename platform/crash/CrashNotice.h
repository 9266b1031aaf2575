#pragma once
// Telling the user about a crash: the message box is shown by a separate program (a crashed
// process cannot safely draw), and the crashed process waits until the user closes it.
namespace platform {

// The message naming the report file that was written; reportPath empty when none was.
// Async-signal-safe; the result lives in a static buffer.
const char* CrashMessageText(const char* reportPath);

// Starts kCrashNoticeProgram with the message and waits for it to end. Async-signal-safe.
void ShowCrashNotice(const char* message);

}  // namespace platform
