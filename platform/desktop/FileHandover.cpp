/*
 * Passes a file's path from one process to another over X11: the path travels in a window
 * property, the request and its answer as client messages. The sender makes the path absolute,
 * checks it, stores it on a small window of its own, messages the receiver's window and waits for
 * the answer. The receiver recognises the request with IsInstallFileRequest, and
 * ReceiveInstallFileRequest then reads and validates the path and answers 1 or 0. Both ends use
 * CheckPathText, so the same encoding and length rules hold on each side.
 */
#include "platform/desktop/FileHandover.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/desktop/XErrorTrap.h"
#include "platform/window/NativeX11.h"

namespace platform {
namespace {

// The sender's own connection; errors on it (the receiver's window going away while we talk
// to it) are expected and dropped.
struct SenderConnection {
    SenderConnection() : display(XOpenDisplay(nullptr)) {
        if (display != nullptr) InstallXErrorTrap(display);
    }
    ~SenderConnection() {
        if (display == nullptr) return;
        // Waits until the server has processed everything sent, so that errors still on their way
        // arrive while the trap is in place.
        XSync(display, False);
        RemoveXErrorTrap(display);
        XCloseDisplay(display);
    }
    Display* display;
};

// UTF-8 text as UTF-16 units; false when it is not valid UTF-8 or holds a zero byte.
bool Utf8ToUtf16(const std::string& text, std::u16string* out) {
    // The smallest code point that needs 0, 1, 2 or 3 further bytes. A lower value in that length
    // is an overlong form and is refused, such as the bytes C0 80 for zero.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    out->clear();
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        if (lead == 0) return false;
        if (lead < 0x80) {
            extra = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
        } else {
            return false;
        }
        // Refuses a sequence cut off by the end of the text before its missing bytes are read.
        if (i + size_t(extra) >= text.size()) return false;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3
        // further bytes. E2 82 AC starts with 2, becomes 0x82 after the second byte and 0x20AC
        // after the third.
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        if (code >= 0x10000) {
            // Code points above 0xFFFF take two units: 0x1F600 less 0x10000 is 0xF600, whose upper
            // bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            out->push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            out->push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out->push_back(char16_t(code));
        }
        i += size_t(extra) + 1;
    }
    return true;
}

// The limit counts UTF-16 units, not bytes, so a character above 0xFFFF counts twice. problem must
// not be null, as it is written without a test on failure.
bool CheckPathText(const std::string& path, std::string* problem) {
    std::u16string units;
    if (!Utf8ToUtf16(path, &units)) {
        *problem = "The file name is not valid UTF-8 text.";
        return false;
    }
    if (units.size() > size_t(kMaxHandoverPathUnits)) {
        *problem = "The path of the file is longer than " + std::to_string(kMaxHandoverPathUnits) +
                   " characters.";
        return false;
    }
    return true;
}

// Ends with the receiver's answer, with the destruction of its window or when the time is up. An
// answer counts only when it is addressed to own and has the type ackType; other events are taken
// from the queue and dropped.
HandoverResult WaitForAnswer(Display* display, Window own, Window receiver, Atom ackType,
                             int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        // XPending also flushes the output buffer, which is what sends the queued request on its
        // way. The queue must be empty before the poll below, since events that Xlib has already
        // read would not wake it.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.window == own &&
                event.xclient.message_type == ackType) {
                return event.xclient.data.l[0] == 1 ? HandoverResult::kDelivered
                                                    : HandoverResult::kRefused;
            }
            if (event.type == DestroyNotify && event.xdestroywindow.window == receiver) {
                return HandoverResult::kNoAnswer;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return HandoverResult::kNoAnswer;
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        // The result is not needed: after data, a timeout or an interrupting signal the loop looks
        // at the queue and the clock again.
        poll(&wait, 1, int(left.count()));
    }
}

}  // namespace

// realpath resolves links and dots but fails for a file that does not exist; the path is then
// joined to the working directory as plain text. From /home/a, ./x.zip becomes /home/a/x.zip,
// while ../x.zip becomes /home/a/../x.zip. An empty path comes back unchanged, as does a relative
// one when getcwd fails.
std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    if (char* real = realpath(path.c_str(), nullptr)) {
        std::string resolved = real;
        std::free(real);
        return resolved;
    }
    if (path[0] == '/') return path;
    std::string folder(4096, '\0');
    if (getcwd(folder.data(), folder.size()) == nullptr) return path;
    folder.resize(std::strlen(folder.c_str()));
    if (folder.empty() || folder.back() != '/') folder += '/';
    return path.rfind("./", 0) == 0 ? folder + path.substr(2) : folder + path;
}

HandoverResult SendInstallFileRequest(const std::string& path, int answerTimeoutMs,
                                      std::string* problem) {
    std::string absolute = AbsolutePath(path);
    if (!CheckPathText(absolute, problem)) return HandoverResult::kPathRejected;
    // Has to live until the answer is in: closing the connection destroys the window made on it,
    // and with it the property that the receiver reads.
    SenderConnection connection;
    Display* d = connection.display;
    if (d == nullptr) return HandoverResult::kNoDisplay;
    Window receiver = FindTopLevelWindow(d, kDesktopWindowClass);
    if (receiver == None) return HandoverResult::kNoReceiver;

    // The window is not mapped, so nothing appears on screen; it holds the path and gives the
    // answer an address.
    Window own = XCreateSimpleWindow(d, DefaultRootWindow(d), -1, -1, 1, 1, 0, 0, 0);
    Atom property = XInternAtom(d, kInstallFilePathProperty, False);
    // Set before the request is sent: the server handles one connection's requests in order, so
    // the path is in place when the message arrives.
    XChangeProperty(d, own, property, XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(absolute.data()), int(absolute.size()));
    // Asks for the DestroyNotify event by which WaitForAnswer learns early that the receiver has
    // gone.
    XSelectInput(d, receiver, StructureNotifyMask);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = receiver;
    request.xclient.message_type = XInternAtom(d, kInstallFileRequestMessage, False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = kInstallFileRequestWParam;
    request.xclient.data.l[1] = kInstallFileRequestId;
    request.xclient.data.l[2] = long(own);
    request.xclient.data.l[3] = long(property);
    // Should the receiver go away before this arrives, no answer comes and the wait ends at
    // its timeout.
    XSendEvent(d, receiver, False, NoEventMask, &request);
    Atom ackType = XInternAtom(d, kInstallFileAckMessage, False);
    return WaitForAnswer(d, own, receiver, ackType, answerTimeoutMs);
}

// The receiver repeats the checks on what it was sent and adds its own: the path must be absolute,
// as the two processes may have different working directories, and must name a regular file. stat
// follows links, so a link to such a file passes.
bool ValidateReceivedPath(const std::string& path, std::string* problem) {
    if (path.empty() || path[0] != '/') {
        *problem = "The path is not absolute.";
        return false;
    }
    if (!CheckPathText(path, problem)) return false;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        *problem = "The path names no regular file.";
        return false;
    }
    return true;
}

bool IsInstallFileRequest(_XDisplay* display, unsigned long messageType, const long data[5]) {
    return messageType == XInternAtom(display, kInstallFileRequestMessage, False) &&
           data[0] == kInstallFileRequestWParam && data[1] == kInstallFileRequestId;
}

bool ReceiveInstallFileRequest(_XDisplay* display, const long data[5], std::string* path,
                               std::string* problem) {
    Window sender = Window(data[2]);
    Atom property = Atom(data[3]);
    // Only the agreed property is accepted, because the read below also deletes it from the window
    // that the message names. Such a refusal sends no answer.
    if (property != XInternAtom(display, kInstallFilePathProperty, False)) {
        *problem = "The request names an unknown property.";
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* bytes = nullptr;
    // Room for the longest acceptable path (3 UTF-8 bytes per UTF-16 unit at most) and a
    // little more, so that a longer one is noticed rather than cut.
    long readLongs = (3 * kMaxHandoverPathUnits) / 4 + 2;
    // The length is given in 4-byte units, and True deletes the property once it has been read to
    // its end. A longer value leaves remaining above 0 and a missing property gives format 0; both
    // count as unreadable.
    int status = XGetWindowProperty(display, sender, property, 0, readLongs, True,
                                    XInternAtom(display, "UTF8_STRING", False), &type, &format,
                                    &count, &remaining, &bytes);
    std::string received;
    bool readable = status == Success && bytes != nullptr && format == 8 && remaining == 0;
    // With format 8 count is in bytes. Taking it rather than stopping at a zero byte keeps an
    // embedded zero in the text, which Utf8ToUtf16 then refuses.
    if (readable) received.assign(reinterpret_cast<char*>(bytes), count);
    if (bytes != nullptr) XFree(bytes);
    if (!readable) {
        *problem = "The request's path could not be read from its sender.";
    }
    bool accepted = readable && ValidateReceivedPath(received, problem);

    XEvent answer{};
    answer.xclient.type = ClientMessage;
    answer.xclient.window = sender;
    answer.xclient.message_type = XInternAtom(display, kInstallFileAckMessage, False);
    answer.xclient.format = 32;
    // A refusal is answered too, so the sender learns of it without waiting for its timeout.
    answer.xclient.data.l[0] = accepted ? 1 : 0;
    XSendEvent(display, sender, False, NoEventMask, &answer);
    // The connection stays open here, so without a flush the answer could sit in the output buffer
    // while the sender's time runs out.
    XFlush(display);
    if (accepted) *path = received;
    return accepted;
}

}  // namespace platform
