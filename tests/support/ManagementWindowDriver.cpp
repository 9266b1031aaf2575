/*
 * Drives the management window through xdotool and watches the result through Xlib. Window
 * coordinates become screen points in At(), which the click and drag helpers pass to xdotool.
 * Popup menus are recognised as toolkit windows that were not shown before the input; RowCommand()
 * keeps them in openMenu_, where MenuItem() later finds them. Dialogs are found by title and then
 * given the focus before any key is sent.
 */
#include "tests/support/ManagementWindowDriver.h"

#include <algorithm>

#include "tests/support/NotificationDaemon.h"

ManagementWindowDriver::ManagementWindowDriver(GameDesktop& desktop, int timeoutMs)
    : desktop_(desktop), timeoutMs_(timeoutMs) {}

Window ManagementWindowDriver::FindTitled(const std::string& title) {
    // The title becomes part of a regular expression, anchored so that a longer title containing
    // it does not match. Characters special to regular expressions keep their meaning in it.
    const std::string found = RunAndCapture(
        {"xdotool", "search", "--onlyvisible", "--limit", "1", "--name", "^" + title + "$"},
        {"DISPLAY=" + desktop_.xvfb_->display()});
    return found.empty() ? 0 : Window(std::stoul(found));
}

Window ManagementWindowDriver::WaitForTitled(const std::string& title) {
    Window window = 0;
    // The condition assigns window on each poll, so the last search result is what gets returned:
    // 0 after a timeout.
    WaitUntil([&] { return (window = FindTitled(title)) != 0; }, timeoutMs_);
    return window;
}

bool ManagementWindowDriver::Shown(Window window) {
    XWindowAttributes attributes;
    return window != 0 && XGetWindowAttributes(desktop_.display_, window, &attributes) &&
           attributes.map_state == IsViewable;
}

// Only sends the WM_DELETE_WINDOW request and does not wait for the window to go. The flush is
// needed because no reply is read here that would push the event out of Xlib's buffer.
void ManagementWindowDriver::Close(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(desktop_.display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(desktop_.display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(desktop_.display_, window, False, NoEventMask, &event);
    XFlush(desktop_.display_);
}

// Looks the window's position up on each call, so the point is right only until the window moves.
// With the window at (100, 50), the point (240, 82) becomes "340", "132".
std::vector<std::string> ManagementWindowDriver::At(Window window, int x, int y) {
    const Geometry g = desktop_.GeometryOf(window);
    return {std::to_string(g.x + x), std::to_string(g.y + y)};
}

void ManagementWindowDriver::ClickRow(Window frame, int row, int button) {
    const auto at = At(frame, kNameX, RowY(row));
    desktop_.Xdotool({"mousemove", at[0], at[1], "sleep", "0.3", "click", std::to_string(button)});
}

// The two clicks come 80 ms apart, which has to stay below the toolkit's double-click time.
void ManagementWindowDriver::DoubleClickRow(Window frame, int row) {
    const auto at = At(frame, kNameX, RowY(row));
    desktop_.Xdotool({"mousemove", at[0], at[1], "sleep", "0.3", "click", "--repeat", "2",
                      "--delay", "80", "1"});
}

void ManagementWindowDriver::DragRow(Window frame, int fromRow, int toRow) {
    const auto from = At(frame, kNameX, RowY(fromRow)), to = At(frame, kNameX, RowY(toRow));
    desktop_.Xdotool(ListDragScript(from[0], from[1], to[0], to[1]));
}

void ManagementWindowDriver::ClickButton(Window frame, int y) {
    const auto at = At(frame, 104, y);
    desktop_.Xdotool({"mousemove", at[0], at[1], "click", "1"});
}

void ManagementWindowDriver::ClickTool(Window frame, int x) {
    const auto at = At(frame, x, 20);
    desktop_.Xdotool({"mousemove", at[0], at[1], "click", "1"});
}

std::vector<std::string> ManagementWindowDriver::PlaylistRow(Window frame, int row) {
    // Row 0 is at y 277, row 2 at 277 + 46 = 323.
    return At(frame, 50, 277 + 23 * row);
}

void ManagementWindowDriver::ClickPlaylist(Window frame, int row, int button) {
    const auto at = PlaylistRow(frame, row);
    desktop_.Xdotool({"mousemove", at[0], at[1], "sleep", "0.3", "click", std::to_string(button)});
}

std::vector<Window> ManagementWindowDriver::ToolkitWindowList() {
    std::vector<Window> shown;
    for (Window window : desktop_.FindAll("Glimmerons"))
        if (Shown(window)) shown.push_back(window);
    return shown;
}

std::size_t ManagementWindowDriver::ToolkitWindows() { return ToolkitWindowList().size(); }

std::vector<Window> ManagementWindowDriver::OpenMenu(const std::function<void()>& input) {
    // The snapshot has to be taken before the input, or the menu itself would count as already
    // shown. With the frame alone before and the frame plus one window after, the result is that
    // one window.
    const std::vector<Window> before = ToolkitWindowList();
    input();
    std::vector<Window> menu;
    WaitUntil(
        [&] {
            // Each poll starts afresh, so windows found by an earlier poll are not listed twice.
            menu.clear();
            for (Window window : ToolkitWindowList())
                if (std::find(before.begin(), before.end(), window) == before.end())
                    menu.push_back(window);
            return !menu.empty();
        },
        timeoutMs_);
    return menu;
}

// An empty list counts as closed at once.
bool ManagementWindowDriver::WaitUntilClosed(const std::vector<Window>& menu) {
    return WaitUntil(
        [&] { return std::none_of(menu.begin(), menu.end(), [&](Window w) { return Shown(w); }); },
        timeoutMs_);
}

// The left click selects the row before the right click opens its menu. An empty letter returns
// with the menu still open, ready for MenuItem().
bool ManagementWindowDriver::RowCommand(Window frame, int row, const std::string& letter) {
    ClickRow(frame, row);
    openMenu_ = OpenMenu([&] { ClickRow(frame, row, 3); });
    if (openMenu_.empty()) return false;
    if (letter.empty()) return true;
    desktop_.Xdotool({"key", letter});
    return WaitUntilClosed(openMenu_);
}

// Item 3 takes three Down keys and a Return, as the first Down moves onto the first item.
// RowCommand() with an empty letter has to come first, since the wait below looks at the windows
// it stored.
bool ManagementWindowDriver::MenuItem(int n) {
    std::vector<std::string> keys{"key", "--delay", "150"};
    for (int i = 0; i < n; ++i) keys.push_back("Down");
    keys.push_back("Return");
    desktop_.Xdotool(keys);
    return WaitUntilClosed(openMenu_);
}

// True means that the final key was sent, not that the dialog closed; callers that need this wait
// for it themselves.
bool ManagementWindowDriver::TypeInto(const std::string& title, const std::string& text,
                                      const std::string& key) {
    const Window dialog = WaitForTitled(title);
    if (dialog == 0) return false;
    desktop_.Xdotool({"windowfocus", "--sync", std::to_string(dialog)});
    // The dialog keeps the keyboard and handles its keys in order: the key after the text.
    if (!text.empty()) desktop_.Xdotool({"type", "--delay", "20", text});
    return desktop_.Xdotool({"key", key});
}

bool ManagementWindowDriver::Answer(const std::string& title, const std::string& text) {
    const Window dialog = WaitForTitled(title);
    if (dialog == 0) return false;
    desktop_.Xdotool({"windowfocus", "--sync", std::to_string(dialog)});
    // Selects the old text so that the typed one replaces it. With an empty text nothing is typed,
    // and Return confirms what the field already holds.
    desktop_.Xdotool({"key", "ctrl+a"});
    if (!TypeInto(title, text, "Return")) return false;
    return WaitUntil([&] { return !Shown(dialog); }, timeoutMs_);
}

bool ManagementWindowDriver::ChooseFile(const std::string& title, const std::string& path) {
    const Window dialog = WaitForTitled(title);
    if (dialog == 0) return false;
    desktop_.Xdotool({"windowfocus", "--sync", std::to_string(dialog)});
    // The location field opens and takes the keyboard before the typed keys are handled.
    desktop_.Xdotool({"key", "ctrl+l"});
    if (!TypeInto(title, path, "Return")) return false;
    // The completion list may take the first Return.
    for (int attempt = 0; attempt < 3 && !WaitUntil([&] { return !Shown(dialog); }, 5000);
         ++attempt)
        desktop_.Xdotool({"key", "Return"});
    // The loop above waits up to three times 5 seconds and sends another Return after each wait
    // that fails. This last wait gives the final one its time, so with the default timeout closing
    // may take about 45 seconds.
    return WaitUntil([&] { return !Shown(dialog); }, timeoutMs_);
}
