#pragma once
// CCD skeletons: small closed meshes that stand for a shape in continuous collision
// detection. The SDK keeps its own copies of the points and triangles it is given; this
// kit keeps them for the engine to read back and does not sweep them itself.
#include "Platform/PhysX/KitContext.h"
#include "Platform/PhysX/NxFoundation.h"
#include "Platform/PhysX/NxSimpleTriangleMesh.h"

class NxCCDSkeleton
{
public:
    NxU32 getNbPoints() const { return NxU32(m_Points.size()); }
    const NxVec3* getPoints() const { return m_Points.data(); }
    NxU32 getNbTriangles() const { return NxU32(m_Triangles.size() / 3); }
    const NxU32* getTriangles() const { return m_Triangles.data(); }

    // Kit-internal: copies a valid description.
    explicit NxCCDSkeleton(const NxSimpleTriangleMesh& mesh);

private:
    KitVector<NxVec3> m_Points;
    KitVector<NxU32> m_Triangles;
};
