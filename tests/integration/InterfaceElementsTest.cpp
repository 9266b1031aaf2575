// Interface elements under Xvfb with a compositor, driven with xdotool: button hover picture
// and sound, the volume knob, and a scrolling list with a disabled row.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"
#include "interface/GdiComponents.h"
#include "interface/GdiListBox.h"
#include "interface/GdiSlider.h"
#include "interface/GdiTabbedList.h"
#include "interface/GdiWindow.h"
#include "interface/TickCursor.h"
#include "platform/window/Input.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/Messages.h"
#include "platform/window/NativeX11.h"
#include "tests/support/InterfaceTestSupport.h"
#include "tests/support/SoundTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each test gets its own display, picture folder and component set. A test writes pictures and a
// window description, builds the windows from them, then drives them with User, which sends real
// pointer or key input and hands over to RunFor to pump messages and tick. Only after that do the
// expectations read state or, through Pixel, the drawn result. The main window's top left corner
// is at screen (100, 100), so an element at x="20" y="20" starts at (120, 120); the pointer
// positions in the tests are worked out that way.
class InterfaceElements : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running, so no test goes on without a display.
    // The main picture makes the window cover 100 to 500 across and 100 to 400 down; points
    // outside that, such as (50, 50), serve as "not over the window".
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb or xcompmgr did not start";
        folder.Png("main.png", 400, 300, 0xFF808080);
        folder.Png("knob.png", 10, 10, 0xFF2020CC);
    }
    // The windows and this thread's connection go before the server does.
    void TearDown() override {
        components.reset();
        platform::ShutdownWindowThread();
    }

    // Pumps and ticks like the engine does, for the given time.
    void RunFor(int milliseconds, GdiWindow* ticked = nullptr) {
        // The end is checked on every turn, so a steady flow of messages cannot keep the loop
        // going past it.
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < end) {
            platform::Message message;
            // Waiting messages are handled one per turn before any tick, so a tick sees the effect
            // of the input that came before it.
            if (platform::PeekMessage(&message)) {
                platform::DispatchMessage(message);
                continue;
            }
            {
                // The lock covers the tick alone: messages are dispatched without it, and it is
                // released before the sleep.
                EngineLockGuard lock(EngineLock());
                // A window passed in is ticked directly, for tests that build no main window.
                // Without one the tick goes through components, which must exist by then.
                if (ticked != nullptr) {
                    TickCursor::Read();  // as the start-up screens do
                    ticked->OnTick();
                } else {
                    components->OnTick();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // The arguments form one xdotool command chain, so "mousemove" and "click" in one call happen
    // in that order. Nothing here handles the input until RunFor pumps it; a settling time that is
    // too short makes the next expectation read the old state.
    void User(const std::vector<std::string>& args, int settleMs = 250,
              GdiWindow* ticked = nullptr) {
        Xdotool(display.name(), args);
        RunFor(settleMs, ticked);
    }

    // The main window from Main.xml at (100, 100), made visible as the engine's fade does.
    GdiWindow* LoadMain(const std::string& elements) {
        // The returned window belongs to components, as do the elements found in it, so such
        // pointers end with TearDown or a second call of this method.
        folder.Write("Main.xml",
                     "<window image=\"main.png\" x=\"100\" y=\"100\">" + elements + "</window>");
        components = std::make_unique<GdiComponents>(folder.path());
        {
            // PlanCatalogue is called as an argument of CreateUi, so it runs under the lock as
            // well.
            EngineLockGuard hold(EngineLock());
            components->CreateUi(components->PlanCatalogue());
        }
        components->MainWindow()->Redraw(255, 0, 0);
        return components->MainWindow();
    }

    // Coordinates count from the corner of the element's own window, not of the main window: (20,
    // 10) is the middle of a 40x20 button wherever it stands. The result is ARGB, so tests shift
    // by 24 for the alpha or mask with 0xFFFFFF to ignore it.
    std::uint32_t Pixel(GdiBase* element, int x, int y) {
        return WindowPixel(display.display(), platform::NativeWindow(element->Window()), x, y);
    }

    // Declared first and so destroyed last: the folder and any remaining components go while the
    // server still runs.
    CompositedDisplay display;
    FixtureFolder folder;
    std::unique_ptr<GdiComponents> components;
};

TEST_F(InterfaceElements, HoverSwapsThePictureAndPlaysTheMouseOverSoundOnce) {
    TempFolder soundFolder;
    WriteFileBytes(soundFolder.path() + "mouseover.wav", ConstantWave(0.5, 0.5, 2205));
    // Borrowed pointer to the device that the manager owns. The factory fills it in as it hands
    // the device over, so it is valid only while the manager keeps that device.
    platform::LoopbackAudioDevice* output = nullptr;
    SoundManager sound(
        [&output]() -> std::unique_ptr<platform::AudioDevice> {
            auto device = platform::LoopbackAudioDevice::Open();
            output = device.get();
            return device;
        },
        NarrowToWide(soundFolder.path()));
    sound.Init();
    ASSERT_NE(output, nullptr);
    ASSERT_EQ(sound.VoiceCount(kSoundMouseOver), 1u);

    folder.Png("up.png", 40, 20, 0xFF2020CC);
    folder.Png("over.png", 40, 20, 0xFFEEEE20);
    GdiWindow* main = LoadMain(
        R"(<element type="button" action="resetCharacter" image="up.png" imageDown="over.png" x="20" y="20"/>
           <element type="button" action="gotoWeb" image="up.png" imageDown="over.png" x="100" y="20"/>)");
    // Elements are looked up by number, not by the action name in the XML: resetCharacter is 20019
    // and gotoWeb is 20007.
    GdiBase* button = main->FindByAction(20019);
    GdiBase* web = main->FindByAction(20007);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(web, nullptr);
    // Each call renders a further block of output, so a check covers what has played since the
    // previous call. That is how a second, unwanted sound would show up.
    auto level = [&] { return RenderLevels(*output, 8192, 0).left; };

    User({"mousemove", "50", "50"});
    level();  // nothing has played yet; clears what the loopback holds
    EXPECT_EQ(Pixel(button, 20, 10), 0xFF2020CCu);

    // The button covers 120 to 160 across and 120 to 140 down, so this is its middle, and (145,
    // 132) below is still inside it.
    User({"mousemove", "140", "130"});
    EXPECT_EQ(Pixel(button, 20, 10), 0xFFEEEE20u);
    EXPECT_GT(level(), 0.003);
    User({"mousemove", "145", "132"});  // still over it: no second sound
    EXPECT_LT(level(), 1e-5);

    User({"mousemove", "50", "50"});  // leaving restores the picture silently
    EXPECT_EQ(Pixel(button, 20, 10), 0xFF2020CCu);
    EXPECT_LT(level(), 1e-5);

    User({"mousemove", "220", "130"});  // the web button swaps but never sounds
    EXPECT_EQ(Pixel(web, 20, 10), 0xFFEEEE20u);
    EXPECT_LT(level(), 1e-5);
}

TEST_F(InterfaceElements, DraggingTheVolumeKnobSetsTheMasterVolume) {
    // The factory gives no device, yet the volume can still be read and set. The manager is not
    // passed to the window code, which finds it by itself, so it is created before the window is
    // loaded.
    SoundManager sound([]() -> std::unique_ptr<platform::AudioDevice> { return nullptr; },
                       NarrowToWide(folder.path()));
    GdiWindow* main = LoadMain(
        R"(<element type="slider" action="sound" image="knob.png" x="50" y="100" length="100"/>)");
    auto* knob = dynamic_cast<GdiSlider*>(main->FindByAction(20011));
    ASSERT_NE(knob, nullptr);
    // Window at 100 plus x="50": with no value given the knob starts at the beginning of its
    // track. The track is 100 long, so the knob's left edge runs from 150 to 250.
    EXPECT_EQ(knob->X(), 150);
    // Muted first, so that the drag below also shows that moving the knob unmutes.
    sound.SetMuted(true);

    // The knob is 10 pixels wide, so it is gripped 5 pixels from its left edge. That distance is
    // kept during the drag: pointer at 205 puts the edge at 200, and (200 - 150) / 100 gives 0.5.
    User({"mousemove", "155", "205", "mousedown", "1"});
    User({"mousemove", "205", "205"});
    EXPECT_FLOAT_EQ(knob->Value(), 0.5f);
    // The volume is not linear in the knob's value. The three results in this test agree with 2000
    // * ln(value + 0.001) cut to a whole number: -1382 for 0.5, -13815 for 0 and 1 for 1.
    EXPECT_EQ(sound.MasterVolume(), -1382);
    EXPECT_FALSE(sound.IsMuted());
    EXPECT_EQ(knob->X(), 200);

    // The button is still down, so the knob follows even though the pointer has left it and the
    // window; the value stops at the end of the track.
    User({"mousemove", "0", "205"});  // past the track start
    EXPECT_EQ(knob->Value(), 0.0f);
    EXPECT_EQ(sound.MasterVolume(), -13815);

    User({"mousemove", "400", "205"});  // past the track end
    EXPECT_EQ(knob->Value(), 1.0f);
    EXPECT_EQ(sound.MasterVolume(), 1);
    EXPECT_EQ(knob->X(), 250);
    User({"mouseup", "1"});

    // Moving the cursor with the button up leaves the knob alone.
    User({"mousemove", "160", "205"});
    EXPECT_EQ(knob->Value(), 1.0f);
}

TEST_F(InterfaceElements, ListScrollsByWheelAndKeysAndSkipsDisabledRows) {
    folder.Png("select.png", 240, 140, 0xFF606060);
    folder.Write("Select.xml", R"(<window image="select.png">
  <element type="listbox" action="characterlist" x="20" y="20" width="160" height="64"
           scroll="knob.png" scrollx="190" scrolly="20" scrolllength="50"/>
</window>)");
    components = std::make_unique<GdiComponents>(folder.path());
    // The rows are added before the window is asked for. Row 7 is the disabled one.
    for (int i = 0; i < 10; ++i) components->AddToCharacterList("Row " + std::to_string(i), i != 7);
    GdiWindow* select = components->SelectWindow();
    GdiListBox* list = select->FindCharacterList();
    ASSERT_NE(list, nullptr);
    // Rows are 16 pixels high, so a height of 64 shows four.
    ASSERT_EQ(list->VisibleRows(), 4);
    select->Redraw(255, 0, 0);
    RunFor(200, select);
    // A reference, so the later checks see the list's current state without fetching it again.
    const ListView& view = list->View();
    const std::string x = std::to_string(list->X() + 40);
    // A band is a visible row position, 0 to 3, whichever row is scrolled into it; the row in it
    // is firstVisible + band. The 8 aims at the middle of the band.
    auto bandY = [&](int band) { return std::to_string(list->Y() + band * 16 + 8); };
    // Read at x = 150 of 160, to the right of the short row texts, so that the fill is seen and
    // not a letter.
    auto background = [&](int band) { return Pixel(list, 150, band * 16 + 8) & 0xFFFFFFu; };
    constexpr std::uint32_t kSelected = 0xC5E7F6, kWhite = 0xFFFFFF;

    EXPECT_EQ(view.selected, 0);  // the first tick selects the first row
    User({"mousemove", x, bandY(1)}, 100, select);
    // Selection goes from row 0 to row 4, and the list scrolls just enough to show it: rows 1 to 4
    // are visible, with the selected one in band 3.
    for (int i = 0; i < 4; ++i) User({"click", "5"}, 80, select);  // wheel down
    EXPECT_EQ(view.selected, 4);
    EXPECT_EQ(view.firstVisible, 1);
    EXPECT_EQ(background(3), kSelected);
    EXPECT_EQ(background(0), kWhite);
    User({"click", "4"}, 80, select);
    User({"click", "4"}, 80, select);  // wheel up twice
    // Row 2 still lies within the visible rows 1 to 4, so moving up to it does not scroll.
    EXPECT_EQ(view.selected, 2);
    EXPECT_EQ(view.firstVisible, 1);

    // Keys go to the window with the focus, unlike the wheel, which was sent with the pointer over
    // the list.
    platform::SetFocus(list->Window());
    User({"key", "Up", "Up"}, 200, select);
    EXPECT_EQ(view.selected, 0);
    EXPECT_EQ(view.firstVisible, 0);
    User({"key", "Down", "Down", "Down", "Down", "Down", "Down"}, 300, select);
    // Six steps from row 0. Row 6 has to be in the last band, so the first visible row is 6 - 3 =
    // 3.
    EXPECT_EQ(view.selected, 6);
    EXPECT_EQ(view.firstVisible, 3);
    // Row 7 is disabled: it scrolls into view but is not chosen.
    User({"key", "Down"}, 200, select);
    EXPECT_EQ(view.selected, 6);
    EXPECT_EQ(view.firstVisible, 4);
    EXPECT_EQ(background(2), kSelected);  // row 6
    EXPECT_EQ(background(3), kWhite);     // row 7, grey text on white
    // The lowest blue value in band 3 tells the text colour: black text would come near 0 and a
    // band without text would stay at 255, so a value from 100 to 199 means grey text was drawn.
    int darkest = 255;
    for (int y = 3 * 16; y < 4 * 16; ++y)
        for (int px = 0; px < 80; ++px) darkest = std::min<int>(darkest, Pixel(list, px, y) & 0xFF);
    EXPECT_GE(darkest, 100);
    EXPECT_LT(darkest, 200);
    User({"mousemove", x, bandY(3), "click", "1"}, 200, select);  // clicking it changes nothing
    EXPECT_EQ(view.selected, 6);
    // With row 4 at the top, band 1 holds row 5.
    User({"mousemove", x, bandY(1), "click", "1"}, 200, select);
    EXPECT_EQ(view.selected, 5);
    EXPECT_EQ(list->GetSelectedText(), "Row 5");
}

TEST_F(InterfaceElements, ToggleMuteMovesTheVolumeKnobAndUnmuteGivesTheFullVolume) {
    SoundManager sound([]() -> std::unique_ptr<platform::AudioDevice> { return nullptr; },
                       NarrowToWide(folder.path()));
    folder.Png("mute.png", 40, 20, 0xFF20CC20);
    GdiWindow* main = LoadMain(
        R"(<element type="slider" action="sound" image="knob.png" x="50" y="100" length="100" value="0.5"/>
           <element type="button" action="toggleMute" image="mute.png" x="20" y="20"/>)");
    auto* knob = dynamic_cast<GdiSlider*>(main->FindByAction(20011));
    ASSERT_NE(knob, nullptr);
    // This needs the manager to exist before LoadMain, since the value is applied while the window
    // is built.
    EXPECT_EQ(sound.MasterVolume(), -1382);  // the file's value applies at once
    EXPECT_EQ(knob->X(), 200);

    User({"mousemove", "140", "130", "click", "1"});
    EXPECT_TRUE(sound.IsMuted());
    EXPECT_EQ(knob->Value(), 0.0f);
    EXPECT_EQ(knob->X(), 150);
    // Unmuting puts the knob at the end of its track and the volume at its maximum.
    User({"click", "1"});
    EXPECT_FALSE(sound.IsMuted());
    EXPECT_EQ(knob->Value(), 1.0f);
    EXPECT_EQ(knob->X(), 250);
    EXPECT_EQ(sound.MasterVolume(), 1);
}

TEST_F(InterfaceElements, ColliderCheckBoxFadesCollidersInOrder) {
    TempFolder soundFolder;
    WriteFileBytes(soundFolder.path() + "Colliders_On.wav", ConstantWave(0.5, 0.5, 441));
    platform::LoopbackAudioDevice* output = nullptr;
    SoundManager sound(
        [&output]() -> std::unique_ptr<platform::AudioDevice> {
            auto device = platform::LoopbackAudioDevice::Open();
            output = device.get();
            return device;
        },
        NarrowToWide(soundFolder.path()));
    sound.Init();
    ASSERT_NE(output, nullptr);
    // Like the level check in the hover test, each call uses up a block of output, so it answers
    // for the time since the last call.
    auto sounded = [&] { return RenderLevels(*output, 4096, 0).left > 1e-4; };

    folder.Png("boxOn.png", 20, 20, 0xFF20CC20);
    folder.Png("boxOff.png", 20, 20, 0xFFCC2020);
    folder.Png("labelOn.png", 60, 20, 0xFF20EEEE);
    folder.Png("labelOff.png", 60, 20, 0xFFEE20EE);
    folder.Png("collider.png", 30, 30, 0xFF404040);
    GdiWindow* main = LoadMain(R"(<element type="checkbox" action="collisionObjectsToggle"
        imageChecked="boxOff.png" image="boxOn.png" labelChecked="labelOff.png" label="labelOn.png"
        x="20" y="20" labelx="50" labely="20"/>)");
    auto* box = dynamic_cast<GdiButton*>(main->FindByAction(20006));
    ASSERT_NE(box, nullptr);
    std::vector<GdiBase*> colliders;
    for (int i = 0; i < 3; ++i) {
        // The colliders stand at x = 600, 640 and 680, outside the main window and 10 pixels
        // apart, so they neither cover the box nor each other. The vector keeps plain pointers;
        // components takes ownership below.
        GdiBase* collider = GdiBase::Create(components->Decoder(), folder.path() + "collider.png",
                                            600 + 40 * i, 500);
        colliders.push_back(collider);
        components->AddExtraElement(std::unique_ptr<GdiBase>(collider));
    }
    // One digit per collider in list order. Only full opacity counts as shown, so a half-faded
    // collider would read as 0.
    auto shown = [&] {
        std::string alphas;
        for (GdiBase* collider : colliders)
            alphas += (Pixel(collider, 5, 5) >> 24) == 255 ? '1' : '0';
        return alphas;
    };
    RunFor(200);
    EXPECT_EQ(shown(), "000");
    EXPECT_EQ(components->FindByHandle(colliders[1]->Window()), colliders[1]);

    // As this test walks through them, the modes are 0 for hidden, 2 for fading in, 3 for shown
    // and 1 for fading out. A click starts a fade from 0 or 3, and the steps finish it.
    User({"mousemove", "130", "130", "click", "1"});  // the box, in mode 0
    EXPECT_EQ(components->GetCollisionMode(), 2);
    EXPECT_TRUE(box->State());
    // A true State shows the picture given as "image", and a false one shows "imageChecked".
    EXPECT_EQ(Pixel(box, 5, 5), 0xFF20CC20u);
    User({"mousemove", "180", "130", "click", "1"});  // the label does nothing
    EXPECT_TRUE(box->State());
    User({"mousemove", "130", "130", "click", "1"});  // during the fade: back as it was
    EXPECT_EQ(components->GetCollisionMode(), 2);
    EXPECT_TRUE(box->State());
    EXPECT_EQ(Pixel(box, 5, 5), 0xFF20CC20u);
    EXPECT_EQ(Pixel(components->FindByAction(20006), 5, 5), 0xFF20CC20u);

    // One collider per 0.1 s step, in list order, each with the colliders sound.
    sounded();
    const char* fadeIn[] = {"100", "110", "111"};
    for (const char* expected : fadeIn) {
        // Slightly more than one 0.1 s step, so a call moves one collider on. The three calls add
        // up to 0.33 s, which is still three steps.
        components->StepCollisionFade(0.11f);
        RunFor(50);
        EXPECT_EQ(shown(), expected);
        EXPECT_TRUE(sounded()) << expected;
    }
    // The mode changes together with the last collider, without a further step; the extra step
    // below therefore finds nothing to do and stays silent.
    EXPECT_EQ(components->GetCollisionMode(), 3);
    components->StepCollisionFade(0.11f);
    EXPECT_FALSE(sounded());

    User({"mousemove", "130", "130", "click", "1"});
    // The box changes its state and picture at the click, while the colliders are still shown and
    // have yet to fade.
    EXPECT_EQ(components->GetCollisionMode(), 1);
    EXPECT_FALSE(box->State());
    EXPECT_EQ(Pixel(box, 5, 5), 0xFFCC2020u);
    // Hiding runs in the same order as showing, so the first collider goes first.
    const char* fadeOut[] = {"011", "001", "000"};
    for (const char* expected : fadeOut) {
        components->StepCollisionFade(0.11f);
        RunFor(50);
        EXPECT_EQ(shown(), expected);
        EXPECT_TRUE(sounded()) << expected;
    }
    EXPECT_EQ(components->GetCollisionMode(), 0);
}

TEST_F(InterfaceElements, TabbedListFollowsTheMouseSwitchesTabsAndSorts) {
    folder.Png("tabA.png", 200, 120, 0xFF3050A0);
    folder.Png("tabB.png", 200, 120, 0xFFA05030);
    // The row area is larger than the tab pictures: it is cut to them.
    GdiWindow* main = LoadMain(R"(<element type="tabbedlist" x="20" y="20"
        images="tabA.png|tabB.png" tabs="0,0,60,20|60,0,60,20" action="clusters|colliders"
        listx="10" listy="30" listwidth="900" listheight="64" scroll="knob.png" scrollx="185"
        scrolly="30" scrolllength="60"/>
      <element type="tabbedlist" images="tabA.png" tabs="0,0,1,1" action="x" listy="30"
        listheight="5000" x="0" y="200"/>)");
    ASSERT_EQ(main->Children().size(), 2u);
    auto* list = dynamic_cast<GdiTabbedList*>(main->Children()[0].get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(main->TabbedList(), main->Children()[1].get());  // the last one read
    EXPECT_EQ(list->VisibleRows(), 4);
    EXPECT_EQ(list->X(), 120);
    GdiTab* clusters = list->FindTab("clusters");
    GdiTab* colliders = list->FindTab("colliders");
    ASSERT_NE(clusters, nullptr);
    ASSERT_NE(colliders, nullptr);
    EXPECT_EQ(list->CurrentTab(), clusters);
    const char* names[] = {"delta", "Alpha", "charlie", "bravo", "echo", "Foxtrot"};
    // The rows are written straight into the tab's view, so the list has to be marked dirty to
    // draw them. Dates rise from 100 to 105, and the 999 below makes "delta" the newest, with
    // "Foxtrot" next.
    for (int i = 0; i < 6; ++i)
        clusters->view.rows.push_back({names[i], true, false, i, std::uint64_t(100 + i)});
    clusters->view.rows[0].date = 999;
    list->SetDirty();
    RunFor(100);

    // Rows follow the mouse over the row area.
    User({"mousemove", "160", std::to_string(120 + 30 + 2 * 16 + 5)});
    EXPECT_EQ(clusters->view.selected, 2);
    EXPECT_EQ(Pixel(list, 100, 30 + 2 * 16 + 1) & 0xFFFFFFu, 0xC5E7F6u);
    User({"mousemove", "160", std::to_string(120 + 30 + 1)});
    EXPECT_EQ(clusters->view.selected, 0);

    // Sorting from the context menu's commands.
    platform::PostMessage(list->Window(), platform::WM_COMMAND, 33002, 0);
    RunFor(100);
    EXPECT_EQ(clusters->view.rows[0].text, "delta");  // newest first
    EXPECT_EQ(clusters->view.rows[1].text, "Foxtrot");
    platform::PostMessage(list->Window(), platform::WM_COMMAND, 33001, 0);
    RunFor(100);
    std::vector<std::string> sorted;
    for (const auto& row : clusters->view.rows) sorted.push_back(row.text);
    // Names sort by character code, so capitals come before small letters: "Foxtrot" stands before
    // "bravo".
    EXPECT_EQ(sorted,
              (std::vector<std::string>{"Alpha", "Foxtrot", "bravo", "charlie", "delta", "echo"}));

    // A click on the second tab's rectangle shows that tab.
    User({"mousemove", "210", "125", "click", "1"});
    EXPECT_EQ(list->CurrentTab(), colliders);
    EXPECT_EQ(Pixel(list, 150, 5) & 0xFFFFFFu, 0xA05030u);
    User({"mousemove", "150", "125", "click", "1"});
    EXPECT_EQ(list->CurrentTab(), clusters);
    EXPECT_EQ(Pixel(list, 150, 5) & 0xFFFFFFu, 0x3050A0u);

    // The second list's area is cut to its 120-pixel picture.
    EXPECT_EQ(main->TabbedList()->VisibleRows(), (120 - 30) / 16);
}

TEST_F(InterfaceElements, EngineFadeCarriesTheInterfaceAndShownColliders) {
    DesktopEngine engine(nullptr);
    folder.Png("button.png", 40, 20, 0xFF2020CC);
    folder.Png("collider.png", 30, 30, 0xFF404040);
    GdiWindow* main =
        LoadMain(R"(<element type="button" action="close" image="button.png" x="20" y="20"/>)");
    GdiBase* button = main->FindByAction(20000);
    GdiBase* collider =
        GdiBase::Create(components->Decoder(), folder.path() + "collider.png", 600, 500);
    components->AddExtraElement(std::unique_ptr<GdiBase>(collider));
    auto alpha = [&](GdiBase* element) { return Pixel(element, 5, 5) >> 24; };

    {
        // Ticks run under this lock, so the fields are changed under it too and a tick sees both
        // together.
        EngineLockGuard lock(EngineLock());
        engine.fadingOut = true;
        engine.fadeProgress = 0.5f;
    }
    RunFor(100);
    // The progress is used as the opacity: 0.5 * 255 is 127.5, cut to 127, and 0.8 * 255 below
    // gives 204.
    EXPECT_EQ(alpha(main), 127u);
    EXPECT_EQ(alpha(button), 127u);
    EXPECT_EQ(alpha(collider), 0u);  // colliders off: they stay hidden
    // Mode 3 is set directly, without a fade, so from here the collider takes the same alpha as
    // the main window.
    components->SetCollisionMode(3);
    {
        EngineLockGuard lock(EngineLock());
        engine.fadeProgress = 0.8f;
    }
    RunFor(100);
    EXPECT_EQ(alpha(main), 204u);
    EXPECT_EQ(alpha(collider), 204u);

    // The collider fade runs on the frame's animation step.
    {
        EngineLockGuard lock(EngineLock());
        engine.fadingOut = false;
        // More than one 0.1 s step, so a single tick is enough to hide the one collider and end in
        // mode 0. With fadingOut off, the main window keeps the alpha it had.
        engine.animationStep = 0.15;
    }
    components->SetCollisionMode(1);
    RunFor(100);
    EXPECT_EQ(components->GetCollisionMode(), 0);
    EXPECT_EQ(alpha(collider), 0u);
    EXPECT_EQ(alpha(main), 204u);

    // "close" asks the engine to quit.
    User({"mousemove", "140", "130", "click", "1"});
    EXPECT_TRUE(engine.quitRequest);
}

}  // namespace
