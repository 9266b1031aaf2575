/*
 * Builds a small menu with one nested submenu and checks that changes made by command id reach the
 * right item. The nested menu is shared through a pointer, so edits made from the outer menu are
 * read back through the test's own handle to it.
 */
#include <gtest/gtest.h>

#include "platform/window/Menu.h"

namespace {

using platform::Menu;
using platform::MenuItem;

// The tray's menu as it is built: a loaded menu whose item 32775 becomes the character list.
TEST(MenuModel, ItemsAreFoundByCommandInSubmenusToo) {
    Menu menu;
    menu.AppendString(32773, "Min/Max All");
    menu.AppendString(32775, "Characters");
    menu.AppendSeparator();
    menu.AppendString(57665, "Exit");
    auto characters = std::make_shared<Menu>();
    characters->AppendString(32778, "Pip");
    characters->AppendString(32779, "Bramble");

    EXPECT_TRUE(menu.ReplaceWithSubmenu(32775, "Select Glimmeron", characters));
    // Index 1 because the submenu takes the slot of item 32775, between Min/Max All at 0 and the
    // separator at 2.
    const MenuItem& replaced = menu.Items()[1];
    EXPECT_EQ(replaced.kind, MenuItem::Kind::Submenu);
    EXPECT_EQ(replaced.text, "Select Glimmeron");
    EXPECT_FALSE(menu.ReplaceWithSubmenu(32775, "again", characters));  // the id is gone

    EXPECT_TRUE(menu.SetChecked(32779, true));  // inside the submenu
    EXPECT_TRUE(characters->Items()[1].checked);
    EXPECT_TRUE(menu.SetGrayed(32773, true));
    EXPECT_TRUE(menu.Items()[0].grayed);
    EXPECT_FALSE(menu.SetChecked(1, true));
    EXPECT_TRUE(menu.RemoveItem(32778));
    ASSERT_EQ(characters->Items().size(), 1u);
    EXPECT_EQ(characters->Items()[0].text, "Bramble");
    EXPECT_FALSE(menu.RemoveItem(32778));
    EXPECT_EQ(menu.DefaultPosition(), -1);
}

}  // namespace
