#pragma once
// The single-instance test. One X selection per display marks the running instance; it is
// taken with the server grabbed, so that of many simultaneous starts exactly one wins. The
// winner keeps its own connection open for the life of the process, and the X server frees
// the selection when the process ends, however it ends.
namespace platform {

// Name of the selection, one per display.
inline constexpr const char* kInstanceSelectionName = "_GLIMMERONS_RUNNING_INSTANCE";

// True when another process already holds the selection on $DISPLAY. The test is made once
// per process: every later call returns false. Without a display nothing can be running.
bool IsAnotherInstanceRunning();

}  // namespace platform
