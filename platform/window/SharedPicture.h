#pragma once
// A window's composed picture in memory the X server reads directly (a MIT-SHM segment) when
// the connection allows it, else in ordinary memory whose pixels travel with each put.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <vector>

namespace platform::detail {

class SharedPicture {
  public:
    SharedPicture() = default;
    ~SharedPicture() { Release(); }
    SharedPicture(const SharedPicture&) = delete;
    SharedPicture& operator=(const SharedPicture&) = delete;

    // Room for width x height pixels of 4 bytes in the visual's layout, all zero.
    void Allocate(Display* display, Visual* visual, int depth, int width, int height);
    void Release();

    std::uint8_t* Data() { return data_; }
    bool Shared() const { return shared_; }
    // Call before writing into the picture: a put the server has not read yet is waited for.
    void WaitUntilRead();
    // Copies the box (x, y, width, height) of the picture to the same place of the drawable.
    void Put(Drawable drawable, GC gc, int x, int y, int width, int height);

  private:
    bool AllocateShared(int width, int height);

    Display* display_ = nullptr;
    XImage* image_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::vector<std::uint8_t> plain_;
    XShmSegmentInfo segment_{};
    bool shared_ = false;
    unsigned long lastPutSerial_ = 0;
};

// Drops what was learnt about a connection that is being closed.
void ForgetSharedPictures(Display* display);

}  // namespace platform::detail
