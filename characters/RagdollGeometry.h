#pragma once
// Small vector helpers shared by the ragdoll, its pre-step and the renderer.
#include "platform/render/Matrix.h"

// The vector scaled to length 1; (0, 0, 0) when its length is 0.
platform::Vector3 Vec3Normalized(float x, float y, float z);

// Where the segment from start to end meets the plane through planePoint with the normal.
// -1 (point untouched) when the segment is parallel to the plane; otherwise the point on the
// segment's line is written and the result is 1 when it lies within the segment, else 0.
int IntersectSegmentPlane(platform::Vector3* point, const platform::Vector3& normal,
                          const platform::Vector3& planePoint, const platform::Vector3& start,
                          const platform::Vector3& end);
