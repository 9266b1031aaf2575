#pragma once
// Draws the subsets of a mesh from a device copy of its buffers, kept in the mesh and
// refreshed when its version changes. The device must be current, also when the mesh goes.
#include "platform/model/MeshData.h"

namespace platform {

void DrawSubset(MeshData* mesh, std::size_t subset);

}  // namespace platform
