#pragma once
// What must hold after every action of the soak, and of the data folder once the game ended.
#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "tests/support/GameDesktop.h"
#include "tools/soak/SoakRecord.h"

class SoakChecks {
  public:
    // slowness: how many times longer than a normal build's the waits are (sanitizers);
    // gameOutput: the file that receives the game's standard error; record: where samples
    // of the game's resources are noted.
    SoakChecks(GameDesktop& desktop, const GameFolder& folder, double slowness,
               const std::string& gameOutput, SoakRecord& record);

    // The first invariant that does not hold now, or "": the game runs; it wrote no crash
    // report; neither its output nor its debug log has a line of a sanitizer, a critical
    // toolkit warning or an engine that did not stop in time; at most one desktop window; a
    // shown desktop window is drawn again within the answer time and its picture changes;
    // no window that takes input stays faded to nothing, and no drawn character stays
    // wholly outside the screen, for longer than a fade; a character that came to rest
    // stands on something within 6 s. Every few actions also: the tray
    // menu opens within 2 s, and the game's memory, descriptors, threads and the X
    // server's windows have not grown past their bounds.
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
    // The character was put on its floor place anew (a reset, a switch, a new screen size):
    // a rest before that no longer needs a get-up.
    void PlacedAnew();

  private:
    bool CharacterShowsNow();
    bool PanelShowsNow();
    // The value of shown once it stayed the same for 1.5 s (true) or 6 s (false); at most
    // 30 s.
    bool Settled(const std::function<bool()>& shown);
    std::string CrashReports();
    // The first line of the game's output or debug log, written since the last look, that
    // tells of a fault.
    std::string FaultLines();
    // The game's resources now, noted; a breach when one grew past its bound above the
    // lowest seen.
    std::string ResourcesFlat();
    std::string TrayAnswers();
    std::string PictureChanges(Window desktopWindow);
    std::string Answers(Window desktopWindow);
    std::string FadedWindowsTakingInput();
    std::string CharacterOnScreen(Window desktopWindow);
    // The character's rests and get-ups the debug log told of since the last look.
    void ReadFootingLines();
    // A rest is followed by a get-up onto the floor or an obstacle within 6 s; after a get-up
    // onto nothing the body falls on and comes to rest again.
    std::string StandsAfterRest(Window desktopWindow);

    GameDesktop& desktop_;
    const GameFolder& folder_;
    double slowness_;
    std::string gameOutput_;
    SoakRecord& record_;
    int checks_ = 0;
    // How far the game's output and its debug log have been read.
    std::size_t outputRead_ = 0, logRead_ = 0;
    // The lowest of each resource sampled so far.
    std::map<std::string, long> lowest_;
    int damageEvent_ = -1;
    // Since when each window has taken input while showing nothing, and since when the
    // character has been drawn outside the screen.
    std::map<Window, std::chrono::steady_clock::time_point> invisibleSince_;
    std::optional<std::chrono::steady_clock::time_point> outsideSince_;
    // How far the debug log has been read for rests and get-ups; since when the character
    // has lain at rest without getting up (the log's line), or fallen after getting up onto
    // nothing.
    std::size_t footingRead_ = 0;
    std::optional<std::chrono::steady_clock::time_point> restingSince_, fallingSince_;
    std::string restLine_;
};

// The whole lines appended to the file since `*read` (its length when last read), which
// moves on past them; the file written anew is read from its start.
std::string NewLines(const std::string& path, std::size_t* read);

// After the game ended: "" when Settings.xml, Categories.xml and XML/Playlists.xml of every
// character parse and every pack in its Clusters/ folder opens with the build's password and
// extracts whole; otherwise what failed.
std::string CheckDataFolder(const std::string& gameFolder);
