// The SSE2 skinning kernels over the packed stream layout (position, normal at 12, tangent
// after it). They read 16 bytes at each channel address, so the last vertex goes through
// scratch copies and neither buffer is touched past its last vertex.
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include "Runtime/GfxDevice/SkinningJobData.h"
#include "Runtime/Math/CPUFeatures.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// The blended bone matrix by columns. The fourth lane of each holds the bottom row, which Store3
// drops.
struct Columns
{
    __m128 c0, c1, c2, c3;
};

inline void AddBone(Columns& m, const Matrix4x4f& bone, __m128 w)
{
    const float* b = bone.GetPtr();
    // These loads need 16-byte alignment, which SkinMeshOptimized checks on the bone array before
    // it runs a kernel.
    m.c0 = _mm_add_ps(m.c0, _mm_mul_ps(_mm_load_ps(b), w));
    m.c1 = _mm_add_ps(m.c1, _mm_mul_ps(_mm_load_ps(b + 4), w));
    m.c2 = _mm_add_ps(m.c2, _mm_mul_ps(_mm_load_ps(b + 8), w));
    m.c3 = _mm_add_ps(m.c3, _mm_mul_ps(_mm_load_ps(b + 12), w));
}

template<int Bones>
inline Columns BlendBones(const UInt8* influence, const Matrix4x4f* bones)
{
    Columns m;
    if (Bones == 1)
    {
        // With one bone the influence is a bare int without a weight, so the matrix is loaded as
        // it is and nothing is blended.
        int index;
        std::memcpy(&index, influence, sizeof(index));
        const float* b = bones[index].GetPtr();
        m.c0 = _mm_load_ps(b);
        m.c1 = _mm_load_ps(b + 4);
        m.c2 = _mm_load_ps(b + 8);
        m.c3 = _mm_load_ps(b + 12);
        return m;
    }
    m.c0 = m.c1 = m.c2 = m.c3 = _mm_setzero_ps();
    // A record holds its weights first and its indices behind them: they begin at byte 8 for 2
    // bones and at byte 16 for 4.
    const int* indices = reinterpret_cast<const int*>(influence + Bones * sizeof(float));
    // Reads 16 bytes for both record kinds. With 2 bones the upper two lanes receive the bits of
    // the indices, and no shuffle below selects them.
    const __m128 weights = _mm_loadu_ps(reinterpret_cast<const float*>(influence));
    AddBone(m, bones[indices[0]], _mm_shuffle_ps(weights, weights, _MM_SHUFFLE(0, 0, 0, 0)));
    AddBone(m, bones[indices[1]], _mm_shuffle_ps(weights, weights, _MM_SHUFFLE(1, 1, 1, 1)));
    if (Bones == 4)
    {
        AddBone(m, bones[indices[2]], _mm_shuffle_ps(weights, weights, _MM_SHUFFLE(2, 2, 2, 2)));
        AddBone(m, bones[indices[3]], _mm_shuffle_ps(weights, weights, _MM_SHUFFLE(3, 3, 3, 3)));
    }
    return m;
}

// Applies the upper 3x3 only; the caller adds c3 for positions. The fourth lane of v is ignored,
// so v may be loaded with 4 bytes of whatever follows the channel.
inline __m128 Rotate(const Columns& m, __m128 v)
{
    __m128 r = _mm_mul_ps(m.c0, _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0)));
    r = _mm_add_ps(r, _mm_mul_ps(m.c1, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))));
    return _mm_add_ps(r, _mm_mul_ps(m.c2, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))));
}

// Scales xyz to unit length: the hardware reciprocal of the hardware square root, refined once;
// a zero vector stays zero.
inline __m128 Normalize3(__m128 v)
{
    const __m128 sq = _mm_mul_ps(v, v);
    // The shuffles rotate the squares to (y, z, x) and (z, x, y), so each of the first three lanes
    // gets the full sum: (3, 0, 4) gives 9 + 0 + 16 = 25 in all three.
    const __m128 len2 = _mm_add_ps(_mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(3, 0, 2, 1))),
                                   _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(3, 1, 0, 2)));
    const __m128 length = _mm_sqrt_ps(len2);
    __m128 r = _mm_rcp_ps(length);
    r = _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(length, r)));
    // For a zero vector the reciprocal is infinite and the refinement yields NaN. The mask clears
    // those lanes, so the product below is 0.
    r = _mm_and_ps(r, _mm_cmpgt_ps(len2, _mm_setzero_ps()));
    return _mm_mul_ps(v, r);
}

inline void Store3(UInt8* p, __m128 v)
{
    // Writes exactly 12 bytes, x and y first and then z. A full 16-byte store would overwrite the
    // start of the next channel or vertex.
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(reinterpret_cast<float*>(p + 8), _mm_movehl_ps(v, v));
}

template<int Bones, bool Normals, bool Tangents>
void SkinSSE2(const UInt8* src, UInt8* dst, int sourceStride, int destinationStride, const UInt8* influence,
              const Matrix4x4f* bones, int count)
{
    const size_t entry = Bones == 1 ? sizeof(int) : Bones == 2 ? sizeof(BoneInfluence2) : sizeof(BoneInfluence);
    for (int v = 0; v < count; ++v, src += sourceStride, dst += destinationStride, influence += entry)
    {
        // Near the end this address lies past the source, which is harmless because a prefetch is
        // only a hint and does not fault.
        _mm_prefetch(reinterpret_cast<const char*>(src) + 8 * sourceStride, _MM_HINT_NTA);
        const Columns m = BlendBones<Bones>(influence, bones);
        const __m128 p = _mm_loadu_ps(reinterpret_cast<const float*>(src));
        Store3(dst, _mm_add_ps(Rotate(m, p), m.c3));
        if (Normals)
            Store3(dst + 12, Normalize3(Rotate(m, _mm_loadu_ps(reinterpret_cast<const float*>(src + 12)))));
        if (Tangents)
        {
            // Here all four lanes belong to the channel: bytes 24 to 39 are the tangent with its
            // w, which is stored unchanged at byte 36.
            const __m128 t = _mm_loadu_ps(reinterpret_cast<const float*>(src + 24));
            Store3(dst + 24, Normalize3(Rotate(m, t)));
            _mm_store_ss(reinterpret_cast<float*>(dst + 36), _mm_shuffle_ps(t, t, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    }
}

// One signature for all instances, so that the kernel is picked once and then called for the bulk
// of the mesh and for the last vertex.
typedef void (*KernelFunction)(const UInt8*, UInt8*, int, int, const UInt8*, const Matrix4x4f*, int);

template<int Bones>
KernelFunction PickChannels(const SkinningJobData& job)
{
    if (job.hasNormals && job.hasTangents)
        return SkinSSE2<Bones, true, true>;
    if (job.hasNormals)
        return SkinSSE2<Bones, true, false>;
    return SkinSSE2<Bones, false, false>;
}

// The packed layout the kernels assume; a stream with other channels goes to the scalar kernels.
bool HasPackedLayout(const SkinningJobData& job)
{
    if (job.hasNormals && job.normalOffset != 12)
        return false;
    if (job.hasNormals && job.hasTangents && job.tangentOffset != 24)
        return false;
    // Tangents without normals stay as they are (the position kernel runs).
    const int stride = 12 + (job.hasNormals ? 12 : 0) + (job.hasTangents ? 16 : 0);
    // Both strides must be the exact sum of the channels, such as 12 + 12 = 24 for position and
    // normal, so a stream with padding or further channels is refused.
    return job.sourceStride == stride && job.destinationStride == stride && stride <= 40;
}
}

// Each return of false comes before the first write, so the caller can still run the scalar kernel
// over the whole mesh.
bool SkinMeshOptimized(SkinningJobData& job)
{
    if (!CPUHasSSE2)
        return false;
    KernelFunction kernel = nullptr;
    size_t entry = 0;
    switch (job.bonesPerVertex)
    {
    case 1: kernel = PickChannels<1>(job); entry = sizeof(int); break;
    case 2: kernel = PickChannels<2>(job); entry = sizeof(BoneInfluence2); break;
    case 4: kernel = PickChannels<4>(job); entry = sizeof(BoneInfluence); break;
    default: return false;
    }
    if (!HasPackedLayout(job) || (reinterpret_cast<uintptr_t>(job.boneMatrices) & 15) != 0)
        return false;
    const UInt8* influences = static_cast<const UInt8*>(job.influences);
    // With a stride of 24 the normal load covers bytes 12 to 27, 4 past its vertex. Those bytes
    // lie in the next vertex for all but the last one, so this run stops one short.
    if (job.vertexCount > 1)
        kernel(job.source, job.destination, job.sourceStride, job.destinationStride, influences, job.boneMatrices,
               job.vertexCount - 1);
    if (job.vertexCount > 0)
    {
        const size_t last = size_t(job.vertexCount - 1);
        // The largest packed vertex has 40 bytes and the furthest load ends at byte 40, so 48 are
        // enough.
        alignas(16) UInt8 in[48] = {};
        alignas(16) UInt8 out[48] = {};
        UInt8* target = job.destination + last * size_t(job.destinationStride);
        std::memcpy(in, job.source + last * size_t(job.sourceStride), size_t(job.sourceStride));
        // Bytes the kernel does not write keep what the destination holds.
        std::memcpy(out, target, size_t(job.destinationStride));
        // The kernel starts at the influence it is given, so the pointer is moved to the last
        // vertex's record: entry is the record size for this bone count.
        kernel(in, out, job.sourceStride, job.destinationStride, influences + last * entry, job.boneMatrices, 1);
        std::memcpy(target, out, size_t(job.destinationStride));
    }
    return true;
}
