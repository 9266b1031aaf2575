/*
 * Builds, fades, ticks and tears down the interface windows, and finds the element that a window
 * handle or an action code belongs to. The constructor loads the intro and select windows;
 * CreateUi makes the main window, has LoadScreens fill it, then rebuilds the catalogue. Each tick
 * steps the collider fade, lays the engine's fade over it, reads the cursor and then ticks the
 * windows. The main and collider windows come and go with a run, so the code that runs between
 * those calls tests for them.
 */
#include "interface/GdiComponents.h"

#include "characters/Character.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"
#include "engine/ToolkitHost.h"
#include "interface/GdiAction.h"
#include "interface/GdiButton.h"
#include "interface/GdiListBox.h"
#include "interface/GdiWindow.h"
#include "interface/TickCursor.h"
#include "manager/HelperWindow.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/window/Input.h"

namespace {

// The interface's alpha while the engine fades it in or out.
std::uint8_t FadeAlpha(const DesktopEngine& engine) REQUIRES(EngineLock()) {
    // The progress has to stay within 0 and 1: 0.5 gives 127 and 1.0 gives 255, but 1.1 would give
    // 280, which wraps to 24.
    return static_cast<std::uint8_t>(static_cast<int>(engine.fadeProgress * 255.0f));
}

}  // namespace

GdiComponents::GdiComponents(const std::string& interfaceFolder)
    : catalogue(GetExeDirectoryW() + L"cache/"), interfaceFolder_(interfaceFolder) {
    // The decoder comes first because each LoadFromXml below is handed it.
    platform::ImgNewDecoder(&decoder_);
    introWindow_ = std::make_unique<GdiWindow>(kActionIntroWindow);
    selectWindow_ = std::make_unique<GdiWindow>(kActionSelectWindow);
    introWindow_->LoadFromXml(interfaceFolder_, "Intro.xml", decoder_);
    selectWindow_->LoadFromXml(interfaceFolder_, "Select.xml", decoder_);
}

GdiComponents::~GdiComponents() {
    SaveCatalogueFiles();
    DeleteWindows();
    ClearExtraElements();
    platform::ImgDeleteDecoder(decoder_);
}

void GdiComponents::CreateUi(const CataloguePlan& plan) {
    mainWindow_ = std::make_unique<GdiWindow>();
    // The main window's tabs list the catalogue: they follow its renames and erasures.
    catalogue.recordChanged = [this](CategoryType type, int index, bool erased) {
        FollowCatalogueRecord(type, index, erased);
    };
    // The main window must exist by now: LoadScreens returns before reading "Main.xml" without it.
    LoadScreens(interfaceFolder_, false);
    catalogue.categories.clear();
    if (!catalogue.colliderFolder.empty()) LoadClusterXml(catalogue.colliderFolder, "Cluster.xml");
    RescanCatalogue(plan);
}

void GdiComponents::LoadScreens(const std::string& folder, bool intro) {
    if (intro) {
        // The intro window may have been released after it played, so a reload makes it anew.
        if (!introWindow_) introWindow_ = std::make_unique<GdiWindow>(kActionIntroWindow);
        introWindow_->LoadFromXml(folder, "Intro.xml", decoder_);
        selectWindow_->LoadFromXml(folder, "Select.xml", decoder_);
        return;
    }
    // Kept before the window test, so the folder is remembered even while there is no main window.
    mainInterfaceFolder_ = folder;
    if (!mainWindow_) return;
    mainWindow_->LoadFromXml(folder, "Main.xml", decoder_);
    // A fresh physics scene for the new screens; their obstacles join it.
    if (Character::instance != nullptr) Character::instance->ResetRagdoll();
    mainWindow_->LoadCollisionXml(folder + "MainCollision.xml", obstacleRagdoll_.Get());
}

void GdiComponents::Shutdown() {
    // Work in flight stops at its next step and its outcome is dropped.
    packWorker_.reset();
    managementWindow_.reset();
    mainWindow_.reset();
    ClearExtraElements();
}

void GdiComponents::ReleaseIntroWindow() { introWindow_.reset(); }

void GdiComponents::DeleteWindows() {
    introWindow_.reset();
    selectWindow_.reset();
    mainWindow_.reset();
}

void GdiComponents::ShowMainWindow() {
    if (mainWindow_) mainWindow_->Show();
}

bool GdiComponents::MakeManagementWindow() {
    if (managementWindow_ != nullptr) return true;
    // The toolkit lives on the engine thread only; without it there is no management window.
    if (!ToolkitHost::StartOnHostThread()) return false;
    managementWindow_.reset(new HelperWindow);
    // The toolkit takes a window's transparency only before its first show.
    const DesktopEngine* engine = Singleton<DesktopEngine>::instance;
    // A window made in the middle of a fade starts at the fade's current alpha; without an engine
    // it is opaque.
    managementWindow_->SetTransparent(engine != nullptr ? FadeAlpha(*engine) : 255);
    managementWindow_->RefreshLists(HelperWindow::kAllContentLists);
    managementWindow_->RefreshPlaylists();
    managementWindow_->RefreshNowPlaying();
    return true;
}

void GdiComponents::ToggleManagementWindow() {
    // Made when first shown, so that a run that never shows it never starts the toolkit.
    if (managementWindow_ == nullptr && !ToolkitHost::IsStarted()) {
        // The toolkit's start takes its libraries' own locks, which the main thread takes
        // before the engine lock, and takes long: it is done without the engine lock.
        EngineLockReleased unlocked;
        // The result can be ignored: MakeManagementWindow asks again under the lock and gives up
        // on false.
        ToolkitHost::StartOnHostThread();
    }
    // The lock was free for a while; MakeManagementWindow tests the pointer again and keeps a
    // window made meanwhile.
    if (!MakeManagementWindow()) return;
    // Shown already (a double click on "Manage" sends two): nothing to do.
    if (managementWindow_->IsShown()) return;
    if (mainWindow_) mainWindow_->Hide();
    managementWindow_->Show(true);
    managementWindow_->Raise();
}

void GdiComponents::SetCharacterChosen() {
    if (selectWindow_) {
        const GdiListBox* list = selectWindow_->FindCharacterList();
        // Only a list without a selection blocks the choice; with no select window or no list the
        // character counts as chosen.
        if (list != nullptr && !list->View().HasSelection()) return;
    }
    characterChosen_ = true;
}

void GdiComponents::AddExtraElement(std::unique_ptr<GdiBase> element) {
    // Null elements are dropped here, so the loops over the list need no test.
    if (element) extraElements_.push_back(std::move(element));
}

void GdiComponents::ClearExtraElements() {
    // Destroying a window sends it messages: the list is empty before any element goes.
    auto doomed = std::move(extraElements_);
    // A moved-from vector is valid but its content is unspecified; clearing it makes it surely
    // empty for the lookups that the messages below may start.
    extraElements_.clear();
    doomed.clear();
    // The fade picks elements by index, so it cannot go on once they are gone.
    collisionFade_.Restart();
    catalogue.collidersLoaded = false;
}

void GdiComponents::SetCollisionMode(int requested) {
    collisionFade_.Request(requested);
    // The button follows the mode the fade has settled on, which need not be the requested one.
    SyncCollisionButton();
}

void GdiComponents::SyncCollisionButton() {
    auto* button = dynamic_cast<GdiButton*>(FindByAction(kActionCollisionObjectsToggle));
    if (button == nullptr) return;
    const int mode = collisionFade_.Mode();
    const bool off = mode == kCollisionOff || mode == kCollisionFadingOut;
    // State() is true for on, so equal values mean that button and mode disagree. In mode 1 off is
    // true: a button still on is toggled, one already off is left.
    if (button->State() == off) button->Toggle();
}

void GdiComponents::SyncCollisionButtonAfterRebuild() {
    auto* button = dynamic_cast<GdiButton*>(FindByAction(kActionCollisionObjectsToggle));
    if (button == nullptr) return;
    // Fading out counts as on here, unlike in SyncCollisionButton: in mode 1 an off button is
    // toggled on.
    if (button->State() == (collisionFade_.Mode() == kCollisionOff)) button->Toggle();
}

void GdiComponents::StepCollisionFade(float seconds) {
    const auto step = collisionFade_.Advance(seconds, extraElements_.size());
    // A negative index means that no element is due in this step; otherwise one element is redrawn
    // and the sound played.
    if (step.index < 0) return;
    if (SoundManager::instance != nullptr) SoundManager::instance->Play(kSoundCollidersOn, 100.0f);
    extraElements_[step.index]->Redraw(step.alpha, 0, 0);
}

void GdiComponents::ApplyEngineFade(std::uint8_t alpha) {
    if (mainWindow_) mainWindow_->Redraw(alpha, 0, 0);
    // While the colliders fade, StepCollisionFade sets their alphas, and a redraw here would
    // overwrite them; while they are off, it would draw them with the engine's alpha.
    if (collisionFade_.Mode() == kCollisionOn) {
        for (const auto& element : extraElements_) element->Redraw(alpha, 0, 0);
    }
}

void GdiComponents::OnTick() {
    const DesktopEngine* engine = Singleton<DesktopEngine>::instance;
    StepCollisionFade(engine ? static_cast<float>(engine->animationStep) : 0.0f);
    if (engine != nullptr && (engine->restoring || engine->fadingOut)) {
        const std::uint8_t alpha = FadeAlpha(*engine);
        ApplyEngineFade(alpha);
        if (managementWindow_ != nullptr) managementWindow_->FollowFade(alpha);
    }
    TickCursor::Read();
    if (mainWindow_) mainWindow_->OnTick();
    // An element's OnTick must not add or clear extra elements, as that can invalidate this loop.
    for (const auto& element : extraElements_) element->OnTick();
}

GdiBase* GdiComponents::FindByHandle(platform::WindowHandle window) const {
    // Without this test a null handle, as from a point with no window under it, would match an
    // element that has no window.
    if (window == nullptr) return nullptr;
    for (const auto& element : extraElements_) {
        if (element->Window() == window) return element.get();
    }
    if (selectWindow_) {
        if (GdiBase* found = selectWindow_->FindByHandle(window)) return found;
    }
    if (mainWindow_) return mainWindow_->FindByHandle(window);
    return nullptr;
}

GdiBase* GdiComponents::FindByAction(int code) const {
    // The first match wins: a code used in both the select and main windows finds the select
    // window's element while that window exists.
    for (const auto& element : extraElements_) {
        if (element->ActionCode() == code) return element.get();
    }
    if (selectWindow_) {
        if (GdiBase* found = selectWindow_->FindByAction(code)) return found;
    }
    if (mainWindow_) return mainWindow_->FindByAction(code);
    return nullptr;
}

bool GdiComponents::ForwardMessage(platform::WindowHandle window, unsigned message,
                                   std::intptr_t param) {
    GdiBase* element = FindByHandle(window);
    // False also comes back when the element was found but its handler returned false.
    return element != nullptr && element->HandleMessage(message, param);
}

void GdiComponents::ForwardMouseWheel(std::uintptr_t wParam, std::intptr_t lParam) {
    const int x = platform::XFromLParam(lParam);
    const int y = platform::YFromLParam(lParam);
    // The message reaches the desktop window, so the target is looked up under the cursor; its
    // coordinates are screen ones, as WindowFromPoint expects.
    GdiBase* element = FindByHandle(platform::WindowFromPoint(x, y));
    // The handler gets the signed delta instead of the packed wParam: a high word of 0xFF88
    // arrives as -120, one notch towards the user.
    if (element != nullptr)
        element->HandleMessage(platform::WM_MOUSEWHEEL, platform::WheelDeltaFromWParam(wParam));
}

void GdiComponents::AddToCharacterList(const std::string& text, bool enabled) {
    if (!selectWindow_) return;
    if (GdiListBox* list = selectWindow_->FindCharacterList()) list->AddRow(text, enabled);
}
