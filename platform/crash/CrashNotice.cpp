/*
 * Builds the crash message and has a separate program show it, working from static buffers so that
 * nothing is allocated in a crashed process. CrashMessageText returns a pointer into its buffer,
 * which the next call overwrites. ShowCrashNotice joins the prepared executable folder with the
 * program's name, starts it with the text as its one argument and blocks until it ends.
 */
#include "platform/crash/CrashNotice.h"

#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/crash/CrashHandler.h"
#include "platform/crash/CrashReport.h"
#include "platform/crash/SignalSafeText.h"

extern char** environ;

namespace platform {
namespace {
SignalSafeText<8192> message;
SignalSafeText<4096> programPath;
}  // namespace

const char* CrashMessageText(const char* reportPath) {
    message.Clear();
    message.Add("Unable to recover from the internal error!\n");
    if (reportPath != nullptr && reportPath[0] != '\0') {
        message.Add("Please, send us the file '").Add(reportPath);
        message.Add("' and description of the error.\n");
    } else {
        message.Add("No error report could be written.\n");
    }
    message.Add("Sorry for the inconvenience.");
    return message.c_str();
}

void ShowCrashNotice(const char* text) {
    programPath.Clear();
    programPath.Add(CrashExecutableDirectory()).Add(kCrashNoticeProgram);
    // _Fork runs no fork handlers, so a lock held at the crash cannot hang the child.
    pid_t child = _Fork();
    if (child == 0) {
        char* arguments[] = {const_cast<char*>(programPath.c_str()), const_cast<char*>(text),
                             nullptr};
        execve(programPath.c_str(), arguments, environ);
        // Reached only when execve fails, for example because the program is missing; _exit skips
        // the exit handlers and stdio buffers inherited from the crashed process.
        _exit(127);
    }
    if (child < 0) return;
    int status = 0;
    // An interrupted wait is repeated; any other error ends it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace platform
