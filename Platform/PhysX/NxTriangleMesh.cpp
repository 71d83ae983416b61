// Cooked triangle and convex meshes read back from their stream.
#include "Platform/PhysX/NxTriangleMesh.h"
#include <LinearMath/btConvexHullComputer.h>
#include <cstring>
#include "Platform/PhysX/KitCookedFormat.h"

namespace
{
// Tag, version and payload length; fields are then read into the caller's dwords.
bool LoadHeader(const NxStream& stream, NxU32 tag, NxU32 fieldCount, NxU32* fields)
{
    // A failed check leaves the stream partly read: one dword after a wrong tag, two after a wrong
    // version.
    if (stream.readDword() != tag || stream.readDword() != kCookedVersion)
        return false;
    // Compared only at the end, since the expected length depends on the two counts among the
    // fields. Callers size their arrays by those counts, so both are bounded here first.
    const NxU32 payload = stream.readDword();
    for (NxU32 i = 0; i < fieldCount; ++i)
        fields[i] = stream.readDword();
    // fields[0] and fields[1] are the vertex and triangle counts.
    return fields[0] <= kMaxCookedElements && fields[1] <= kMaxCookedElements &&
           payload == KitCookedPayloadBytes(fieldCount, fields[0], fields[1]);
}

// The points and 3 x numTriangles indices, each below numVertices, then the end mark.
bool LoadArrays(const NxStream& stream, NxU32 numVertices, NxU32 numTriangles, KitVector<NxVec3>& points,
                KitVector<NxU32>& triangles)
{
    // The arrays are filled in place, so a false return leaves them resized and only partly
    // filled.
    points.resize(numVertices);
    triangles.resize(size_t(numTriangles) * 3);
    // An empty vector's data() may be null, so nothing is read for it. The 12 bytes are the three
    // floats of one NxVec3.
    if (numVertices != 0)
        stream.readBuffer(points.data(), numVertices * 12);
    for (NxU32& index : triangles)
    {
        index = stream.readDword();
        // With 8 vertices, 7 passes and 8 fails; with none, every index fails. Code using the
        // arrays after a successful load can index the points directly.
        if (index >= numVertices)
            return false;
    }
    return stream.readDword() == kCookedEndMark;
}

// The counts and flags every cooked mesh starts its fields with.
void TakeCountsAndFlags(const NxU32* fields, NxSimpleTriangleMesh& desc)
{
    desc.numVertices = fields[0];
    desc.numTriangles = fields[1];
    desc.flags = fields[2];
}

// A mesh's description for saveToDesc: its own values with the kit's copies of the points and
// triangles (12-byte strides, 32-bit indices, so the flag of 16-bit ones cleared).
template<class Desc>
bool SaveDescWithArrays(const Desc& own, const KitVector<NxVec3>& points, const KitVector<NxU32>& triangles,
                        NxU32 sixteenBitFlag, Desc& desc)
{
    // This copy has to come first, or it would overwrite the pointers and strides set below.
    desc = own;
    // The caller gets pointers into the mesh's own vectors, valid only while the mesh lives and is
    // not loaded again.
    desc.points = points.data();
    desc.pointStrideBytes = 12;
    desc.triangles = triangles.data();
    desc.triangleStrideBytes = 12;
    // Only the copy loses the flag; the mesh's own description keeps the flags it was loaded with.
    desc.flags &= ~sixteenBitFlag;
    return true;
}
}  // namespace

// The description and arrays are written as they are read, so after a false return the mesh may
// hold partial data and no tree built from it.
bool NxTriangleMesh::Load(const NxStream& stream)
{
    NxU32 f[kCookedTriangleMeshFields];
    if (!LoadHeader(stream, kCookedTriangleMeshTag, kCookedTriangleMeshFields, f))
        return false;
    NxTriangleMeshDesc& d = m_Desc;
    TakeCountsAndFlags(f, d);
    d.materialIndexStride = f[3];
    d.heightFieldVerticalAxis = f[4];
    // The dword carries the float's bits, so they are copied and not cast: 0x3F800000 has to
    // become 1.0, not 1065353216.
    std::memcpy(&d.heightFieldVerticalExtent, &f[5], 4);
    std::memcpy(&d.convexEdgeThreshold, &f[6], 4);
    if (!LoadArrays(stream, d.numVertices, d.numTriangles, m_Points, m_Triangles))
        return false;
    // Built last, from complete arrays whose indices have all been checked.
    m_Tree.Build(m_Points, m_Triangles);
    return true;
}

bool NxTriangleMesh::saveToDesc(NxTriangleMeshDesc& desc) const
{
    return SaveDescWithArrays(m_Desc, m_Points, m_Triangles, NxU32(NX_MF_16_BIT_INDICES), desc);
}

namespace
{
// Declared ahead because NxConvexMesh::Load calls it before its definition further down.
void ComputeHull(const KitVector<NxVec3>& points, KitVector<NxVec3>& hullPoints, KitVector<NxU32>& hullTriangles);
}

bool NxConvexMesh::Load(const NxStream& stream)
{
    NxU32 f[kCookedConvexMeshFields];
    if (!LoadHeader(stream, kCookedConvexMeshTag, kCookedConvexMeshFields, f))
        return false;
    NxConvexMeshDesc& d = m_Desc;
    TakeCountsAndFlags(f, d);
    if (!LoadArrays(stream, d.numVertices, d.numTriangles, m_Points, m_Triangles))
        return false;
    // The cooked arrays stay as they are for saveToDesc, while Geometry hands out only this hull.
    // Load still returns true when no hull comes out and both hull arrays are empty.
    ComputeHull(m_Points, m_HullPoints, m_HullTriangles);
    return true;
}

KitMeshGeometry NxTriangleMesh::Geometry() const
{
    KitMeshGeometry g;
    g.points = &m_Points;
    g.triangles = &m_Triangles;
    g.flip = (m_Desc.flags & NX_MF_FLIPNORMALS) != 0;
    g.tree = &m_Tree;
    return g;
}

namespace
{
// The convex hull of the points as outward triangles (fans of the hull's faces).
void ComputeHull(const KitVector<NxVec3>& points, KitVector<NxVec3>& hullPoints, KitVector<NxU32>& hullTriangles)
{
    hullPoints.clear();
    hullTriangles.clear();
    btConvexHullComputer hull;
    // Fewer than four points cannot enclose a volume, so the outputs stay empty. The two zeros ask
    // Bullet for no shrinking of the hull.
    if (points.size() < 4 || hull.compute(&points[0].x, sizeof(NxVec3), int(points.size()), 0.0f, 0.0f) < 0.0f)
        return;
    for (int i = 0; i < hull.vertices.size(); ++i)
    {
        const btVector3& v = hull.vertices[i];
        hullPoints.push_back(NxVec3(NxReal(v.x()), NxReal(v.y()), NxReal(v.z())));
    }
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const NxU32 a = NxU32(first->getSourceVertex());
        const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
        NxU32 b = NxU32(edge->getSourceVertex());
        // Each step joins the first corner to the next edge of the ring, so a face with corners 0,
        // 1, 2, 3 gives (0, 1, 2) and (0, 2, 3). The walk ends on returning to the first edge.
        for (edge = edge->getNextEdgeOfFace(); edge != first; edge = edge->getNextEdgeOfFace())
        {
            const NxU32 c = NxU32(edge->getSourceVertex());
            hullTriangles.push_back(a);
            hullTriangles.push_back(b);
            hullTriangles.push_back(c);
            b = c;
        }
    }
}
}  // namespace

// Flip and tree keep the defaults of KitMeshGeometry, as only triangle meshes set them. The
// pointers refer to the mesh's own vectors.
KitMeshGeometry NxConvexMesh::Geometry() const
{
    KitMeshGeometry g;
    g.points = &m_HullPoints;
    g.triangles = &m_HullTriangles;
    return g;
}

bool NxConvexMesh::saveToDesc(NxConvexMeshDesc& desc) const
{
    return SaveDescWithArrays(m_Desc, m_Points, m_Triangles, NxU32(NX_CF_16_BIT_INDICES), desc);
}

bool NxClothMesh::Load(const NxStream& stream)
{
    NxU32 f[kCookedClothMeshFields];
    if (!LoadHeader(stream, kCookedClothMeshTag, kCookedClothMeshFields, f))
        return false;
    TakeCountsAndFlags(f, m_Desc);
    std::memcpy(&m_Desc.weldingDistance, &f[3], 4);
    return LoadArrays(stream, m_Desc.numVertices, m_Desc.numTriangles, m_Points, m_Triangles);
}

bool NxClothMesh::saveToDesc(NxClothMeshDesc& desc) const
{
    return SaveDescWithArrays(m_Desc, m_Points, m_Triangles, NxU32(NX_MF_16_BIT_INDICES), desc);
}
