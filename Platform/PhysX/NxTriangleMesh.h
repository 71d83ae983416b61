#pragma once
// Cooked meshes as the SDK creates them from a cooked stream: the descriptor's values with
// the kit's own copies of the points and of the triangles (32-bit indices).
#include "Platform/PhysX/KitContext.h"
#include "Platform/PhysX/KitTriangleTree.h"
#include "Platform/PhysX/NxCooking.h"
#include "Platform/PhysX/NxShape.h"

class NxTriangleMesh
{
public:
    // Fills the descriptor with the mesh's values, its points (stride 12) and triangles (stride 12, 32-bit).
    bool saveToDesc(NxTriangleMeshDesc& desc) const;
    NxU32 getReferenceCount() const { return 0; }

    // Kit-internal: reads a cooked triangle mesh; false when the stream does not hold one.
    bool Load(const NxStream& stream);
    KitMeshGeometry Geometry() const;

private:
    NxTriangleMeshDesc m_Desc;
    KitVector<NxVec3> m_Points;
    KitVector<NxU32> m_Triangles;
    KitTriangleTree m_Tree;
};

class NxConvexMesh
{
public:
    bool saveToDesc(NxConvexMeshDesc& desc) const;
    NxU32 getReferenceCount() const { return 0; }

    // Kit-internal: reads a cooked convex mesh; the hull of the points when it has no triangles.
    bool Load(const NxStream& stream);
    // The hull's points and outward triangles.
    KitMeshGeometry Geometry() const;

private:
    NxConvexMeshDesc m_Desc;
    KitVector<NxVec3> m_Points;
    KitVector<NxU32> m_Triangles;
    KitVector<NxVec3> m_HullPoints;
    KitVector<NxU32> m_HullTriangles;
};

// A cloth mesh: the descriptor's values (16-bit indices read back 32-bit) and its arrays.
class NxClothMesh
{
public:
    bool saveToDesc(NxClothMeshDesc& desc) const;
    NxU32 getReferenceCount() const { return 0; }

    bool Load(const NxStream& stream);
    const NxClothMeshDesc& Desc() const { return m_Desc; }
    const KitVector<NxVec3>& Points() const { return m_Points; }
    const KitVector<NxU32>& Triangles() const { return m_Triangles; }

private:
    NxClothMeshDesc m_Desc;
    KitVector<NxVec3> m_Points;
    KitVector<NxU32> m_Triangles;
};
