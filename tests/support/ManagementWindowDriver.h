#pragma once
// The management window of the running game driven the way a user drives it: its rows, their
// popup menus, the page buttons, the toolbar, the playlists column, the text dialogs and the
// file dialogs. Shared by the game tests and the soak player; free of any test framework, so
// every step that can fail returns whether it succeeded.
#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/GameDesktop.h"
#include "tests/support/ListDrag.h"

class ManagementWindowDriver {
  public:
    static constexpr char kTitle[] = "Micro-Amalgamizer";
    // Rows of the content list: 23 pixels high, the first (the "Default" folder) centred 82
    // pixels below the frame's top, the name column from 210 pixels.
    static int RowY(int row) { return 82 + 23 * row; }
    static constexpr int kNameX = 240;
    // The page buttons of the left column, at x 104.
    static constexpr int kCollidersButtonY = 141, kEmosButtonY = 180;
    // The toolbar's tools, at y 20.
    static constexpr int kCreatePlaylistToolX = 25, kOpenPlaylistToolX = 68,
                         kShufflePlayToolX = 160;

    // timeoutMs: how long each wait lasts at most.
    explicit ManagementWindowDriver(GameDesktop& desktop, int timeoutMs = 30000);

    // The shown top-level window with the title, or 0.
    Window FindTitled(const std::string& title);
    // The window once it shows; 0 when it did not in time.
    Window WaitForTitled(const std::string& title);
    bool Shown(Window window);
    // Asks the window to close as a window manager does.
    void Close(Window window);
    // A point of the window given in its own coordinates, for xdotool.
    std::vector<std::string> At(Window window, int x, int y);
    void ClickRow(Window frame, int row, int button = 1);
    void DoubleClickRow(Window frame, int row);
    // The list moves the row when it handles the release, in order with later input.
    void DragRow(Window frame, int fromRow, int toRow);
    void ClickButton(Window frame, int y);
    void ClickTool(Window frame, int x);
    // The playlists' rows in the left column, 23 pixels apart: a point on the row's name.
    std::vector<std::string> PlaylistRow(Window frame, int row);
    void ClickPlaylist(Window frame, int row, int button = 1);

    // Shown windows of the toolkit (the frame, its menus and dialogs).
    std::vector<Window> ToolkitWindowList();
    std::size_t ToolkitWindows();
    // Runs the input that opens a popup menu and waits for the menu: its windows (none when
    // it did not open). The toolkit handles input in order, so nothing after the menu
    // overtakes it; the menu holds the keyboard once it shows.
    std::vector<Window> OpenMenu(const std::function<void()>& input);
    // A click or key that reaches the server while a menu still holds the pointer and the
    // keyboard goes to the menu: the menu has to be gone first.
    bool WaitUntilClosed(const std::vector<Window>& menu);
    // Selects the row and opens its popup menu; with a letter, picks the item it underlines.
    bool RowCommand(Window frame, int row, const std::string& letter);
    // Picks the n-th item (from 1) of the menu RowCommand opened with the arrow keys.
    bool MenuItem(int n);
    // Types into the dialog titled `title` once it shows, then presses `key`.
    bool TypeInto(const std::string& title, const std::string& text, const std::string& key);
    // Gives a text dialog a new text and confirms it; true once it closed.
    bool Answer(const std::string& title, const std::string& text);
    // Types the path (full, or a name in the folder the dialog shows) into the location field
    // of the file dialog titled `title` and confirms it; true once it closed.
    bool ChooseFile(const std::string& title, const std::string& path);

  private:
    GameDesktop& desktop_;
    int timeoutMs_;
    std::vector<Window> openMenu_;
};
