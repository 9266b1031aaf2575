#pragma once
// What must hold after every action of the soak, and of the data folder once the game ended.
#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "tests/support/GameDesktop.h"

class SoakChecks {
  public:
    // slowness: how many times longer than a normal build's the waits are (sanitizers).
    SoakChecks(GameDesktop& desktop, const GameFolder& folder, double slowness);

    // The first invariant that does not hold now, or "": the game runs; it wrote no crash
    // report; at most one desktop window; a shown desktop window is drawn again within the
    // answer time; no window that takes input stays faded to nothing, and no drawn character
    // stays wholly outside the screen, for longer than a fade.
    std::string AfterAction();
    // Whether the character's desktop window, or the interface panel, shows once that has
    // not changed for a while (1.5 s shown, a fade under way has ended; 6 s hidden, a run
    // that starts has shown itself).
    bool CharacterSettlesShown();
    bool PanelSettlesShown();
    // "" once the character, or the panel, shows and is still shown 1.5 s later; otherwise
    // the breach.
    std::string CharacterShown(const std::string& after);
    std::string PanelShown(const std::string& after);

  private:
    bool CharacterShowsNow();
    bool PanelShowsNow();
    // The value of shown once it stayed the same for 1.5 s (true) or 6 s (false); at most
    // 30 s.
    bool Settled(const std::function<bool()>& shown);
    std::string CrashReports();
    std::string Answers(Window desktopWindow);
    std::string FadedWindowsTakingInput();
    std::string CharacterOnScreen(Window desktopWindow);

    GameDesktop& desktop_;
    const GameFolder& folder_;
    double slowness_;
    int damageEvent_ = -1;
    // Since when each window has taken input while showing nothing, and since when the
    // character has been drawn outside the screen.
    std::map<Window, std::chrono::steady_clock::time_point> invisibleSince_;
    std::optional<std::chrono::steady_clock::time_point> outsideSince_;
};

// After the game ended: "" when Settings.xml, Categories.xml and XML/Playlists.xml of every
// character parse and every pack in its Clusters/ folder opens with the build's password and
// extracts whole; otherwise what failed.
std::string CheckDataFolder(const std::string& gameFolder);
