// The action dispatcher: the one place where an interface element acts on the engine, the
// sound, the colliders and the maker's web page.
#include "characters/Character.h"
#include "engine/Application.h"
#include "engine/BuildSettings.h"
#include "engine/DesktopEngine.h"
#include "engine/ShellOpen.h"
#include "engine/SoundManager.h"
#include "engine/TrayHostWindow.h"
#include "interface/GdiAction.h"
#include "interface/GdiButton.h"
#include "interface/GdiComponents.h"
#include "interface/GdiSlider.h"
#include "platform/window/MessageLoop.h"

namespace {

// A code with no element, or with one that is not a slider, is passed over: the cast then gives
// null.
void SyncSlider(GdiComponents& components, int code) {
    if (auto* slider = dynamic_cast<GdiSlider*>(components.FindByAction(code)))
        slider->SyncFromState();
}

// A toggle button flips first and its new state picks the direction, so button and colliders
// agree. An element without a toggle state reverses the current mode instead: off starts fading
// in, any other mode starts fading out.
void ToggleColliders(GdiComponents& components, GdiBase& element) {
    auto* button = dynamic_cast<GdiButton*>(&element);
    if (button != nullptr && button->IsToggle()) {
        button->Toggle();
        components.SetCollisionMode(button->State() ? kCollisionFadingIn : kCollisionFadingOut);
        return;
    }
    components.ForceCollisionMode(
        components.GetCollisionMode() != kCollisionOff ? kCollisionFadingOut : kCollisionFadingIn);
}

}  // namespace

// Codes outside close .. showAmalgamizer are dropped here, which covers automatic ids (counted
// from 0), "none" elements (20023 and up) and the two start-up windows. The cases test the objects
// they act on for null, because the engine, the sound, the character or the interface may not
// exist when a click arrives.
void ExecuteAction(GdiBase* element) {
    if (element == nullptr || !IsDispatchedAction(element->ActionCode())) return;
    GdiComponents* components = GdiComponents::instance;
    DesktopEngine* engine = Singleton<DesktopEngine>::instance;
    switch (element->ActionCode()) {
        case kActionClose:
            if (engine != nullptr) engine->RequestQuit();
            break;
        case kActionMinimizeUi:
            if (engine != nullptr) engine->RequestMinimize();
            break;
        case kActionMaximizeAll:
            if (engine != nullptr) engine->RequestRestore();
            break;
        case kActionMinimizeAll:
            if (engine != nullptr) engine->Minimize(true);
            break;
        case kActionCollisionObjectsOn:
            if (components != nullptr) components->SetCollisionMode(kCollisionFadingIn);
            break;
        case kActionCollisionObjectsOff:
            if (components == nullptr) break;
            // Fading out is forced only from fully on; in the other modes the colliders are left
            // as they are. The button is synchronised in either case.
            if (components->GetCollisionMode() == kCollisionOn)
                components->ForceCollisionMode(kCollisionFadingOut);
            components->SyncCollisionButton();
            break;
        case kActionCollisionObjectsToggle:
            if (components != nullptr) ToggleColliders(*components, *element);
            break;
        case kActionInstallClusterPack:
            // The tray's own command: the dialog, then the hand-over that installs the pack,
            // rebuilds the catalogue and announces it.
            if (Application::instance != nullptr && Application::instance->trayHostWindow)
                platform::PostMessage(Application::instance->trayHostWindow->handle(),
                                      platform::WM_COMMAND, kTrayCommandInstallGearPack, 0);
            break;
        case kActionGotoWeb:
        case kActionGetMoreClusters:
            ShellOpen(BuildSettings::kMakerWebAddress);
            break;
        case kActionToggleMute:
            if (SoundManager::instance != nullptr) SoundManager::instance->ToggleMute();
            // Follows the toggle, so that the slider reads the sound state after the change.
            if (components != nullptr) SyncSlider(*components, kActionSound);
            break;
        case kActionToggleGravity:
            if (Character::instance != nullptr) Character::instance->ToggleGravity();
            if (components != nullptr) {
                // Both sliders are refreshed after the toggle, since gravity and antigravity have
                // one each and either may show a value that has just changed.
                SyncSlider(*components, kActionGravity);
                SyncSlider(*components, kActionAntigravity);
            }
            break;
        case kActionResetCharacter:
            if (Character::instance != nullptr) Character::instance->ResetToFloor(false);
            break;
        case kActionShowAmalgamizer:
            if (components != nullptr) components->ToggleManagementWindow();
            break;
        case kActionCharacter:
            if (components != nullptr) components->SetCharacterChosen();
            break;
        default:
            // Sliders act while dragged; lists and tabs have no click action.
            break;
    }
}
