// Stands in the running instance's place for the hand-over tests: holds the instance mark and
// makes a window of the desktop window's class without a title. It writes "<output>.ready"
// once the window exists, and "<output>" holding "taken:<path>" when it took an install-file
// request (refused ones are answered and dropped). With "silent" as second argument it never
// answers a request.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/desktop/FileHandover.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/desktop/XErrorTrap.h"

namespace {

std::string output;

void WriteFileAtomically(const std::string& path, const std::string& text) {
    std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) return;
    std::fputs(text.c_str(), file);
    std::fclose(file);
    std::rename(temporary.c_str(), path.c_str());
}

int Run(bool silent) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 4;
    platform::InstallXErrorTrap(display);  // a sender may be gone before it is answered
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XClassHint hint{const_cast<char*>(platform::kDesktopWindowClass),
                    const_cast<char*>(platform::kDesktopWindowClass)};
    XSetClassHint(display, window, &hint);
    XSync(display, False);
    WriteFileAtomically(output + ".ready", "ready");
    while (true) {
        XEvent event;
        XNextEvent(display, &event);
        if (silent || event.type != ClientMessage || event.xclient.window != window ||
            !platform::IsInstallFileRequest(display, event.xclient.message_type,
                                            event.xclient.data.l)) {
            continue;
        }
        std::string path, problem;
        if (platform::ReceiveInstallFileRequest(display, event.xclient.data.l, &path, &problem)) {
            WriteFileAtomically(output, "taken:" + path);
            XCloseDisplay(display);
            return 0;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    output = argv[1];
    if (platform::IsAnotherInstanceRunning()) return 3;
    return Run(argc > 2 && std::strcmp(argv[2], "silent") == 0);
}
