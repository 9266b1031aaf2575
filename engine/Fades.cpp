/*
 * Moves the interface's progress and the window's alpha together, one step per call, towards shown
 * or hidden. The flags in FadeState choose the direction and are cleared here once the end is
 * reached. A finished fade-out asks for the engine's exit unless a flag keeps it running.
 */
#include "engine/Fades.h"

#include <algorithm>

void FadeStep(FadeState& fade, double dt) {
    double speed = fade.fadeSpeed;
    if (fade.restoring) {
        fade.fadeElapsed = float(fade.fadeElapsed + dt);
        if (fade.fadeElapsed > 0.2f) {
            // The fade-in ends one step after the progress reached 1.
            if (fade.fadeProgress >= 1.0f) {
                fade.fadeProgress = 1.0f;
                fade.restoring = false;
                fade.minimisedKeepRunning = false;
                fade.uiOnly = false;
                fade.keepAlpha = false;
                fade.fadeElapsed = 0.0f;
            }
            fade.fadeProgress = float(std::min(fade.fadeProgress + dt * speed, 1.0));
            fade.windowAlpha = float(std::min(fade.windowAlpha + dt * speed * 255.0, 255.0));
        }
    }
    if (fade.fadingOut) {
        fade.fadeElapsed = float(fade.fadeElapsed + dt);
        // Tested before the decrement, so the fade ends one step after the values reach 0. With
        // keepAlpha the alpha is pinned at 255 and only the progress counts.
        if (fade.fadeProgress <= 0.0f && (fade.keepAlpha || fade.windowAlpha <= 0.0f)) {
            fade.fadeProgress = 0.0f;
            fade.fadeElapsed = 0.0f;
            fade.keepAlpha = false;
            fade.fadingOut = false;
            if (!fade.minimisedKeepRunning && !fade.uiOnly) fade.exitRequest = true;
        }
        fade.fadeProgress = float(std::max(fade.fadeProgress - dt * speed, 0.0));
        fade.windowAlpha = float(std::max(fade.windowAlpha - dt * speed * 255.0, 0.0));
    }
    if (fade.minimisedKeepRunning || fade.keepAlpha) fade.windowAlpha = 255.0f;
}
