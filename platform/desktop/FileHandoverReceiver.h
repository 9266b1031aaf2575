#pragma once
// The receiving end of the install-file request (see FileHandover.h), for the running
// instance's desktop window: each valid request sent to the window reaches its procedure as
// WM_COPYDATA, wParam kInstallFileRequestWParam, lParam a CopyData with dwData
// kInstallFileRequestId, cbData 2048 and lpData a block of 1024 UTF-16 units (char16_t),
// zero-filled, holding the path and its terminating zero. The path has been checked by
// ValidateReceivedPath; refused requests are answered and dropped.
//
// The request is taken from the X event stream, answered at once, and delivered through the
// window's thread's message queue, so the procedure runs as for any other message.
#include <deque>
#include <string>

#include "platform/window/Window.h"

namespace platform {

class InstallFileRequestForwarder {
  public:
    // On the thread that owns desktopWindow; the forwarding ends with the object, which must
    // go before the window does.
    explicit InstallFileRequestForwarder(WindowHandle desktopWindow);
    ~InstallFileRequestForwarder();
    InstallFileRequestForwarder(const InstallFileRequestForwarder&) = delete;
    InstallFileRequestForwarder& operator=(const InstallFileRequestForwarder&) = delete;

  private:
    static LResult RelayProcedure(WindowHandle window, unsigned message, WParam wParam,
                                  LParam lParam);
    void DeliverNext();

    WindowHandle desktopWindow_;
    WindowHandle relay_ = nullptr;  // message-only window that turns queued paths into sends
    int filterId_ = -1;
    std::deque<std::string> pending_;
};

}  // namespace platform
