#pragma once
// Popup menus, described as data and tracked modally.
#include <memory>
#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace platform {

class Menu;

struct MenuItem {
    enum class Kind { String, Separator, Submenu };
    Kind kind = Kind::String;
    unsigned id = 0;                // command id (String items)
    std::string text;               // UTF-8; '&' marks a mnemonic and is not drawn ("&&" draws one)
    bool checked = false;           // check mark
    bool grayed = false;            // drawn grey, cannot be chosen
    std::shared_ptr<Menu> submenu;  // Submenu items
};

class Menu {
  public:
    void AppendString(unsigned id, const std::string& text);
    void AppendSeparator();
    void AppendSubmenu(const std::string& text, std::shared_ptr<Menu> submenu);
    // Replaces the item with the command id (searched in submenus too); false when none.
    bool ReplaceWithSubmenu(unsigned id, const std::string& text, std::shared_ptr<Menu> submenu);
    bool RemoveItem(unsigned id);
    // By command id, searched in submenus too; false when no item has the id.
    bool SetChecked(unsigned id, bool checked);
    bool SetGrayed(unsigned id, bool grayed);
    // The default item is drawn bold; -1 for none.
    void SetDefaultPosition(int position) { defaultPosition_ = position; }
    int DefaultPosition() const { return defaultPosition_; }

    const std::vector<MenuItem>& Items() const { return items_; }
    std::vector<MenuItem>& Items() { return items_; }

  private:
    std::vector<MenuItem> items_;
    int defaultPosition_ = -1;
};

// Shows the menu with its top-left corner at the screen point (moved to stay on screen) and
// tracks it modally on the calling thread; the thread's other messages keep being dispatched
// meanwhile. Mouse and keyboard (arrows, Enter, Escape) choose; Escape or a click outside
// cancels. The chosen id is posted to owner as WM_COMMAND (unless TPM_RETURNCMD) and
// returned; 0 when cancelled.
unsigned TrackPopupMenu(const Menu& menu, unsigned flags, int x, int y, WindowHandle owner);

}  // namespace platform
