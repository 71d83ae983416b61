/*
 * Deforms a mesh on the CPU from a job record, and transforms separate vertex channels into one
 * interleaved stream for batching. A record starts zeroed, gets its matrix storage from
 * AllocateBones and goes to DeformSkinnedMesh, directly or through the job function. The record
 * has no destructor that frees the matrices, so Release has to follow the last use.
 * TransformVerticesInterleaved works without a record.
 */
#include "Runtime/GfxDevice/SkinningJobData.h"
#include <cmath>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Math/Matrix4x4.h"

SkinningJobData::SkinningJobData()
{
    // The null boneMatrices this leaves is what lets the first AllocateBones call Release. Zeroing
    // the whole object is valid only while its members are plain types.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void SkinningJobData::AllocateBones(int count)
{
    Release();
    // A count of 0 or less still allocates one matrix. The caller sets boneCount itself.
    const size_t n = size_t(count > 0 ? count : 1);
    boneMatrices = static_cast<Matrix4x4f*>(VORNA_MALLOC_ALIGNED(kMemSkinning, sizeof(Matrix4x4f) * n, 64));
}

// May be called repeatedly, as the pointer is cleared. A copied record shares the pointer, so only
// one of the copies may release it.
void SkinningJobData::Release()
{
    if (boneMatrices)
        VORNA_FREE(kMemSkinning, boneMatrices);
    boneMatrices = nullptr;
}

void DeformSkinnedMesh(SkinningJobData& job)
{
    if (job.source == nullptr || job.destination == nullptr || job.vertexCount <= 0)
        return;
    // Tested before the bone and influence pointers, because a plain copy needs neither. The block
    // copy uses the source stride throughout, so the destination must have the same one.
    if (job.boneCount == 0)
    {
        std::memcpy(job.destination, job.source, size_t(job.vertexCount) * size_t(job.sourceStride));
        return;
    }
    if (job.boneMatrices == nullptr || job.influences == nullptr)
        return;
    if (!SkinMeshOptimized(job))
        SkinMesh(job);
}

int DeformSkinnedMeshJob(void* record)
{
    DeformSkinnedMesh(*static_cast<SkinningJobData*>(record));
    return 0;
}

Matrix4x4f BatchNormalMatrix(const Matrix4x4f& matrix)
{
    const float* m = matrix.GetPtr();
    // The length of the first column stands for the scale of all three axes, which is exact for
    // uniform scale: a column (2, 0, 0) gives s = 0.5.
    const float length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    const float s = length > 0.000001f ? 1.0f / length : 1.0f;
    // Starts as the identity, so the fourth column and bottom row stay without translation.
    Matrix4x4f n;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            n.Get(row, column) = matrix.Get(row, column) * s;
    return n;
}

namespace
{
void Put(UInt8*& out, const void* value, size_t bytes)
{
    std::memcpy(out, value, bytes);
    out += bytes;
}

Vector3f Get3(const UInt8* p)
{
    float v[3];
    std::memcpy(v, p, sizeof(v));
    return Vector3f(v[0], v[1], v[2]);
}
}

void TransformVerticesInterleaved(const void* vertices, int vertexStride, const void* normals, int normalStride,
                                  const void* colors, int colorStride, const void* texCoords0, int texCoord0Stride,
                                  const void* texCoords1, int texCoord1Stride, const void* tangents, int tangentStride,
                                  void* destination, const Matrix4x4f& matrix, int vertexCount)
{
    const Matrix4x4f normalMatrix = BatchNormalMatrix(matrix);
    const UInt8* position = static_cast<const UInt8*>(vertices);
    const UInt8* normal = static_cast<const UInt8*>(normals);
    const UInt8* color = static_cast<const UInt8*>(colors);
    const UInt8* uv0 = static_cast<const UInt8*>(texCoords0);
    const UInt8* uv1 = static_cast<const UInt8*>(texCoords1);
    const UInt8* tangent = static_cast<const UInt8*>(tangents);
    UInt8* out = static_cast<UInt8*>(destination);
    // The output has no gaps: position, normal and one texture coordinate set take 12 + 12 + 8 =
    // 32 bytes per vertex, and the destination must hold vertexCount times that.
    for (int v = 0; v < vertexCount; ++v)
    {
        if (position)
        {
            const Vector3f p = matrix.MultiplyPoint3(Get3(position));
            Put(out, &p.x, 12);
            position += vertexStride;
        }
        if (normal)
        {
            const Vector3f n = normalMatrix.MultiplyVector3(Get3(normal));
            Put(out, &n.x, 12);
            normal += normalStride;
        }
        if (color)
        {
            Put(out, color, 4);
            color += colorStride;
        }
        if (uv0)
        {
            Put(out, uv0, 8);
            uv0 += texCoord0Stride;
        }
        if (uv1)
        {
            Put(out, uv1, 8);
            uv1 += texCoord1Stride;
        }
        if (tangent)
        {
            const Vector3f t = normalMatrix.MultiplyVector3(Get3(tangent));
            Put(out, &t.x, 12);
            Put(out, tangent + 12, 4);
            tangent += tangentStride;
        }
    }
}
