#pragma once
// Models that come from packs are loaded only after a separate, short-lived process
// (kModelCheckProgram, beside the executable) loaded them with the same importer under memory
// and time limits: a file that makes the model library crash, hang or allocate without bound
// ends that process, not the game.
#include <cstdint>
#include <string>

namespace platform {

inline constexpr const char* kModelCheckProgram = "glimmerons-model-check";
// The checking process's limits: its address space and its processor time. Far above what
// any model the game can show needs (the characters' own take about 100 MiB). Processor time,
// not time on the clock: whether a model passes does not depend on how busy the machine is.
inline constexpr std::uint64_t kModelCheckMemoryBytes = 1024ull << 20;
inline constexpr int kModelCheckCpuSeconds = 5;
// A checking process whose processor time stands still this long waits on something it will
// never get (loading a file only computes): it is ended and the model refused.
inline constexpr int kModelCheckStallSeconds = 30;

// True when the model file at path is within the loader's size limit and loaded in the
// checking process. Otherwise *reason says why it was refused. Verdicts are remembered for
// the life of the process by the file's size and content digest, so a file extracted again
// unchanged is not checked again.
bool ModelPassesCheck(const std::string& path, std::string* reason);

}  // namespace platform
