/*
 * Builds and edits the item tree of a popup menu. Appending works on the end of this one menu,
 * while the functions that take a command id go through FindItem, which also walks submenus. They
 * change the first match in depth-first order and return false when there is none.
 */
#include "platform/window/Menu.h"

#include <algorithm>

namespace platform {

namespace {

// The item with the command id, searched depth first; null when none.
MenuItem* FindItem(std::vector<MenuItem>& items, unsigned id, std::vector<MenuItem>** owner) {
    for (MenuItem& item : items) {
        // Separators and submenus are built with id 0, so without the kind test a search for
        // command 0 could hit one of them.
        if (item.kind == MenuItem::Kind::String && item.id == id) {
            if (owner) *owner = &items;
            return &item;
        }
        if (item.kind == MenuItem::Kind::Submenu && item.submenu) {
            if (MenuItem* found = FindItem(item.submenu->Items(), id, owner)) return found;
        }
    }
    return nullptr;
}

}  // namespace

void Menu::AppendString(unsigned id, const std::string& text) {
    MenuItem item;
    item.id = id;
    item.text = text;
    items_.push_back(std::move(item));
}

void Menu::AppendSeparator() {
    MenuItem item;
    item.kind = MenuItem::Kind::Separator;
    items_.push_back(std::move(item));
}

void Menu::AppendSubmenu(const std::string& text, std::shared_ptr<Menu> submenu) {
    MenuItem item;
    item.kind = MenuItem::Kind::Submenu;
    item.text = text;
    item.submenu = std::move(submenu);
    items_.push_back(std::move(item));
}

bool Menu::ReplaceWithSubmenu(unsigned id, const std::string& text, std::shared_ptr<Menu> submenu) {
    MenuItem* item = FindItem(items_, id, nullptr);
    if (item == nullptr) return false;
    item->kind = MenuItem::Kind::Submenu;
    // The item stops being a command: from here on FindItem descends into it instead of matching
    // it.
    item->id = 0;
    item->text = text;
    item->checked = false;
    item->submenu = std::move(submenu);
    return true;
}

bool Menu::RemoveItem(unsigned id) {
    std::vector<MenuItem>* owner = nullptr;
    MenuItem* item = FindItem(items_, id, &owner);
    if (item == nullptr) return false;
    // item points into the owner's storage, so subtracting data() gives its index: 2 for the third
    // item. Erasing shifts the later items, so pointers to them must not be kept.
    owner->erase(owner->begin() + (item - owner->data()));
    return true;
}

bool Menu::SetChecked(unsigned id, bool checked) {
    MenuItem* item = FindItem(items_, id, nullptr);
    if (item == nullptr) return false;
    item->checked = checked;
    return true;
}

bool Menu::SetGrayed(unsigned id, bool grayed) {
    MenuItem* item = FindItem(items_, id, nullptr);
    if (item == nullptr) return false;
    item->grayed = grayed;
    return true;
}

}  // namespace platform
