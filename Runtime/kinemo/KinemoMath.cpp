/*
 * Converts rotations between basis, quaternion, Euler and half-angle tangent forms, and finds
 * triangle angles four lanes at a time. The conversions pair up: QuatToEuler takes back what
 * EulerToQuat builds, and DoubleAtan takes back, within its rounding, what HalfTan gives.
 * Trigonometric library calls run in double and are rounded to float per lane, while HalfTan stays
 * in SSE with a rational approximation. No state is kept between calls, so they may come in any
 * order.
 */
#include "Runtime/kinemo/KinemoMath.h"
#include <cmath>
#include <cstring>

namespace
{
float KinemoMathFloatFromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
}

float4 QuatFromBasis(const float4& u, const float4& v, const float4& w)
{
    float4 q;
    // The signs pick the branch whose unsubtracted lane is at least 1, so the normalising below
    // never divides by a length near zero. The identity basis takes the first branch and gives (0,
    // 0, 0, 4), normalised to (0, 0, 0, 1).
    if (u.x >= 0.0f)
    {
        if (v.y + w.z >= 0.0f)
            q = float4(v.z - w.y, w.x - u.z, u.y - v.x, 1.0f + u.x + v.y + w.z);
        else
            q = float4(1.0f + u.x - v.y - w.z, u.y + v.x, w.x + u.z, v.z - w.y);
    }
    else
    {
        if (v.y - w.z >= 0.0f)
            q = float4(u.y + v.x, 1.0f - u.x + v.y - w.z, v.z + w.y, w.x - u.z);
        else
            q = float4(w.x + u.z, v.z + w.y, 1.0f - u.x - v.y + w.z, u.y - v.x);
    }
    return QuatNormalize(q);
}

float4 QuatClampAngle(const float4& q, float maxAngle)
{
    const float c = float(std::cos(double(maxAngle) * 0.5));
    float4 n = QuatNormalize(q);
    // q and -q are the same rotation; with w not negative the half angle lies within a quarter
    // turn and can be compared by cosine.
    if (n.w < 0.0f)
        n = float4(-n.x, -n.y, -n.z, -n.w);
    if (n.w >= c)
        return q;
    const float f = (c - n.w) / c;
    const float keep = 1.0f - f;
    return float4(n.x * keep, n.y * keep, n.z * keep, (1.0f - c) * f + c);
}

float4 HalfTan(const float4& a4)
{
    // The half angle rounded by an addition and subtraction of pi/2, signed like a (zeros too).
    const __m128 a = KinemoLoad(a4);
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 quarterTurn = _mm_set1_ps(1.5707964f);
    const __m128 magnitude = _mm_andnot_ps(signBit, a);
    const __m128 halfMagnitude = _mm_sub_ps(_mm_add_ps(quarterTurn, _mm_mul_ps(magnitude, _mm_set1_ps(0.5f))), quarterTurn);
    __m128 h = _mm_or_ps(halfMagnitude, _mm_and_ps(signBit, a));
    // Eight units in the last place inside -pi/2 and beyond +pi/2.
    h = _mm_max_ps(h, _mm_set1_ps(-KinemoMathFloatFromBits(0x3FC90FDBu - 8u)));
    // The maximum above returns its second operand for a NaN lane, so NaN becomes the lower bound
    // and both clamps need this operand order.
    h = _mm_min_ps(h, _mm_set1_ps(KinemoMathFloatFromBits(0x3FC90FDBu + 8u)));
    const __m128 h2 = _mm_mul_ps(h, h);
    const __m128 numerator = _mm_sub_ps(h, _mm_mul_ps(_mm_set1_ps(0.0957823f), _mm_mul_ps(h2, h)));
    // In Horner form: near the bounds the denominator is a small difference of terms near 1, and
    // this order loses the fewest bits there.
    const __m128 denominator = _mm_add_ps(_mm_mul_ps(h2, _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.009709937f), h2), _mm_set1_ps(0.4291162f))),
        _mm_set1_ps(1.0f));
    return KinemoStore(_mm_div_ps(numerator, denominator));
}

float4 DoubleAtan(const float4& t)
{
    return float4(float(2.0 * std::atan(double(t.x))), float(2.0 * std::atan(double(t.y))),
        float(2.0 * std::atan(double(t.z))), float(2.0 * std::atan(double(t.w))));
}

void SinCos(const float4& a, float4& s, float4& c)
{
    const float* in = &a.x;
    float* sOut = &s.x;
    float* cOut = &c.x;
    for (int i = 0; i < 4; ++i)
    {
        // The sine is stored before the cosine reads the same input lane, so s must not be the
        // same object as a.
        sOut[i] = float(std::sin(double(in[i])));
        cOut[i] = float(std::cos(double(in[i])));
    }
}

float4 EulerToQuat(const float4& a)
{
    const float4 h = KinemoStore(_mm_mul_ps(KinemoLoad(a), _mm_set1_ps(0.5f)));
    float4 s, c;
    SinCos(h, s, c);
    return float4(s.x * c.y * c.z - c.x * s.y * s.z,
        c.x * s.y * c.z + s.x * c.y * s.z,
        c.x * c.y * s.z - s.x * s.y * c.z,
        c.x * c.y * c.z + s.x * s.y * s.z);
}

float4 QuatToEuler(const float4& q)
{
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const float f = q.x * q.z - q.y * q.w;
    // Near the poles x and z turn about the same axis, so x takes the whole angle and z is 0. This
    // also keeps the asin argument below 1 in size.
    if (f >= 0.499999f)
        return float4(float(std::atan2(x * w - y * z, -x * z - y * w)), -1.5707964f, 0.0f, 0.0f);
    if (f <= -0.499999f)
        return float4(float(std::atan2(x * y - z * w, w * w - 0.5 + y * y)), 1.5707964f, 0.0f, 0.0f);
    return float4(float(std::atan2(y * z + x * w, z * z + w * w - 0.5)), float(-std::asin(2.0 * double(f))),
        float(std::atan2(x * y + z * w, x * x + w * w - 0.5)), 0.0f);
}

float4 LawOfCosinesAngle(const float4& a4, const float4& b4, const float4& c4)
{
    const __m128 a = KinemoLoad(a4), b = KinemoLoad(b4), c = KinemoLoad(c4);
    // Sides 3, 4, 5 give (9 + 16 - 25) / 24 = 0, a right angle.
    const __m128 ratio = _mm_div_ps(_mm_sub_ps(_mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b)), _mm_mul_ps(c, c)),
        _mm_mul_ps(_mm_set1_ps(2.0f), _mm_mul_ps(a, b)));
    // The NaN of a zero side passes both bounds.
    const float4 r = KinemoStore(_mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_set1_ps(-1.0f), ratio)));
    return float4(float(std::acos(double(r.x))), float(std::acos(double(r.y))), float(std::acos(double(r.z))), float(std::acos(double(r.w))));
}
