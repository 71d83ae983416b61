#pragma once
// RaycastHit: the hit record of every physics query, copied as it is into the scripts' struct
// of the same layout (the collider word is then replaced by the managed collider).
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseTypes.h"

class Collider;

struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    UInt32 faceID;
    float distance;
    Vector2f barycentricCoordinate;  // u, v of the hit in its triangle (0 for sweeps)
    Collider* collider;

    // The texture coordinate at a hit: for a mesh collider the mesh's uv channel (the second when
    // channel is 1 and the mesh has it, else the first) interpolated over the face's corners by
    // the barycentric weights (u, v of corners 1 and 2); (0, 0) for a missing collider, face or
    // channel; for a terrain collider the point's x and z from the terrain's position times the
    // collider's inverse terrain size; any other collider gives (0, 0).
    static Vector2f CalculateRaycastTexCoord(Collider* collider, const Vector2f& uv, const Vector3f& point, UInt32 face,
                                             int textureChannel);
};

typedef std::vector<RaycastHit, stl_allocator<RaycastHit, kMemPhysicsId> > RaycastHits;
