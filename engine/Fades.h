#pragma once
// The fade state machine of the desktop window and the interface. A fade-in waits 0.2 s, then
// runs for about 0.45 s at 2.22 progress per second; a fade-out runs at the same speed and,
// unless the engine is only minimised, ends the engine run.
#include "engine/EngineLock.h"

// The fade fields and the request flags the fades read and write. DesktopEngine carries them,
// so every reader finds them on the engine; both threads reach them, under the engine lock.
struct FadeState {
    float fadeSpeed GUARDED_BY(EngineLock()) = 2.22f;   // progress per second
    float windowAlpha GUARDED_BY(EngineLock()) = 0.0f;  // desktop window alpha, 0 to 255
    float fadeProgress GUARDED_BY(EngineLock()) = 0.0f;
    float fadeElapsed GUARDED_BY(EngineLock()) = 0.0f;  // seconds since the fade began
    // The engine thread leaves its loop at its next idle pass.
    bool exitRequest GUARDED_BY(EngineLock()) = false;
    bool restoring GUARDED_BY(EngineLock()) = false;  // fade-in in progress
    bool fadingOut GUARDED_BY(EngineLock()) = false;  // fade-out in progress
    // Interface minimised, engine running, alpha held at 255.
    bool minimisedKeepRunning = false;
    // Everything minimised, frames tick the interface only.
    bool uiOnly GUARDED_BY(EngineLock()) = false;
    bool keepAlpha GUARDED_BY(EngineLock()) = false;  // alpha held at 255 during the fade
};

// Everything was hidden while the engine goes on running (the interface's "Hide"), and no
// fade-in has begun.
inline bool HiddenWhileRunning(const FadeState& fade) REQUIRES(EngineLock()) {
    return fade.uiOnly && !fade.restoring;
}

// One step of dt seconds (the frame's animation step).
void FadeStep(FadeState& fade, double dt) REQUIRES(EngineLock());
