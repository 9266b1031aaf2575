#pragma once
// Icon 101: a round, glowing, smiling face, drawn at any size.
#include "engine/LauncherResources.h"

IconImage DrawApplicationIcon(int size);
