// Stands in the running instance's place for the hand-over tests: holds the instance mark and
// makes a window of the desktop window's class without a title. It writes "<output>.ready"
// once the window exists, and "<output>" holding "taken:<path>" when the window's procedure
// receives an install-file request. With "silent" as second argument it makes the window
// with plain Xlib and never answers a request.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/desktop/FileHandover.h"
#include "platform/desktop/FileHandoverReceiver.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/window/MessageLoop.h"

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

std::string Utf16ToUtf8(const char16_t* units) {
    std::string text;
    for (; *units != 0; ++units) {
        char32_t code = *units;
        if (code >= 0xD800 && code < 0xDC00 && units[1] >= 0xDC00 && units[1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (*++units - 0xDC00);
        }
        if (code < 0x80) {
            text += char(code);
        } else if (code < 0x800) {
            text += {char(0xC0 | (code >> 6)), char(0x80 | (code & 0x3F))};
        } else if (code < 0x10000) {
            text += {char(0xE0 | (code >> 12)), char(0x80 | ((code >> 6) & 0x3F)),
                     char(0x80 | (code & 0x3F))};
        } else {
            text += {char(0xF0 | (code >> 18)), char(0x80 | ((code >> 12) & 0x3F)),
                     char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
        }
    }
    return text;
}

platform::LResult DesktopProcedure(platform::WindowHandle window, unsigned message,
                                   platform::WParam wParam, platform::LParam lParam) {
    if (message == platform::WM_COPYDATA) {
        const auto* data = reinterpret_cast<const platform::CopyData*>(lParam);
        if (wParam == platform::WParam(platform::kInstallFileRequestWParam) &&
            data->dwData == platform::kInstallFileRequestId && data->cbData == 2048) {
            const auto* block = static_cast<const char16_t*>(data->lpData);
            WriteFileAtomically(output, "taken:" + Utf16ToUtf8(block));
            platform::PostQuitMessage(0);
        }
        return 0;
    }
    return platform::DefWindowProc(window, message, wParam, lParam);
}

int RunSilent() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 4;
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XClassHint hint{const_cast<char*>(platform::kDesktopWindowClass),
                    const_cast<char*>(platform::kDesktopWindowClass)};
    XSetClassHint(display, window, &hint);
    XSync(display, False);
    WriteFileAtomically(output + ".ready", "ready");
    while (true) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    output = argv[1];
    if (platform::IsAnotherInstanceRunning()) return 3;
    if (argc > 2 && std::strcmp(argv[2], "silent") == 0) return RunSilent();

    platform::RegisterWindowClass({platform::kDesktopWindowClass, DesktopProcedure});
    platform::WindowCreateParams params;
    params.className = platform::kDesktopWindowClass;
    platform::WindowHandle window = platform::CreateWindow(params);
    if (window == nullptr) return 4;
    int exitCode = 0;
    {
        platform::InstallFileRequestForwarder forwarder(window);
        WriteFileAtomically(output + ".ready", "ready");
        platform::Message message;
        while (platform::GetMessage(&message)) platform::DispatchMessage(message);
        exitCode = int(message.wParam);
    }
    platform::DestroyWindow(window);
    platform::ShutdownWindowThread();
    return exitCode;
}
