/*
 * Checks a strided triangle mesh description and copies it into tightly packed point and index
 * arrays; the constructor repeats none of the checks, so isValid must have passed first.
 */
#include "Platform/PhysX/NxCCDSkeleton.h"
#include <cstring>

bool NxSimpleTriangleMesh::isValid() const
{
    if (numVertices == 0 || numTriangles == 0 || points == nullptr || triangles == nullptr)
        return false;
    // Three 4-byte values take 12 bytes, so entries at a smaller stride would overlap.
    if (pointStrideBytes < 12 || triangleStrideBytes < 12)
        return false;
    const char* t = static_cast<const char*>(triangles);
    for (NxU32 i = 0; i < numTriangles; ++i)
    {
        NxU32 index[3];
        // Copied as bytes because the caller's stride need not leave the indices aligned.
        std::memcpy(index, t + size_t(i) * triangleStrideBytes, sizeof(index));
        if (index[0] >= numVertices || index[1] >= numVertices || index[2] >= numVertices)
            return false;
    }
    return true;
}

NxCCDSkeleton::NxCCDSkeleton(const NxSimpleTriangleMesh& mesh)
{
    const char* p = static_cast<const char*>(mesh.points);
    m_Points.resize(mesh.numVertices);
    for (NxU32 i = 0; i < mesh.numVertices; ++i)
        std::memcpy(&m_Points[i], p + size_t(i) * mesh.pointStrideBytes, 12);
    const char* t = static_cast<const char*>(mesh.triangles);
    m_Triangles.resize(size_t(mesh.numTriangles) * 3);
    for (NxU32 i = 0; i < mesh.numTriangles; ++i)
        std::memcpy(&m_Triangles[size_t(i) * 3], t + size_t(i) * mesh.triangleStrideBytes, 12);
}
