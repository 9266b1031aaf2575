#pragma once
// The whole game under Xvfb with a compositor and a tray host, for tests that drive it the
// way a user does: start it from a private copy of its folder, choose a character, find its
// windows and read back what the screen shows.
// gtest first: the X headers define macros (None, Bool) that its own headers use as names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
// clang-format on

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

// A private copy of the game's folder: the debug log and other files written beside the
// executable stay with the test, and the data folder is a fresh copy of the one the build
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

class GameSessionTest : public ::testing::Test {
  protected:
    // screen: Xvfb's screen as "WxH", empty for its default.
    explicit GameSessionTest(const std::string& screen = "");
    void SetUp() override;
    void TearDown() override;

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
    void WaitForInterface();
    // The mean colour of the character's painted pixels (everything but the desktop).
    Colour CharacterColour(Window character);
    void Xdotool(std::vector<std::string> arguments);
    void ClickAt(int x, int y, int button = 1);
    // The pointer and its first button through XTEST, at once (no tool in between).
    void MovePointer(int x, int y);
    void Button(bool down);
    // Starts the game from its folder and chooses the character of the given row.
    void StartGameAndChoose(const GameFolder& folder, int row,
                            const std::vector<std::string>& env = {});
    // The desktop window once it is shown and the character in it is painted.
    Window WaitForCharacter();
    Window TrayIcon();
    // A double click on the icon runs its default item, "Min/Max All".
    void TrayMinMaxAll();
    // Opens the tray menu and chooses with the keyboard.
    void TrayMenu(const std::vector<std::string>& keys);
    // "Exit" from the tray menu; the game ends with code 0 (and has closed its files).
    void ExitFromTray();
    // The panel's tabbed list lies below the "Colliders" switch (see Main.xml): its tabs
    // ("Skins", "Colliders"), then rows of 16 pixels. Both wait for the switch to show.
    void ShowInGameTab(int tab);
    void DoubleClickInGameRow(int row);
    // A point on the row's text, for xdotool.
    std::vector<std::string> InGameRowPoint(int row);

    std::unique_ptr<XvfbSession> xvfb_;
    Display* display_ = nullptr;
    std::unique_ptr<ChildProcess> compositor_, tray_, game_;
    std::string screen_;
};
