#include "engine/EngineThreadProc.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/EngineThread.h"
#include "engine/FramePacing.h"
#include "engine/RunMemoryRelease.h"
#include "engine/SoundManager.h"
#include "engine/ToolkitHost.h"
#include "interface/GdiComponents.h"
#include "platform/crash/CrashHandler.h"
#include "platform/system/HeapTrim.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/NativeX11.h"

namespace {

// Toolkit work served per idle pass, so that a busy toolkit cannot starve the frames.
constexpr int kToolkitDispatchesPerPass = 64;
// Inside a nested loop frames are tried at most this often (they pace themselves).
constexpr int kNestedFrameIntervalMs = 10;
// The shortest pause after a pass; messages and toolkit events end it early.
constexpr int kMinimumPauseMs = 4;

// True while the loop below serves the toolkit itself: dispatches at the first depth are
// then the loop's own, deeper ones come from a nested loop.
bool servingToolkit = false;
bool inFrame = false;

void RunFrame(DesktopEngine& engine) REQUIRES(EngineLock()) {
    inFrame = true;
    engine.Frame();
    inFrame = false;
}

// Milliseconds until the pacing gate opens again (0: it is open).
int MsUntilFrameDue() {
    return int(std::ceil(SecondsUntilFrameDue(ProcessPacingState(), ProcessFrameTimer()) * 1000.0));
}

// Until the pacing gate opens again, so the thread sleeps through the passes it would skip.
int PauseMs() { return std::max(kMinimumPauseMs, MsUntilFrameDue()); }

// A modal dialog or popup menu opened by a handler on this thread runs its own loop, and the
// loop below does not come round until it closes: this source keeps the frames (character,
// interface tick, fades) going from inside it. It asks for no wake-up in the loop's own
// waits, and inside a nested loop for one when the next frame is due. Once the run is to
// end, the dialogs close so that the loop below can see it.
class NestedFrameSource {
  public:
    NestedFrameSource() : source_(g_source_new(&funcs_, sizeof(GSource))) {
        g_source_set_can_recurse(source_, TRUE);
        g_source_attach(source_, nullptr);
    }
    ~NestedFrameSource() {
        g_source_destroy(source_);
        g_source_unref(source_);
    }
    NestedFrameSource(const NestedFrameSource&) = delete;
    NestedFrameSource& operator=(const NestedFrameSource&) = delete;

  private:
    // Called from an iteration at `depth` dispatches deep (prepare and check run at the
    // iteration's own depth, dispatch one deeper): is it some other loop than ours?
    static bool Nested(int depth) { return !servingToolkit || g_main_depth() > depth; }

    // Milliseconds until a frame should be tried: when it is due, but not sooner than the
    // interval after the last try (an exit waiting for dialogs to close runs no frame).
    static int MsUntilTry() {
        const gint64 sinceTry = (g_get_monotonic_time() - lastTry_) / 1000;
        return std::max(MsUntilFrameDue(),
                        int(std::max<gint64>(0, kNestedFrameIntervalMs - sinceTry)));
    }

    static gboolean Prepare(GSource*, gint* timeout) {
        if (!Nested(0)) {
            *timeout = -1;
            return FALSE;
        }
        *timeout = MsUntilTry();
        return *timeout == 0;
    }

    static gboolean Check(GSource*) { return Nested(0) && MsUntilTry() == 0; }

    static gboolean Dispatch(GSource*, GSourceFunc, gpointer) {
        lastTry_ = g_get_monotonic_time();
        DesktopEngine* engine = DesktopEngine::instance;
        if (!Nested(1) || inFrame || engine == nullptr) return G_SOURCE_CONTINUE;
        EngineLockGuard hold(EngineLock());
        // A run asked to stop ends the toolkit's dialogs and menus, also those opened after
        // the request (a handler that opens the next one once its dialog was cancelled).
        if (engine->exitRequest || platform::ModalLoopsEnding()) ToolkitHost::EndModals();
        if (!engine->exitRequest) RunFrame(*engine);
        return G_SOURCE_CONTINUE;
    }

    static inline GSourceFuncs funcs_{Prepare, Check, Dispatch, nullptr, nullptr, nullptr};
    static inline gint64 lastTry_ = 0;
    GSource* source_;
};

}  // namespace

void EngineThreadStart() {
    platform::PrepareThreadForCrashReports();
    // The toolkit starts when its first window is needed; it installs its own X error
    // handler, so ours goes back in after it.
    ToolkitHost::SetHostThread(platform::InstallXErrorHandler);
    platform::AttachQueueToMainContext();
}

unsigned EngineThreadProc(void*) {
    DesktopEngine* engine = DesktopEngine::instance;
    // The slow part of the catalogue rebuild (extracting the packs, checking their models) is
    // done before the lock is taken, so the tray answers meanwhile.
    const CataloguePlan catalogue = engine->gdi ? engine->gdi->PlanCatalogue() : CataloguePlan{};
    {
        EngineLockGuard hold(EngineLock());
        engine->restoring = true;
        engine->ThreadStartup(catalogue);
        if (engine->sound) engine->sound->PlayIntro();
    }
    NestedFrameSource nestedFrames;
    // The character, the interface and the sounds are loaded: what loading freed goes back,
    // and later what only loading used.
    platform::ReleaseFreeHeap();
    RunMemoryRelease memoryRelease;
    for (;;) {
        platform::Message message;
        if (platform::PeekMessage(&message)) {
            if (message.message == platform::WM_QUIT) break;
            platform::DispatchMessage(message);
            continue;
        }
        servingToolkit = true;
        for (int i = 0; i < kToolkitDispatchesPerPass && ToolkitHost::Pump(); ++i) {
        }
        servingToolkit = false;
        {
            EngineLockGuard hold(EngineLock());
            if (engine->exitRequest) break;
            RunFrame(*engine);
        }
        // The wait dispatches toolkit work too: a dialog opened from it is the nested loop.
        servingToolkit = true;
        ToolkitHost::WaitForWork(PauseMs());
        servingToolkit = false;
    }
    engine->thread->MarkStopping();
    {
        EngineLockGuard hold(EngineLock());
        engine->exitRequest = false;
        engine->DestroyWindow();
    }
    // The run's windows, sounds and interface are gone: so is their memory while it is hidden.
    platform::ReleaseFreeHeap();
    return 0;
}

void EngineThreadEnd() {
    platform::DetachQueueFromMainContext();
    platform::ShutdownWindowThread();
    ToolkitHost::CleanUp();
}
