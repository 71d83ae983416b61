#pragma once
// Cooking: triangle and convex mesh descriptors turned into a cooked byte stream, which
// the SDK's createTriangleMesh and createConvexMesh read back into mesh objects. The
// cooked form is the kit's own: the descriptor's values and its arrays, with the
// indices widened to 32 bits. Cooking may run on any thread; it records nothing.
#include "Platform/PhysX/NxFoundation.h"
#include "Platform/PhysX/NxSimpleTriangleMesh.h"

// The stream cooking writes into and mesh creation reads from: raw host-order values. The
// kit never asks how much is left; a stream yields zeros past its end, so the cooked form
// carries its own length and end mark (see NxCookTriangleMesh).
class NxStream
{
public:
    virtual ~NxStream() {}
    virtual NxU8 readByte() const = 0;
    virtual NxU16 readWord() const = 0;
    virtual NxU32 readDword() const = 0;
    virtual NxReal readFloat() const = 0;
    virtual double readDouble() const = 0;
    virtual void readBuffer(void* buffer, NxU32 size) const = 0;
    virtual NxStream& storeByte(NxU8 value) = 0;
    virtual NxStream& storeWord(NxU16 value) = 0;
    virtual NxStream& storeDword(NxU32 value) = 0;
    virtual NxStream& storeFloat(NxReal value) = 0;
    virtual NxStream& storeDouble(double value) = 0;
    virtual NxStream& storeBuffer(const void* buffer, NxU32 size) = 0;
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

struct NxTriangleMeshDesc : NxSimpleTriangleMesh
{
    NxU32 materialIndexStride = 0;
    const void* materialIndices = nullptr;
    NxU32 heightFieldVerticalAxis = NX_NOT_HEIGHTFIELD;
    NxReal heightFieldVerticalExtent = 0;
    void* pmap = nullptr;
    NxReal convexEdgeThreshold = 0.001f;
    // Points (and triangles, when given) with strides of at least 12 and 6 or 12 bytes.
    bool isValid() const;
};

struct NxConvexMeshDesc : NxSimpleTriangleMesh
{
    // At least 3 points; triangles unless NX_CF_COMPUTE_CONVEX asks for the hull of the points.
    bool isValid() const;
};

enum NxClothMeshFlags
{
    NX_CLOTH_MESH_TEARABLE = 1 << 8,
    NX_CLOTH_MESH_WELD_VERTICES = 1 << 9
};

// A cloth mesh: points and triangles (with NX_MF_16_BIT_INDICES in flags for 16-bit ones).
struct NxClothMeshDesc : NxSimpleTriangleMesh
{
    NxU32 vertexMassStrideBytes = 0;
    NxU32 vertexFlagStrideBytes = 0;
    const void* vertexMasses = nullptr;
    const void* vertexFlags = nullptr;
    NxReal weldingDistance = 0.0f;
    bool isValid() const;
};

// False, with nothing written, for an invalid descriptor or indices past the points. The cooked
// form: tag, version, payload byte count, the descriptor's values and counts, the points
// (12 bytes each), the triangles (three 32-bit indices each), the end mark.
bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream);
bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream);
bool NxCookClothMesh(const NxClothMeshDesc& desc, NxStream& stream);
