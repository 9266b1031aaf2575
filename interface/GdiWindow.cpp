/*
 * Builds a window's elements from the parsed interface file and passes painting, showing, hiding
 * and ticking on to them. Every element, however deeply nested, is owned by the one flat list
 * children_, while its parent pointer records what it is placed relative to. Loading clears the
 * old elements, paints and places the window, then makes the new ones. The window can also act as
 * a ragdoll's obstacle, which is updated from the window's rectangle and visibility on ticks and
 * whenever either may have changed outside them.
 */
#include "interface/GdiWindow.h"

#include "characters/Ragdoll.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "interface/CollisionFile.h"
#include "interface/GdiAction.h"
#include "interface/GdiButton.h"
#include "interface/GdiCheckBox.h"
#include "interface/GdiListBox.h"
#include "interface/GdiSlider.h"
#include "interface/GdiTabbedList.h"
#include "interface/WindowPlacement.h"
#include "platform/window/Screen.h"

GdiWindow::GdiWindow(int actionCode) : GdiBase(nullptr, actionCode) {}
GdiWindow::GdiWindow() : GdiBase(nullptr) {}

GdiWindow::~GdiWindow() { DeleteChildren(); }

void GdiWindow::DeleteChildren() {
    // Destroying a window sends it messages: the list is empty before any child goes.
    auto doomed = std::move(children_);
    // A moved-from vector is only guaranteed to be valid, not empty, so it is cleared explicitly.
    children_.clear();
    // This pointer doesn't own the list; it must be reset before the element it points to is
    // destroyed.
    tabbedList_ = nullptr;
    doomed.clear();
}

void GdiWindow::LoadFromXml(const std::string& folder, const std::string& fileName,
                            platform::ImgDecoder* decoder) {
    // Old elements go before the file is read, so a failed load leaves none of them behind.
    DeleteChildren();
    const auto spec = ReadInterfaceFile(folder + fileName);
    if (!spec) return;
    if (window_ == nullptr) CreateGdiWindow();
    if (!spec->image.empty()) LoadImage(decoder, folder + spec->image);
    // No children exist yet, so this paints the window alone; the second call below reaches the
    // new elements too.
    Redraw(0, 0, 0);
    const platform::ScreenSize screen = platform::PrimaryScreenSize();
    // The window's own size enters the placement, so the picture is loaded first.
    x_ = PlaceOnAxis(spec->x, spec->alignX, "right", screen.width, width_);
    y_ = PlaceOnAxis(spec->y, spec->alignY, "bottom", screen.height, height_);
    PlaceAndShow();
    LoadElements(decoder, folder, spec->elements, this);
    Redraw(0, 0, 0);
}

void GdiWindow::LoadElements(platform::ImgDecoder* decoder, const std::string& folder,
                             const std::vector<ElementSpec>& specs, GdiBase* parent) {
    for (const ElementSpec& spec : specs) {
        // An element that can't be made is skipped before the recursion, so whatever is nested in
        // it is dropped as well.
        std::unique_ptr<GdiBase> element = MakeElement(decoder, folder, spec, parent);
        if (!element) continue;
        // Nested elements come first in the child list: they tick and redraw before their
        // enclosing element.
        LoadElements(decoder, folder, spec.nested, element.get());
        // For an element A holding B, followed by C, the list becomes B, A, C. Moving the
        // unique_ptr leaves the object where it is, so the parent pointer already given to B stays
        // valid.
        children_.push_back(std::move(element));
    }
}

// Creates one element without adding it to children_. A case that lacks its required picture
// breaks out of the switch to the log line and returns null, which LoadElements skips.
std::unique_ptr<GdiBase> GdiWindow::MakeElement(platform::ImgDecoder* decoder,
                                                const std::string& folder, const ElementSpec& spec,
                                                GdiBase* parent) {
    auto path = [&folder](const std::string& name) {
        // An empty name stays empty; otherwise the bare folder would be passed on as a picture
        // path.
        return name.empty() ? std::string() : folder + name;
    };
    switch (spec.type) {
        case ElementType::Button:
        case ElementType::ToggleButton:
            if (spec.image.empty()) break;
            return std::unique_ptr<GdiBase>(
                GdiButton::Create(decoder, path(spec.image), path(spec.imageDown), spec.x, spec.y,
                                  spec.type == ElementType::ToggleButton, parent, spec.action));
        case ElementType::CheckBox:
            // Only the checked picture is required; the unchecked one and both labels may be
            // empty.
            if (spec.imageChecked.empty()) break;
            return std::make_unique<GdiCheckBox>(
                spec.action, decoder, spec.x, spec.y, path(spec.imageChecked), path(spec.image),
                path(spec.labelChecked), path(spec.label), spec.labelX, spec.labelY, parent);
        case ElementType::Slider: {
            if (spec.image.empty()) break;
            auto slider =
                std::make_unique<GdiSlider>(decoder, path(spec.image), path(spec.imageDown), spec.x,
                                            spec.y, spec.length, parent, spec.action);
            if (spec.value) slider->SetValue(*spec.value);
            return slider;
        }
        case ElementType::ListBox:
            return std::make_unique<GdiListBox>(decoder, spec.x, spec.y, spec.width, spec.height,
                                                path(spec.scroll), spec.scrollX, spec.scrollY,
                                                spec.scrollLength, parent, spec.action);
        case ElementType::TabbedList: {
            auto list = std::make_unique<GdiTabbedList>(
                spec.x, spec.y,
                GdiTabbedList::RowArea{spec.listX, spec.listY, spec.listWidth, spec.listHeight},
                path(spec.scroll), spec.scrollX, spec.scrollY, spec.scrollLength, parent);
            for (const TabSpec& tab : spec.tabs)
                list->AddTab(path(tab.image), decoder, tab.key, tab.x, tab.y, tab.width,
                             tab.height);
            // With several tabbed lists in a file, the one made last is what TabbedList() returns.
            tabbedList_ = list.get();
            return list;
        }
    }
    LogText("Interface element without its picture skipped");
    return nullptr;
}

void GdiWindow::LoadCollisionXml(const std::string& path, Ragdoll* ragdoll) {
    // The obstacle was attached with the current regions, so it is detached before they are
    // replaced.
    obstacle_.Detach();
    collisionRegions_ = ReadCollisionFile(path);
    SetObstacleRagdoll(ragdoll);
}

// Uses the regions kept from the last outline read, so changing the ragdoll needs no file access.
// A null ragdoll or an empty outline leaves the window without an obstacle.
void GdiWindow::SetObstacleRagdoll(Ragdoll* ragdoll) {
    obstacle_.Detach();
    if (ragdoll == nullptr || collisionRegions_.empty()) return;
    obstacle_.Attach(ragdoll, actionCode_, collisionRegions_, true, {});
    // Places the new obstacle at once instead of waiting for the next tick.
    UpdateObstacle(false);
}

// Moves the obstacle to the window's centre: x_ 100 with width_ 301 gives 250.5. A missing engine
// instance counts as not minimised.
void GdiWindow::UpdateObstacle(bool moving) {
    if (!obstacle_.Attached()) return;
    const DesktopEngine* engine = Singleton<DesktopEngine>::instance;
    const bool enabled = visible_ && !(engine != nullptr && engine->minimisedKeepRunning);
    const platform::Vector3 centre{static_cast<float>(x_) + static_cast<float>(width_) * 0.5f,
                                   static_cast<float>(y_) + static_cast<float>(height_) * 0.5f,
                                   0.0f};
    obstacle_.Move(centre, enabled, moving);
}

GdiListBox* GdiWindow::FindCharacterList() const {
    for (const auto& child : children_) {
        // The flat list makes nested elements reachable here too. The first element with this code
        // decides: if it isn't a list box the cast gives null and the search ends.
        if (child->ActionCode() == kActionCharacterList)
            return dynamic_cast<GdiListBox*>(child.get());
    }
    return nullptr;
}

void GdiWindow::Redraw(std::uint8_t alpha, int sourceX, int sourceY) {
    GdiBase::Redraw(alpha, sourceX, sourceY);
    for (const auto& child : children_) child->Redraw(alpha, sourceX, sourceY);
}

GdiBase* GdiWindow::FindByHandle(platform::WindowHandle window) {
    // Without this check, a null handle would match any element that has no window.
    if (window == nullptr) return nullptr;
    for (const auto& child : children_) {
        if (child->Window() == window) return child.get();
    }
    // Only after no element matches directly is each one asked about windows it holds itself, such
    // as a list's slider.
    for (const auto& child : children_) {
        if (GdiBase* found = child->FindByHandle(window)) return found;
    }
    return window == window_ ? this : nullptr;
}

GdiBase* GdiWindow::FindByAction(int code) {
    for (const auto& child : children_) {
        if (child->ActionCode() == code) return child.get();
    }
    for (const auto& child : children_) {
        if (GdiBase* found = child->FindByAction(code)) return found;
    }
    // The window's own code is compared last, so an element sharing it is found first.
    return code == actionCode_ ? this : nullptr;
}

void GdiWindow::Hide() {
    visible_ = false;
    if (window_ != nullptr) platform::ShowWindow(window_, false);
    for (const auto& child : children_) child->Hide();
    // OnTick returns early while the window is hidden, so the obstacle has to be disabled here.
    // visible_ is already false, which UpdateObstacle reads.
    UpdateObstacle(false);
}

void GdiWindow::Show() {
    visible_ = true;
    if (window_ != nullptr) platform::ShowWindow(window_, true);
    for (const auto& child : children_) child->Show();
    UpdateObstacle(false);
}

void GdiWindow::RepositionChildren() {
    // Nested elements precede their enclosing element in the list; walking it backwards
    // moves every element before the ones placed relative to it.
    for (auto child = children_.rbegin(); child != children_.rend(); ++child)
        (*child)->UpdatePosition();
}

void GdiWindow::OnTick() {
    // A hidden or fully transparent window ticks neither its elements nor its obstacle.
    if (!visible_ || alpha_ == 0) return;
    if (dragging_) {
        DragFollow();
        UpdateObstacle(true);
    } else {
        // Runs even when the window stands still, because the engine's minimised state is polled
        // in UpdateObstacle.
        UpdateObstacle(false);
    }
    for (const auto& child : children_) child->OnTick();
}
