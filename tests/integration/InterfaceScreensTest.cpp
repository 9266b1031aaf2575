// The start-up screens and the main interface window under Xvfb with a compositor: the intro
// fade timings read from the window's alpha and the pictures its fades send, the character
// select loop driven with xdotool, and dragging the main window.
// gtest first: the X headers define macros (None, Bool) that its own headers use as names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/extensions/Xdamage.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "engine/EngineLock.h"
#include "engine/StringHelpers.h"
#include "interface/GdiButton.h"
#include "interface/GdiComponents.h"
#include "interface/GdiListBox.h"
#include "interface/GdiSlider.h"
#include "interface/GdiTabbedList.h"
#include "interface/GdiWindow.h"
#include "interface/TickCursor.h"
#include "platform/graphics/Font.h"
#include "platform/system/MonotonicClock.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/NativeX11.h"
#include "tests/support/InterfaceTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Pumps the thread's messages and ticks like the engine does, for the given time.
void RunFor(GdiComponents& components, int milliseconds, GdiWindow* ticked = nullptr) {
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
        platform::Message message;
        if (platform::PeekMessage(&message)) {
            platform::DispatchMessage(message);
            continue;
        }
        {
            EngineLockGuard lock(EngineLock());
            if (ticked != nullptr) {
                TickCursor::Read();  // as the start-up screens do
                ticked->OnTick();
            } else {
                components.OnTick();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::uint8_t AlphaOf(std::uint32_t argb) { return static_cast<std::uint8_t>(argb >> 24); }

void WriteScreens(const FixtureFolder& folder) {
    folder.Png("intro.png", 200, 100, 0xFFCC2020);
    folder.Png("select.png", 240, 140, 0xFF606060);
    folder.Png("knob.png", 10, 10, 0xFF2020CC);
    folder.Png("ok.png", 60, 20, 0xFF20CC20);
    folder.Write("Intro.xml", R"(<window image="intro.png"/>)");
    folder.Write("Select.xml", R"(<window image="select.png">
  <element type="listbox" action="characterlist" x="20" y="20" width="160" height="64"
           scroll="knob.png" scrollx="190" scrolly="20" scrolllength="50"/>
  <element type="button" action="character" image="ok.png" x="20" y="100"/>
</window>)");
}

class InterfaceScreens : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(display.ok()) << "Xvfb or xcompmgr did not start"; }
    // This thread's connection goes before the server does.
    void TearDown() override { platform::ShutdownWindowThread(); }
    CompositedDisplay display;
    FixtureFolder folder;
};

TEST_F(InterfaceScreens, IntroFadesInHoldsAndFadesOut) {
    WriteScreens(folder);
    GdiComponents components(folder.path());
    GdiWindow* intro = components.IntroWindow();
    ASSERT_NE(intro->Window(), nullptr);
    // Centred on the 1024 x 768 screen.
    EXPECT_EQ(intro->X(), 412);
    EXPECT_EQ(intro->Y(), 334);
    const unsigned long xid = platform::NativeWindow(intro->Window());

    struct Sample {
        double t;
        int alpha;
    };
    std::vector<Sample> samples;
    std::atomic<bool> done{false};
    const double start = platform::MonotonicSeconds();
    std::thread sampler([&] {
        while (!done) {
            const auto pixels = WindowPixels(display.display(), xid, 100, 50, 1, 1);
            samples.push_back(
                {platform::MonotonicSeconds() - start, pixels.empty() ? 0 : AlphaOf(pixels[0])});
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    });
    components.PlayIntro();
    RunFor(components, 300, intro);
    done = true;
    sampler.join();

    auto firstAt = [&](auto predicate, double after) {
        for (const Sample& s : samples)
            if (s.t >= after && predicate(s.alpha)) return s.t;
        return -1.0;
    };
    const double visible = firstAt([](int a) { return a > 0; }, 0.0);
    const double full = firstAt([](int a) { return a >= 250; }, 0.0);
    double lastFull = -1.0;
    for (const Sample& s : samples)
        if (s.alpha >= 250) lastFull = s.t;
    const double gone = firstAt([](int a) { return a == 0; }, lastFull);
    ASSERT_GE(visible, 0.0);
    ASSERT_GT(full, 0.0);
    ASSERT_GT(gone, 0.0);
    // 500 ms fade in, 1500 ms hold, 500 ms fade out, with room for a busy machine.
    EXPECT_NEAR(full - visible, 0.5, 0.2);
    EXPECT_NEAR(lastFull - full, 1.5, 0.3);
    EXPECT_NEAR(gone - lastFull, 0.5, 0.2);
    // Gradual, not a jump: intermediate alphas were seen on the way up and down.
    const bool risesGradually = std::any_of(samples.begin(), samples.end(), [&](const Sample& s) {
        return s.t < full && s.alpha > 60 && s.alpha < 200;
    });
    const bool fallsGradually = std::any_of(samples.begin(), samples.end(), [&](const Sample& s) {
        return s.t > lastFull && s.t < gone && s.alpha > 60 && s.alpha < 200;
    });
    EXPECT_TRUE(risesGradually);
    EXPECT_TRUE(fallsGradually);
}

// The intro's fades send their picture at a screen's pace, not on each pass of their loop
// (one a millisecond): every picture costs the X server and the compositor the whole window.
TEST_F(InterfaceScreens, IntroFadesSendAPictureAtMostEveryTenMilliseconds) {
    WriteScreens(folder);
    GdiComponents components(folder.path());
    ASSERT_NE(components.IntroWindow()->Window(), nullptr);
    Display* watcher = display.display();
    int damageEvents = 0, damageErrors = 0;
    ASSERT_TRUE(XDamageQueryExtension(watcher, &damageEvents, &damageErrors));
    // The damage record goes with the window.
    XDamageCreate(watcher, platform::NativeWindow(components.IntroWindow()->Window()),
                  XDamageReportRawRectangles);
    XSync(watcher, False);
    components.PlayIntro();
    // Its pictures were flushed before it returned; the server has taken them once it answers.
    XSync(watcher, False);
    int pictures = 0;
    while (XPending(watcher) > 0) {
        XEvent event;
        XNextEvent(watcher, &event);
        if (event.type == damageEvents + XDamageNotify) ++pictures;
    }
    std::cout << "the intro's fades sent " << pictures << " pictures\n";
    // Two fades of 500 ms, 51 pictures each at most, and the hold none; a fade drawing on
    // each pass of its loop sends several hundred.
    EXPECT_GT(pictures, 10);
    EXPECT_LE(pictures, 2 * 51);
}

// Rightmost column in [x0, x1) of the band whose pixel is darker than light grey; -1 if none.
int InkRight(const std::vector<std::uint32_t>& pixels, int width, int top, int height) {
    int right = -1;
    for (int y = top; y < top + height; ++y)
        for (int x = 0; x < width; ++x)
            if ((pixels[y * width + x] & 0xFF) < 200) right = std::max(right, x);
    return right;
}

int DarkestChannel(const std::vector<std::uint32_t>& pixels, int width, int top, int height) {
    int darkest = 255;
    for (int y = top; y < top + height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[y * width + x];
            darkest =
                std::min({darkest, static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                          static_cast<int>((p >> 16) & 0xFF)});
        }
    return darkest;
}

TEST_F(InterfaceScreens, CharacterSelectListsCharactersAndEndsWithTheChosenOne) {
    WriteScreens(folder);
    GdiComponents components(folder.path());
    components.AddToCharacterList("Pip", true);
    components.AddToCharacterList("Bramble", true);
    components.AddToCharacterList("Nova", false);
    GdiWindow* select = components.SelectWindow();
    GdiListBox* list = select->FindCharacterList();
    ASSERT_NE(list, nullptr);
    const unsigned long listXid = platform::NativeWindow(list->Window());
    const int listX = list->X(), listY = list->Y();
    GdiBase* ok = select->FindByAction(20018);
    ASSERT_NE(ok, nullptr);
    const int okX = ok->X() + 30, okY = ok->Y() + 10;
    const std::string name = display.name();

    std::atomic<int> selectedAfterDisabledClick{-1};
    std::vector<std::uint32_t> listPixels;
    std::thread user([&] {
        // Wait for the fade-in, then read the list back.
        for (int i = 0; i < 500 && AlphaOf(WindowPixel(display.display(), listXid, 1, 1)) < 255;
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The rows are drawn after the window is up: wait (generously, the machine may be
        // busy) until each of the three shows its text.
        const auto drawnBy = Clock::now() + std::chrono::seconds(10);
        do {
            listPixels = WindowPixels(display.display(), listXid, 0, 0, 160, 64);
            if (listPixels.size() == 160u * 64u && InkRight(listPixels, 160, 0, 16) >= 0 &&
                InkRight(listPixels, 160, 16, 16) >= 0 && InkRight(listPixels, 160, 32, 16) >= 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (Clock::now() < drawnBy);
        auto click = [&](int x, int y) {
            Xdotool(name, {"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        };
        // The first row is selected from the first tick; a click on a disabled row leaves
        // it so.
        click(listX + 30, listY + 2 * 16 + 8);  // "Nova", disabled
        selectedAfterDisabledClick = list->View().selected;
        click(listX + 30, listY + 16 + 8);  // "Bramble"
        click(okX, okY);
    });
    const std::string chosen = components.RunCharacterSelect();
    user.join();

    EXPECT_EQ(chosen, "Bramble");
    EXPECT_EQ(selectedAfterDisabledClick, 0);
    ASSERT_EQ(listPixels.size(), 160u * 64u);
    // Three rows in launcher order: each band's text is as wide as its name; the fourth
    // band is empty; the disabled row is grey.
    auto font = platform::Font::Create("Verdana", 16, platform::kFontWeightBold);
    const char* names[] = {"Pip", "Bramble", "Nova"};
    for (int row = 0; row < 3; ++row) {
        int width = 0, height = 0;
        font->MeasureText(names[row], &width, &height);
        EXPECT_NEAR(InkRight(listPixels, 160, row * 16, 16), 2 + width, 4) << names[row];
    }
    EXPECT_EQ(InkRight(listPixels, 160, 48, 16), -1);
    EXPECT_LT(DarkestChannel(listPixels, 160, 0, 16), 60);
    EXPECT_GE(DarkestChannel(listPixels, 160, 32, 16), 100);
    EXPECT_LT(DarkestChannel(listPixels, 160, 32, 16), 200);
}

TEST_F(InterfaceScreens, DraggingTheMainWindowCarriesItsElements) {
    WriteScreens(folder);
    folder.Png("main.png", 300, 200, 0xFF808080);
    folder.Png("button.png", 40, 20, 0xFF2020CC);
    folder.Write("Main.xml", R"(<window image="main.png" x="100" y="100">
  <element type="button" action="resetCharacter" image="button.png" x="20" y="30">
    <element type="button" action="none" image="button.png" x="5" y="40"/>
  </element>
</window>)");
    GdiComponents components(folder.path());
    {
        EngineLockGuard hold(EngineLock());
        components.CreateUi(components.PlanCatalogue());
    }
    GdiWindow* main = components.MainWindow();
    ASSERT_NE(main->Window(), nullptr);
    // Nested elements come before the element they are nested in, placed relative to it.
    ASSERT_EQ(main->Children().size(), 2u);
    GdiBase* nested = main->Children()[0].get();
    GdiBase* button = main->Children()[1].get();
    EXPECT_EQ(button->ActionCode(), 20019);
    EXPECT_GE(nested->ActionCode(), 20023);
    EXPECT_EQ(button->X(), 120);
    EXPECT_EQ(button->Y(), 130);
    EXPECT_EQ(nested->X(), 125);
    EXPECT_EQ(nested->Y(), 170);
    EXPECT_EQ(components.FindByHandle(nested->Window()), nested);
    EXPECT_EQ(components.FindByHandle(components.IntroWindow()->Window()), nullptr);
    main->Redraw(255, 0, 0);  // what the engine's fade-in does
    const unsigned long mainXid = platform::NativeWindow(main->Window());
    const unsigned long buttonXid = platform::NativeWindow(button->Window());
    RunFor(components, 200);

    const std::string name = display.name();
    Xdotool(name, {"mousemove", "250", "250", "mousedown", "1"});
    RunFor(components, 200);
    for (int step = 1; step <= 4; ++step) {
        Xdotool(name,
                {"mousemove", std::to_string(250 + 15 * step), std::to_string(250 + 10 * step)});
        RunFor(components, 100);
    }
    Xdotool(name, {"mouseup", "1"});
    RunFor(components, 300);

    EXPECT_EQ(main->X(), 160);
    EXPECT_EQ(main->Y(), 140);
    EXPECT_EQ(button->X(), 180);
    EXPECT_EQ(button->Y(), 170);
    EXPECT_EQ(nested->X(), 185);
    EXPECT_EQ(nested->Y(), 210);
    int x = 0, y = 0;
    WindowOrigin(display.display(), mainXid, &x, &y);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 140);
    WindowOrigin(display.display(), buttonXid, &x, &y);
    EXPECT_EQ(x, 180);
    EXPECT_EQ(y, 170);
    EXPECT_FALSE(main->IsDragging());
    components.Shutdown();
    EXPECT_EQ(components.MainWindow(), nullptr);
}

// The interface files the build ships: every element they describe is built with a window of
// its own, and the actions the dispatcher uses find elements of the right kind.
TEST_F(InterfaceScreens, ShippedInterfaceFilesBuildEveryElement) {
    GdiComponents components(GetExeDirectoryA() + "Glimmerons/UI/Glimmeron/");
    EXPECT_NE(components.IntroWindow()->Window(), nullptr);
    GdiWindow* select = components.SelectWindow();
    ASSERT_NE(select->Window(), nullptr);
    ASSERT_NE(select->FindCharacterList(), nullptr);
    EXPECT_NE(dynamic_cast<GdiButton*>(select->FindByAction(20018)), nullptr);

    {
        EngineLockGuard hold(EngineLock());
        components.CreateUi(components.PlanCatalogue());
    }
    GdiWindow* main = components.MainWindow();
    ASSERT_NE(main->Window(), nullptr);
    ASSERT_FALSE(main->Children().empty());
    for (const auto& child : main->Children()) {
        EXPECT_NE(child->Window(), nullptr) << child->ClassName();
        EXPECT_GT(child->Width(), 0) << child->ClassName();
    }
    for (int code : {20000, 20001, 20003, 20007, 20008, 20012, 20013, 20016, 20019, 20020})
        EXPECT_NE(dynamic_cast<GdiButton*>(main->FindByAction(code)), nullptr) << code;
    for (int code : {20009, 20010, 20011})
        EXPECT_NE(dynamic_cast<GdiSlider*>(main->FindByAction(code)), nullptr) << code;
    auto* colliders = dynamic_cast<GdiButton*>(main->FindByAction(20006));
    ASSERT_NE(colliders, nullptr);
    EXPECT_TRUE(colliders->IsToggle());
    ASSERT_NE(main->TabbedList(), nullptr);
    EXPECT_NE(main->TabbedList()->FindTab("clusters"), nullptr);
    EXPECT_NE(main->TabbedList()->FindTab("colliders"), nullptr);
    EXPECT_FALSE(main->CollisionRegions().empty());
    EXPECT_EQ(components.MainInterfaceFolder(), GetExeDirectoryA() + "Glimmerons/UI/Glimmeron/");
    components.Shutdown();
}

}  // namespace
