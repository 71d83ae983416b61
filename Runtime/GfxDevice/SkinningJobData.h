#pragma once
// The record of one mesh to deform on the CPU, the kernels that deform it and the vertex
// transform of dynamic batching.
//
// The skinned stream holds the position (3 floats), then the normal (3 floats) and the tangent
// (4 floats, w kept) when present. The scalar kernels follow the record's offsets and strides;
// the SSE2 kernels take the packed layout only (normal at 12, tangent after it, 40 bytes or
// less per vertex). Bone indices are trusted: the renderer checks them against boneCount.
#include "Runtime/GfxDevice/BoneInfluence.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Matrix4x4f;

struct SkinningJobData
{
    int bonesPerVertex;          // 1, 2 or 4
    const void* influences;      // per vertex: int (1 bone), BoneInfluence2 (2), BoneInfluence (4)
    int boneCount;               // 0: the vertices are copied
    const UInt8* source;
    UInt8* destination;          // set by GfxDevice::SkinMesh to the mapped stream when given a VBO
    int sourceStride;
    int destinationStride;
    int normalOffset;
    int tangentOffset;
    bool hasNormals;
    bool hasTangents;
    int vertexCount;
    Matrix4x4f* boneMatrices;    // boneCount matrices, 64-byte aligned, label Skinning

    // All zero.
    SkinningJobData();
    // count matrices into boneMatrices (any earlier ones are freed first).
    void AllocateBones(int count);
    // Frees boneMatrices and clears the pointer.
    void Release();
};

// The job function for the job scheduler (a SkinningJobData*); returns 0.
int DeformSkinnedMeshJob(void* record);
// The same work on the calling thread: a copy for boneCount 0, else the SSE2 kernel, else the
// scalar one.
void DeformSkinnedMesh(SkinningJobData& job);
// The SSE2 kernel for the record; false when none applies (bones per vertex not 1, 2 or 4).
bool SkinMeshOptimized(SkinningJobData& job);
// The scalar kernel for the record (nothing for bones per vertex not 1, 2 or 4).
void SkinMesh(SkinningJobData& job);

// Brings vertexCount vertices through matrix into destination, appending per vertex, each only
// when its source is not null: position (3 floats, full matrix), normal (3 floats), colour (4
// bytes), texture coordinates 0 and 1 (2 floats each), tangent (xyz transformed, w copied).
// Normals and tangents go through the upper 3x3 divided by the length of its first column
// (undivided when that length is 0.000001 or less); they are not renormalised.
void TransformVerticesInterleaved(const void* vertices, int vertexStride, const void* normals, int normalStride,
                                  const void* colors, int colorStride, const void* texCoords0, int texCoord0Stride,
                                  const void* texCoords1, int texCoord1Stride, const void* tangents, int tangentStride,
                                  void* destination, const Matrix4x4f& matrix, int vertexCount);
// The normal matrix of TransformVerticesInterleaved, as a full matrix without translation.
Matrix4x4f BatchNormalMatrix(const Matrix4x4f& matrix);
