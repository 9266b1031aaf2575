#pragma once
// The engine library's one entry point. It runs the whole game on the calling thread (the
// main thread) and returns the process exit code.
#include "engine/LauncherResources.h"
#include "engine/StartRecord.h"

// `instance` is the launcher's resource table (string 112, icon 101, menu 113, accelerator
// table 112); it, and everything `params` points to, stays valid for the whole call. The
// engine copies what it keeps. The file argument, if any, is read from the process's own
// command line, not passed in.
[[gnu::visibility("default")]] int VnStart(const LauncherResources* instance, VnParameters params);
