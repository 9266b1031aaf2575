#pragma once
// The whole game under Xvfb with a compositor and a tray host, driven the way a user drives
// it: start it from a private copy of its folder, choose a character, find its windows, read
// back what the screen shows, click, type and use the tray. Free of any test framework, so
// that the game tests (GameSession.h) and the soak player share it; failures are returned
// and the reason kept in failure().
#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/XvfbSession.h"

// Polls every 20 ms until the condition holds or the time is up; the condition's last value.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000);

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Colour {
    double r = 0, g = 0, b = 0;
    double Distance(const Colour& o) const;
};

// The red of the balloon that the default emo packs' "Balloon Float" shows.
bool IsBalloonRed(unsigned long pixel);

// The folder for temporary files: $TEST_TMPDIR when set, else /tmp/ (ends with "/").
std::string TemporaryFolder();

// A private copy of the game's folder: the debug log and other files written beside the
// executable stay with its user, and the data folder is a fresh copy of the one the build
// made, so the game writes its settings, catalogue and playlists there and nowhere else.
class GameFolder {
  public:
    // program: the file copied from the build's folder and started from the copy.
    explicit GameFolder(const std::string& name, const std::string& program = "glimmerons");
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string DebugLog() const;

  private:
    std::string path_;
};

// The program file; the data folder "Glimmerons/" lies beside it.
inline constexpr char kGameProgram[] = "glimmerons";

class GameDesktop {
  public:
    // screen: Xvfb's screen as "WxH", empty for its default.
    explicit GameDesktop(const std::string& screen = "");
    virtual ~GameDesktop();
    GameDesktop(const GameDesktop&) = delete;
    GameDesktop& operator=(const GameDesktop&) = delete;

    // Starts the X server, the compositor and the tray, and waits for the tray to take its
    // selection. False (see failure()) when one of them did not come up.
    bool Open();
    // Ends the game, the tray, the compositor and the X server.
    void Close();
    // Why the last call that returned false failed.
    const std::string& failure() const { return failure_; }

    std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv,
                                        std::vector<std::string> env = {});
    // Every window on the display whose WM_CLASS class is className (depth-first).
    std::vector<Window> FindAll(const std::string& className, Window from = 0);
    std::vector<Window> FindAllMatching(const std::function<bool(const std::string&)>& classTest,
                                        Window from = 0);
    // The in-game interface panel: the largest mapped interface window with an automatic id
    // (the intro and select screens keep fixed ids and stay mapped, transparent).
    Window InterfacePanel();
    Window FindMapped(const std::string& className);
    bool IsMapped(Window window);
    Geometry GeometryOf(Window window);
    // Pixels of the composited screen inside the rectangle that pass the test.
    int CountPixels(const Geometry& area, const std::function<bool(unsigned long)>& test);
    // The composited screen's colour at the bottom-left corner, where only the desktop shows.
    unsigned long DesktopColour();
    // Pixels that differ from the desktop.
    int PaintedPixels(const Geometry& area);
    // The window's own pixels, row by row (empty when it cannot be read).
    std::vector<unsigned long> WindowPixels(Window window);
    // The highest alpha in the window's own picture: a fading window draws every pixel with
    // its fade's alpha (0 when the window cannot be read).
    int OwnAlpha(Window window);
    // Whether the composited screen shows the window's own picture in full: nearly all the
    // pixels it draws opaque show unchanged on the screen (while it fades none is opaque).
    bool ShownInFull(Window window);
    // Waits until the interface panel shows in full: its fade-in has ended and the screen
    // shows its last picture.
    bool WaitForInterface();
    // The mean colour of the character's painted pixels (everything but the desktop).
    Colour CharacterColour(Window character);
    bool Xdotool(std::vector<std::string> arguments);
    bool ClickAt(int x, int y, int button = 1);
    // The pointer and its first button through XTEST, at once (no tool in between).
    void MovePointer(int x, int y);
    void Button(bool down);
    // Starts the game from its folder and chooses the character of the given row.
    bool StartGameAndChoose(const GameFolder& folder, int row,
                            const std::vector<std::string>& env = {});
    // The desktop window once it is shown and the character in it is painted; false (with
    // the window, when there is one) when the character did not appear in time.
    bool WaitForCharacter(Window* window, int timeoutMs = 30000);
    // The tray icon once it shows; 0 when it did not.
    Window TrayIcon();
    // A double click on the icon runs its default item, "Min/Max All".
    bool TrayMinMaxAll();
    // Opens the tray menu and chooses with the keyboard.
    bool TrayMenu(const std::vector<std::string>& keys);
    // "Exit" from the tray menu; true when the game ended with code 0 (and closed its files).
    bool ExitFromTray(int timeoutMs = 30000);
    // The panel's tabbed list lies below the "Colliders" switch (see Main.xml): its tabs
    // ("Skins", "Colliders"), then rows of 16 pixels. Both wait for the switch to show.
    bool ShowInGameTab(int tab);
    bool DoubleClickInGameRow(int row);
    // A point on the row's text, for xdotool; empty when the panel is not shown.
    std::vector<std::string> InGameRowPoint(int row);
    // Sets the screen to a size the way display settings do (a mode of that size on the
    // output, shown by its CRTC, the screen cut to it); true once this connection sees it.
    // The size must fit in the server's screen as it started.
    bool SetScreenSize(int width, int height);
    // Ends the X server under the running game, as a logout does. This driver's own connection
    // goes first; nothing but the game's end can be waited for afterwards.
    void KillXServer();

    std::unique_ptr<XvfbSession> xvfb_;
    Display* display_ = nullptr;
    std::unique_ptr<ChildProcess> compositor_, tray_, game_;
    std::string screen_;

  protected:
    bool Fail(const std::string& why);

  private:
    std::string failure_;
};
