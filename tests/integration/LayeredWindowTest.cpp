#include "platform/graphics/Surface.h"
#include "platform/window/LayeredWindow.h"
#include "platform/window/NativeX11.h"
#include "platform/window/StoredPictures.h"
#include "tests/integration/WindowTestSupport.h"

namespace {

using namespace platform;
using namespace windowtest;

constexpr unsigned long kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00;

// White 100 x 50 with one block of colour.
std::vector<uint32_t> BlockPicture(int left, int top, int right, int bottom, uint32_t colour) {
    std::vector<uint32_t> pixels(100 * 50, 0xFFFFFFFF);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) pixels[y * 100 + x] = colour;
    return pixels;
}

class LayeredWindowTest : public XvfbTest {
  protected:
    explicit LayeredWindowTest(std::vector<std::string> xvfbArgs = {})
        : XvfbTest(std::move(xvfbArgs)) {}
    static void SetUpTestSuite() { RegisterWindowClass({"LayeredTest", RecordingProc, false}); }

    // A colour-key window shown whole, then a part of it presented again.
    void PartialPresentShowsTheWholeNewPicture();

    void StartCompositor() {
        compositor_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"xcompmgr", "-d", xvfb_.display()},
            std::vector<std::string>{});
        ASSERT_TRUE(compositor_->started());
        Atom selection = XInternAtom(driver_->display(), "_NET_WM_CM_S0", False);
        for (int i = 0; i < 500 && XGetSelectionOwner(driver_->display(), selection) == 0; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_NE(XGetSelectionOwner(driver_->display(), selection), 0u) << "no compositor";
    }

    // An opaque blue window under everything at (100, 100), 300 x 200.
    WindowHandle MakeBackground(WindowThread& thread, TestWindowData* data) {
        return thread.Call([data] {
            WindowCreateParams params{"LayeredTest", "", WindowKind::Popup};
            params.x = 100, params.y = 100, params.width = 300, params.height = 200;
            params.userData = data;
            WindowHandle window = CreateWindow(params);
            std::vector<uint32_t> blue(300 * 200, 0xFF0000FF);
            ShowWindow(window, true);
            PresentPixels(window, reinterpret_cast<unsigned char*>(blue.data()), 300, 200, 300 * 4);
            return window;
        });
    }

    WindowHandle MakeLayered(WindowThread& thread, TestWindowData* data, LayeredKind kind) {
        return thread.Call([data, kind] {
            WindowCreateParams params{"LayeredTest", "", WindowKind::Popup, kind, true};
            params.x = 150, params.y = 150, params.width = 100, params.height = 50;
            params.userData = data;
            WindowHandle window = CreateWindow(params);
            ShowWindow(window, true);
            return window;
        });
    }

    std::unique_ptr<ChildProcess> compositor_;
};

// 100 x 50, premultiplied BGRA: x < 40 opaque red, 40 <= x < 70 red at alpha 128, the rest
// fully transparent.
std::unique_ptr<Surface> ThreeBands() {
    auto surface = Surface::Create(100, 50);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            uint8_t* p = surface->Row(y) + x * 4;
            const uint8_t alpha = x < 40 ? 255 : x < 70 ? 128 : 0;
            p[0] = 0, p[1] = 0, p[2] = alpha, p[3] = alpha;
        }
    }
    return surface;
}

// 100 x 50 BGRA for the colour-key window: x < 50 green, the rest white (the key).
std::vector<uint32_t> GreenAndWhite() {
    std::vector<uint32_t> pixels(100 * 50);
    for (int i = 0; i < 100 * 50; ++i) pixels[i] = (i % 100) < 50 ? 0xFF00FF00 : 0xFFFFFFFF;
    return pixels;
}

TEST_F(LayeredWindowTest, PerPixelAlphaWithoutCompositorCutsAtHalfAndPassesClicksThrough) {
    TestWindowData below, layered;  // outlives the thread
    WindowThread thread;
    MakeBackground(thread, &below);
    WindowHandle window = MakeLayered(thread, &layered, LayeredKind::PerPixel);
    auto picture = ThreeBands();
    ASSERT_TRUE(thread.Call([&] {
        return !CompositorRunning() &&
               UpdateLayeredWindow(window, 160, 150, 100, 50, *picture, 0, 0, 255);
    }));
    EXPECT_TRUE(driver_->WaitForPixel(170, 160, kRed));   // opaque band
    EXPECT_TRUE(driver_->WaitForPixel(210, 160, kRed));   // alpha 128 is kept
    EXPECT_TRUE(driver_->WaitForPixel(240, 160, kBlue));  // transparent band shows what is below
    EXPECT_TRUE(driver_->WaitForPixel(155, 160, kBlue));  // the window moved to x = 160

    driver_->Click(240, 160);
    EXPECT_TRUE(below.recorder.WaitForMessage(WM_LBUTTONUP));
    EXPECT_TRUE(layered.recorder.Only({WM_LBUTTONDOWN}).empty());
    driver_->Click(170, 160);
    EXPECT_TRUE(layered.recorder.WaitForMessage(WM_LBUTTONUP));
    EXPECT_EQ(thread.Call([] { return WindowFromPoint(240, 160); }),
              thread.Call([] { return WindowFromPoint(120, 120); }));

    // A constant alpha below one half hides the whole window.
    thread.Call(
        [&] { return UpdateLayeredWindow(window, 160, 150, 100, 50, *picture, 0, 0, 100); });
    EXPECT_TRUE(driver_->WaitForPixel(170, 160, kBlue));
}

TEST_F(LayeredWindowTest, PerPixelAlphaWithCompositorBlendsOverWhatIsBelow) {
    StartCompositor();
    TestWindowData below, layered;  // outlives the thread
    WindowThread thread;
    MakeBackground(thread, &below);
    WindowHandle window = MakeLayered(thread, &layered, LayeredKind::PerPixel);
    auto picture = ThreeBands();
    ASSERT_TRUE(thread.Call([&] {
        return CompositorRunning() &&
               UpdateLayeredWindow(window, 150, 150, 100, 50, *picture, 0, 0, 255);
    }));
    EXPECT_TRUE(driver_->WaitForPixel(160, 160, kRed, 2));
    EXPECT_TRUE(driver_->WaitForPixel(210, 160, 0x80007F, 3));  // half red over blue
    EXPECT_TRUE(driver_->WaitForPixel(240, 160, kBlue, 2));

    driver_->Click(240, 160);  // transparent pixel: the click goes below
    EXPECT_TRUE(below.recorder.WaitForMessage(WM_LBUTTONUP));
    driver_->Click(210, 160);  // half-transparent pixel: the window takes it
    EXPECT_TRUE(layered.recorder.WaitForMessage(WM_LBUTTONUP));

    // The constant alpha scales every pixel.
    thread.Call(
        [&] { return UpdateLayeredWindow(window, 150, 150, 100, 50, *picture, 0, 0, 128); });
    EXPECT_TRUE(driver_->WaitForPixel(160, 160, 0x80007F, 3));
}

TEST_F(LayeredWindowTest, ColourKeyWindowShowsKeyAsHoleAndOneAlpha) {
    for (bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with compositor" : "without compositor");
        if (composited) StartCompositor();
        TestWindowData below, keyed;  // outlives the thread
        WindowThread thread;
        MakeBackground(thread, &below);
        WindowHandle window = MakeLayered(thread, &keyed, LayeredKind::ColourKey);
        std::vector<uint32_t> pixels = GreenAndWhite();
        thread.Call([&] {
            SetLayeredAttributes(window, 0xFFFFFF, 0);
            return PresentPixels(window, reinterpret_cast<unsigned char*>(pixels.data()), 100, 50,
                                 400);
        });
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(driver_->WaitForPixel(160, 160, kBlue, 2));  // alpha 0: invisible
        driver_->Click(160, 160);
        EXPECT_TRUE(below.recorder.WaitForMessage(WM_LBUTTONUP));

        thread.Call([&] { return SetLayeredAttributes(window, 0xFFFFFF, 255); });
        EXPECT_TRUE(driver_->WaitForPixel(160, 160, kGreen, 2));
        EXPECT_TRUE(driver_->WaitForPixel(220, 160, kBlue, 2));  // white is the key
        driver_->Click(160, 160);
        EXPECT_TRUE(keyed.recorder.WaitForMessage(WM_LBUTTONUP));
        below.recorder.Clear();
        driver_->Click(220, 160);
        EXPECT_TRUE(below.recorder.WaitForMessage(WM_LBUTTONUP));

        if (composited) {
            thread.Call([&] { return SetLayeredAttributes(window, 0xFFFFFF, 128); });
            EXPECT_TRUE(driver_->WaitForPixel(160, 160, 0x00807F, 3));
        }
        thread.Stop();
    }
}

// A present that sends only the changed part leaves the screen and the click-through exactly
// as a present of the whole picture would: the old block is gone and lets clicks through,
// the new one is shown and takes them.
void LayeredWindowTest::PartialPresentShowsTheWholeNewPicture() {
    const std::vector<uint32_t> before = BlockPicture(10, 10, 40, 40, 0xFF00FF00);
    const std::vector<uint32_t> after = BlockPicture(50, 5, 80, 30, 0xFFFF0000);
    for (bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with compositor" : "without compositor");
        if (composited) StartCompositor();
        TestWindowData below, keyed;  // outlives the thread
        WindowThread thread;
        MakeBackground(thread, &below);
        WindowHandle window = MakeLayered(thread, &keyed, LayeredKind::ColourKey);
        thread.Call([&] {
            SetLayeredAttributes(window, 0xFFFFFF, 255);
            return PresentPixels(window, reinterpret_cast<const unsigned char*>(before.data()), 100,
                                 50, 400);
        });
        EXPECT_TRUE(driver_->WaitForPixel(175, 175, kGreen, 2));
        thread.Call([&] {
            return PresentPixelsPart(window, reinterpret_cast<const unsigned char*>(after.data()),
                                     100, 50, 400, {10, 5, 80, 40});
        });
        EXPECT_TRUE(driver_->WaitForPixel(215, 165, kRed, 2));
        // The window's area on the screen: the new block over the blue below, nothing else.
        int wrong = 0;
        XImage* image = XGetImage(driver_->display(), DefaultRootWindow(driver_->display()), 150,
                                  150, 100, 50, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 100; ++x) {
                const bool block = x >= 50 && x < 80 && y >= 5 && y < 30;
                const unsigned long expected = block ? kRed : kBlue;
                wrong += !Driver::Near(XGetPixel(image, x, y) & 0xFFFFFF, expected, 2);
            }
        }
        XDestroyImage(image);
        EXPECT_EQ(wrong, 0);
        driver_->Click(175, 175);  // where the old block was
        EXPECT_TRUE(below.recorder.WaitForMessage(WM_LBUTTONUP));
        driver_->Click(215, 165);
        EXPECT_TRUE(keyed.recorder.WaitForMessage(WM_LBUTTONUP));
        thread.Stop();
    }
}

TEST_F(LayeredWindowTest, ColourKeyPartialPresentShowsTheWholeNewPicture) {
    PartialPresentShowsTheWholeNewPicture();
}

bool AnySize(std::size_t) { return true; }

// A picture the window keeps comes back as it was shown, clicks and all; a change of alpha
// while it shows applies to it; the next present replaces it wherever it showed.
TEST_F(LayeredWindowTest, AKeptPictureShowsAgainAndTheNextPresentReplacesIt) {
    // A block with holes and a part far to its side: kept in several pieces.
    std::vector<uint32_t> green = BlockPicture(10, 10, 40, 40, 0xFF00FF00);
    for (int i = 0; i < 30; ++i) green[(10 + i) * 100 + 12 + (i * 11) % 26] = 0xFFFFFFFF;
    for (int y = 12; y < 21; ++y)
        for (int x = 70; x < 90; ++x) green[y * 100 + x] = 0xFF00FF00;
    const auto wrongPixels = [&](const std::vector<uint32_t>& expected) {
        XImage* image = XGetImage(driver_->display(), DefaultRootWindow(driver_->display()), 150,
                                  150, 100, 50, AllPlanes, ZPixmap);
        if (image == nullptr) return -1;
        int wrong = 0;
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 100; ++x) {
                const uint32_t want =
                    expected[y * 100 + x] == 0xFFFFFFFF ? kBlue : expected[y * 100 + x] & 0xFFFFFF;
                wrong += !Driver::Near(XGetPixel(image, x, y) & 0xFFFFFF, want, 2);
            }
        }
        XDestroyImage(image);
        return wrong;
    };
    const std::vector<uint32_t> red = BlockPicture(50, 5, 80, 30, 0xFFFF0000);
    const auto present = [](WindowHandle window, const std::vector<uint32_t>& pixels,
                            const Rect& changed) {
        return PresentPixelsPart(window, reinterpret_cast<const unsigned char*>(pixels.data()), 100,
                                 50, 400, changed);
    };
    // Without a compositor nothing is kept.
    {
        TestWindowData keyed;
        WindowThread thread;
        WindowHandle window = MakeLayered(thread, &keyed, LayeredKind::ColourKey);
        EXPECT_FALSE(thread.Call([&] {
            SetLayeredAttributes(window, 0xFFFFFF, 255);
            present(window, green, {0, 0, 100, 50});
            return StoreShownPicture(window, 1, {10, 10, 40, 40}, AnySize);
        }));
        thread.Stop();
    }
    StartCompositor();
    TestWindowData below, keyed;  // outlives the thread
    WindowThread thread;
    MakeBackground(thread, &below);
    WindowHandle window = MakeLayered(thread, &keyed, LayeredKind::ColourKey);
    ASSERT_TRUE(thread.Call([&] {
        SetLayeredAttributes(window, 0xFFFFFF, 255);
        present(window, green, {0, 0, 100, 50});
        return StoreShownPicture(window, 1, {10, 10, 90, 40}, AnySize);
    }));
    // A picture the budget has no room for is not kept.
    EXPECT_FALSE(thread.Call([&] {
        return StoreShownPicture(window, 3, {10, 10, 90, 40}, [](std::size_t) { return false; });
    }));
    thread.Call([&] { return present(window, red, {10, 5, 90, 40}); });
    EXPECT_TRUE(driver_->WaitForPixel(215, 165, kRed, 2));
    EXPECT_FALSE(thread.Call([&] { return ShowStoredPicture(window, 2, {50, 5, 80, 30}); }));

    EXPECT_FALSE(thread.Call([&] { return ShowStoredPicture(window, 3, {50, 5, 80, 30}); }));
    ASSERT_TRUE(thread.Call([&] { return ShowStoredPicture(window, 1, {50, 5, 80, 30}); }));
    EXPECT_TRUE(driver_->WaitForPixel(175, 175, kGreen, 2));
    EXPECT_TRUE(driver_->WaitForPixel(215, 165, kBlue, 2));
    EXPECT_EQ(wrongPixels(green), 0);
    driver_->Click(175, 175);
    EXPECT_TRUE(keyed.recorder.WaitForMessage(WM_LBUTTONUP));
    driver_->Click(215, 165);  // where the red block was
    EXPECT_TRUE(below.recorder.WaitForMessage(WM_LBUTTONUP));

    // Half alpha takes the kept picture as the one shown; none is shown again meanwhile.
    thread.Call([&] { return SetLayeredAttributes(window, 0xFFFFFF, 128); });
    EXPECT_TRUE(driver_->WaitForPixel(175, 175, 0x00807F, 3));
    EXPECT_TRUE(driver_->WaitForPixel(215, 165, kBlue, 2));
    EXPECT_FALSE(thread.Call([&] { return ShowStoredPicture(window, 1, {10, 10, 90, 40}); }));

    // Shown again at full alpha, then a present that names only its own change: the kept
    // picture goes wherever it showed.
    thread.Call([&] { return SetLayeredAttributes(window, 0xFFFFFF, 255); });
    ASSERT_TRUE(thread.Call([&] { return ShowStoredPicture(window, 1, {10, 10, 90, 40}); }));
    EXPECT_TRUE(driver_->WaitForPixel(175, 175, kGreen, 2));
    thread.Call([&] { return present(window, red, {50, 5, 80, 30}); });
    EXPECT_TRUE(driver_->WaitForPixel(215, 165, kRed, 2));
    EXPECT_TRUE(driver_->WaitForPixel(175, 175, kBlue, 2));
    int wrong = 0;
    XImage* image = XGetImage(driver_->display(), DefaultRootWindow(driver_->display()), 150, 150,
                              100, 50, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            const bool block = x >= 50 && x < 80 && y >= 5 && y < 30;
            wrong += !Driver::Near(XGetPixel(image, x, y) & 0xFFFFFF, block ? kRed : kBlue, 2);
        }
    }
    XDestroyImage(image);
    EXPECT_EQ(wrong, 0);
    thread.Stop();
}

// Pictures go through shared memory where the server offers it; without, they travel with
// the requests and show the same.
class LayeredWindowWithoutSharedMemoryTest : public LayeredWindowTest {
  protected:
    LayeredWindowWithoutSharedMemoryTest() : LayeredWindowTest({"-extension", "MIT-SHM"}) {}
};

TEST_F(LayeredWindowWithoutSharedMemoryTest, ColourKeyPartialPresentShowsTheWholeNewPicture) {
    PartialPresentShowsTheWholeNewPicture();
}

}  // namespace
