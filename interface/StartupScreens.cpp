// The blocking start-up screens: intro fades and the character select loop. They run on the
// main thread before any frame and pump its messages so the windows keep answering.
#include <chrono>
#include <cstdint>
#include <thread>

#include "engine/EngineLock.h"
#include "engine/SoundManager.h"
#include "interface/GdiComponents.h"
#include "interface/GdiListBox.h"
#include "interface/GdiWindow.h"
#include "interface/TickCursor.h"
#include "platform/system/MonotonicClock.h"
#include "platform/window/MessageLoop.h"

namespace {

constexpr double kFadeMilliseconds = 500.0;
constexpr double kHoldMilliseconds = 1500.0;
// A fade's picture is sent again at most this often, and only when its alpha changed: the
// passes between (one a millisecond, to keep the screen answering) only pump messages. Every
// picture costs the game, the X server and the compositor a whole window's pixels.
constexpr double kFadeStepMilliseconds = 10.0;

double ElapsedMilliseconds(double start) { return (platform::MonotonicSeconds() - start) * 1000.0; }

// A quit (the tray's "Exit") that arrives while a screen blocks the main thread ends the
// select loop; it is posted again afterwards so the caller's loop sees it too.
bool quitArrived = false;
int quitCode = 0;

bool PumpOneMessage() {
    platform::Message message;
    if (!platform::PeekMessage(&message)) return false;
    if (message.message == platform::WM_QUIT) {
        quitArrived = true;
        quitCode = static_cast<int>(message.wParam);
        return true;
    }
    platform::DispatchMessage(message);
    return true;
}

void SleepOneMillisecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

template <typename AlphaOf>
void FadeElement(GdiBase& element, AlphaOf alphaOf) {
    const double start = platform::MonotonicSeconds();
    double drawnAt = -kFadeStepMilliseconds;
    int drawnAlpha = -1;
    for (double elapsed = 0.0; elapsed < kFadeMilliseconds; elapsed = ElapsedMilliseconds(start)) {
        if (!PumpOneMessage() && elapsed - drawnAt >= kFadeStepMilliseconds) {
            const std::uint8_t alpha = alphaOf(elapsed);
            if (alpha != drawnAlpha) {
                element.Redraw(alpha, 0, 0);
                drawnAt = elapsed;
                drawnAlpha = alpha;
            }
        }
        SleepOneMillisecond();
    }
}

}  // namespace

void WaitPumpingMessages() {
    const double start = platform::MonotonicSeconds();
    while (ElapsedMilliseconds(start) < kHoldMilliseconds) {
        PumpOneMessage();
        SleepOneMillisecond();
    }
}

void FadeInElement(GdiBase& element) {
    FadeElement(element, [](double elapsed) {
        return static_cast<std::uint8_t>(static_cast<int>(0.51 * elapsed) & 0xFF);
    });
    element.Redraw(255, 0, 0);
}

void FadeOutElement(GdiBase& element) {
    FadeElement(element, [](double elapsed) {
        return static_cast<std::uint8_t>(static_cast<int>(255.0 - 0.51 * elapsed) & 0xFF);
    });
    element.Redraw(0, 0, 0);
}

void GdiComponents::PlayIntro() {
    {
        EngineLockGuard hold(EngineLock());
        if (SoundManager::instance != nullptr) SoundManager::instance->Play(kSoundLogo, 100.0f);
    }
    if (!introWindow_) return;
    FadeInElement(*introWindow_);
    WaitPumpingMessages();
    FadeOutElement(*introWindow_);
}

std::string GdiComponents::RunCharacterSelect() {
    TickCursor::Read();
    selectWindow_->OnTick();
    FadeInElement(*selectWindow_);
    while (!characterChosen_ && !quitArrived) {
        if (!PumpOneMessage()) {
            TickCursor::Read();
            selectWindow_->OnTick();
        }
        SleepOneMillisecond();
    }
    FadeOutElement(*selectWindow_);
    if (quitArrived) {
        quitArrived = false;
        platform::PostQuitMessage(quitCode);
        return std::string();  // no character: the start-up ends
    }
    characterChosen_ = false;
    const GdiListBox* list = selectWindow_->FindCharacterList();
    return list ? list->GetSelectedText() : std::string();
}
