// Stands in the running instance's place for the hand-over tests: holds the instance mark,
// shows a window of the desktop window's class without a title, takes one install-file
// request and writes what it received into the file named by its first argument
// ("taken:<path>" or "refused:<reason>"). With "silent" as second argument it reads requests
// but never answers them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/desktop/FileHandover.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/desktop/XErrorTrap.h"

namespace {

void WriteFileAtomically(const std::string& path, const std::string& text) {
    std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) return;
    std::fputs(text.c_str(), file);
    std::fclose(file);
    std::rename(temporary.c_str(), path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string output = argv[1];
    const bool silent = argc > 2 && std::strcmp(argv[2], "silent") == 0;
    if (platform::IsAnotherInstanceRunning()) return 3;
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
        if (event.type != ClientMessage || event.xclient.window != window) continue;
        if (!platform::IsInstallFileRequest(display, event.xclient.message_type,
                                            event.xclient.data.l)) {
            continue;
        }
        if (silent) {
            WriteFileAtomically(output, "ignored");
            continue;
        }
        std::string path, problem;
        bool taken =
            platform::ReceiveInstallFileRequest(display, event.xclient.data.l, &path, &problem);
        WriteFileAtomically(output, taken ? "taken:" + path : "refused:" + problem);
        XCloseDisplay(display);
        return 0;
    }
}
