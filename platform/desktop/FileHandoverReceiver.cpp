/*
 * Turns install-file requests from the X event stream into WM_COPYDATA sends to the desktop
 * window. The event filter recognises a request, has it read and answered, queues an accepted path
 * in pending_ and posts one message to the relay window. That message brings RelayProcedure to
 * DeliverNext, which takes the oldest path off the queue and sends it on.
 */
#include "platform/desktop/FileHandoverReceiver.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "platform/desktop/FileHandover.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/NativeX11.h"

namespace platform {
namespace {

constexpr const char* kRelayClass = "GlimmeronsInstallFileRelay";
constexpr unsigned kDeliverPath = WM_APP + 1;
constexpr size_t kBlockUnits = 1024;

}  // namespace

InstallFileRequestForwarder::InstallFileRequestForwarder(WindowHandle desktopWindow)
    : desktopWindow_(desktopWindow) {
    RegisterWindowClass({kRelayClass, RelayProcedure});  // false once registered: fine
    WindowCreateParams params;
    params.className = kRelayClass;
    params.kind = WindowKind::MessageOnly;
    params.userData = this;
    // params.userData hands the static RelayProcedure its object.
    relay_ = CreateWindow(params);
    filterId_ = AddXEventFilter([this](XEvent& event) {
        if (event.type != ClientMessage || event.xclient.window != NativeWindow(desktopWindow_) ||
            !IsInstallFileRequest(event.xclient.display, event.xclient.message_type,
                                  event.xclient.data.l)) {
            return false;
        }
        std::string path, problem;
        if (ReceiveInstallFileRequest(event.xclient.display, event.xclient.data.l, &path,
                                      &problem)) {
            pending_.push_back(path);
            PostMessage(relay_, kDeliverPath, 0, 0);
        }
        // True for a refused request as well: it was recognised and needs no delivery.
        return true;
    });
}

InstallFileRequestForwarder::~InstallFileRequestForwarder() {
    // The filter goes first, because it captures this object and posts to relay_.
    RemoveXEventFilter(filterId_);
    DestroyWindow(relay_);
}

LResult InstallFileRequestForwarder::RelayProcedure(WindowHandle window, unsigned message,
                                                    WParam wParam, LParam lParam) {
    auto* forwarder = static_cast<InstallFileRequestForwarder*>(GetWindowUserData(window));
    if (message == kDeliverPath && forwarder != nullptr) {
        forwarder->DeliverNext();
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void InstallFileRequestForwarder::DeliverNext() {
    if (pending_.empty()) return;
    std::string path = pending_.front();
    pending_.pop_front();
    std::u16string units;
    if (!Utf8ToUtf16(path, &units)) return;
    char16_t block[kBlockUnits] = {};
    // At most 1023 units are copied, so the last of the 1024 stays zero and ends the path.
    std::copy_n(units.begin(), std::min(units.size(), kBlockUnits - 1), block);
    CopyData data;
    data.dwData = std::uintptr_t(kInstallFileRequestId);
    data.cbData = sizeof block;
    data.lpData = block;
    // The block is a local, so the receiving procedure must copy the path before it returns.
    SendMessage(desktopWindow_, WM_COPYDATA, WParam(kInstallFileRequestWParam),
                reinterpret_cast<LParam>(&data));
}

}  // namespace platform
