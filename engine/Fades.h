#pragma once
// The fade state machine of the desktop window and the interface. A fade-in waits 0.2 s, then
// runs for about 0.45 s at 2.22 progress per second; a fade-out runs at the same speed and,
// unless the engine is only minimised, ends the engine run.

// The fade fields and the request flags the fades read and write. DesktopEngine carries them,
// so every reader finds them on the engine (guarded by EngineLock).
struct FadeState {
    float fadeSpeed = 2.22f;   // progress per second
    float windowAlpha = 0.0f;  // desktop window alpha, 0 to 255
    float fadeProgress = 0.0f;
    float fadeElapsed = 0.0f;           // seconds since the fade began
    bool exitRequest = false;           // the engine thread leaves its loop at its next idle pass
    bool restoring = false;             // fade-in in progress
    bool fadingOut = false;             // fade-out in progress
    bool minimisedKeepRunning = false;  // interface minimised, engine running, alpha held at 255
    bool uiOnly = false;                // everything minimised, frames tick the interface only
    bool keepAlpha = false;             // alpha held at 255 during the fade
};

// Everything was hidden while the engine goes on running (the interface's "Hide"), and no
// fade-in has begun.
inline bool HiddenWhileRunning(const FadeState& fade) { return fade.uiOnly && !fade.restoring; }

// One step of dt seconds (the frame's animation step).
void FadeStep(FadeState& fade, double dt);
