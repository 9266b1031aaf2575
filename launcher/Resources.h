#pragma once
// The launcher's resource table: what the engine loads through the launcher.
#include "engine/LauncherResources.h"

LauncherResources MakeLauncherResources();
