#pragma once
// The main thread's message loop: one pass every 10 ms, at most one message a pass.
#include <vector>

#include "engine/LauncherResources.h"
#include "platform/window/MessageLoop.h"

inline constexpr int kMainLoopPassMilliseconds = 10;

// Offers a message to the launcher's accelerator table: Alt together with one of the table's
// characters becomes WM_COMMAND with the entry's command for the message's window. True when
// the table took the message.
bool TranslateAccelerator(const platform::Message& message,
                          const std::vector<AcceleratorResource>& accelerators);

// Runs passes until WM_QUIT is taken and returns its exit code. Each pass takes at most one
// message (offered to the accelerator table, else dispatched), then reads the engine's quit
// request under the engine lock and posts WM_QUIT(0) while it is set, then sleeps 10 ms.
int RunMainLoop(const std::vector<AcceleratorResource>& accelerators);
