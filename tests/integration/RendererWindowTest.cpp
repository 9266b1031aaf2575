// The renderer's picture on a real desktop window: drawn headless, copied into a colour-key
// layered window that the renderer moves onto the character, read back from the screen.
#include <filesystem>

#include "characters/Character.h"
#include "engine/EngineLock.h"
#include "engine/Renderer.h"
#include "engine/RendererDesktopWindow.h"
#include "engine/StringHelpers.h"
#include "platform/window/LayeredWindow.h"
#include "platform/window/MessageLoop.h"
#include "tests/integration/WindowTestSupport.h"
#include "tests/support/RenderFixtures.h"

namespace {

using namespace platform;
using namespace windowtest;

// The background is presented as 0xFF0000FF, but a pixel read back from the screen is compared
// without the alpha byte, so the same blue is 0x0000FF here.
constexpr unsigned long kBlue = 0x0000FF;

class RendererWindowTest : public XvfbTest {
  protected:
    static void SetUpTestSuite() {
        RegisterWindowClass({"RendererWindowTest", RecordingProc, false});
    }
    void SetUp() override {
        XvfbTest::SetUp();
        folder = MakeTempFolder("renderer-window");
        WriteRendererResources(folder);
        WriteFile(folder + "Fixture.x", FixtureModelText());
        // The working directory belongs to the whole process, so the old one is kept for TearDown,
        // which goes back to it before deleting the folder.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    void TearDown() override {
        // The renderer read the screen through this thread's connection: close it before the
        // server goes.
        ShutdownWindowThread();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    void StartCompositor() {
        compositor = std::make_unique<ChildProcess>(
            std::vector<std::string>{"xcompmgr", "-d", xvfb_.display()},
            std::vector<std::string>{});
        ASSERT_TRUE(compositor->started());
        // By X convention the compositor for screen 0 owns this selection. Its owner is 0 until
        // xcompmgr is ready, so the loop polls up to 500 times 10 ms, about 5 seconds.
        Atom selection = XInternAtom(driver_->display(), "_NET_WM_CM_S0", False);
        for (int i = 0; i < 500 && XGetSelectionOwner(driver_->display(), selection) == 0; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_NE(XGetSelectionOwner(driver_->display(), selection), 0u) << "no compositor";
    }

    std::string folder;
    std::filesystem::path previous;
    std::unique_ptr<ChildProcess> compositor;
};

// The compositor starts only in the second pass, so the first one checks the holes and the
// click-through without it.
TEST_F(RendererWindowTest, TheCharacterStandsOnTheFloorAndTheRestIsClickThrough) {
    for (bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with compositor" : "without compositor");
        if (composited) StartCompositor();
        // Made on this thread, as the main thread does at start-up.
        Renderer renderer;
        ASSERT_EQ(renderer.screenWidth, 1280);
        ASSERT_EQ(renderer.screenHeight, 1024);
        ASSERT_TRUE(renderer.InitDirect3D());
        auto character =
            std::make_unique<Character>(NarrowToWide(folder + "Fixture.x"), L"",
                                        NarrowToWide(folder + "Ragdoll.xml"), 0.0f, 50.0f, 30.0f);
        character->taskbarHeight = 0.0f;
        renderer.UpdateView();
        // This thread lets go of the renderer so that the engine thread can bind it; the handover
        // is reversed at the end of the pass.
        renderer.ReleaseFromCurrentThread();

        WindowThread engine;
        TestWindowData background, desktop;
        std::unique_ptr<RendererDesktopWindow> adapter;
        WindowHandle window = engine.Call([&] {
            WindowCreateParams params{"RendererWindowTest", "", WindowKind::Popup};
            params.x = 0, params.y = 0, params.width = 1280, params.height = 1024;
            params.userData = &background;
            WindowHandle below = CreateWindow(params);
            std::vector<uint32_t> blue(1280 * 1024, 0xFF0000FF);
            ShowWindow(below, true);
            PresentPixels(below, reinterpret_cast<unsigned char*>(blue.data()), 1280, 1024,
                          1280 * 4);
            WindowCreateParams keyed{"RendererWindowTest", "", WindowKind::Popup,
                                     LayeredKind::ColourKey, true};
            // At -400 with a size of 320 the window ends at -80, wholly off the screen, so it can
            // be seen later only if the renderer has moved it.
            keyed.x = -400, keyed.y = -400, keyed.width = 320, keyed.height = 320;
            keyed.userData = &desktop;
            WindowHandle window = CreateWindow(keyed);
            // White is the colour key: white pixels of the picture become holes, and 255 leaves
            // the rest fully opaque.
            SetLayeredAttributes(window, 0xFFFFFF, 255);
            adapter = std::make_unique<RendererDesktopWindow>(window);
            renderer.BindToCurrentThread();
            renderer.SetWindow(adapter.get());
            EngineLockGuard hold(EngineLock());  // the frame's hold
            // The character is updated before the camera, and the frame has to be drawn before
            // BlitToWindow can copy it to the window.
            character->Update(0.0, renderer.world);
            renderer.UpdateCamera();
            renderer.RenderFrame();
            renderer.BlitToWindow();
            return window;
        });
        // The floor point: 100 pixels and the margin from the right, 120 from the bottom.
        EXPECT_NEAR(character->screenPosition.x, 1280 - 50 - 100, 0.01);
        // taskbarHeight was set to zero above, so the distance counts from the screen's bottom
        // edge: 1024 - 120 = 904.
        EXPECT_NEAR(character->screenPosition.y, 1024 - 120, 0.01);
        Rect rect;
        engine.Call([&] { return GetWindowRect(window, &rect); });
        EXPECT_EQ(rect.left, renderer.windowX);
        EXPECT_EQ(rect.top, renderer.windowY);
        EXPECT_EQ(rect.Width(), 320);

        // Red upper-left face of the model, seen on the screen; white around it is a hole.
        const Vector3 onModel = renderer.Project(character->position + Vector3(-5, 9, 0));
        const int mx = static_cast<int>(onModel.x), my = static_cast<int>(onModel.y);
        bool red = false;
        for (int i = 0; i < 250 && !red; ++i) {
            const unsigned long p = driver_->Pixel(mx, my);
            // A loose test that leaves room for shading: 0xC01010 passes with red 192 and blue 16,
            // while the background 0x0000FF fails both parts and white fails on blue.
            red = ((p >> 16) & 0xFF) > 100 && (p & 0xFF) < 60;
            if (!red) std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(red) << std::hex << driver_->Pixel(mx, my);
        // This point lies inside the 320 by 320 window, so blue shows here, and the click reaches
        // the background, only through a hole.
        const int hx = renderer.windowX + 20, hy = renderer.windowY + 150;
        EXPECT_TRUE(driver_->WaitForPixel(hx, hy, kBlue, 2));
        driver_->Click(hx, hy);
        EXPECT_TRUE(background.recorder.WaitForMessage(WM_LBUTTONUP));
        driver_->Click(mx, my);
        EXPECT_TRUE(desktop.recorder.WaitForMessage(WM_LBUTTONUP));

        engine.Call([&] {
            // The renderer drops the adapter before the window behind it is destroyed, and is
            // released on the thread that bound it.
            renderer.SetWindow(nullptr);
            renderer.ReleaseFromCurrentThread();
            DestroyWindow(window);
            return true;
        });
        engine.Stop();
        // With the engine thread stopped, the renderer is bound here again before the character
        // and then the renderer itself are destroyed on this thread.
        renderer.BindToCurrentThread();
        character.reset();
        if (compositor) compositor.reset();
    }
}

}  // namespace
