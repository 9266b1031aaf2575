#pragma once
// Where the platform layer's log lines go. The layer writes no file of its own: whoever keeps
// the program's log installs a sink; until then the lines are dropped.
#include <string_view>

namespace platform {

using LogSink = void (*)(std::string_view text);

// Any thread; null drops the lines again.
void SetLogSink(LogSink sink);
// One line to the installed sink.
void Log(std::string_view text);

}  // namespace platform
