#pragma once
// Quaternion and xform operations of the Kinemo runtime on four-lane SSE values. Quaternions are
// (x, y, z, w), w the scalar part; a ⊗ b applies b first, then a. Dot products used for
// normalising sum all four lanes. Every function is pure and allocates nothing.
//
// Normalising divides by an exact square root rather than using the hardware reciprocal
// estimate, whose bits differ between processors: the same data gives the same poses everywhere.
#include <xmmintrin.h>
#include "Runtime/kinemo/KinemoBlob.h"

inline __m128 KinemoLoad(const float4& v) { return _mm_load_ps(&v.x); }
inline float4 KinemoStore(__m128 v)
{
    float4 r;
    _mm_store_ps(&r.x, v);
    return r;
}
// The 4-lane dot product in every lane, summed as (x·x' + z·z') + (y·y' + w·w').
inline __m128 KinemoDot4(__m128 a, __m128 b)
{
    __m128 p = _mm_mul_ps(a, b);
    p = _mm_add_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_add_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 3, 0, 1)));
}
// Cross product of the x, y, z lanes; w lane 0 for finite inputs.
inline __m128 KinemoCross3(__m128 a, __m128 b)
{
    const __m128 aYZX = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 bYZX = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 c = _mm_sub_ps(_mm_mul_ps(a, bYZX), _mm_mul_ps(aYZX, b));
    return _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 2, 1));
}
// Lanes x, y, z of a with the w lane of b.
inline __m128 KinemoSelectXYZ(__m128 a, __m128 b)
{
    const __m128 zw = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 3, 2, 2));
    return _mm_shuffle_ps(a, zw, _MM_SHUFFLE(2, 0, 1, 0));
}

inline float4 QuatMul(const float4& a4, const float4& b4)
{
    const __m128 a = KinemoLoad(a4), b = KinemoLoad(b4);
    const __m128 wSign = _mm_set_ps(-0.0f, 0.0f, 0.0f, 0.0f);
    const __m128 t0 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3)), b);
    const __m128 t1 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 2, 1, 0)), _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 3, 3, 3)));
    const __m128 t2 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 2, 1)), _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 1, 0, 2)));
    const __m128 t3 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 1, 0, 2)), _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 0, 2, 1)));
    return KinemoStore(_mm_sub_ps(_mm_add_ps(_mm_add_ps(t0, _mm_xor_ps(t1, wSign)), _mm_xor_ps(t2, wSign)), t3));
}

inline float4 QuatConj(const float4& q)
{
    return KinemoStore(_mm_mul_ps(KinemoLoad(q), _mm_set_ps(1.0f, -1.0f, -1.0f, -1.0f)));
}

inline __m128 KinemoNormalize4(__m128 q)
{
    const __m128 d = KinemoDot4(q, q);
    return _mm_mul_ps(q, _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(d)));
}
// q / |q|; the zero quaternion gives non-finite lanes.
inline float4 QuatNormalize(const float4& q) { return KinemoStore(KinemoNormalize4(KinemoLoad(q))); }

// v rotated by the unit quaternion q; the w lane of v is kept.
inline __m128 KinemoQuatMulVec(__m128 q, __m128 v)
{
    const __m128 w = _mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 u = KinemoSelectXYZ(q, _mm_setzero_ps());
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 v3 = KinemoSelectXYZ(v, _mm_setzero_ps());
    const __m128 a = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(two, _mm_mul_ps(w, w)), _mm_set1_ps(1.0f)), v3);
    const __m128 b = _mm_mul_ps(_mm_mul_ps(two, KinemoDot4(u, v3)), u);
    const __m128 c = _mm_mul_ps(_mm_mul_ps(two, w), KinemoCross3(u, v3));
    return KinemoSelectXYZ(_mm_add_ps(_mm_add_ps(a, b), c), v);
}
inline float4 QuatMulVec(const float4& q, const float4& v) { return KinemoStore(KinemoQuatMulVec(KinemoLoad(q), KinemoLoad(v))); }

// The child c placed in the parent p's space.
inline xform XformMul(const xform& p, const xform& c)
{
    const __m128 ps = KinemoLoad(p.s);
    xform r;
    r.t = KinemoStore(_mm_add_ps(KinemoLoad(p.t), KinemoQuatMulVec(KinemoLoad(p.q), _mm_mul_ps(ps, KinemoLoad(c.t)))));
    r.q = QuatNormalize(QuatMul(p.q, c.q));
    r.s = KinemoStore(_mm_mul_ps(ps, KinemoLoad(c.s)));
    return r;
}
// c expressed in p's space: the inverse of XformMul(p, ·).
inline xform XformInvMul(const xform& p, const xform& c)
{
    const __m128 ps = KinemoLoad(p.s);
    const float4 conj = QuatConj(p.q);
    xform r;
    r.t = KinemoStore(_mm_div_ps(KinemoQuatMulVec(KinemoLoad(conj), _mm_sub_ps(KinemoLoad(c.t), KinemoLoad(p.t))), ps));
    r.q = QuatNormalize(QuatMul(conj, c.q));
    r.s = KinemoStore(_mm_div_ps(KinemoLoad(c.s), ps));
    return r;
}
inline float4 XformMulPoint(const xform& x, const float4& v)
{
    return KinemoStore(_mm_add_ps(KinemoLoad(x.t), KinemoQuatMulVec(KinemoLoad(x.q), _mm_mul_ps(KinemoLoad(x.s), KinemoLoad(v)))));
}

// Shortest-path normalised lerp; t holds the weight in every lane.
inline float4 QuatLerp(const float4& a4, const float4& b4, const float4& t)
{
    const __m128 a = KinemoLoad(a4), b = KinemoLoad(b4);
    const __m128 sign = _mm_and_ps(KinemoDot4(a, b), _mm_set1_ps(-0.0f));
    const __m128 kb = _mm_xor_ps(b, sign);
    return KinemoStore(KinemoNormalize4(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(kb, a), KinemoLoad(t)), a)));
}
// A partial rotation towards the identity: normalise(w·x, w·y, w·z, q.w).
inline float4 QuatScaleWeight(const float4& q, float w)
{
    return KinemoStore(KinemoNormalize4(_mm_mul_ps(KinemoLoad(q), _mm_set_ps(1.0f, w, w, w))));
}
// The unnormalised rotation taking direction from to direction to.
inline float4 QuatFromTo(const float4& from4, const float4& to4)
{
    const __m128 from = KinemoLoad(from4), to = KinemoLoad(to4);
    const __m128 w = _mm_add_ps(_mm_sqrt_ps(_mm_mul_ps(KinemoDot4(from, from), KinemoDot4(to, to))), KinemoDot4(from, to));
    return KinemoStore(KinemoSelectXYZ(KinemoCross3(from, to), w));
}
inline float4 QuatXAxis(const float4& q)
{
    const float4 n = QuatNormalize(q);
    return float4(2.0f * (n.x * n.x + n.w * n.w) - 1.0f, 2.0f * (n.x * n.y + n.w * n.z), 2.0f * (n.x * n.z - n.w * n.y), 0.0f);
}
inline float4 QuatToTanVector(const float4& q)
{
    const float w = q.w == 0.0f ? 1e-6f : q.w;
    return float4(q.x / w, q.y / w, q.z / w, 0.0f);
}
inline float4 TanVectorToQuat(const float4& v)
{
    return QuatNormalize(float4(v.x, v.y, v.z, 1.0f));
}

// Lane-wise arithmetic of four-float values.
inline float4 Float4Add(const float4& a, const float4& b) { return KinemoStore(_mm_add_ps(KinemoLoad(a), KinemoLoad(b))); }
inline float4 Float4Sub(const float4& a, const float4& b) { return KinemoStore(_mm_sub_ps(KinemoLoad(a), KinemoLoad(b))); }
inline float4 Float4Mul(const float4& a, const float4& b) { return KinemoStore(_mm_mul_ps(KinemoLoad(a), KinemoLoad(b))); }
inline float4 Float4Div(const float4& a, const float4& b) { return KinemoStore(_mm_div_ps(KinemoLoad(a), KinemoLoad(b))); }
inline float4 Float4Scale(const float4& a, float w) { return KinemoStore(_mm_mul_ps(KinemoLoad(a), _mm_set1_ps(w))); }
// The four-lane dot product.
inline float Float4Dot(const float4& a, const float4& b) { return _mm_cvtss_f32(KinemoDot4(KinemoLoad(a), KinemoLoad(b))); }

// The rotation whose x, y, z axes are the orthonormal columns u, v, w; normalised.
float4 QuatFromBasis(const float4& u, const float4& v, const float4& w);
// Limits the rotation angle of q to maxAngle; q itself when already within it.
float4 QuatClampAngle(const float4& q, float maxAngle);
// Per lane tan(a/2) by a rational approximation, finite for every input.
float4 HalfTan(const float4& a);
// Per lane 2·atan(t).
float4 DoubleAtan(const float4& t);
// Per lane sine and cosine.
void SinCos(const float4& a, float4& s, float4& c);
// qz(a.z) ⊗ qy(a.y) ⊗ qx(a.x), not normalised.
float4 EulerToQuat(const float4& a);
// The angles of EulerToQuat back from a unit quaternion; w lane 0.
float4 QuatToEuler(const float4& q);
// Per lane the angle opposite side c of the triangle with sides a, b, c.
float4 LawOfCosinesAngle(const float4& a, const float4& b, const float4& c);
