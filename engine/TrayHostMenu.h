#pragma once
// The tray's popup menus (the launcher's menu 113 and the character submenu), shared with the
// window layer that tracks them.
#include <memory>

#include "platform/window/Menu.h"

class TrayMenu {
  public:
    std::shared_ptr<platform::Menu> menu = std::make_shared<platform::Menu>();
};

// Check marks and grey state from the engine's state, read under the engine lock: "Min/Max
// All" checked while the engine runs, "Sound" while not muted, "Min/Max UI" while the
// interface is minimised with the engine running, and grey while the engine is stopped.
void MarkTrayMenu(platform::Menu& menu);
