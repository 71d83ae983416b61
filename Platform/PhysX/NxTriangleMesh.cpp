// Cooked triangle and convex meshes read back from their stream.
#include "Platform/PhysX/NxTriangleMesh.h"

namespace
{
const NxU32 kTriangleMeshTag = 0x314D5443u;  // "CTM1"
const NxU32 kConvexMeshTag = 0x314D4343u;    // "CCM1"
// Counts past these are not a cooked mesh of this kit.
const NxU32 kMaxCookedElements = 1u << 24;

// The points and 3 x numTriangles indices, each below numVertices; elements are read one at a
// time, so a stream shorter than its counts ends the read without a large allocation.
bool LoadArrays(const NxStream& stream, NxU32 numVertices, NxU32 numTriangles, KitVector<NxVec3>& points,
                KitVector<NxU32>& triangles)
{
    if (numVertices > kMaxCookedElements || numTriangles > kMaxCookedElements)
        return false;
    points.clear();
    triangles.clear();
    for (NxU32 v = 0; v < numVertices; ++v)
    {
        NxVec3 p;
        if (!stream.readFloat(p.x) || !stream.readFloat(p.y) || !stream.readFloat(p.z))
            return false;
        points.push_back(p);
    }
    for (NxU32 i = 0; i < numTriangles * 3; ++i)
    {
        NxU32 index;
        if (!stream.readDword(index) || index >= numVertices)
            return false;
        triangles.push_back(index);
    }
    return true;
}
}  // namespace

bool NxTriangleMesh::Load(const NxStream& stream)
{
    NxU32 tag = 0;
    NxTriangleMeshDesc& d = m_Desc;
    if (!stream.readDword(tag) || tag != kTriangleMeshTag || !stream.readDword(d.numVertices) ||
        !stream.readDword(d.numTriangles) || !stream.readDword(d.flags) || !stream.readDword(d.materialIndexStride) ||
        !stream.readDword(d.heightFieldVerticalAxis) || !stream.readFloat(d.heightFieldVerticalExtent) ||
        !stream.readFloat(d.convexEdgeThreshold))
        return false;
    return LoadArrays(stream, d.numVertices, d.numTriangles, m_Points, m_Triangles);
}

bool NxTriangleMesh::saveToDesc(NxTriangleMeshDesc& desc) const
{
    desc = m_Desc;
    desc.points = m_Points.data();
    desc.pointStrideBytes = 12;
    desc.triangles = m_Triangles.data();
    desc.triangleStrideBytes = 12;
    desc.flags &= ~NxU32(NX_MF_16_BIT_INDICES);
    return true;
}

bool NxConvexMesh::Load(const NxStream& stream)
{
    NxU32 tag = 0;
    NxConvexMeshDesc& d = m_Desc;
    if (!stream.readDword(tag) || tag != kConvexMeshTag || !stream.readDword(d.numVertices) ||
        !stream.readDword(d.numTriangles) || !stream.readDword(d.flags))
        return false;
    return LoadArrays(stream, d.numVertices, d.numTriangles, m_Points, m_Triangles);
}

bool NxConvexMesh::saveToDesc(NxConvexMeshDesc& desc) const
{
    desc = m_Desc;
    desc.points = m_Points.data();
    desc.pointStrideBytes = 12;
    desc.triangles = m_Triangles.data();
    desc.triangleStrideBytes = 12;
    desc.flags &= ~NxU32(NX_CF_16_BIT_INDICES);
    return true;
}
