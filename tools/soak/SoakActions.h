#pragma once
// The soak's player: chooses the next thing a user does from the seed, with weights, and does
// it to the real game through the desktop driver (pointer and keys through XTEST and xdotool,
// the tray, second launches with files, screen size changes).
#include <string>
#include <utility>
#include <vector>

#include "tests/support/GameDesktop.h"
#include "tests/support/ManagementWindowDriver.h"
#include "tests/support/NotificationDaemon.h"
#include "tools/soak/SoakChecks.h"
#include "tools/soak/SoakRandom.h"
#include "tools/soak/SoakRecord.h"

// The characters in the order of the select screen.
inline const char* const kCharacterNames[] = {"Pip", "Bramble", "Nova"};

class SoakPlayer {
  public:
    // staging: a folder of the soak's own for the files it hands over and chooses in file
    // dialogs (ends with "/"; the game's working folder, where its dialogs open);
    // notifications: the daemon that shows the game's balloons.
    SoakPlayer(GameDesktop& desktop, const GameFolder& folder, SoakRandom& random,
               SoakRecord& record, SoakChecks& checks, const std::string& staging,
               NotificationDaemon& notifications, double slowness);

    // Starts the game and chooses a character on the select screen; "" when it shows.
    std::string Begin();
    // Chooses the next action and does it. "" unless doing it broke an invariant that only
    // the action can see (a second launch that never ends, the character not coming back).
    std::string Step();

  private:
    // A popup menu of the management window shows within this long, or it never comes.
    static constexpr int kMenuMs = 5000;
    struct Point {
        int x = 0, y = 0;
        bool found = false;
    };
    // A drawn pixel of the character, chosen by where (0-1) among them in row order.
    Point OnCharacter(double where);
    Point ScreenPoint(double fx, double fy);
    // Notes why the action found nothing to act on: it counts as skipped (not a breach).
    std::string Skipped(const std::string& why);
    // Whether the point lies on the screen: a point beyond an edge reaches nothing, and
    // xdotool takes no negative numbers.
    bool OnScreen(int x, int y);
    // Whether the panel's tab and the row of its list lie on the screen (the panel may have
    // been dragged partly off it).
    bool ListReachable(int tab, int row);
    // Closes what an action left open (a menu, a message box), noted; "" unless one stayed
    // open once closed.
    std::string CloseLeftovers();
    // "" once no popup menu shows within 2 s of the key that chose from it or closed it;
    // otherwise the breach, naming that key.
    std::string MenuClosed(const std::string& after);
    // True when the window is the one that takes the pointer at the point (no collider
    // picture or other window lies over it there); moves the pointer there.
    bool Uncovered(Window window, int x, int y);
    // Clicks the shown element; false, with the action counted as skipped, when it is not
    // shown, lies off the screen or under another window.
    bool ClickElement(int action, double fx = 0.5, double fy = 0.5, int button = 1);
    void Hold(int milliseconds);
    void DragAlong(Point from, Point to, int steps, int stepMs);
    std::string Restore(const std::string& after, bool wholeGame, int delayMs);
    // The management window after "Manage" on the panel; 0 with the reason in *breach when
    // it did not show, 0 alone when there was no "Manage" to click.
    Window OpenManagement(std::string* breach);
    // Closes what its commands left open, then the window itself.
    std::string CloseManagement(Window frame);
    // Answers the dialogs a command of the management window opened: a name for a text
    // dialog, the default button for a message box.
    void AnswerDialogs();
    // The id of the last balloon shown so far (-1: none).
    long long LastBalloon();
    // "" once a balloon shown after the one with the id `after` told that the pack `file`
    // was installed (`installs`) or refused; otherwise the breach.
    std::string InstallTold(long long after, bool installs, const std::string& file);
    // The toolkit's dialogs shown over the management window, with their titles.
    std::vector<std::pair<Window, std::string>> ToolkitDialogs();
    // Presses the letter of a popup menu item; a menu without it is closed with Escape.
    bool MenuLetter(const std::vector<Window>& menu, const std::string& letter);
    // A row of the content list, or a playlist row, chosen from the seed.
    int ContentRow() { return random_.Index(16); }
    // Opens the window on a page of content chosen from the seed (0 as OpenManagement).
    Window OpenContentPage(std::string* breach);
    // Chooses a row of such a page and the item of its menu with the letter.
    std::string ContentCommand(const std::string& letter);
    int PlaylistRowIndex() { return random_.Index(3); }
    // The rows of the content list (from 0, at most `rows`) that show an entry's name.
    std::vector<int> RowsWithText(Window frame, int rows);

    std::string NumberKey();
    std::string ArrowWalk();
    std::string SpeedKeys();
    std::string NextKey();
    std::string MenuKey();
    std::string Drag();
    std::string Kick();
    std::string GrabDuringRecovery();
    std::string Wheel();
    std::string PopupMenu();
    std::string PanelButton();
    std::string PanelHide();
    std::string Slider();
    std::string TabRows();
    std::string TabRowMenu();
    std::string PanelDrag();
    std::string Manage();
    std::string ManageRename();
    std::string ManageFolder();
    std::string ManageDrag();
    std::string ManageDelete();
    std::string PlaylistCreate();
    std::string PlaylistAdd();
    std::string PlaylistReorder();
    std::string PlaylistLoops();
    std::string PlaylistShuffle();
    std::string PlaylistPlay();
    std::string PlaylistExportImport();
    std::string InstallDialog();
    std::string TrayMinMaxAll();
    std::string TrayMinMaxUi();
    std::string TraySound();
    std::string TraySwitch();
    std::string HandOver();
    std::string ScreenSize();

    GameDesktop& desktop_;
    const GameFolder& folder_;
    SoakRandom& random_;
    SoakRecord& record_;
    SoakChecks& checks_;
    std::string staging_;
    NotificationDaemon& notifications_;
    std::string busAddress_;
    double slowness_;
    ManagementWindowDriver manager_;
    // The same window with a short wait: for the popup menus of its rows, which open at once
    // or never.
    ManagementWindowDriver menus_;
    int exports_ = 0;
};
