// The launcher's icon as a window's _NET_WM_ICON, read back by another client as a desktop
// would read it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "engine/VnStartWindowIcon.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/NativeX11.h"
#include "tests/support/XvfbSession.h"

// After gtest: Xlib's macros (None, Bool) would meet gtest's own names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

TEST(WindowIconTest, EveryImageArrivesAsWidthHeightAndArgbPixels) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    // Set before the first platform call, so the window is made on the private display that reader
    // opens later.
    setenv("DISPLAY", x.display().c_str(), 1);
    ASSERT_TRUE(platform::RegisterWindowClass({"WindowIconTestWindow", nullptr}));
    platform::WindowCreateParams params;
    params.className = "WindowIconTestWindow";
    platform::WindowHandle window = platform::CreateWindow(params);
    ASSERT_NE(window, nullptr);

    LauncherResources resources{};
    // Two sizes show that images follow each other without a gap. The pixels include a partly
    // transparent one, a fully zero one and values with the top bit set.
    resources.applicationIcon = {{1, {0x80FF0000u}},
                                 {2, {0xFF000001u, 0x00000000u, 0xFFFFFFFFu, 0x7F123456u}}};
    ASSERT_TRUE(SetApplicationIcon(window, &resources));

    Display* reader = XOpenDisplay(x.display().c_str());
    ASSERT_NE(reader, nullptr);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Reads up to 1024 items of 32 bits from offset 0 and leaves the property in place. Only (2 +
    // 1) + (2 + 4) = 9 items are expected.
    ASSERT_EQ(XGetWindowProperty(reader, platform::NativeWindow(window),
                                 XInternAtom(reader, "_NET_WM_ICON", False), 0, 1024, False,
                                 XA_CARDINAL, &type, &format, &count, &remaining, &data),
              Success);
    ASSERT_EQ(format, 32);
    // Xlib hands 32-bit items back as longs, sign-extended.
    std::vector<unsigned long> values;
    for (unsigned long i = 0; i < count; ++i) {
        // Where long has 64 bits, 0x80FF0000 arrives as 0xFFFFFFFF80FF0000; the mask restores the
        // 32-bit value.
        values.push_back(reinterpret_cast<unsigned long*>(data)[i] & 0xFFFFFFFFul);
    }
    XFree(data);
    XCloseDisplay(reader);
    EXPECT_EQ(values, (std::vector<unsigned long>{1, 1, 0x80FF0000u, 2, 2, 0xFF000001u, 0,
                                                  0xFFFFFFFFu, 0x7F123456u}));
    // The window goes before the thread that serves it is shut down.
    platform::DestroyWindow(window);
    platform::ShutdownWindowThread();
}

}  // namespace
