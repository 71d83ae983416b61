#pragma once
// The 4-lane operations that the occlusion geometry is written in, once over SSE2 registers
// and once over plain arrays that do the same operation lane by lane. Comparisons give
// all-ones or all-zero lanes; Min and Max choose like the processor's (a < b ? a : b), so
// both builds treat non-numbers alike. The only difference is Reciprocal: an estimate in the
// SSE2 build, a division (1 for w = 0) in the scalar build.
#include <cstdint>
#include <emmintrin.h>

// Coordinates are clamped to +-2^30 before truncation so that conversion stays defined.
static const float kLaneTruncLimit = 1073741824.0f;

struct ScalarLanes
{
    struct F { float v[4]; };
    struct I { int32_t v[4]; };

    static F Set(float a) { return {{a, a, a, a}}; }
    static F Set(float a, float b, float c, float d) { return {{a, b, c, d}}; }
    // Reads four floats, so p must have a readable fourth element even when only three matter; no
    // alignment is needed.
    static F Load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
    static I SetI(int32_t a) { return {{a, a, a, a}}; }
    // Each operation is spelled out lane by lane: no loop for the optimiser to turn into
    // vector code, so this build stays the plain one-lane-at-a-time reference.
#define VORNA_LANE(i, expr) [&] { const auto x = a.v[i]; const auto y = b.v[i]; return (expr); }()
// Defines one float operation from expr, written in x and y. VORNA_LANE binds these to lane i of
// variables named a and b, so the parameters must keep those names.
#define VORNA_LANES_F(name, expr) \
    static F name(F a, F b) { return {{VORNA_LANE(0, expr), VORNA_LANE(1, expr), VORNA_LANE(2, expr), VORNA_LANE(3, expr)}}; }
    // Min and Max return the second operand when the comparison fails, so Min(NaN, 5) is 5 but
    // Min(5, NaN) is NaN; swapping arguments can change a result.
    VORNA_LANES_F(Add, x + y)
    VORNA_LANES_F(Sub, x - y)
    VORNA_LANES_F(Mul, x * y)
    VORNA_LANES_F(Min, x < y ? x : y)
    VORNA_LANES_F(Max, x > y ? x : y)
#undef VORNA_LANES_F
#define VORNA_LANES_CMP(name, expr) \
    static I name(F a, F b) \
    { \
        return {{VORNA_LANE(0, (expr) ? -1 : 0), VORNA_LANE(1, (expr) ? -1 : 0), VORNA_LANE(2, (expr) ? -1 : 0), \
                 VORNA_LANE(3, (expr) ? -1 : 0)}}; \
    }
    VORNA_LANES_CMP(CmpGE, x >= y)
    VORNA_LANES_CMP(CmpLE, x <= y)
    VORNA_LANES_CMP(CmpGT, x > y)
#undef VORNA_LANES_CMP
#define VORNA_LANES_I(name, expr) \
    static I name(I a, I b) \
    { \
        return {{int32_t(VORNA_LANE(0, expr)), int32_t(VORNA_LANE(1, expr)), int32_t(VORNA_LANE(2, expr)), \
                 int32_t(VORNA_LANE(3, expr))}}; \
    }
    VORNA_LANES_I(And, x & y)
    VORNA_LANES_I(AndNot, ~x & y)
    VORNA_LANES_I(Or, x | y)
    VORNA_LANES_I(AddI, int32_t(uint32_t(x) + uint32_t(y)))
    VORNA_LANES_I(MinI, x < y ? x : y)
    VORNA_LANES_I(MaxI, x > y ? x : y)
#undef VORNA_LANES_I
#undef VORNA_LANE
    static float TruncLane(float x)
    {
        // A NaN fails the first comparison and becomes 2^30, just as in the vector build. The
        // limit is exact as a float and fits int32_t.
        x = x < kLaneTruncLimit ? x : kLaneTruncLimit;
        return x > -kLaneTruncLimit ? x : -kLaneTruncLimit;
    }
    // Tests the mask for non-zero, while the vector build ands bits; the two agree only for lanes
    // that are all ones or all zero, as comparisons give.
    static F AndF(I mask, F a)
    {
        return {{mask.v[0] != 0 ? a.v[0] : 0.0f, mask.v[1] != 0 ? a.v[1] : 0.0f, mask.v[2] != 0 ? a.v[2] : 0.0f,
                 mask.v[3] != 0 ? a.v[3] : 0.0f}};
    }
    // Negative zero also compares equal to 0 and gives 1.
    static float ReciprocalLane(float w) { return w == 0.0f ? 1.0f : 1.0f / w; }
    static F Reciprocal(F w)
    {
        return {{ReciprocalLane(w.v[0]), ReciprocalLane(w.v[1]), ReciprocalLane(w.v[2]), ReciprocalLane(w.v[3])}};
    }
    static I Trunc(F a)
    {
        return {{int32_t(TruncLane(a.v[0])), int32_t(TruncLane(a.v[1])), int32_t(TruncLane(a.v[2])),
                 int32_t(TruncLane(a.v[3]))}};
    }
    // Lane i sets bit i. The sign bit is tested rather than a < 0 so that -0.0 counts, as it does
    // for movemask: (-1, 2, -0.0, 3) gives 5.
    static int SignMask(F a)
    {
        int m = 0;
        for (int i = 0; i < 4; ++i)
            m |= (__builtin_signbit(a.v[i]) ? 1 : 0) << i;
        return m;
    }
    // Takes the top bit of each lane, so the mask (-1, 0, 0, -1) gives 9.
    static int MaskBits(I a)
    {
        int m = 0;
        for (int i = 0; i < 4; ++i)
            m |= (a.v[i] < 0 ? 1 : 0) << i;
        return m;
    }
    // Lane pairs (0, 2), (1, 3), then the two results, as the vector build's shuffles do.
    static float HMin(F a)
    {
        // For (4, 7, 2, 9) the pairs give 2 and 7, then 2. The pairing matters only with NaN: one
        // in lane 3 reaches the result, while one in lane 0, 1 or 2 alone does not.
        const float t0 = a.v[0] < a.v[2] ? a.v[0] : a.v[2], t1 = a.v[1] < a.v[3] ? a.v[1] : a.v[3];
        return t0 < t1 ? t0 : t1;
    }
    static float HMax(F a)
    {
        const float t0 = a.v[0] > a.v[2] ? a.v[0] : a.v[2], t1 = a.v[1] > a.v[3] ? a.v[1] : a.v[3];
        return t0 > t1 ? t0 : t1;
    }
    // Non-zero as soon as one lane has a bit set, which makes it an any-lane test on masks.
    static int32_t HOrI(I a) { return a.v[0] | a.v[1] | a.v[2] | a.v[3]; }
    static int32_t HMinI(I a)
    {
        // Integers have no unordered values, so a plain scan matches the pairwise vector form.
        int32_t m = a.v[0];
        for (int i = 1; i < 4; ++i)
            m = a.v[i] < m ? a.v[i] : m;
        return m;
    }
    static int32_t HMaxI(I a)
    {
        int32_t m = a.v[0];
        for (int i = 1; i < 4; ++i)
            m = a.v[i] > m ? a.v[i] : m;
        return m;
    }
    // Lane sums in the order ((0 + 1) + 2) + 3.
    static float HSum(F a) { return ((a.v[0] + a.v[1]) + a.v[2]) + a.v[3]; }
};

// The register build, limited to SSE2 instructions; what that set lacks is composed from compares
// and masks.
struct SSE2Lanes
{
    typedef __m128 F;
    typedef __m128i I;

    static F Set(float a) { return _mm_set1_ps(a); }
    // setr puts a in lane 0, matching the array order of ScalarLanes; _mm_set_ps would reverse the
    // lanes.
    static F Set(float a, float b, float c, float d) { return _mm_setr_ps(a, b, c, d); }
    static F Load(const float* p) { return _mm_loadu_ps(p); }
    static I SetI(int32_t a) { return _mm_set1_epi32(a); }
    static F Add(F a, F b) { return _mm_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F Mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F Min(F a, F b) { return _mm_min_ps(a, b); }
    static F Max(F a, F b) { return _mm_max_ps(a, b); }
    // The cast only relabels the register, so the all-ones pattern survives; a numeric conversion
    // would destroy the mask.
    static I CmpGE(F a, F b) { return _mm_castps_si128(_mm_cmpge_ps(a, b)); }
    static I CmpLE(F a, F b) { return _mm_castps_si128(_mm_cmple_ps(a, b)); }
    static I CmpGT(F a, F b) { return _mm_castps_si128(_mm_cmpgt_ps(a, b)); }
    static I And(I a, I b) { return _mm_and_si128(a, b); }
    // The first operand is the inverted one: AndNot(12, 10) is 2.
    static I AndNot(I a, I b) { return _mm_andnot_si128(a, b); }
    static I Or(I a, I b) { return _mm_or_si128(a, b); }
    static I AddI(I a, I b) { return _mm_add_epi32(a, b); }
    static I MinI(I a, I b)
    {
        // SSE2 has no 32-bit signed minimum, so the compare mask takes a where it is less and b
        // elsewhere.
        const I lt = _mm_cmplt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(lt, a), _mm_andnot_si128(lt, b));
    }
    static I MaxI(I a, I b)
    {
        const I gt = _mm_cmpgt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(gt, a), _mm_andnot_si128(gt, b));
    }
    static F AndF(I mask, F a) { return _mm_and_ps(_mm_castsi128_ps(mask), a); }
    // An estimate with a relative error of up to 1.5 * 2^-12. A zero lane gives an infinity of its
    // sign here, not 1.
    static F Reciprocal(F w) { return _mm_rcp_ps(w); }
    static I Trunc(F a)
    {
        // Without the clamp an out-of-range lane would convert to the most negative integer, even
        // from a large positive value. The constant stays second so that NaN becomes the limit.
        a = _mm_min_ps(a, _mm_set1_ps(kLaneTruncLimit));
        a = _mm_max_ps(a, _mm_set1_ps(-kLaneTruncLimit));
        return _mm_cvttps_epi32(a);
    }
    static int SignMask(F a) { return _mm_movemask_ps(a); }
    static int MaskBits(I a) { return _mm_movemask_ps(_mm_castsi128_ps(a)); }
    static float HMin(F a)
    {
        // The shuffle swaps the register halves, so lanes 0 and 1 of t hold the minima of (0, 2)
        // and (1, 3); the next step brings lane 1 down to lane 0.
        const F t = _mm_min_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_cvtss_f32(_mm_min_ss(t, _mm_shuffle_ps(t, t, _MM_SHUFFLE(0, 0, 0, 1))));
    }
    static float HMax(F a)
    {
        const F t = _mm_max_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_cvtss_f32(_mm_max_ss(t, _mm_shuffle_ps(t, t, _MM_SHUFFLE(0, 0, 0, 1))));
    }
    static int32_t HOrI(I a)
    {
        const I t = _mm_or_si128(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_cvtsi128_si32(_mm_or_si128(t, _mm_shuffle_epi32(t, _MM_SHUFFLE(0, 0, 0, 1))));
    }
    static int32_t HMinI(I a)
    {
        const I t = MinI(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_cvtsi128_si32(MinI(t, _mm_shuffle_epi32(t, _MM_SHUFFLE(0, 0, 0, 1))));
    }
    static int32_t HMaxI(I a)
    {
        const I t = MaxI(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_cvtsi128_si32(MaxI(t, _mm_shuffle_epi32(t, _MM_SHUFFLE(0, 0, 0, 1))));
    }
    static float HSum(F a)
    {
        // Summed in scalar order because float addition rounds at each step and another grouping
        // could change the last bits. _mm_store_ps needs the 16-byte alignment.
        alignas(16) float v[4];
        _mm_store_ps(v, a);
        return ((v[0] + v[1]) + v[2]) + v[3];
    }
};
