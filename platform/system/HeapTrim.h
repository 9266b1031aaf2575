#pragma once
// Hands the allocator's free memory back to the system, for after a burst of loading whose
// temporary buffers would otherwise stay resident for the rest of the run.
namespace platform {

void ReleaseFreeHeap();

}  // namespace platform
