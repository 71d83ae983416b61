// OcclusionQuery::QueryVisibility: the stages of the mode word in their fixed order, fed one
// into the next, with the frustum-culled fallback whenever a stage cannot answer.
#include <cstring>
#include <new>
#include <xmmintrin.h>

#include "Runtime/Camera/Occlusion/OcclusionBuffer.h"
#include "Runtime/Camera/Occlusion/OcclusionProcessor.h"
#include "Runtime/Camera/Occlusion/OcclusionQuery.h"
#include "Runtime/Camera/Occlusion/PortalTraversal.h"
#include "Runtime/Camera/Occlusion/QueryCamera.h"
#include "Runtime/Camera/Occlusion/RayTraversal.h"
#include "Runtime/Camera/Occlusion/VisibilityLookup.h"

using namespace OcclusionLayout;

namespace
{
const uint32_t kExceptionMaskBits = 0x1F80; // the six mask bits of the SSE control register

// The object's stored bounds (both 4-float groups as stored) against the camera's planes.
bool ObjectPassesFrustum(const QueryCamera& camera, const uint8_t* bounds, uint32_t object)
{
    float mn[4], mx[4];
    std::memcpy(mn, bounds + size_t(object) * kObjectBoundsSize, sizeof(mn));
    std::memcpy(mx, bounds + size_t(object) * kObjectBoundsSize + 16, sizeof(mx));
    return camera.IsBoxVisible(mn, mx);
}

// Restores the caller's exception masks on every way out of the query.
class FloatingPointMasks
{
public:
    // Without vector support the control register is neither read nor written, and saved becomes
    // 0. Otherwise the six mask bits are all set, so a floating-point exception inside the query
    // raises no trap, and saved keeps just the caller's mask bits.
    FloatingPointMasks(bool vector, uint32_t& saved) : m_Vector(vector)
    {
        if (!m_Vector)
        {
            saved = 0;
            return;
        }
        const uint32_t csr = _mm_getcsr();
        saved = csr & kExceptionMaskBits;
        m_Saved = saved;
        _mm_setcsr(csr | kExceptionMaskBits);
    }
    ~FloatingPointMasks()
    {
        // The register is read again here, so rounding mode and sticky flags stay as the query
        // left them; just the mask bits go back to their old values.
        if (m_Vector)
            _mm_setcsr((_mm_getcsr() & ~kExceptionMaskBits) | m_Saved);
    }

private:
    bool m_Vector;
    uint32_t m_Saved = 0;
};
}

uint32_t OcclusionQuery::QueryVisibility(uint32_t mode, VisibleIndexList* objects, const OcclusionView& view)
{
    // A mode with the PVS bit and a portal or ray bit is not pvsOnly: the row is then an input of
    // the traversal rather than the answer.
    const bool pvsOnly = (mode & kQueryModePVS) != 0 && (mode & (kQueryModePortals | kQueryModeRays)) == 0;
    const bool traversal = (mode & (kQueryModePortals | kQueryModeRays)) != 0;
    m_Fixed.status = 0;
    const FloatingPointMasks masks(OcclusionUsesSSE2(), m_Fixed.savedFloatingPointMasks);
    // Gives the query the whole arena up to its end. Such a query also passes useCache as false to
    // the lookup, because the decoded-row cache lives at the arena's top.
    if (!pvsOnly)
        m_Fixed.arenaLimit = m_Fixed.arenaEnd;

    QueryCamera camera;
    camera.SetFromView(view);
    // A list that was not requested is treated as absent, so the later stages need to test just
    // this one pointer.
    VisibleIndexList* list = objects != nullptr && objects->IsRequested() ? objects : nullptr;
    if (list != nullptr)
        list->count = 0;
    uint8_t* buffer = m_Fixed.occlusionBuffer;
    if (buffer == nullptr && list == nullptr)
    {
        m_Fixed.status = 3;
        return 3;
    }

    const OcclusionData& data = *m_Fixed.data;
    float worldBounds[6];
    for (int k = 0; k < 3; ++k)
    {
        worldBounds[k] = ReadOcclusionFloat(m_Fixed.infoBlock, kInfoBoundsMin + 4 * k);
        worldBounds[3 + k] = ReadOcclusionFloat(m_Fixed.infoBlock, kInfoBoundsMax + 4 * k);
    }
    // At most one of the two is set: the grid for a pvsOnly query, the depth keys for any other.
    // The keys are handed to the portal traversal alone.
    OcclusionGridBody* grid = nullptr;
    uint16_t* depthKeys = nullptr;
    if (buffer != nullptr)
    {
        if (pvsOnly)
        {
            PrepareGrid(buffer, camera);
            grid = &GridBody(buffer);
        }
        else
        {
            PrepareDepthRaster(buffer, camera, worldBounds);
            depthKeys = DepthBody(buffer).keys;
        }
    }

    const uint32_t objectCount = data.GetObjectCount();
    const uint32_t objectWords = (objectCount + 31) >> 5;
    const uint8_t* bounds = data.HasObjectBounds() ? m_Fixed.infoBlock + data.InfoWord(kInfoObjectBounds) : nullptr;
    bool final = false;

    uint8_t* combinedMark = ArenaCursor();
    uint32_t* combined = nullptr;
    if (list != nullptr && (mode & kQueryModePVS) != 0 && traversal)
    {
        // Object bits are rounded up to whole words before the coarse-cell bits start: 70 objects
        // and 40 cells take 3 + 2 = 5 words, 20 bytes. If the arena has no room, combined stays
        // null, the row goes straight into the list and the traversal is skipped as already
        // answered.
        const size_t words = size_t(objectWords) + ((CoarseCellCount(data) + 31) >> 5);
        combined = static_cast<uint32_t*>(ArenaAllocate(words * 4));
        if (combined != nullptr)
            std::memset(combined, 0, words * 4);
    }

    if ((mode & kQueryModePVS) != 0 && (list != nullptr || buffer != nullptr || combined != nullptr))
    {
        uint8_t* contextMark = ArenaCursor();
        // The lookup's context; without room for it the stage is skipped.
        if (ArenaAllocate(64) != nullptr)
        {
            // With a combined set the list and grid are withheld, since the row is then an
            // intermediate result that the traversal narrows.
            m_Fixed.status = LookupVisibilityRow(*this, view.position, camera, combined == nullptr ? list : nullptr,
                                                 combined, combined == nullptr ? grid : nullptr, pvsOnly);
            ArenaRestore(contextMark);
            if (m_Fixed.status == 0 && combined == nullptr && list != nullptr)
            {
                if (bounds != nullptr)
                {
                    uint32_t kept = 0;
                    // Compacts in place: kept never passes i, so no unread item is overwritten.
                    // Items 4, 7, 9 with 7 outside the planes become 4, 9 and a count of 2.
                    for (uint32_t i = 0; i < list->count; ++i)
                        if (ObjectPassesFrustum(camera, bounds, uint32_t(list->items[i])))
                            list->items[kept++] = list->items[i];
                    list->count = kept;
                }
                final = true;
            }
        }
    }

    // A non-zero status from the lookup skips the traversal, and the list is then filled by the
    // frustum test at the end.
    if (m_Fixed.status == 0 && traversal && !final && (list != nullptr || buffer != nullptr))
    {
        uint8_t* workerMark = ArenaCursor();
        const uint32_t* visited = nullptr;
        bool ran = false;
        // Portals win when both bits are set. If Create returns null, ran stays false and the
        // fallback answers.
        if ((mode & kQueryModePortals) != 0)
        {
            if (PortalTraversal* portals = PortalTraversal::Create(*this, camera))
            {
                m_Fixed.status = portals->Run(list, combined, depthKeys);
                visited = portals->ObjectVisited();
                ran = true;
            }
        }
        else if (RayTraversal* rays = RayTraversal::Create(*this, view.position, camera))
        {
            m_Fixed.status = rays->Run(list, combined);
            visited = rays->ObjectVisited();
            ran = true;
        }
        if (ran && m_Fixed.status == 0 && list != nullptr)
        {
            // The objects no cell lists (checked below the object count when loaded).
            const uint32_t count = data.InfoWord(kInfoCellLessCount);
            const uint32_t offset = data.InfoWord(kInfoCellLessObjects);
            for (uint32_t i = 0; offset != 0 && i < count; ++i)
            {
                const uint32_t object = ReadOcclusionWord(m_Fixed.infoBlock, offset + 4 * size_t(i));
                // The visited bit keeps an object from being listed twice; object 37 is bit 5 of
                // word 1. The bits are read before the worker's arena memory is given back below.
                if (object >= objectCount || ((visited[object >> 5] >> (object & 31)) & 1) != 0)
                    continue;
                if (bounds == nullptr || ObjectPassesFrustum(camera, bounds, object))
                    list->items[list->count++] = int32_t(object);
            }
            final = true;
        }
        ArenaRestore(workerMark);
    }
    ArenaRestore(combinedMark);

    // Reached when no stage gave a final list. The count restarts at 0, which drops partial
    // results, and objects without stored bounds are all listed. The status still reports the
    // stage's failure.
    if (list != nullptr && !final)
    {
        list->count = 0;
        for (uint32_t i = 0; i < objectCount; ++i)
            if (bounds == nullptr || ObjectPassesFrustum(camera, bounds, i))
                list->items[list->count++] = int32_t(i);
    }
    return m_Fixed.status;
}
