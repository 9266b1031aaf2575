// The widget toolkit hosted on the persistent engine thread: started once, windows made and
// destroyed in every run, a modal dialog ended from the main thread, cleaned up once.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/EngineThread.h"
#include "engine/ToolkitHost.h"
#include "tests/support/XvfbSession.h"

namespace {

using namespace std::chrono_literals;

// Pumps the toolkit until the condition holds; false when it did not within 20 s.
template <typename Condition>
bool PumpUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!ToolkitHost::Pump()) std::this_thread::sleep_for(2ms);
    }
    return true;
}

TEST(ToolkitHost, ServesThreeRunsAndEndsAModalFromTheMainThread) {
    XvfbSession xvfb;
    ASSERT_TRUE(xvfb.ok());
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);

    std::atomic<bool> started{false}, modalOpen{false}, cleanedUp{false};
    std::atomic<int> runs{0}, shownFrames{0}, leftoverWindows{-1}, modalResult{0};
    std::unique_ptr<EngineThread> thread;
    thread = std::make_unique<EngineThread>(EngineThread::Procedures{
        [&] { started = ToolkitHost::Start(); },
        [&] {
            int run = ++runs;
            // A frame with a report list, whose header crashes a toolkit started twice.
            auto* frame = new wxFrame(nullptr, wxID_ANY, "run");
            auto* list =
                new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
            list->AppendColumn("Name");
            list->InsertItem(0, "Pip");
            frame->Show();
            if (PumpUntil([&] { return frame->IsShownOnScreen(); })) ++shownFrames;
            thread->MarkRunning();
            if (run == 2) {
                wxDialog dialog(frame, wxID_ANY, "modal");
                modalOpen = true;
                modalResult = dialog.ShowModal();
                modalOpen = false;
            }
            // The frame is deleted when the toolkit next runs its idle handling. As the last
            // shown window it stays up until then, and with no further event nothing would
            // start that handling: ask for it.
            frame->Destroy();
            wxWakeUpIdle();
            PumpUntil([] { return wxTopLevelWindows.IsEmpty(); });
            leftoverWindows = int(wxTopLevelWindows.GetCount());
            thread->MarkStopping();
        },
        [&] {
            ToolkitHost::CleanUp();
            cleanedUp = true;
        },
    });

    for (int cycle = 1; cycle <= 3; ++cycle) {
        ASSERT_TRUE(thread->StartRun());
        if (cycle == 2) {
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (!modalOpen && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            ASSERT_TRUE(modalOpen);
            EXPECT_FALSE(thread->WaitRunEnded(300ms));  // held by the modal
            ToolkitHost::RequestEndModals();
        }
        ASSERT_TRUE(thread->WaitRunEnded(20s)) << "run " << cycle;
        EXPECT_EQ(leftoverWindows, 0) << "run " << cycle;
    }
    EXPECT_TRUE(started);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(shownFrames, 3);
    EXPECT_EQ(modalResult, wxID_CANCEL);
    EXPECT_TRUE(thread->Terminate(10s));
    EXPECT_TRUE(cleanedUp);
}

}  // namespace
