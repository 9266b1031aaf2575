// The desktop window's creation, the frame, its pacing and fades, the window alpha and the
// desktop popup menu; the view following a change of the screen's size.
#include "characters/AnimationPlaylist.h"
#include "characters/Character.h"
#include "characters/Ragdoll.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/DesktopWindow.h"
#include "engine/EngineLock.h"
#include "engine/FramePacing.h"
#include "engine/Renderer.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"
#include "interface/GdiComponents.h"
#include "platform/window/LayeredWindow.h"
#include "platform/window/Menu.h"

void DesktopEngine::CreateDesktopWindow() {
    int width = renderer ? renderer->renderWidth : 320;
    int height = renderer ? renderer->renderHeight : 320;
    desktopWindow_ = DesktopWindow::Create(width, height);
    window = desktopWindow_ ? desktopWindow_->Handle() : nullptr;
    appliedAlpha = -1.0f;
}

bool DesktopEngine::Frame() {
    if (!PaceFrame()) return false;
    if (!uiOnly || fadingOut || restoring) {
        if (sound) sound->ApplyVolume();
        mouse.Update(character.get());
        if (character && renderer) {
            platform::Matrix4 world = renderer->world;
            character->Update(animationStep, world);
        }
        if (renderer) {
            renderer->UpdateCamera();
            renderer->RenderFrame();
            if (window) platform::InvalidateWindow(window);
        }
    }
    if (gdi) gdi->OnTick();
    return true;
}

bool DesktopEngine::PaceFrame() {
    PacedStep paced = ::PaceFrame(ProcessPacingState(), ProcessFrameTimer());
    if (!paced.run) return false;
    if (character && character->physicsOn && character->ragdoll)
        character->ragdoll->StepWorld(paced.physicsStep);
    animationStep = paced.animationStep;
    FadeStep();
    return true;
}

void DesktopEngine::FadeStep() { ::FadeStep(*this, animationStep); }

void DesktopEngine::ApplyWindowAlpha(platform::WindowHandle target) {
    if (!target || windowAlpha == appliedAlpha) return;
    platform::SetLayeredAttributes(target, 0xFFFFFF, std::uint8_t(int(windowAlpha) & 0xFF));
    appliedAlpha = windowAlpha;
}

// A character that the new size leaves outside the screen is put back on the floor, faded in,
// by its on-screen check at the next frame.
void DesktopEngine::FollowScreenSize() {
    if (!renderer) return;
    renderer->SetScreenSizeFromSystem();
    if (character && character->ragdoll) character->ragdoll->FitEnclosureToView();
    renderer->UpdateView();
    LogText("The screen is now " + std::to_string(renderer->screenWidth) + " x " +
            std::to_string(renderer->screenHeight));
}

bool DesktopEngine::ShowContextMenu(platform::WindowHandle target, int x, int y) {
    popupMenu = std::make_shared<platform::Menu>();
    if (character) {
        for (size_t i = 0; i < character->playlists.size(); ++i) {
            popupMenu->AppendString(kDesktopMenuFirstPlaylist + unsigned(i),
                                    WideToNarrow(character->playlists[i]->name));
        }
    }
    popupMenu->AppendSeparator();
    popupMenu->AppendString(kDesktopMenuDefault, "Default");
    popupMenu->AppendSeparator();
    popupMenu->AppendString(kDesktopMenuMinimizeAll, "Minimize All");
    popupMenu->AppendString(kDesktopMenuExit, "Exit");

    int clientX = x, clientY = y;
    platform::Rect client;
    if (!platform::ScreenToClient(target, &clientX, &clientY) ||
        !platform::GetClientRect(target, &client)) {
        return false;
    }
    if (clientX < client.left || clientX >= client.right || clientY < client.top ||
        clientY >= client.bottom) {
        return false;  // also the keyboard's menu key, whose point is (-1, -1)
    }
    // Keep the menu alive while it is tracked: a nested WM_CONTEXTMENU replaces popupMenu.
    std::shared_ptr<platform::Menu> shown = popupMenu;
    // The choice comes back as WM_COMMAND; the menu is tracked without the engine lock.
    EngineLockReleased unlocked;
    platform::TrackPopupMenu(*shown, platform::TPM_RIGHTBUTTON, x, y, target);
    return true;
}
