#pragma once
// The physics library's memory in fuzz targets that make a physics world for every input.

namespace fuzz {

// From now on the physics library's blocks of 64 KiB or more (the contact pools every world
// makes) are kept when freed and handed out again to the next request of the same size. Under
// the address sanitizer a block that large is a fresh mapping each time: faulting it in and
// unmapping it again took most of each input. Smaller blocks come and go as before.
void KeepLargePhysicsBlocks();

}  // namespace fuzz
