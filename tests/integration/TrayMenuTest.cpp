// The tray menu as StartTray builds it and as it is marked before it is shown.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/Application.h"
#include "engine/SoundManager.h"
#include "engine/TrayHostMenu.h"
#include "tests/support/XvfbSession.h"

namespace {

using platform::MenuItem;

class TrayMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb_.ok());
        // The environment is set before a test constructs its Application, so what that opens goes
        // to the private display. Clearing the bus address and pointing the runtime directory at a
        // missing path keep the developer's own session bus out of the test.
        setenv("DISPLAY", xvfb_.display().c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
        resources_.trayHostClassName = L"VN_Engine_Q3_2006";
        // A 16 by 16 image needs 256 pixels; these are opaque black.
        resources_.applicationIcon = {{16, std::vector<std::uint32_t>(256, 0xFF000000u)}};
        resources_.trayMenu = {
            {L"Min/Max All", 32773}, {L"Min/Max UI", 32774},       {L"Sound", 32776},
            {L"ZelmoWorks", 57664},  {L"Select Glimmeron", 32775}, {L"Install Gear Pack", 32777},
            {L"Exit", 57665}};
    }
    // Searches one level only and does not enter submenus. It gives null for an unknown id, and
    // the tests dereference the result directly, so they may ask only for ids of top-level items.
    // The pointer leads into the given vector and lasts no longer than its elements.
    const MenuItem* Find(const std::vector<MenuItem>& items, unsigned id) {
        for (const MenuItem& item : items) {
            if (item.id == id) return &item;
        }
        return nullptr;
    }

    XvfbSession xvfb_;
    LauncherResources resources_;
    const CharacterParams characters_[3] = {
        {L"Pip", nullptr, nullptr, nullptr, 0, 0, 0, 0},
        {L"Bramble", nullptr, nullptr, nullptr, 0, 0, 0, 0},
        {L"Nova", nullptr, nullptr, nullptr, 0, 0, 0, 0},
    };
    // Uses characters_, which must therefore stay declared above it.
    VnParameters params_{L"Glimmerons",    L"Glimmerons", L"Glimmerons!", L"Glimmerons/",
                         L"UI/Glimmeron/", false,         true,           3,
                         characters_};
};

TEST_F(TrayMenuTest, CharacterSubmenuReplacesSelectItemInLauncherOrder) {
    Application application(&resources_, params_);
    ASSERT_TRUE(application.StartTray());
    ASSERT_NE(application.tray.menu, nullptr);
    const std::vector<MenuItem>& items = application.tray.menu->menu->Items();
    const char* texts[] = {"Min/Max All",      "Min/Max UI",        "Sound", "ZelmoWorks",
                           "Select Glimmeron", "Install Gear Pack", "Exit"};
    ASSERT_EQ(items.size(), 7u);
    // The resource texts are wide strings while the menu holds narrow ones, so this also covers
    // the conversion.
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].text, texts[i]);
    // Entry 4 was the plain command 32775 in the resources; in the built menu the same position
    // holds the submenu.
    ASSERT_EQ(items[4].kind, MenuItem::Kind::Submenu);
    ASSERT_NE(items[4].submenu, nullptr);
    const std::vector<MenuItem>& characters = items[4].submenu->Items();
    ASSERT_EQ(characters.size(), 3u);
    EXPECT_EQ(characters[0].text, "Pip");
    // Character ids count up from 32778 in table order, just after the highest 327xx id of the
    // fixed items: Nova, at index 2, gets 32778 + 2 = 32780.
    EXPECT_EQ(characters[0].id, 32778u);
    EXPECT_EQ(characters[1].text, "Bramble");
    EXPECT_EQ(characters[1].id, 32779u);
    EXPECT_EQ(characters[2].text, "Nova");
    EXPECT_EQ(characters[2].id, 32780u);
}

TEST_F(TrayMenuTest, MarksFollowTheEngineAndSoundState) {
    Application application(&resources_, params_);
    ASSERT_TRUE(application.StartTray());
    platform::Menu& menu = *application.tray.menu->menu;

    // No engine running, no sound manager: nothing checked, "Min/Max UI" grey.
    MarkTrayMenu(menu);
    EXPECT_FALSE(Find(menu.Items(), 32773)->checked);
    EXPECT_FALSE(Find(menu.Items(), 32776)->checked);
    EXPECT_FALSE(Find(menu.Items(), 32774)->checked);
    EXPECT_TRUE(Find(menu.Items(), 32774)->grayed);

    // MarkTrayMenu receives only the menu, so it has to find the sound manager by itself:
    // constructing one is enough to check "Sound", and muting it clears the mark again.
    SoundManager sound;
    MarkTrayMenu(menu);
    EXPECT_TRUE(Find(menu.Items(), 32776)->checked);
    sound.ToggleMute();
    // Marks are not live. They change only when the menu is marked again, so each change of state
    // needs this call before the checks.
    MarkTrayMenu(menu);
    EXPECT_FALSE(Find(menu.Items(), 32776)->checked);
}

}  // namespace
