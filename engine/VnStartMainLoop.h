#pragma once
// The main thread's message loop: at most one message a pass; between passes it waits for
// the next message or a wake-up.
#include <vector>

#include "engine/LauncherResources.h"
#include "platform/window/MessageLoop.h"

// The longest wait between two looks at the quit request; setting it wakes the loop at once.
inline constexpr int kMainLoopLongestWaitMilliseconds = 250;

// Offers a message to the launcher's accelerator table: Alt together with one of the table's
// characters becomes WM_COMMAND with the entry's command for the message's window. True when
// the table took the message.
bool TranslateAccelerator(const platform::Message& message,
                          const std::vector<AcceleratorResource>& accelerators);

// Runs passes until WM_QUIT is taken and returns its exit code. Each pass takes at most one
// message (offered to the accelerator table, else dispatched), then reads the engine's quit
// request under the engine lock and posts WM_QUIT(0) while it is set, then waits until a
// message is waiting, WakeMainLoop is called or the longest wait is over.
int RunMainLoop(const std::vector<AcceleratorResource>& accelerators);

// Ends the running main loop's wait (from any thread), so that it reads the quit request now.
void WakeMainLoop();
