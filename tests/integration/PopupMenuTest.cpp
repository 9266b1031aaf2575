#include "platform/window/Menu.h"
#include "platform/window/MenuLayout.h"
#include "tests/integration/WindowTestSupport.h"

namespace {

using namespace platform;
using namespace windowtest;

constexpr int kMenuX = 300, kMenuY = 300;
constexpr unsigned long kMenuFrame = 0xB4B4B4;

// The window opens this menu on WM_CONTEXTMENU and records what TrackPopupMenu returned.
struct MenuWindow {
    TestWindowData data;
    std::mutex mutex;
    std::vector<unsigned> returned;
    std::shared_ptr<Menu> menu = std::make_shared<Menu>();

    MenuWindow() {
        auto more = std::make_shared<Menu>();
        more->AppendString(20, "Inner &A");
        more->AppendString(21, "Inner B");
        menu->AppendString(10, "First");
        menu->AppendString(11, "Second");
        menu->SetChecked(11, true);
        menu->AppendSeparator();
        menu->AppendString(12, "Grey");
        menu->SetGrayed(12, true);
        menu->AppendSubmenu("More", more);
        menu->AppendString(13, "Last");
        menu->SetDefaultPosition(0);
        data.react = [this](WindowHandle window, unsigned message, WParam, LParam lParam,
                            bool* handled) -> LResult {
            if (message != WM_CONTEXTMENU) return 0;
            int x = XFromLParam(lParam), y = YFromLParam(lParam);
            if (x == -1 && y == -1) GetCursorPos(&x, &y);
            const unsigned chosen = TrackPopupMenu(*menu, TPM_RIGHTBUTTON, x, y, window);
            std::lock_guard lock(mutex);
            returned.push_back(chosen);
            *handled = true;
            return 0;
        };
    }
    size_t Returns() {
        std::lock_guard lock(mutex);
        return returned.size();
    }
};

// Screen y of the middle of an item of the top menu opened at kMenuY.
int ItemY(int index) {
    using namespace menulayout;
    const int heights[] = {kItemHeight, kItemHeight, kSeparatorHeight,
                           kItemHeight, kItemHeight, kItemHeight};
    int top = kMenuY + kBorder + kPadding;
    for (int i = 0; i < index; ++i) top += heights[i];
    return top + heights[index] / 2;
}

class PopupMenuTest : public XvfbTest {
  protected:
    static void SetUpTestSuite() { RegisterWindowClass({"MenuTestWindow", RecordingProc, false}); }

    void SetUp() override {
        XvfbTest::SetUp();
        window_ = thread_.Call([this] {
            WindowCreateParams params{"MenuTestWindow", "", WindowKind::Popup};
            params.x = 100, params.y = 100, params.width = 500, params.height = 500;
            params.userData = &owner_.data;
            WindowHandle window = CreateWindow(params);
            ShowWindow(window, true);
            return window;
        });
    }
    void TearDown() override { thread_.Stop(); }

    void OpenAt(int x, int y) {
        driver_->Click(x, y, 3);
        ASSERT_TRUE(driver_->WaitForPixel(x, y, kMenuFrame)) << "menu did not open";
    }
    std::vector<unsigned> Commands() {
        std::vector<unsigned> ids;
        for (const auto& m : owner_.data.recorder.Only({WM_COMMAND}))
            ids.push_back(LoWord(m.wParam));
        return ids;
    }
    bool WaitForReturns(size_t count) {
        for (int i = 0; i < 500 && owner_.Returns() < count; ++i) std::this_thread::sleep_for(10ms);
        return owner_.Returns() >= count;
    }

    WindowThread thread_;
    MenuWindow owner_;
    WindowHandle window_ = nullptr;
};

TEST_F(PopupMenuTest, KeyboardChoosesItemsAndSubmenuItems) {
    OpenAt(kMenuX, kMenuY);
    driver_->Tap(XK_Down);
    driver_->Tap(XK_Down);
    driver_->Tap(XK_Return);  // "Second"
    ASSERT_TRUE(owner_.data.recorder.WaitForMessage(WM_COMMAND));

    // The menu key opens the menu at the cursor; the grey item cannot be chosen.
    driver_->MoveTo(kMenuX, kMenuY);
    driver_->Tap(XK_Menu);
    ASSERT_TRUE(driver_->WaitForPixel(kMenuX, kMenuY, kMenuFrame));
    driver_->Tap(XK_Up);      // wraps to "Last"
    driver_->Tap(XK_Up);      // "More"
    driver_->Tap(XK_Up);      // "Grey", skipping nothing
    driver_->Tap(XK_Return);  // refused: stays open
    driver_->Tap(XK_Down);    // "More"
    driver_->Tap(XK_Right);   // opens it on "Inner A"
    driver_->Tap(XK_Down);
    driver_->Tap(XK_Return);  // "Inner B"
    ASSERT_TRUE(WaitForReturns(2));

    driver_->Click(kMenuX, kMenuY, 3);
    ASSERT_TRUE(driver_->WaitForPixel(kMenuX, kMenuY, kMenuFrame));
    driver_->Tap(XK_Escape);
    ASSERT_TRUE(WaitForReturns(3));

    EXPECT_EQ(Commands(), (std::vector<unsigned>{11, 21}));
    EXPECT_EQ(owner_.returned, (std::vector<unsigned>{11, 21, 0}));
}

TEST_F(PopupMenuTest, MouseChoosesItemsAndClickOutsideCancels) {
    OpenAt(kMenuX, kMenuY);
    driver_->Click(kMenuX + 40, ItemY(5));  // "Last"
    ASSERT_TRUE(WaitForReturns(1));

    OpenAt(kMenuX, kMenuY);
    driver_->MoveTo(kMenuX + 40, ItemY(4));  // hovering "More" opens the submenu beside it
    driver_->MoveTo(kMenuX + menulayout::kMinWidth + 40, ItemY(4));
    driver_->Click(kMenuX + menulayout::kMinWidth + 40, ItemY(4));  // "Inner A"
    ASSERT_TRUE(WaitForReturns(2));

    OpenAt(kMenuX, kMenuY);
    driver_->Click(kMenuX + 40, ItemY(3));  // "Grey": nothing happens
    driver_->Click(kMenuX + 40, ItemY(2));  // the separator: nothing either
    driver_->Click(kMenuX - 100, kMenuY);   // outside: cancelled
    ASSERT_TRUE(WaitForReturns(3));

    EXPECT_EQ(Commands(), (std::vector<unsigned>{13, 20}));
    EXPECT_EQ(owner_.returned, (std::vector<unsigned>{13, 20, 0}));
    // The click that cancelled the menu is not delivered to the window under it.
    EXPECT_TRUE(owner_.data.recorder.Only({WM_LBUTTONDOWN}).empty());
}

// A menu taller and wider than any picture a window may have (2,000 items, a label of 4,000
// characters) is cut to the screen at its top left corner; the wheel scrolls it, and the
// keyboard reaches its last item.
TEST_F(PopupMenuTest, AMenuLargerThanTheScreenIsCutAndScrolls) {
    auto huge = std::make_shared<Menu>();
    huge->AppendString(100, std::string(4000, 'W'));
    for (unsigned id = 101; id < 2100; ++id) huge->AppendString(id, "Item " + std::to_string(id));
    owner_.menu = huge;
    using namespace menulayout;
    // Item 3 shows at the top once the wheel has scrolled by three items.
    const int thirdItemY = kBorder + kPadding + kItemHeight / 2;
    driver_->Click(kMenuX, kMenuY, 3);
    ASSERT_TRUE(driver_->WaitForPixel(0, 0, kMenuFrame)) << "menu did not open";
    driver_->Click(40, kMenuY, 5);
    driver_->Click(40, thirdItemY);
    ASSERT_TRUE(WaitForReturns(1));

    driver_->Click(kMenuX, kMenuY, 3);
    ASSERT_TRUE(driver_->WaitForPixel(0, 0, kMenuFrame)) << "menu did not open";
    driver_->Tap(XK_Up);  // wraps to the last item, scrolled into view
    driver_->Tap(XK_Return);
    ASSERT_TRUE(WaitForReturns(2));
    EXPECT_EQ(owner_.returned, (std::vector<unsigned>{103, 2099}));
}

}  // namespace
