/*
 * Prepares the two kinds of occlusion buffer and answers whether a box may be seen through them.
 * Preparation leaves a state in which nothing is culled except by the camera, until depths or grid
 * cells are filled in. Both tests first reject boxes the stored camera cannot see and return true
 * where the buffer holds no knowledge. The depth test then compares the box's nearest depth with
 * each pixel it covers, while the grid test looks for a set cell in the box or on the grid faces
 * behind which it lies.
 */
#include "Runtime/Camera/Occlusion/OcclusionBuffer.h"

#include <cfloat>
#include <cstring>

// For non-negative floats the bit patterns sort like the values, so keys compare as plain
// integers. The low 16 bits are cut off: 1.0 gives 0x3F80, as do depths slightly above it, which
// is why the tests count equal keys as visible.
uint16_t OcclusionDepthKey(float depth)
{
    uint32_t bits;
    std::memcpy(&bits, &depth, 4);
    return uint16_t(bits >> 16);
}

void PrepareDepthRaster(uint8_t* view, const QueryCamera& camera, const float worldBounds[6])
{
    std::memset(view, 0, kOcclusionBufferHeaderSize);
    view[kOcclusionBufferDepthFlag] = 1;
    OcclusionDepthBody& body = DepthBody(view);
    body.camera = camera;
    std::memcpy(body.worldBounds, worldBounds, sizeof(body.worldBounds));
    body.valid = 1;
    // No key exceeds 0xFFFF, so a pixel that is never written hides nothing.
    for (uint16_t& key : body.keys)
        key = 0xFFFF;
}

void PrepareGrid(uint8_t* view, const QueryCamera& camera)
{
    std::memset(view, 0, kOcclusionBufferHeaderSize);
    view[kOcclusionBufferGridFlag] = 1;
    OcclusionGridBody& body = GridBody(view);
    body.camera = camera;
    // The cell bits and bounds stay unwritten here; zero dimensions make the grid test return
    // before it reads them.
    body.nx = body.ny = body.nz = 0;
    body.cameraValid = 1;
}

namespace
{
const float kDepthTestLimit = 3.3230699894622794e+35f; // 2^118

bool IsModest(float v)
{
    // A NaN fails both comparisons, so such a box is reported visible before any projection.
    return v >= -kDepthTestLimit && v <= kDepthTestLimit;
}
}

bool IsBoxVisibleInDepthRaster(const uint8_t* view, const float boxMin[3], const float boxMax[3])
{
    const OcclusionDepthBody& body = DepthBody(view);
    if (body.valid == 0)
        return true;
    for (int k = 0; k < 3; ++k)
        if (!IsModest(boxMin[k]) || !IsModest(boxMax[k]))
            return true;
    alignas(16) const float mn[4] = {boxMin[0], boxMin[1], boxMin[2], 1.0f};
    alignas(16) const float mx[4] = {boxMax[0], boxMax[1], boxMax[2], 1.0f};
    RasterRect rect;
    body.camera.ProjectBoxForDepthTest(rect, mn, mx);
    if (!body.camera.IsBoxVisible(mn, mx))
        return false;
    // The raster knows nothing of space outside the data.
    for (int k = 0; k < 3; ++k)
        if (boxMin[k] < body.worldBounds[k] || boxMax[k] > body.worldBounds[3 + k])
            return true;
    const uint16_t nearest = OcclusionDepthKey(body.camera.BoxNearestDepth(mn, mx));
    // x1 and y1 are exclusive. Clipping to the raster keeps the indices below inside keys.
    const int32_t x0 = rect.x0 > 0 ? rect.x0 : 0, y0 = rect.y0 > 0 ? rect.y0 : 0;
    const int32_t x1 = rect.x1 < kOcclusionRasterSize ? rect.x1 : kOcclusionRasterSize;
    const int32_t y1 = rect.y1 < kOcclusionRasterSize ? rect.y1 : kOcclusionRasterSize;
    if (x0 >= x1 || y0 >= y1)
        return false;
    // A cheap early exit on the first corner; the loop would reach the same pixel.
    if (body.keys[OcclusionRasterIndex(uint32_t(x0), uint32_t(y0))] >= nearest)
        return true;
    for (int32_t y = y0; y < y1; ++y)
    {
        int32_t x = x0;
        // Columns go in pairs, and an odd last one is tested after the loop: 3 to 7 is read as
        // 3-4, 5-6, then 7.
        for (; x + 1 < x1; x += 2)
            if (body.keys[OcclusionRasterIndex(uint32_t(x), uint32_t(y))] >= nearest ||
                body.keys[OcclusionRasterIndex(uint32_t(x + 1), uint32_t(y))] >= nearest)
                return true;
        if (x < x1 && body.keys[OcclusionRasterIndex(uint32_t(x), uint32_t(y))] >= nearest)
            return true;
    }
    return false;
}

namespace
{
// Maps positions to cells of a grid body and tests their bits. It refers to the body without
// copying it, so the view must outlive it.
struct GridView
{
    const OcclusionGridBody& body;
    int32_t n[3];

    // trunc((p - min) / ((1 / n) * (max - min))) clamped to 0 ... n - 1; a non-number goes to 0.
    int32_t Cell(int axis, float p) const
    {
        // With 4 cells over 0 to 8 the size is 2: p = 5 gives 2.5 and cell 2, while p = 8 gives 4
        // and is held to cell 3. Both limits are tested before the conversion, because converting
        // an out-of-range float to an integer is undefined.
        const float size = (1.0f / float(n[axis])) * (body.bounds[3 + axis] - body.bounds[axis]);
        const float f = (p - body.bounds[axis]) / size;
        if (!(f >= 1.0f))
            return 0;
        if (f >= float(n[axis] - 1))
            return n[axis] - 1;
        return int32_t(f);
    }
    bool IsSet(uint32_t cell) const { return (body.bits[cell >> 5] >> (cell & 31)) & 1; }
    // Whether a cell bit is set between the cells of a and b (inclusive, x outermost).
    bool AnyCellSet(const float a[3], const float b[3]) const
    {
        const int32_t x0 = Cell(0, a[0]), y0 = Cell(1, a[1]), z0 = Cell(2, a[2]);
        const int32_t x1 = Cell(0, b[0]), y1 = Cell(1, b[1]), z1 = Cell(2, b[2]);
        // x varies fastest in the bit index although its loop is outermost: in a 4 x 3 x 2 grid,
        // cell (1, 2, 1) is bit 1 + 4 * (2 + 3 * 1) = 21.
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t z = z0; z <= z1; ++z)
                    if (IsSet(uint32_t(x + n[0] * (y + n[1] * z))))
                        return true;
        return false;
    }
};
}

namespace
{
// [lo, hi] clipped to the grid's bounds; empty on some axis, the fallback corner for both ends.
void ClipToGrid(const float lo[3], const float hi[3], const float fallback[3], const float gmin[3],
                const float gmax[3], float outLo[3], float outHi[3])
{
    bool empty = false;
    for (int k = 0; k < 3; ++k)
    {
        outLo[k] = lo[k] > gmin[k] ? lo[k] : gmin[k];
        outHi[k] = hi[k] < gmax[k] ? hi[k] : gmax[k];
        empty = empty || outHi[k] < outLo[k];
    }
    // The fallback may lie outside the grid; Cell then clamps it to a border cell, so one cell is
    // still tested.
    if (empty)
        for (int k = 0; k < 3; ++k)
            outLo[k] = outHi[k] = fallback[k];
}
}

bool IsBoxVisibleInVolumeGrid(const uint8_t* view, const float boxMin[3], const float boxMax[3])
{
    const OcclusionGridBody& body = GridBody(view);
    if (body.cameraValid != 0)
    {
        alignas(16) const float mn[4] = {boxMin[0], boxMin[1], boxMin[2], 1.0f};
        alignas(16) const float mx[4] = {boxMax[0], boxMax[1], boxMax[2], 1.0f};
        if (!body.camera.IsBoxVisible(mn, mx))
            return false;
    }
    // No grid (or one the bit words cannot hold): nothing to cull by.
    if (body.nx <= 0 || body.ny <= 0 || body.nz <= 0 ||
        int64_t(body.nx) * body.ny * body.nz > int64_t(kOcclusionGridMaxCells))
        return true;
    const GridView grid{body, {body.nx, body.ny, body.nz}};
    const float* gmin = body.bounds;
    const float* gmax = body.bounds + 3;
    bool inside = true, overlaps = true;
    for (int k = 0; k < 3; ++k)
    {
        inside = inside && boxMin[k] >= gmin[k] && boxMax[k] <= gmax[k];
        overlaps = overlaps && boxMax[k] > gmin[k] && boxMin[k] <= gmax[k];
    }
    // A box wholly inside is decided by its own cells alone; the face test below is for boxes that
    // reach outside.
    if (inside)
        return grid.AnyCellSet(boxMin, boxMax);
    if (overlaps)
    {
        float lo[3], hi[3];
        ClipToGrid(boxMin, boxMax, boxMin, gmin, gmax, lo, hi);
        if (grid.AnyCellSet(lo, hi))
            return true;
    }
    // Where the lines from the camera through the box's outside corners cross each grid face.
    const float* eye = body.camera.position;
    // Faces 0 to 2 are the minimum x, y, z sides and 3 to 5 the maximum ones; b and c are the two
    // axes within the face.
    for (int face = 0; face < 6; ++face)
    {
        const int a = face % 3, b = (a + 1) % 3, c = (a + 2) % 3;
        const bool minFace = face < 3;
        const float plane = minFace ? gmin[a] : gmax[a];
        float lo[3], hi[3];
        lo[a] = hi[a] = plane;
        lo[b] = lo[c] = FLT_MAX;
        hi[b] = hi[c] = -FLT_MAX;
        int counted = 0;
        for (int j = 0; j < 8; ++j)
        {
            const float p[3] = {(j & 1) ? boxMax[0] : boxMin[0], (j & 2) ? boxMax[1] : boxMin[1],
                                (j & 4) ? boxMax[2] : boxMin[2]};
            // Negative means the corner lies beyond this face; corners on or inside its plane are
            // skipped.
            const float distance = minFace ? p[a] - plane : plane - p[a];
            if (!(distance < 0.0f))
                continue;
            const float along = p[a] - eye[a];
            // A line parallel to the face crosses it nowhere: the box counts as visible.
            if (along == 0.0f)
                return true;
            // With the eye at 5, the plane at 10 and the corner at 15, t is 0.5: an eye at 1 and a
            // corner at 3 on axis b cross at 2.
            const float t = (plane - eye[a]) / along;
            const float qb = eye[b] + t * (p[b] - eye[b]), qc = eye[c] + t * (p[c] - eye[c]);
            lo[b] = qb < lo[b] ? qb : lo[b];
            hi[b] = qb > hi[b] ? qb : hi[b];
            lo[c] = qc < lo[c] ? qc : lo[c];
            hi[c] = qc > hi[c] ? qc : hi[c];
            ++counted;
        }
        // Skips faces with no corner beyond them, whose lo and hi still hold the FLT_MAX start
        // values, and faces the crossing rectangle misses.
        if (counted == 0 || !(lo[b] <= gmax[b] && gmin[b] <= hi[b] && lo[c] <= gmax[c] && gmin[c] <= hi[c]))
            continue;
        float clo[3], chi[3];
        ClipToGrid(lo, hi, lo, gmin, gmax, clo, chi);
        // On the face axis both ends equal the plane, so only the layer of cells along that face
        // is examined.
        if (grid.AnyCellSet(clo, chi))
            return true;
    }
    return false;
}
