/*
 * Finds visible objects by sending a square grid of rays from the camera position through the cell
 * graph. Run locates the start cell, then for each ray aims, resets the stack and the cell bits,
 * and lets TraceRay walk from cell to cell through the portals the ray meets. The object bits last
 * for the whole run, so an object is listed once however many rays hit it, while the cell bits
 * belong to a single ray. The worker and both bit sets live in the query's arena.
 */
#include "Runtime/Camera/Occlusion/RayTraversal.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Camera/Occlusion/OcclusionBits.h"
#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Runtime/Camera/Occlusion/OcclusionQuery.h"
#include "Runtime/Camera/Occlusion/QueryCamera.h"
#include "Runtime/Camera/Occlusion/VisibilityLookup.h"

using namespace OcclusionLayout;

namespace
{
// When an operand is not a number the comparison fails and the second argument is returned, so the
// argument order matters here and in Larger.
inline float Smaller(float a, float b) { return a < b ? a : b; }
inline float Larger(float a, float b) { return a > b ? a : b; }

// The far-plane point of clip (x, y) through the inverse clip matrix.
void FarPoint(const float inverse[16], float x, float y, float out[3])
{
    float p[4];
    // The clip point is (x, y, 1, 1): z equals w on the far plane, so the third and fourth columns
    // are added unscaled.
    for (int r = 0; r < 4; ++r)
        p[r] = inverse[4 * r] * x + inverse[4 * r + 1] * y + inverse[4 * r + 2] + inverse[4 * r + 3];
    for (int k = 0; k < 3; ++k)
        out[k] = p[k] / p[3];
}
}

RayTraversal::RayTraversal(OcclusionQuery& query, const float position[3], const QueryCamera& camera)
    : m_Query(query), m_Camera(camera)
{
    std::memcpy(m_Origin, position, sizeof(m_Origin));
    // Matrix4Invert works in place, so it gets a copy and the camera's matrix stays intact.
    std::memcpy(m_Inverse, camera.clipMatrix, sizeof(m_Inverse));
    Matrix4Invert(m_Inverse);
    float centre[3], a[3], b[3];
    FarPoint(m_Inverse, 0.0f, 0.0f, centre);
    FarPoint(m_Inverse, 1.0f, 1.0f, a);
    FarPoint(m_Inverse, -1.0f, 1.0f, b);
    // Rays lie 2 / 64 apart in clip space, so a 64th of the way from the centre to a corner is
    // half a ray spacing at the far plane. A corner 640 units away along an axis gives 10. The
    // larger of the two diagonals is kept per axis.
    for (int k = 0; k < 3; ++k)
        m_Footprint[k] = Larger(std::fabs((a[k] - centre[k]) / 64.0f), std::fabs((b[k] - centre[k]) / 64.0f));
    m_Direction[0] = m_Direction[1] = m_Direction[2] = 0.0f;
    m_Reciprocal[0] = m_Reciprocal[1] = m_Reciprocal[2] = 0.0f;
}

RayTraversal* RayTraversal::Create(OcclusionQuery& query, const float position[3], const QueryCamera& camera)
{
    // The mark is taken before the first allocation, so a failure of any of the three gives back
    // whatever the others took.
    uint8_t* mark = query.ArenaCursor();
    void* memory = query.ArenaAllocate(sizeof(RayTraversal));
    const OcclusionData& data = query.GetData();
    // Rounds up to whole words: 33 objects need (33 + 31) >> 5 = 2. The 4 bytes added to each
    // request keep it above zero when there are no objects or cells.
    const uint32_t objectWords = (data.GetObjectCount() + 31) >> 5;
    const uint32_t cells = FineCellCount(data);
    uint32_t* objectBits = static_cast<uint32_t*>(query.ArenaAllocate(size_t(objectWords) * 4 + 4));
    uint32_t* cellBits = static_cast<uint32_t*>(query.ArenaAllocate(size_t((cells + 31) >> 5) * 4 + 4));
    if (memory == nullptr || objectBits == nullptr || cellBits == nullptr)
    {
        query.ArenaRestore(mark);
        return nullptr;
    }
    RayTraversal* t = new (memory) RayTraversal(query, position, camera);
    t->m_ObjectCount = data.GetObjectCount();
    t->m_CellCount = cells;
    t->m_ObjectVisited = objectBits;
    t->m_CellVisited = cellBits;
    std::memset(objectBits, 0, size_t(objectWords) * 4 + 4);
    if (data.HasObjectBounds())
        t->m_ObjectBounds = data.GetInfoBlock() + data.InfoWord(kInfoObjectBounds);
    return t;
}

// The direction is left unnormalised, so t = 0 is the camera and t = 1 the far plane. A zero
// component gives an infinite reciprocal: with the origin strictly between that axis's box sides
// the two distances are infinite with opposite signs and do not limit the ray.
void RayTraversal::AimAt(float clipX, float clipY)
{
    float p[3];
    FarPoint(m_Inverse, clipX, clipY, p);
    float lengthSquared = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        m_Direction[k] = p[k] - m_Origin[k];
        m_Reciprocal[k] = 1.0f / m_Direction[k];
        lengthSquared += m_Direction[k] * m_Direction[k];
    }
    m_InvLengthSquared = 1.0f / lengthSquared;
}

bool RayTraversal::ClipRayToBox(const float boxMin[3], const float boxMax[3], float& tIn, float& tOut) const
{
    // Projects the box corner farthest along the ray; e is its t, or 0 when it lies behind the
    // origin. The box then grows by the footprint at that distance, so that small boxes between
    // neighbouring rays are still met: e = 0.5 with a footprint of 10 widens each side by 5.
    float along = 0.0f;
    for (int k = 0; k < 3; ++k)
        along += m_Direction[k] * ((m_Direction[k] < 0.0f ? boxMin[k] : boxMax[k]) - m_Origin[k]);
    const float e = Larger(0.0f, along * m_InvLengthSquared);
    // The caller's tIn is the lower limit of the interval, and it is overwritten even when the box
    // is missed.
    float tNear = tIn, tFar = FLT_MAX;
    for (int k = 0; k < 3; ++k)
    {
        const float widen = e * m_Footprint[k];
        const float t1 = (boxMin[k] - widen - m_Origin[k]) * m_Reciprocal[k];
        const float t2 = (boxMax[k] + widen - m_Origin[k]) * m_Reciprocal[k];
        tNear = Larger(tNear, Smaller(t1, t2));
        tFar = Smaller(tFar, Larger(t1, t2));
    }
    tIn = tNear;
    tOut = tFar;
    return tNear <= tFar;
}

uint32_t RayTraversal::Run(VisibleIndexList* list, const uint32_t* combined)
{
    OcclusionStartCell start;
    const uint32_t status = FindStartCell(m_Query, m_Origin, start);
    if (status != 0)
        return status;
    const uint32_t objectWords = (m_ObjectCount + 31) >> 5;
    // A set bit means skip, hence the inversion: a combined word of 5 leaves only objects 0 and 2
    // of that word to be reported. Without combined bits each object is a candidate.
    for (uint32_t w = 0; w < objectWords; ++w)
        m_ObjectVisited[w] = combined != nullptr ? ~combined[w] : 0u;
    CellWalker walker(m_Query, m_Origin);
    const uint32_t cellWords = (m_CellCount + 31) >> 5;
    for (int r = 0; r < kRaysPerSide; ++r)
        for (int c = 0; c < kRaysPerSide; ++c)
        {
            // Rays pass through the middle of their grid squares: c = 0 gives (0.5 / 64) * 2 - 1 =
            // -0.984375.
            const float x = ((float(c) + 0.5f) / 64.0f) * 2.0f - 1.0f;
            const float y = ((float(r) + 0.5f) / 64.0f) * 2.0f - 1.0f;
            AimAt(x, y);
            m_StackSize = 0;
            m_Stack[m_StackSize++] = {0.0f, start.tile, start.cell, start.global};
            std::memset(m_CellVisited, 0, size_t(cellWords) * 4);
            m_Dropped = 0;
            TraceRay(walker, list);
        }
    return 0;
}

void RayTraversal::TraceRay(CellWalker& walker, VisibleIndexList* list)
{
    while (m_StackSize > 0)
    {
        const Pending entry = m_Stack[--m_StackSize];
        // A cell can be pending twice when two portals lead to it, and the second entry is dropped
        // here. The range check has to precede TestBit, which would otherwise read past the cell
        // bits.
        if (!walker.MakeTileCurrent(entry.tile) || entry.global >= m_CellCount || TestBit(m_CellVisited, entry.global))
            continue;
        SetBit(m_CellVisited, entry.global);
        CellContents contents{nullptr, 0, nullptr, 0};
        if (!walker.ReadCell(entry.cell, contents))
            continue;
        // A null list skips the objects, but the walk through the portals goes on.
        for (uint32_t i = 0; list != nullptr && i < contents.objectCount; ++i)
        {
            const uint32_t object = contents.objects[i];
            if (object >= m_ObjectCount || TestBit(m_ObjectVisited, object))
                continue;
            // Without per-object bounds the objects of a reached cell are reported untested.
            bool hit = m_ObjectBounds == nullptr;
            if (!hit)
            {
                float mn[4], mx[4];
                std::memcpy(mn, m_ObjectBounds + size_t(object) * kObjectBoundsSize, sizeof(mn));
                std::memcpy(mx, m_ObjectBounds + size_t(object) * kObjectBoundsSize + 16, sizeof(mx));
                // Objects are tested from the ray's origin, not from entry.t, so one that reaches
                // back out of this cell still counts.
                float tIn = 0.0f, tOut = 0.0f;
                // The widened ray can meet a box lying just outside the view, so the box must pass
                // the camera's planes as well.
                hit = ClipRayToBox(mn, mx, tIn, tOut) && m_Camera.IsBoxVisible(mn, mx);
            }
            if (hit)
            {
                // Only a hit sets the bit; an object this ray misses stays open for later rays.
                SetBit(m_ObjectVisited, object);
                list->items[list->count++] = int32_t(object);
            }
        }
        for (uint32_t p = 0; p < contents.portalCount; ++p)
        {
            const uint8_t* record = contents.portals + size_t(p) * kPortalRecordSize;
            CellWalker::Target target;
            if (!walker.FollowPortal(record, m_CellVisited, m_CellCount, target))
                continue;
            // Starting at the entry's t keeps the ray moving forward: entered at 0.4, a portal box
            // spanning 0.1 to 0.3 is refused because 0.4 > 0.3. A dynamic target skips the box
            // test and inherits t unchanged.
            float t = entry.t;
            if (!target.dynamic)
            {
                float mn[4], mx[4], tOut = 0.0f;
                walker.PortalBox(record, mn, mx);
                if (!ClipRayToBox(mn, mx, t, tOut))
                    continue;
            }
            if (m_StackSize >= kStackCapacity)
            {
                // A full stack loses this branch for the current ray, though another portal may
                // still lead to the same cell. Run resets the count for each ray.
                ++m_Dropped;
                continue;
            }
            m_Stack[m_StackSize++] = {t, target.tile, target.cell, target.global};
        }
    }
}
