// The scalar skinning kernels: one per bones-per-vertex count and channel set, each following
// the record's strides and channel offsets.
#include <cstring>
#include "Runtime/GfxDevice/SkinningJobData.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// 1 / sqrt(x) from the bit pattern, refined by one Newton step; 0 stays finite so that a zero
// vector scaled by it stays zero.
inline float FastInvSqrt(float x)
{
    UInt32 bits;
    std::memcpy(&bits, &x, sizeof(bits));
    // The shift halves the exponent and the subtraction negates it, which gives a first estimate
    // of x to the power -1/2. For x = 0 the estimate is the constant itself read as a float, large
    // but finite.
    bits = 0x5F3759DFu - (bits >> 1);
    float r;
    std::memcpy(&r, &bits, sizeof(r));
    return r * (1.5f - 0.5f * x * r * r);
}

// The blended 3x4 part of the bone matrices (columns 0-3, rows 0-2).
struct Blend
{
    float m[12];
};

inline void Accumulate(Blend& out, const Matrix4x4f& bone, float weight)
{
    // The source has 4 floats per column and the blend only 3, so the bottom row is skipped:
    // column 3, row 1 goes from b[13] to m[10].
    const float* b = bone.GetPtr();
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            out.m[column * 3 + row] += b[column * 4 + row] * weight;
}

template<int Bones>
inline void MakeBlend(const void* influences, int vertex, const Matrix4x4f* bones, Blend& out)
{
    // Accumulate only adds, so the blend has to start at zero.
    std::memset(out.m, 0, sizeof(out.m));
    if (Bones == 1)
    {
        Accumulate(out, bones[static_cast<const int*>(influences)[vertex]], 1.0f);
    }
    else if (Bones == 2)
    {
        const BoneInfluence2& in = static_cast<const BoneInfluence2*>(influences)[vertex];
        Accumulate(out, bones[in.boneIndex[0]], in.weight[0]);
        Accumulate(out, bones[in.boneIndex[1]], in.weight[1]);
    }
    else
    {
        // The weights are used as stored; a sum other than 1 scales the skinned position.
        const BoneInfluence& in = static_cast<const BoneInfluence*>(influences)[vertex];
        for (int i = 0; i < 4; ++i)
            Accumulate(out, bones[in.boneIndex[i]], in.weight[i]);
    }
}

inline void Load3(const UInt8* p, float v[3]) { std::memcpy(v, p, 12); }
inline void Store3(UInt8* p, const float v[3]) { std::memcpy(p, v, 12); }

inline void TransformDirection(const Blend& m, const float in[3], float out[3])
{
    // The translation in m[9] to m[11] is left out, since a direction must not move with the bone.
    // Blended bones can change its length, hence the scaling below.
    for (int row = 0; row < 3; ++row)
        out[row] = m.m[row] * in[0] + m.m[3 + row] * in[1] + m.m[6 + row] * in[2];
    const float r = FastInvSqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    out[0] *= r;
    out[1] *= r;
    out[2] *= r;
}

template<int Bones, bool Normals, bool Tangents>
void SkinScalar(const SkinningJobData& job)
{
    const UInt8* src = job.source;
    UInt8* dst = job.destination;
    for (int v = 0; v < job.vertexCount; ++v, src += job.sourceStride, dst += job.destinationStride)
    {
        Blend m;
        MakeBlend<Bones>(job.influences, v, job.boneMatrices, m);
        float p[3], out[3];
        Load3(src, p);
        // The position includes the translation and is not divided by w: the bottom row of the
        // bones is taken as 0, 0, 0, 1.
        for (int row = 0; row < 3; ++row)
            out[row] = m.m[row] * p[0] + m.m[3 + row] * p[1] + m.m[6 + row] * p[2] + m.m[9 + row];
        Store3(dst, out);
        // Normals and Tangents are template constants, so the choice of channels is made once per
        // mesh in SkinChannels and not again for each vertex.
        if (Normals)
        {
            float n[3];
            Load3(src + job.normalOffset, n);
            TransformDirection(m, n, out);
            Store3(dst + job.normalOffset, out);
        }
        if (Tangents)
        {
            float t[3];
            Load3(src + job.tangentOffset, t);
            TransformDirection(m, t, out);
            Store3(dst + job.tangentOffset, out);
            // The fourth tangent component is no part of the direction, so it is carried over bit
            // for bit.
            std::memcpy(dst + job.tangentOffset + 12, src + job.tangentOffset + 12, 4);
        }
    }
}

template<int Bones>
void SkinChannels(const SkinningJobData& job)
{
    // Tangents without normals fall through to the position kernel, which leaves the tangent bytes
    // of the destination unwritten.
    if (job.hasNormals && job.hasTangents)
        SkinScalar<Bones, true, true>(job);
    else if (job.hasNormals)
        SkinScalar<Bones, true, false>(job);
    else
        SkinScalar<Bones, false, false>(job);
}
}

void SkinMesh(SkinningJobData& job)
{
    // Turns the run-time bone count into a template argument. Any other count leaves the
    // destination as it was.
    switch (job.bonesPerVertex)
    {
    case 1: SkinChannels<1>(job); break;
    case 2: SkinChannels<2>(job); break;
    case 4: SkinChannels<4>(job); break;
    default: break;
    }
}
