#pragma once
// Results of the position queries on a NavMesh: the hit record and the path record that a
// managed NavMeshPath owns. Both keep the byte layout that scripts read.
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/NavMesh/PathFinding/NavMeshTypes.h"

struct NavMeshHit
{
    Vector3f position;
    Vector3f normal;
    float distance;
    uint32_t mask;      // flags of the polygon concerned
    int32_t hit;        // 0 or 1
};

enum NavMeshPathStatus
{
    kPathComplete = 0,
    kPathPartial = 1,
    kPathInvalid = 2,
};

struct NavMeshPath
{
    enum { kMaxPolygons = 256 };

    uint32_t m_ChangeCounter = 0;       // the tile set's change counter at the search
    int32_t m_Status = kPathInvalid;
    PolygonRef m_Polygons[kMaxPolygons] = {};
    int32_t m_PolygonCount = 0;
    Vector3f m_SourcePosition = Vector3f(0, 0, 0);
    Vector3f m_TargetPosition = Vector3f(0, 0, 0);
};
