#pragma once
// Cooking: triangle and convex mesh descriptors turned into a cooked byte stream, which
// the SDK's createTriangleMesh and createConvexMesh read back into mesh objects. The
// cooked form is the kit's own: the descriptor's values and its arrays, with the
// indices widened to 32 bits. Cooking may run on any thread; it records nothing.
#include "Platform/PhysX/NxFoundation.h"

// A byte stream cooking writes into and mesh creation reads from.
class NxStream
{
public:
    virtual ~NxStream() {}
    // False (the buffer zeroed) when fewer than size bytes remain.
    virtual bool readBuffer(void* buffer, NxU32 size) const = 0;
    virtual NxStream& storeBuffer(const void* buffer, NxU32 size) = 0;

    NxStream& storeDword(NxU32 value) { return storeBuffer(&value, 4); }
    NxStream& storeFloat(NxReal value) { return storeBuffer(&value, 4); }
    bool readDword(NxU32& value) const { return readBuffer(&value, 4); }
    bool readFloat(NxReal& value) const { return readBuffer(&value, 4); }
};

enum NxMeshFlags
{
    NX_MF_FLIPNORMALS = 1 << 0,
    NX_MF_16_BIT_INDICES = 1 << 1,
    NX_MF_HARDWARE_MESH = 1 << 2
};

enum NxConvexFlags
{
    NX_CF_FLIPNORMALS = 1 << 0,
    NX_CF_16_BIT_INDICES = 1 << 1,
    NX_CF_COMPUTE_CONVEX = 1 << 2
};

enum { NX_NOT_HEIGHTFIELD = 255 };

struct NxTriangleMeshDesc
{
    NxU32 numVertices = 0;
    NxU32 numTriangles = 0;
    NxU32 pointStrideBytes = 0;
    NxU32 triangleStrideBytes = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;
    NxU32 flags = 0;
    NxU32 materialIndexStride = 0;
    const void* materialIndices = nullptr;
    NxU32 heightFieldVerticalAxis = NX_NOT_HEIGHTFIELD;
    NxReal heightFieldVerticalExtent = 0;
    void* pmap = nullptr;
    NxReal convexEdgeThreshold = 0.001f;
    // Points (and triangles, when given) with strides of at least 12 and 6 or 12 bytes.
    bool isValid() const;
};

struct NxConvexMeshDesc
{
    NxU32 numVertices = 0;
    NxU32 numTriangles = 0;
    NxU32 pointStrideBytes = 0;
    NxU32 triangleStrideBytes = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;
    NxU32 flags = 0;
    // At least 3 points; triangles unless NX_CF_COMPUTE_CONVEX asks for the hull of the points.
    bool isValid() const;
};

// False, with nothing written, for an invalid descriptor or indices past the points.
bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream);
bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream);

// A growable in-memory stream; reads start at the beginning.
class MemoryStream : public NxStream
{
public:
    MemoryStream();
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    bool readBuffer(void* buffer, NxU32 size) const override;
    NxStream& storeBuffer(const void* buffer, NxU32 size) override;
    const NxU8* getData() const { return m_Data; }
    NxU32 getSize() const { return m_Size; }

private:
    NxU8* m_Data = nullptr;
    NxU32 m_Size = 0;
    NxU32 m_Capacity = 0;
    mutable NxU32 m_ReadPosition = 0;
};
