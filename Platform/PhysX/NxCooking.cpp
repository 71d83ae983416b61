// Cooking into the kit's cooked form.
#include "Platform/PhysX/NxCooking.h"
#include <cmath>
#include <cstring>
#include "Platform/PhysX/KitCookedFormat.h"

namespace
{

// Fetches one corner of a triangle, widened to 32 bits whatever the source width. With 32-bit
// indices and a stride of 16, corner 1 of triangle 2 is read at byte 2 * 16 + 1 * 4 = 36. Nothing
// is bounds-checked here, so the strides and counts must have passed StridesValid first.
NxU32 ReadIndex(const void* triangles, NxU32 stride, bool sixteenBit, NxU32 triangle, int corner)
{
    // Widened before multiplying, so that where size_t is 64 bits a large triangle number times
    // its stride doesn't wrap at 32 bits.
    const NxU8* at = static_cast<const NxU8*>(triangles) + size_t(triangle) * stride;
    if (sixteenBit)
    {
        NxU16 index;
        // Copied rather than dereferenced, because the caller's stride may leave the index
        // unaligned.
        std::memcpy(&index, at + corner * 2, 2);
        return index;
    }
    NxU32 index;
    std::memcpy(&index, at + corner * 4, 4);
    return index;
}

// Reads every index, so callers run isValid beforehand. Zero triangles pass without touching the
// pointer, which a convex mesh of bare points relies on.
bool IndicesWithin(const void* triangles, NxU32 count, NxU32 stride, bool sixteenBit, NxU32 vertices)
{
    for (NxU32 t = 0; t < count; ++t)
        for (int c = 0; c < 3; ++c)
            if (ReadIndex(triangles, stride, sixteenBit, t, c) >= vertices)
                return false;
    return true;
}

// The payload size goes out before the payload, worked out from the counts alone. A field added to
// or dropped from a cook function therefore needs its fieldCount constant changed as well.
void StoreHeader(NxStream& stream, NxU32 tag, NxU32 fieldCount, NxU32 numVertices, NxU32 numTriangles)
{
    stream.storeDword(tag).storeDword(kCookedVersion);
    stream.storeDword(NxU32(KitCookedPayloadBytes(fieldCount, numVertices, numTriangles)));
}

void StoreArrays(NxStream& stream, const void* points, NxU32 numVertices, NxU32 pointStride, const void* triangles,
                 NxU32 numTriangles, NxU32 triangleStride, bool sixteenBit)
{
    // Takes the first 12 bytes of each vertex, its three floats; whatever else the stride spans is
    // left out.
    for (NxU32 v = 0; v < numVertices; ++v)
        stream.storeBuffer(static_cast<const NxU8*>(points) + size_t(v) * pointStride, 12);
    // Indices are stored as 32 bits even when the source has 16, while the descriptor's flags are
    // stored unchanged. The 16-bit flag in cooked data thus doesn't give the width of the stored
    // indices.
    for (NxU32 t = 0; t < numTriangles; ++t)
        for (int c = 0; c < 3; ++c)
            stream.storeDword(ReadIndex(triangles, triangleStride, sixteenBit, t, c));
    stream.storeDword(kCookedEndMark);
}

bool StridesValid(NxU32 numVertices, const void* points, NxU32 pointStride, NxU32 numTriangles, const void* triangles,
                  NxU32 triangleStride, bool sixteenBit)
{
    if (numVertices > kMaxCookedElements || numTriangles > kMaxCookedElements)
        return false;
    if (numVertices == 0 || points == nullptr || pointStride < 12)
        return false;
    // A triangle needs three indices: 3 * 2 = 6 bytes or 3 * 4 = 12. Without triangles, neither
    // the pointer nor the stride matters.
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
    // Points without triangles are accepted only when the flags ask for the hull to be computed.
    if (numVertices < 3 || (numTriangles == 0 && (flags & NX_CF_COMPUTE_CONVEX) == 0))
        return false;
    return StridesValid(numVertices, points, pointStrideBytes, numTriangles, triangles, triangleStrideBytes, sixteenBit);
}

bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream)
{
    const bool sixteenBit = (desc.flags & NX_MF_16_BIT_INDICES) != 0;
    // The order matters: isValid guards the pointers and strides that IndicesWithin then reads
    // through. Both run before the first store, so a refused mesh leaves the stream untouched.
    if (!desc.isValid() ||
        !IndicesWithin(desc.triangles, desc.numTriangles, desc.triangleStrideBytes, sixteenBit, desc.numVertices))
        return false;
    StoreHeader(stream, kCookedTriangleMeshTag, kCookedTriangleMeshFields, desc.numVertices, desc.numTriangles);
    stream.storeDword(desc.numVertices).storeDword(desc.numTriangles).storeDword(desc.flags);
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
    // No hull is built here: a descriptor of bare points is stored with zero triangles and its
    // flags.
    StoreHeader(stream, kCookedConvexMeshTag, kCookedConvexMeshFields, desc.numVertices, desc.numTriangles);
    stream.storeDword(desc.numVertices).storeDword(desc.numTriangles).storeDword(desc.flags);
    StoreArrays(stream, desc.points, desc.numVertices, desc.pointStrideBytes, desc.triangles, desc.numTriangles,
                desc.triangleStrideBytes, sixteenBit);
    return true;
}

bool NxClothMeshDesc::isValid() const
{
    const bool sixteenBit = (flags & NX_MF_16_BIT_INDICES) != 0;
    // A NaN or infinite welding distance is refused here, before it can reach the cooked data.
    return numTriangles != 0 &&
           StridesValid(numVertices, points, pointStrideBytes, numTriangles, triangles, triangleStrideBytes, sixteenBit) &&
           std::isfinite(weldingDistance);
}

bool NxCookClothMesh(const NxClothMeshDesc& desc, NxStream& stream)
{
    // Cloth shares the triangle mesh's index-width flag, not the convex one.
    const bool sixteenBit = (desc.flags & NX_MF_16_BIT_INDICES) != 0;
    if (!desc.isValid() ||
        !IndicesWithin(desc.triangles, desc.numTriangles, desc.triangleStrideBytes, sixteenBit, desc.numVertices))
        return false;
    StoreHeader(stream, kCookedClothMeshTag, kCookedClothMeshFields, desc.numVertices, desc.numTriangles);
    stream.storeDword(desc.numVertices).storeDword(desc.numTriangles).storeDword(desc.flags).storeFloat(desc.weldingDistance);
    StoreArrays(stream, desc.points, desc.numVertices, desc.pointStrideBytes, desc.triangles, desc.numTriangles,
                desc.triangleStrideBytes, sixteenBit);
    return true;
}
