/*
 * Turns a view into world-space culling planes, tests boxes against them and supplies the in-place
 * 4 x 4 matrix helpers. SetFromView derives the planes from the clip matrix and the selectors from
 * the planes, so a change to one calls for recomputing what follows from it. The box test reads
 * only planes, selectors and planeCount. Until SetFromView has run the planes are zero, each
 * distance comes out as 0 and finite boxes are culled.
 */
#include "Runtime/Camera/Occlusion/QueryCamera.h"

#include <cstring>

#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Runtime/Camera/Occlusion/OcclusionLanes.h"
#include "Runtime/Camera/Occlusion/OcclusionProcessor.h"

QueryCamera::QueryCamera()
{
    for (int i = 0; i < 16; ++i)
        clipMatrix[i] = (i % 5) == 0 ? 1.0f : 0.0f;
    std::memset(planes, 0, sizeof(planes));
    std::memset(selectors, 0, sizeof(selectors));
    // The identity is its own transpose, so a plain copy is enough.
    std::memcpy(transposedMatrix, clipMatrix, sizeof(transposedMatrix));
    position[0] = position[1] = position[2] = 0.0f;
    planeCount = kFrustumPlanes;
}

void QueryCamera::SetFromView(const OcclusionView& view)
{
    std::memcpy(position, view.position, sizeof(position));
    std::memcpy(clipMatrix, view.worldToClip, sizeof(clipMatrix));
    // The view's clip z runs from 0 to w, so the near side is z >= 0.
    static const float kClipPlanes[kFrustumPlanes][4] = {
        {0, 0, 1, 0}, {0, 0, -1, 1}, {1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}};
    // Each plane is a weighted sum of the clip matrix rows: the entry {-1, 0, 0, 1} gives row 3
    // minus row 0, whose dot product with a point is w - x, positive inside the right side. The
    // planes are not normalised, as the culling tests use only the sign of a distance.
    for (int p = 0; p < kFrustumPlanes; ++p)
        for (int k = 0; k < 4; ++k)
            planes[p][k] = ((kClipPlanes[p][0] * clipMatrix[k] + kClipPlanes[p][1] * clipMatrix[4 + k]) +
                            kClipPlanes[p][2] * clipMatrix[8 + k]) +
                           kClipPlanes[p][3] * clipMatrix[12 + k];
    // Extra planes past kMaxExtraPlanes are dropped. With 3 of them planeCount becomes 9 and rows
    // 9 to 21 are cleared, so no plane of an earlier view stays behind.
    const int extra = view.planeCount < OcclusionView::kMaxExtraPlanes ? int(view.planeCount)
                                                                       : int(OcclusionView::kMaxExtraPlanes);
    std::memcpy(planes[kFrustumPlanes], view.planes, sizeof(float) * 4 * size_t(extra));
    std::memset(planes[kFrustumPlanes + extra], 0, sizeof(float) * 4 * size_t(kMaxPlanes - kFrustumPlanes - extra));
    planeCount = kFrustumPlanes + extra;
    // A selector of 1 takes the box maximum on that axis and 0 the minimum, which yields the
    // corner farthest along the plane's normal. This has to come after the plane writes above.
    for (int p = 0; p < kMaxPlanes; ++p)
        for (int k = 0; k < 4; ++k)
            selectors[p][k] = planes[p][k] > 0.0f ? 1.0f : 0.0f;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            transposedMatrix[4 * r + c] = clipMatrix[4 * c + r];
}

namespace
{
// A plane's distance to its farthest corner is summed in lane order in both builds, so both
// decide every box alike; a distance that is not a number culls nothing.
template<class L>
bool IsBoxVisibleLanes(const QueryCamera& camera, const float boxMin[4], const float boxMax[4])
{
    const typename L::F mn = L::Load(boxMin);
    const typename L::F extent = L::Sub(L::Load(boxMax), mn);
    typename L::I culled = L::SetI(0);
    int p = 0;
    // Planes go in fours and the remainder singly: with 6 planes this loop takes 0 to 3 and the
    // next one takes 4 and 5.
    for (; p + 4 <= camera.planeCount; p += 4)
    {
        float distances[4];
        for (int k = 0; k < 4; ++k)
        {
            // For the plane (1, 0, 0, -5) and a box from x = 2 to 5 the selector is 1, the corner
            // x is 2 + 1 * 3 = 5 and the distance 5 - 5 = 0, which culls. Lane 3 of both corners
            // has to be 1 for the plane's constant to be added unscaled.
            const typename L::F corner = L::Add(mn, L::Mul(L::Load(camera.selectors[p + k]), extent));
            distances[k] = L::HSum(L::Mul(corner, L::Load(camera.planes[p + k])));
        }
        culled = L::Or(culled, L::CmpLE(L::Load(distances), L::Set(0.0f)));
    }
    for (; p < camera.planeCount; ++p)
    {
        const typename L::F corner = L::Add(mn, L::Mul(L::Load(camera.selectors[p]), extent));
        const float d = L::HSum(L::Mul(corner, L::Load(camera.planes[p])));
        culled = L::Or(culled, L::CmpLE(L::Set(d), L::Set(0.0f)));
    }
    return L::MaskBits(culled) == 0;
}
}

bool QueryCamera::IsBoxVisible(const float boxMin[4], const float boxMax[4]) const
{
    return OcclusionUsesSSE2() ? IsBoxVisibleLanes<SSE2Lanes>(*this, boxMin, boxMax)
                               : IsBoxVisibleLanes<ScalarLanes>(*this, boxMin, boxMax);
}

void Matrix4Transpose(float m[16])
{
    // Starting at r + 1 visits each pair across the diagonal once; a full range would swap the
    // pairs back again.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
        {
            const float t = m[4 * r + c];
            m[4 * r + c] = m[4 * c + r];
            m[4 * c + r] = t;
        }
}

void Matrix4Multiply(float a[16], const float b[16])
{
    // The products read whole columns of a, so the results gather in r and are copied last; b may
    // therefore be the same array as a.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = ((b[4 * i] * a[j] + b[4 * i + 1] * a[4 + j]) + b[4 * i + 2] * a[8 + j]) + b[4 * i + 3] * a[12 + j];
    std::memcpy(a, r, sizeof(r));
}

void Matrix4Invert(float m[16])
{
    // The comparison is exact, so a bottom row that is off by rounding takes the full path, as a
    // perspective matrix does.
    if (m[12] == 0.0f && m[13] == 0.0f && m[14] == 0.0f && m[15] == 1.0f)
    {
        const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
        const float c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
        const float invDet = 1.0f / (a * c00 + b * c01 + c * c02);
        float r[9] = {c00 * invDet, (c * h - b * i) * invDet, (b * f - c * e) * invDet,
                      c01 * invDet, (a * i - c * g) * invDet, (c * d - a * f) * invDet,
                      c02 * invDet, (b * g - a * h) * invDet, (a * e - b * d) * invDet};
        // The translation is saved first because the loop overwrites elements 3, 7 and 11. The new
        // one is the old one through the inverted 3 x 3 block, negated: an x scale of 2 with
        // translation 6 becomes 0.5 and -(0.5 * 6) = -3.
        const float tx = m[3], ty = m[7], tz = m[11];
        for (int row = 0; row < 3; ++row)
        {
            m[4 * row + 0] = r[3 * row + 0];
            m[4 * row + 1] = r[3 * row + 1];
            m[4 * row + 2] = r[3 * row + 2];
            m[4 * row + 3] = -((r[3 * row] * tx + r[3 * row + 1] * ty) + r[3 * row + 2] * tz);
        }
        m[12] = m[13] = m[14] = 0.0f;
        m[15] = 1.0f;
        return;
    }
    // Full inverse from the 2 x 2 minors of the upper and lower row pairs.
    const float s0 = m[0] * m[5] - m[4] * m[1], s1 = m[0] * m[6] - m[4] * m[2], s2 = m[0] * m[7] - m[4] * m[3];
    const float s3 = m[1] * m[6] - m[5] * m[2], s4 = m[1] * m[7] - m[5] * m[3], s5 = m[2] * m[7] - m[6] * m[3];
    const float c5 = m[10] * m[15] - m[14] * m[11], c4 = m[9] * m[15] - m[13] * m[11], c3 = m[9] * m[14] - m[13] * m[10];
    const float c2 = m[8] * m[15] - m[12] * m[11], c1 = m[8] * m[14] - m[12] * m[10], c0 = m[8] * m[13] - m[12] * m[9];
    // Each minor of rows 0 and 1 meets the minor of rows 2 and 3 over the other two columns: s0
    // covers columns 0 and 1, c5 columns 2 and 3.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    float r[16];
    r[0] = m[5] * c5 - m[6] * c4 + m[7] * c3;
    r[1] = -m[1] * c5 + m[2] * c4 - m[3] * c3;
    r[2] = m[13] * s5 - m[14] * s4 + m[15] * s3;
    r[3] = -m[9] * s5 + m[10] * s4 - m[11] * s3;
    r[4] = -m[4] * c5 + m[6] * c2 - m[7] * c1;
    r[5] = m[0] * c5 - m[2] * c2 + m[3] * c1;
    r[6] = -m[12] * s5 + m[14] * s2 - m[15] * s1;
    r[7] = m[8] * s5 - m[10] * s2 + m[11] * s1;
    r[8] = m[4] * c4 - m[5] * c2 + m[7] * c0;
    r[9] = -m[0] * c4 + m[1] * c2 - m[3] * c0;
    r[10] = m[12] * s4 - m[13] * s2 + m[15] * s0;
    r[11] = -m[8] * s4 + m[9] * s2 - m[11] * s0;
    r[12] = -m[4] * c3 + m[5] * c1 - m[6] * c0;
    r[13] = m[0] * c3 - m[1] * c1 + m[2] * c0;
    r[14] = -m[12] * s3 + m[13] * s1 - m[14] * s0;
    r[15] = m[8] * s3 - m[9] * s1 + m[10] * s0;
    // Up to here r is the adjugate; a determinant of exactly 1 needs no scaling.
    if (det != 1.0f)
    {
        const float invDet = 1.0f / det;
        for (float& v : r)
            v *= invDet;
    }
    std::memcpy(m, r, sizeof(r));
}
