// Projections of boxes and portals onto the 128 x 128 occlusion rasters, written once over
// 4-lane operations (OcclusionLanes.h) and run in the SSE2 or the scalar build.
#include <cstring>

#include "Runtime/Camera/Occlusion/OcclusionLanes.h"
#include "Runtime/Camera/Occlusion/OcclusionProcessor.h"
#include "Runtime/Camera/Occlusion/QueryCamera.h"

// The steps pass their lane groups by value and return their results, never through
// references: GCC 12.2's inter-procedural analysis loses the reads of a struct member that is
// passed on by value from a reference parameter (so the caller's stores to the referenced
// temporary were dropped and the callee read uninitialised lanes) whenever a step was not
// inlined. The override lets a test build every step out of line.
#ifndef VORNA_LANES_INLINE
#define VORNA_LANES_INLINE inline
#endif

namespace
{
enum : int32_t
{
    kSideLeft = 0x00000F,
    kSideRight = 0x0000F0,
    kSideBottom = 0x000F00,
    kSideTop = 0x00F000,
    kSideNear = 0x0F0000,
    kSideFar = 0xF00000,
    kAllSides = 0xFFFFFF,
};

// Four corners in clip space.
template<class L>
struct ClipGroup
{
    typename L::F x, y, z, w;
};

template<class L>
VORNA_LANES_INLINE typename L::F ClipRow(const float* row, typename L::F px, typename L::F py, typename L::F pz)
{
    return L::Add(L::Add(L::Add(L::Mul(L::Set(row[0]), px), L::Mul(L::Set(row[1]), py)), L::Mul(L::Set(row[2]), pz)),
                  L::Set(row[3]));
}

template<class L>
VORNA_LANES_INLINE ClipGroup<L> ToClip(const float* m, typename L::F px, typename L::F py, typename L::F pz)
{
    ClipGroup<L> g;
    g.x = ClipRow<L>(m, px, py, pz);
    g.y = ClipRow<L>(m + 4, px, py, pz);
    g.z = ClipRow<L>(m + 8, px, py, pz);
    g.w = ClipRow<L>(m + 12, px, py, pz);
    return g;
}

// Per corner: all-ones lanes where each side test passes.
template<class L>
struct SideTests
{
    typename L::I left, right, bottom, top;
};

template<class L>
VORNA_LANES_INLINE SideTests<L> Sides(ClipGroup<L> g)
{
    const typename L::F zero = L::Set(0.0f);
    SideTests<L> s;
    s.left = L::CmpGE(L::Add(g.x, g.w), zero);
    s.right = L::CmpLE(g.x, g.w);
    s.bottom = L::CmpGE(L::Add(g.y, g.w), zero);
    s.top = L::CmpLE(g.y, g.w);
    return s;
}

template<class L>
VORNA_LANES_INLINE typename L::I SideMask(ClipGroup<L> g, SideTests<L> s, bool portalNear)
{
    const typename L::F zero = L::Set(0.0f);
    typename L::I m = L::And(s.left, L::SetI(kSideLeft));
    m = L::Or(m, L::And(s.right, L::SetI(kSideRight)));
    m = L::Or(m, L::And(s.bottom, L::SetI(kSideBottom)));
    m = L::Or(m, L::And(s.top, L::SetI(kSideTop)));
    m = L::Or(m, L::And(L::CmpGE(portalNear ? g.w : g.z, zero), L::SetI(kSideNear)));
    m = L::Or(m, L::And(L::CmpLE(g.z, g.w), L::SetI(kSideFar)));
    return m;
}

// Raster coordinates: (v / w) * 63.5 + 63.5 with the build's reciprocal.
template<class L>
struct RasterPoints
{
    typename L::F x, y;
};

template<class L>
VORNA_LANES_INLINE RasterPoints<L> RasterCoordinates(ClipGroup<L> g)
{
    const typename L::F iw = L::Reciprocal(g.w);
    const typename L::F half = L::Set(63.5f);
    RasterPoints<L> p;
    p.x = L::Add(L::Mul(L::Mul(g.x, iw), half), half);
    p.y = L::Add(L::Mul(L::Mul(g.y, iw), half), half);
    return p;
}

// value where mask is set, other where it is not.
template<class L>
VORNA_LANES_INLINE typename L::I Select(typename L::I mask, typename L::I value, typename L::I other)
{
    return L::Or(L::And(mask, value), L::AndNot(mask, other));
}

// Running bounds of the inclusive (or, with edge 128 and highOffset 1, half-open) contributions.
template<class L>
struct RectBounds
{
    typename L::I lowX, lowY, highX, highY;
};

template<class L>
VORNA_LANES_INLINE RectBounds<L> Contributions(SideTests<L> s, RasterPoints<L> p, int32_t edge, int32_t highOffset)
{
    const typename L::I px = L::Trunc(p.x), py = L::Trunc(p.y);
    const typename L::I zero = L::SetI(0), far = L::SetI(edge), offset = L::SetI(highOffset);
    // Low: 0 when failing the low side, the pixel when passing the high side, else the edge.
    RectBounds<L> b;
    b.lowX = Select<L>(s.left, Select<L>(s.right, px, far), zero);
    b.highX = Select<L>(s.right, Select<L>(s.left, L::AddI(px, offset), zero), far);
    b.lowY = Select<L>(s.bottom, Select<L>(s.top, py, far), zero);
    b.highY = Select<L>(s.top, Select<L>(s.bottom, L::AddI(py, offset), zero), far);
    return b;
}

template<class L>
VORNA_LANES_INLINE RectBounds<L> Merge(RectBounds<L> a, RectBounds<L> b)
{
    RectBounds<L> m;
    m.lowX = L::MinI(a.lowX, b.lowX);
    m.lowY = L::MinI(a.lowY, b.lowY);
    m.highX = L::MaxI(a.highX, b.highX);
    m.highY = L::MaxI(a.highY, b.highY);
    return m;
}

template<class L>
VORNA_LANES_INLINE RasterRect ToRect(RectBounds<L> b)
{
    const int32_t x0 = L::HMinI(b.lowX), y0 = L::HMinI(b.lowY);
    const int32_t x1 = L::HMaxI(b.highX), y1 = L::HMaxI(b.highY);
    return {x0 > 0 ? x0 : 0, y0 > 0 ? y0 : 0, x1 > 0 ? x1 : 0, y1 > 0 ? y1 : 0};
}

// The two corner groups of a box: z = min.z and z = max.z, lanes (min, min), (max, min),
// (min, max), (max, max) in x and y.
template<class L>
struct BoxCorners
{
    ClipGroup<L> a, b;
};

template<class L>
VORNA_LANES_INLINE BoxCorners<L> BoxGroups(const float* m, const float boxMin[4], const float boxMax[4])
{
    const typename L::F x = L::Set(boxMin[0], boxMax[0], boxMin[0], boxMax[0]);
    const typename L::F y = L::Set(boxMin[1], boxMin[1], boxMax[1], boxMax[1]);
    return {ToClip<L>(m, x, y, L::Set(boxMin[2])), ToClip<L>(m, x, y, L::Set(boxMax[2]))};
}

// Extra planes: the distance of the box corner farthest along each plane's normal, summed in
// lane order; exactly 0 passes. Shared by both builds.
VORNA_LANES_INLINE bool PassesExtraPlanes(const QueryCamera& camera, const float boxMin[4], const float boxMax[4])
{
    for (int i = QueryCamera::kFrustumPlanes; i < camera.planeCount; ++i)
    {
        const float* p = camera.planes[i];
        float c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = p[k] > 0.0f ? boxMax[k] : boxMin[k];
        const float d = ((p[0] * c[0] + p[1] * c[1]) + p[2] * c[2]) + p[3] * c[3];
        if (d < 0.0f)
            return false;
    }
    return true;
}

template<class L>
VORNA_LANES_INLINE bool ProjectBoxLanes(const QueryCamera& camera, RasterRect& rect, const float boxMin[4], const float boxMax[4])
{
    const BoxCorners<L> corners = BoxGroups<L>(camera.clipMatrix, boxMin, boxMax);
    const ClipGroup<L> a = corners.a, b = corners.b;
    const SideTests<L> sa = Sides<L>(a), sb = Sides<L>(b);
    if (L::HOrI(L::Or(SideMask<L>(a, sa, false), SideMask<L>(b, sb, false))) != kAllSides)
        return false;
    if (!PassesExtraPlanes(camera, boxMin, boxMax))
        return false;
    rect = ToRect<L>(Merge<L>(Contributions<L>(sa, RasterCoordinates<L>(a), 127, 0),
                              Contributions<L>(sb, RasterCoordinates<L>(b), 127, 0)));
    return true;
}

template<class L>
VORNA_LANES_INLINE bool ProjectPortalLanes(const QueryCamera& camera, RasterRect& rect, float& key, const uint32_t record[4],
                        const PortalDequantFrame& frame)
{
    const uint32_t axisBits = record[0] >> 30;
    const int a = axisBits == 0 ? 0 : axisBits == 1 ? 1 : 2;
    const float p = float(record[1] & 0xFFFF);
    const float uLo = float(record[2] >> 16), uHi = float(record[2] & 0xFFFF);
    const float vLo = float(record[3] >> 16), vHi = float(record[3] & 0xFFFF);
    typename L::F fraction[3];
    fraction[a] = L::Set(p);
    fraction[(a + 1) % 3] = L::Set(uLo, uHi, uHi, uLo);
    fraction[(a + 2) % 3] = L::Set(vLo, vLo, vHi, vHi);
    typename L::F world[3];
    for (int k = 0; k < 3; ++k)
        world[k] = L::Add(L::Load(frame.values[k]), L::Mul(L::Load(frame.values[3 + k]), fraction[k]));
    const ClipGroup<L> g = ToClip<L>(camera.clipMatrix, world[0], world[1], world[2]);
    const SideTests<L> s = Sides<L>(g);
    if (L::HOrI(SideMask<L>(g, s, true)) != kAllSides)
        return false;
    const float wSum = L::HSum(g.w);
    key = wSum > 0.0f ? wSum : 0.0f;
    rect = ToRect<L>(Contributions<L>(s, RasterCoordinates<L>(g), 127, 0));
    return true;
}

template<class L>
VORNA_LANES_INLINE int ProjectBoxForDepthTestLanes(const QueryCamera& camera, RasterRect& rect, const float boxMin[4],
                                const float boxMax[4])
{
    const BoxCorners<L> corners = BoxGroups<L>(camera.clipMatrix, boxMin, boxMax);
    const ClipGroup<L> a = corners.a, b = corners.b;
    const RasterPoints<L> pa = RasterCoordinates<L>(a), pb = RasterCoordinates<L>(b);
    const typename L::F ax = pa.x, ay = pa.y, bx = pb.x, by = pb.y;
    if (L::SignMask(L::Min(a.w, b.w)) == 0)
    {
        const float minX = L::HMin(L::Min(ax, bx)), minY = L::HMin(L::Min(ay, by));
        const float maxX = L::HMax(L::Max(ax, bx)), maxY = L::HMax(L::Max(ay, by));
        const typename L::I r = L::Trunc(L::Add(L::Set(minX, minY, maxX, maxY), L::Set(-0.5f, -0.5f, 1.5f, 1.5f)));
        int32_t v[4];
        std::memcpy(v, &r, sizeof(v));
        rect = {v[0], v[1], v[2], v[3]};
        return 1;
    }
    rect = ToRect<L>(Merge<L>(Contributions<L>(Sides<L>(a), pa, 128, 1), Contributions<L>(Sides<L>(b), pb, 128, 1)));
    return 2;
}

// Clip z of the eight corners (third row of the clip matrix, not divided by w), reduced by
// minimum or maximum; never below 0.
template<class L>
VORNA_LANES_INLINE typename L::F CornerDepths(const float* row, const float boxMin[4], const float boxMax[4], float z)
{
    const typename L::F x = L::Set(boxMin[0], boxMax[0], boxMin[0], boxMax[0]);
    const typename L::F y = L::Set(boxMin[1], boxMin[1], boxMax[1], boxMax[1]);
    return ClipRow<L>(row, x, y, L::Set(z));
}

template<class L>
VORNA_LANES_INLINE float BoxDepthLanes(const QueryCamera& camera, const float boxMin[4], const float boxMax[4], bool farthest)
{
    const float* row = camera.clipMatrix + 8;
    const typename L::F a = CornerDepths<L>(row, boxMin, boxMax, boxMin[2]);
    const typename L::F b = CornerDepths<L>(row, boxMin, boxMax, boxMax[2]);
    const float d = farthest ? L::HMax(L::Max(a, b)) : L::HMin(L::Min(a, b));
    return d > 0.0f ? d : 0.0f;
}
}

float QueryCamera::BoxNearestDepth(const float boxMin[4], const float boxMax[4]) const
{
    return OcclusionUsesSSE2() ? BoxDepthLanes<SSE2Lanes>(*this, boxMin, boxMax, false)
                               : BoxDepthLanes<ScalarLanes>(*this, boxMin, boxMax, false);
}

float QueryCamera::BoxFarthestDepth(const float boxMin[4], const float boxMax[4]) const
{
    return OcclusionUsesSSE2() ? BoxDepthLanes<SSE2Lanes>(*this, boxMin, boxMax, true)
                               : BoxDepthLanes<ScalarLanes>(*this, boxMin, boxMax, true);
}

bool QueryCamera::ProjectBox(RasterRect& rect, const float boxMin[4], const float boxMax[4]) const
{
    return OcclusionUsesSSE2() ? ProjectBoxLanes<SSE2Lanes>(*this, rect, boxMin, boxMax)
                               : ProjectBoxLanes<ScalarLanes>(*this, rect, boxMin, boxMax);
}

bool QueryCamera::ProjectPortal(RasterRect& rect, float& key, const uint32_t record[4],
                                const PortalDequantFrame& frame) const
{
    return OcclusionUsesSSE2() ? ProjectPortalLanes<SSE2Lanes>(*this, rect, key, record, frame)
                               : ProjectPortalLanes<ScalarLanes>(*this, rect, key, record, frame);
}

int QueryCamera::ProjectBoxForDepthTest(RasterRect& rect, const float boxMin[4], const float boxMax[4]) const
{
    return OcclusionUsesSSE2() ? ProjectBoxForDepthTestLanes<SSE2Lanes>(*this, rect, boxMin, boxMax)
                               : ProjectBoxForDepthTestLanes<ScalarLanes>(*this, rect, boxMin, boxMax);
}
