#include "platform/window/SharedPicture.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/window/WindowInternals.h"

namespace platform::detail {

namespace {

// Whether shared pictures work on a connection: asked of the server once per connection.
// A server on another machine (or in another IPC namespace) refuses the attach.
std::mutex usableMutex;
std::map<Display*, bool>& Usable() {
    static auto* usable = new std::map<Display*, bool>;
    return *usable;
}

bool LocalConnection(Display* display) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return getsockname(ConnectionNumber(display), reinterpret_cast<sockaddr*>(&address), &length) ==
               0 &&
           address.ss_family == AF_UNIX;
}

}  // namespace

void ForgetSharedPictures(Display* display) {
    std::lock_guard lock(usableMutex);
    Usable().erase(display);
}

void SharedPicture::Allocate(Display* display, Visual* visual, int depth, int width, int height) {
    Release();
    display_ = display;
    image_ = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width),
                          unsigned(height), 32, width * 4);
    if (image_ == nullptr) return;
    bool tryShared = false;
    {
        std::lock_guard lock(usableMutex);
        auto known = Usable().find(display);
        tryShared = known == Usable().end()
                        ? LocalConnection(display) && XShmQueryExtension(display)
                        : known->second;
    }
    if (tryShared && AllocateShared(width, height)) {
        shared_ = true;
    } else {
        plain_.assign(static_cast<std::size_t>(width) * height * 4, 0);
        data_ = plain_.data();
    }
    image_->data = reinterpret_cast<char*>(data_);
}

bool SharedPicture::AllocateShared(int width, int height) {
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment_.shmid < 0) return false;
    void* address = shmat(segment_.shmid, nullptr, 0);
    // Marked for removal at once: the segment goes when the last of us and the server detach.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) return false;
    segment_.shmaddr = static_cast<char*>(address);
    segment_.readOnly = True;
    const unsigned long attachSerial = NextRequest(display_);
    const bool sent = XShmAttach(display_, &segment_) != 0;
    XSync(display_, False);
    const bool attached = sent && !XErrorSince(display_, attachSerial);
    {
        std::lock_guard lock(usableMutex);
        Usable()[display_] = attached;
    }
    if (!attached) {
        shmdt(segment_.shmaddr);
        segment_ = {};
        return false;
    }
    image_->obdata = reinterpret_cast<char*>(&segment_);
    data_ = reinterpret_cast<std::uint8_t*>(segment_.shmaddr);
    std::memset(data_, 0, bytes);
    return true;
}

void SharedPicture::Release() {
    if (image_ != nullptr) {
        image_->data = nullptr;  // ours, not Xlib's
        image_->obdata = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
    }
    if (shared_) {
        XShmDetach(display_, &segment_);
        XSync(display_, False);
        shmdt(segment_.shmaddr);
        segment_ = {};
        shared_ = false;
    }
    plain_.clear();
    plain_.shrink_to_fit();
    data_ = nullptr;
    lastPutSerial_ = 0;
}

void SharedPicture::WaitUntilRead() {
    // The completion event of the last put has usually arrived with the thread's events by the
    // next frame; only when it has not is a round trip needed.
    if (shared_ && lastPutSerial_ != 0 && LastKnownRequestProcessed(display_) < lastPutSerial_) {
        XSync(display_, False);
    }
}

void SharedPicture::Put(Drawable drawable, GC gc, int x, int y, int width, int height) {
    if (image_ == nullptr) return;
    if (shared_) {
        lastPutSerial_ = NextRequest(display_);
        XShmPutImage(display_, drawable, gc, image_, x, y, x, y, unsigned(width), unsigned(height),
                     True);
    } else {
        XPutImage(display_, drawable, gc, image_, x, y, x, y, unsigned(width), unsigned(height));
    }
}

}  // namespace platform::detail
