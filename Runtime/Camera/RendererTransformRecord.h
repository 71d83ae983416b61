#pragma once
// A renderer's cached placement: what culling and the render loops read instead of its Transform.
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

struct RendererTransformRecord
{
    Matrix4x4f worldMatrix;  // local-to-world
    AABB worldAABB;          // the local bounds transformed by worldMatrix
    AABB localAABB;          // bounds in the renderer's own space
    float invScale;          // 1 / uniform scale; not finite for a degenerate scale
    int transformType;       // 0 none, 1 uniform scale, 2 non-uniform scale, 6 negative scale
};
