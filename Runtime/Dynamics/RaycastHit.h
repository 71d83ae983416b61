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

};

typedef std::vector<RaycastHit, stl_allocator<RaycastHit, kMemPhysicsId> > RaycastHits;
