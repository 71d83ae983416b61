// Cooking into the kit's cooked form and the in-memory stream.
#include "Platform/PhysX/NxCooking.h"
#include <cstring>
#include "Platform/PhysX/KitContext.h"

namespace
{
const NxU32 kTriangleMeshTag = 0x314D5443u;  // "CTM1"
const NxU32 kConvexMeshTag = 0x314D4343u;    // "CCM1"

NxU32 ReadIndex(const void* triangles, NxU32 stride, bool sixteenBit, NxU32 triangle, int corner)
{
    const NxU8* at = static_cast<const NxU8*>(triangles) + size_t(triangle) * stride;
    if (sixteenBit)
    {
        NxU16 index;
        std::memcpy(&index, at + corner * 2, 2);
        return index;
    }
    NxU32 index;
    std::memcpy(&index, at + corner * 4, 4);
    return index;
}

bool IndicesWithin(const void* triangles, NxU32 count, NxU32 stride, bool sixteenBit, NxU32 vertices)
{
    for (NxU32 t = 0; t < count; ++t)
        for (int c = 0; c < 3; ++c)
            if (ReadIndex(triangles, stride, sixteenBit, t, c) >= vertices)
                return false;
    return true;
}

void StoreArrays(NxStream& stream, const void* points, NxU32 numVertices, NxU32 pointStride, const void* triangles,
                 NxU32 numTriangles, NxU32 triangleStride, bool sixteenBit)
{
    for (NxU32 v = 0; v < numVertices; ++v)
        stream.storeBuffer(static_cast<const NxU8*>(points) + size_t(v) * pointStride, 12);
    for (NxU32 t = 0; t < numTriangles; ++t)
        for (int c = 0; c < 3; ++c)
            stream.storeDword(ReadIndex(triangles, triangleStride, sixteenBit, t, c));
}

bool StridesValid(NxU32 numVertices, const void* points, NxU32 pointStride, NxU32 numTriangles, const void* triangles,
                  NxU32 triangleStride, bool sixteenBit)
{
    if (numVertices == 0 || points == nullptr || pointStride < 12)
        return false;
    return numTriangles == 0 || (triangles != nullptr && triangleStride >= (sixteenBit ? 6u : 12u));
}
}  // namespace

bool NxTriangleMeshDesc::isValid() const
{
    const bool sixteenBit = (flags & NX_MF_16_BIT_INDICES) != 0;
    return numTriangles != 0 &&
           StridesValid(numVertices, points, pointStrideBytes, numTriangles, triangles, triangleStrideBytes, sixteenBit) &&
           (materialIndices == nullptr || materialIndexStride >= 2);
}

bool NxConvexMeshDesc::isValid() const
{
    const bool sixteenBit = (flags & NX_CF_16_BIT_INDICES) != 0;
    if (numVertices < 3 || (numTriangles == 0 && (flags & NX_CF_COMPUTE_CONVEX) == 0))
        return false;
    return StridesValid(numVertices, points, pointStrideBytes, numTriangles, triangles, triangleStrideBytes, sixteenBit);
}

bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream)
{
    const bool sixteenBit = (desc.flags & NX_MF_16_BIT_INDICES) != 0;
    if (!desc.isValid() ||
        !IndicesWithin(desc.triangles, desc.numTriangles, desc.triangleStrideBytes, sixteenBit, desc.numVertices))
        return false;
    stream.storeDword(kTriangleMeshTag).storeDword(desc.numVertices).storeDword(desc.numTriangles).storeDword(desc.flags);
    stream.storeDword(desc.materialIndexStride).storeDword(desc.heightFieldVerticalAxis);
    stream.storeFloat(desc.heightFieldVerticalExtent).storeFloat(desc.convexEdgeThreshold);
    StoreArrays(stream, desc.points, desc.numVertices, desc.pointStrideBytes, desc.triangles, desc.numTriangles,
                desc.triangleStrideBytes, sixteenBit);
    return true;
}

bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream)
{
    const bool sixteenBit = (desc.flags & NX_CF_16_BIT_INDICES) != 0;
    if (!desc.isValid() ||
        !IndicesWithin(desc.triangles, desc.numTriangles, desc.triangleStrideBytes, sixteenBit, desc.numVertices))
        return false;
    stream.storeDword(kConvexMeshTag).storeDword(desc.numVertices).storeDword(desc.numTriangles).storeDword(desc.flags);
    StoreArrays(stream, desc.points, desc.numVertices, desc.pointStrideBytes, desc.triangles, desc.numTriangles,
                desc.triangleStrideBytes, sixteenBit);
    return true;
}

MemoryStream::MemoryStream() {}

MemoryStream::~MemoryStream() { KitFree(m_Data); }

bool MemoryStream::readBuffer(void* buffer, NxU32 size) const
{
    if (size > m_Size - m_ReadPosition)
    {
        std::memset(buffer, 0, size);
        m_ReadPosition = m_Size;
        return false;
    }
    std::memcpy(buffer, m_Data + m_ReadPosition, size);
    m_ReadPosition += size;
    return true;
}

NxStream& MemoryStream::storeBuffer(const void* buffer, NxU32 size)
{
    if (size > m_Capacity - m_Size)
    {
        NxU32 capacity = m_Capacity == 0 ? 256 : m_Capacity;
        while (capacity - m_Size < size)
            capacity *= 2;
        NxU8* grown = static_cast<NxU8*>(KitAllocate(capacity));
        if (grown == nullptr)
            return *this;
        if (m_Size != 0)
            std::memcpy(grown, m_Data, m_Size);
        KitFree(m_Data);
        m_Data = grown;
        m_Capacity = capacity;
    }
    std::memcpy(m_Data + m_Size, buffer, size);
    m_Size += size;
    return *this;
}
