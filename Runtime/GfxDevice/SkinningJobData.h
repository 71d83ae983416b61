#pragma once
// The skin record of one mesh handed to GfxDevice::SkinMesh and the job that deforms it.
// Source and destination vertices share one interleaved float layout: position (12 bytes),
// then the normal (12) when skinNormals, then the tangent (16, w kept) when skinTangents.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Matrix4x4f;

// Up to four bones per vertex; weights of a vertex add up to 1.
struct BoneInfluence
{
    float weight[4];
    int boneIndex[4];
};

struct SkinningJobData
{
    const UInt8* inVertices;
    UInt32 inStride;
    // Set by SkinMesh to the mapped stream 0 when a VBO is given; else the caller's pointer.
    UInt8* outVertices;
    UInt32 outStride;
    int vertexCount;
    const BoneInfluence* bones;     // vertexCount records
    Matrix4x4f* cachedPose;         // boneCount matrices, owned (label Skinning); freed by Release
    int boneCount;
    bool skinNormals;
    bool skinTangents;

    // Frees the bone matrix buffer and clears the pointer.
    void Release();
};

// Allocates a bone matrix buffer for a record (label Skinning); SkinningJobData::Release frees it.
Matrix4x4f* AllocateSkinningPose(int boneCount);

// Job function: writes the skinned vertices of one record (a SkinningJobData*). Bone indices
// outside the pose are skipped. Returns 0.
int DeformSkinnedMeshJob(void* record);
