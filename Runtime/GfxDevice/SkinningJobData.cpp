#include "Runtime/GfxDevice/SkinningJobData.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Math/Matrix4x4.h"

Matrix4x4f* AllocateSkinningPose(int boneCount)
{
    void* memory = VORNA_MALLOC_ALIGNED(kMemSkinning, sizeof(Matrix4x4f) * size_t(boneCount > 0 ? boneCount : 1), 16);
    return static_cast<Matrix4x4f*>(memory);
}

void SkinningJobData::Release()
{
    if (cachedPose)
        VORNA_FREE(kMemSkinning, cachedPose);
    cachedPose = nullptr;
}

namespace
{
Vector3f Load3(const UInt8* p)
{
    float v[3];
    std::memcpy(v, p, sizeof(v));
    return Vector3f(v[0], v[1], v[2]);
}
void Store3(UInt8* p, const Vector3f& v)
{
    const float f[3] = { v.x, v.y, v.z };
    std::memcpy(p, f, sizeof(f));
}
}

int DeformSkinnedMeshJob(void* data)
{
    const SkinningJobData& job = *static_cast<const SkinningJobData*>(data);
    if (job.inVertices == nullptr || job.outVertices == nullptr || job.bones == nullptr || job.cachedPose == nullptr)
        return 0;
    for (int v = 0; v < job.vertexCount; ++v)
    {
        const UInt8* src = job.inVertices + size_t(v) * job.inStride;
        UInt8* dst = job.outVertices + size_t(v) * job.outStride;
        const BoneInfluence& influence = job.bones[v];
        const Vector3f position = Load3(src);
        const Vector3f normal = job.skinNormals ? Load3(src + 12) : Vector3f(0, 0, 0);
        const size_t tangentOffset = job.skinNormals ? 24 : 12;
        const Vector3f tangent = job.skinTangents ? Load3(src + tangentOffset) : Vector3f(0, 0, 0);
        Vector3f outPosition(0, 0, 0), outNormal(0, 0, 0), outTangent(0, 0, 0);
        for (int i = 0; i < 4; ++i)
        {
            const float w = influence.weight[i];
            const int bone = influence.boneIndex[i];
            if (w == 0.0f || bone < 0 || bone >= job.boneCount)
                continue;
            const Matrix4x4f& m = job.cachedPose[bone];
            outPosition += m.MultiplyPoint3(position) * w;
            if (job.skinNormals)
                outNormal += m.MultiplyVector3(normal) * w;
            if (job.skinTangents)
                outTangent += m.MultiplyVector3(tangent) * w;
        }
        Store3(dst, outPosition);
        if (job.skinNormals)
            Store3(dst + 12, outNormal);
        if (job.skinTangents)
        {
            Store3(dst + tangentOffset, outTangent);
            std::memcpy(dst + tangentOffset + 12, src + tangentOffset + 12, sizeof(float));
        }
    }
    return 0;
}
