/*
 * Each loop walks source and destination pointers by their own strides and handles one channel
 * element per step, so interleaved and tightly packed streams go through the same code.
 * Destination bytes between elements stay untouched.
 */
#include "Runtime/GfxDevice/StridedVertexTransform.h"
#include <cstring>
#include "Runtime/Math/Matrix4x4.h"

void TransformPoints3x4Strided(const Matrix4x4f& m, const UInt8* source, UInt32 sourceStride, UInt8* destination,
                               UInt32 destinationStride, UInt32 count)
{
    for (UInt32 i = 0; i < count; ++i, source += sourceStride, destination += destinationStride)
    {
        float v[3];
        // The stream is raw bytes at any stride, so floats go through memcpy; reading through a
        // float pointer could break alignment or aliasing rules.
        std::memcpy(v, source, sizeof(v));
        const Vector3f r = m.MultiplyPoint3(Vector3f(v[0], v[1], v[2]));
        const float out[3] = { r.x, r.y, r.z };
        std::memcpy(destination, out, sizeof(out));
    }
}

void TransformVectors3x3Strided(const Matrix4x4f& m, const UInt8* source, UInt32 sourceStride, UInt8* destination,
                                UInt32 destinationStride, UInt32 count, bool copyW)
{
    for (UInt32 i = 0; i < count; ++i, source += sourceStride, destination += destinationStride)
    {
        float v[4];
        // Without copyW just 12 bytes move, so whatever follows the direction in the destination
        // survives.
        std::memcpy(v, source, copyW ? 16 : 12);
        const Vector3f r = m.MultiplyVector3(Vector3f(v[0], v[1], v[2]));
        const float out[4] = { r.x, r.y, r.z, v[3] };
        std::memcpy(destination, out, copyW ? 16 : 12);
    }
}

void CopyStrided(const UInt8* source, UInt32 sourceStride, UInt8* destination, UInt32 destinationStride,
                 UInt32 byteSize, UInt32 count)
{
    for (UInt32 i = 0; i < count; ++i, source += sourceStride, destination += destinationStride)
        std::memcpy(destination, source, byteSize);
}
