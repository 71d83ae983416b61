/*
 * Finds what the camera sees by walking from its cell through portals, lowest key first, over a
 * 128 x 128 raster of byte counters. A nonzero counter marks an open pixel and counts, up to 255,
 * the waiting portal rectangles over it; at 0 the pixel is closed for good. A portal's rectangle
 * is added before its target is queued and removed once that cell and its dynamic targets are
 * done. The walk starts on fine cells and moves its queue to coarse ones after entering too many.
 * Create and the constructor prepare the counters and cell bits, so each Run needs a fresh object.
 */
#include "Runtime/Camera/Occlusion/PortalTraversal.h"

#include <cstring>
#include <emmintrin.h>
#include <new>

#include "Runtime/Camera/Occlusion/OcclusionBits.h"
#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Runtime/Camera/Occlusion/OcclusionQuery.h"
#include "Runtime/Camera/Occlusion/QueryCamera.h"
#include "Runtime/Camera/Occlusion/VisibilityLookup.h"

using namespace OcclusionLayout;

namespace
{
// The bits first..last of a tile's 4 rows or columns that [lo, hi] covers.
uint32_t SpanMask(int32_t tile, int32_t lo, int32_t hi)
{
    // The span must touch the tile, or the shifts below go out of range. For tile 1 (pixels 4 to
    // 7) and the span 6 to 20, first is 2 and last is 3, which gives the mask 0xC.
    const int32_t first = lo > 4 * tile ? lo - 4 * tile : 0;
    const int32_t last = hi < 4 * tile + 3 ? hi - 4 * tile : 3;
    return ((2u << last) - 1u) & ~((1u << first) - 1u);
}

// Visits the 4 x 4 tiles of a clamped rectangle, row by row, with the byte mask (all ones) of the
// tile's pixels inside it: full for inner tiles, from per-tile row and column masks at the edges.
// visit(first pixel index of the tile, mask) returns true to stop; true when one did.
template<class Visit>
bool VisitRectTiles(const RasterRect& c, Visit visit)
{
    // A rectangle wholly outside the raster comes out of Clamped with its ends crossed (x0 = 130
    // against x1 = 127) and visits nothing.
    if (c.x0 > c.x1 || c.y0 > c.y1)
        return false;
    for (int32_t ty = c.y0 >> 2; ty <= c.y1 >> 2; ++ty)
    {
        // Row r of a tile is its bytes 4r .. 4r + 3, one 32-bit lane.
        const uint32_t rows = SpanMask(ty, c.y0, c.y1);
        // The arguments run from the highest lane to the lowest, so row 0 ends up in the tile's
        // first four bytes.
        const __m128i rowBytes = _mm_set_epi32(rows & 8 ? -1 : 0, rows & 4 ? -1 : 0, rows & 2 ? -1 : 0, rows & 1 ? -1 : 0);
        for (int32_t tx = c.x0 >> 2; tx <= c.x1 >> 2; ++tx)
        {
            const uint32_t columns = SpanMask(tx, c.x0, c.x1);
            const uint32_t columnBytes = (columns & 1 ? 0xFFu : 0u) | (columns & 2 ? 0xFF00u : 0u) |
                                         (columns & 4 ? 0xFF0000u : 0u) | (columns & 8 ? 0xFF000000u : 0u);
            const __m128i inside = _mm_and_si128(rowBytes, _mm_set1_epi32(int32_t(columnBytes)));
            // Tiles lie 32 to a row with 16 consecutive bytes each. Pixel (5, 9) is in tile (1,
            // 2), whose base is 16 * (64 + 1) = 1040, at byte 4 * 1 + 1, so its index is 1045.
            if (visit(uint32_t(16 * (32 * ty + tx)), inside))
                return true;
        }
    }
    return false;
}

// The rectangle inside the raster.
RasterRect Clamped(const RasterRect& r)
{
    RasterRect c;
    c.x0 = r.x0 > 0 ? r.x0 : 0;
    c.y0 = r.y0 > 0 ? r.y0 : 0;
    c.x1 = r.x1 < kOcclusionRasterSize - 1 ? r.x1 : kOcclusionRasterSize - 1;
    c.y1 = r.y1 < kOcclusionRasterSize - 1 ? r.y1 : kOcclusionRasterSize - 1;
    return c;
}
}

PortalTraversal::PortalTraversal(OcclusionQuery& query, const QueryCamera& camera) : m_Query(query), m_Camera(camera)
{
    // The initial 1 stands for the start entry's full-raster rectangle, which RunPass takes away
    // after the start cell like that of a portal.
    std::memset(m_Coverage, 1, sizeof(m_Coverage));
}

PortalTraversal* PortalTraversal::Create(OcclusionQuery& query, const QueryCamera& camera)
{
    uint8_t* mark = query.ArenaCursor();
    void* memory = query.ArenaAllocate(sizeof(PortalTraversal));
    const OcclusionData& data = query.GetData();
    const uint32_t objectWords = (data.GetObjectCount() + 31) >> 5;
    const uint32_t fine = FineCellCount(data), coarse = CoarseCellCount(data);
    // The fine and the coarse pass use the same bit array, so it is sized for the larger cell
    // count.
    const uint32_t cellWords = ((fine > coarse ? fine : coarse) + 31) >> 5;
    // The extra 4 bytes keep the array at least one word long even when there are no objects.
    uint32_t* objectBits = static_cast<uint32_t*>(query.ArenaAllocate(size_t(objectWords) * 4 + 4));
    uint32_t* cellBits = static_cast<uint32_t*>(query.ArenaAllocate(size_t(cellWords) * 4 + 4));
    // One check covers all three requests, and going back to the mark releases those that did
    // succeed. On success the memory stays taken until the caller restores the arena.
    if (memory == nullptr || objectBits == nullptr || cellBits == nullptr)
    {
        query.ArenaRestore(mark);
        return nullptr;
    }
    PortalTraversal* t = new (memory) PortalTraversal(query, camera);
    t->m_ObjectCount = data.GetObjectCount();
    t->m_FineCells = fine;
    t->m_CoarseCells = coarse;
    t->m_ObjectVisited = objectBits;
    t->m_CellVisited = cellBits;
    std::memset(objectBits, 0, size_t(objectWords) * 4 + 4);
    std::memset(cellBits, 0, size_t(cellWords) * 4 + 4);
    if (data.HasObjectBounds())
        t->m_ObjectBounds = data.GetInfoBlock() + data.InfoWord(kInfoObjectBounds);
    return t;
}

bool PortalTraversal::CoverageTest(const RasterRect& r) const
{
    const __m128i zero = _mm_setzero_si128();
    // Stops at the first tile with an open pixel. The aligned loads need m_Coverage to start on a
    // 16-byte boundary.
    return VisitRectTiles(Clamped(r), [&](uint32_t base, __m128i inside) {
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(m_Coverage + base));
        // Some pixel inside the rectangle is open.
        return _mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(v, zero), inside)) != 0;
    });
}

// Returns whether the rectangle has an open pixel. If not, no counter has changed and no
// CoverageLeave is due; if so, one must follow with the same rectangle. Closed pixels are not
// raised, so a portal cannot reopen what is already finished.
bool PortalTraversal::CoverageEnter(const RasterRect& r)
{
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(-1);
    bool open = false;
    VisitRectTiles(Clamped(r), [&](uint32_t base, __m128i inside) {
        __m128i* tile = reinterpret_cast<__m128i*>(m_Coverage + base);
        const __m128i v = _mm_load_si128(tile);
        const __m128i opened = _mm_andnot_si128(_mm_cmpeq_epi8(v, zero), inside);
        open |= _mm_movemask_epi8(opened) != 0;
        // Open counters below 255 count one more portal: v - (-1).
        _mm_store_si128(tile, _mm_sub_epi8(v, _mm_andnot_si128(_mm_cmpeq_epi8(v, full), opened)));
        // Goes on to the last tile even after an open pixel is found, because every open pixel has
        // to be counted.
        return false;
    });
    return open;
}

// Subtracts over the whole rectangle, including pixels that were closed at the matching
// CoverageEnter: those are still 0 and the saturation keeps them there.
void PortalTraversal::CoverageLeave(const RasterRect& r)
{
    const __m128i one = _mm_set1_epi8(1);
    VisitRectTiles(Clamped(r), [&](uint32_t base, __m128i inside) {
        __m128i* tile = reinterpret_cast<__m128i*>(m_Coverage + base);
        // Open counters count one fewer (saturating: closed ones stay 0).
        _mm_store_si128(tile, _mm_subs_epu8(_mm_load_si128(tile), _mm_and_si128(inside, one)));
        return false;
    });
}

// Raises the depth keys of the rectangle's open pixels to key and never lowers one. The depth
// array has the tile order of the counters, so one base index serves both.
void PortalTraversal::WriteVisibleDepth(const RasterRect& r, uint16_t key)
{
    if (m_Depth == nullptr)
        return;
    const __m128i zero = _mm_setzero_si128(), keys = _mm_set1_epi16(int16_t(key));
    VisitRectTiles(Clamped(r), [&](uint32_t base, __m128i inside) {
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(m_Coverage + base));
        const __m128i open = _mm_andnot_si128(_mm_cmpeq_epi8(v, zero), inside);
        // The tile's 16 keys in two halves, each lane raised to the key where its pixel is open.
        const __m128i halves[2] = { _mm_unpacklo_epi8(open, open), _mm_unpackhi_epi8(open, open) };
        for (int h = 0; h < 2; ++h)
        {
            __m128i* depth = reinterpret_cast<__m128i*>(m_Depth + base + 8 * h);
            const __m128i d = _mm_loadu_si128(depth);
            // max(d, key) without SSE4.1: d + (key - d, saturated at 0).
            const __m128i raised = _mm_add_epi16(d, _mm_subs_epu16(keys, d));
            _mm_storeu_si128(depth, _mm_or_si128(_mm_and_si128(halves[h], raised), _mm_andnot_si128(halves[h], d)));
        }
        return false;
    });
}

// Sifts up in a binary min-heap whose keys and entries sit in parallel arrays and must move
// together. A full heap refuses the entry and stays unchanged.
bool PortalTraversal::HeapPush(const PortalHeapEntry& entry, uint32_t key)
{
    if (m_HeapSize >= kHeapCapacity)
        return false;
    uint32_t i = m_HeapSize++;
    while (i > 0)
    {
        const uint32_t parent = (i - 1) / 2;
        if (m_Keys[parent] <= key)
            break;
        m_Keys[i] = m_Keys[parent];
        m_Heap[i] = m_Heap[parent];
        i = parent;
    }
    m_Keys[i] = key;
    m_Heap[i] = entry;
    return true;
}

// Needs a non-empty heap. The last entry fills the gap at the root and sinks while a child has a
// smaller key; keys 1, 3, 2 become 2, 3.
PortalHeapEntry PortalTraversal::HeapPop()
{
    const PortalHeapEntry top = m_Heap[0];
    const uint32_t size = --m_HeapSize;
    const PortalHeapEntry last = m_Heap[size];
    const uint32_t lastKey = m_Keys[size];
    uint32_t i = 0;
    for (;;)
    {
        const uint32_t left = 2 * i + 1, right = left + 1;
        if (left >= size)
            break;
        const uint32_t child = right < size && m_Keys[right] <= m_Keys[left] ? right : left;
        if (lastKey <= m_Keys[child])
            break;
        m_Keys[i] = m_Keys[child];
        m_Heap[i] = m_Heap[child];
        i = child;
    }
    if (size > 0)
    {
        m_Keys[i] = lastKey;
        m_Heap[i] = last;
    }
    return top;
}

uint32_t PortalTraversal::Run(VisibleIndexList* list, const uint32_t* combined, uint16_t* depthKeys)
{
    m_Depth = depthKeys;
    OcclusionStartCell start;
    const uint32_t status = FindStartCell(m_Query, m_Camera.position, start);
    // No cell holds the start, so the list and the depth keys are left as they were.
    if (status != 0)
        return status;
    const uint32_t objectWords = (m_ObjectCount + 31) >> 5;
    // Objects whose bit is clear in combined count as already visited and are never reported. A
    // word of 0x5 leaves only its objects 0 and 2 open to the walk; without combined, all objects
    // are.
    for (uint32_t w = 0; w < objectWords; ++w)
        m_ObjectVisited[w] = combined != nullptr ? ~combined[w] : 0u;
    // Zero is the lowest key, so the first write to a pixel always takes effect.
    if (m_Depth != nullptr)
        std::memset(m_Depth, 0, sizeof(uint16_t) * kOcclusionRasterPixels);
    m_HeapSize = 0;
    m_CellsEntered = 0;
    m_SwitchedToCoarse = false;
    HeapPush({start.tile, start.cell, start.global, {0, 0, 127, 127}}, 0);
    CellWalker walker(m_Query, m_Camera.position);
    if (!RunPass(walker, false, list))
    {
        // Coarse cells have their own numbering, so the fine bits would mean nothing here. The
        // object bits are kept, so that nothing already reported is listed twice.
        std::memset(m_CellVisited, 0, 4 * size_t((m_CoarseCells + 31) >> 5));
        MoveHeapToCoarse();
        walker.MakeCoarse();
        m_SwitchedToCoarse = true;
        RunPass(walker, true, list);
    }
    return 0;
}

// Rewrites only the cell numbers; the keys and positions stay, so the heap order still holds.
void PortalTraversal::MoveHeapToCoarse()
{
    const OcclusionData& data = m_Query.GetData();
    for (uint32_t i = 0; i < m_HeapSize; ++i)
    {
        PortalHeapEntry& e = m_Heap[i];
        OcclusionTile tile{nullptr};
        uint32_t base = 0;
        // An entry that cannot be mapped keeps this number, which ProcessCell rejects as out of
        // range. It stays queued because its rectangle must still be taken out of the counters.
        e.global = 0xFFFFFFFFu;
        if (!m_Query.GetTile(e.tile, tile) || !TileCellBase(data, tile, true, base))
            continue;
        // The coarse cell is the last whose first fine cell is not above the entry's cell.
        const uint32_t* list = tile.Table(kTileLeafToCell);
        const uint32_t length = tile.GetCoarseListLength();
        if (list == nullptr || uint64_t(length) * 4 > tile.TableExtent(kTileLeafToCell))
            continue;
        uint32_t coarse = 0;
        // Relies on an ascending list: with first cells 0, 4, 9 and entry cell 6, the scan stops
        // at 9 and picks coarse cell 1.
        for (uint32_t k = 0; k < length && list[k] <= e.cell; ++k)
            coarse = k;
        e.global = base + coarse;
    }
}

// Empties the heap and returns true, or returns false when the fine pass has entered too many
// cells. pending counts the queued entries with key 0, which belong to the rectangle taken last;
// they pop before all others.
bool PortalTraversal::RunPass(CellWalker& walker, bool coarse, VisibleIndexList* list)
{
    uint32_t pending = 0;
    bool haveRect = false;
    RasterRect current = {0, 0, 0, 0};
    while (m_HeapSize > 0)
    {
        // Must come before the pop, so that the walker's tile matches the entry that ProcessCell
        // is about to read.
        if (!coarse)
            walker.MakeTileCurrent(m_Heap[0].tile);
        if (pending == 0)
        {
            // Tested only between rectangles and before the pop: the top entry stays queued for
            // the coarse pass, and no entry without a rectangle of its own is left in the heap.
            if (!coarse && m_CellsEntered > kFineCellLimit)
                return false;
            const uint8_t* r = m_Heap[0].rect;
            current = {r[0], r[1], r[2], r[3]};
            haveRect = true;
        }
        const PortalHeapEntry entry = HeapPop();
        if (pending > 0)
            --pending;
        ProcessCell(walker, entry, coarse, list, pending);
        // Comes after ProcessCell on purpose. The cell's own portals have by then raised the
        // pixels they cover; leaving first could drop those pixels to 0 and close them for good.
        // With two dynamic targets, pending goes 2, 1, 0 and the rectangle leaves after the
        // second.
        if (pending == 0 && haveRect)
            CoverageLeave(current);
    }
    return true;
}

void PortalTraversal::ProcessCell(CellWalker& walker, const PortalHeapEntry& entry, bool coarse,
                                  VisibleIndexList* list, uint32_t& pending)
{
    if (coarse)
        walker.SetEntryTile(entry.tile);
    const uint32_t limit = coarse ? m_CoarseCells : m_FineCells;
    // The bit is set at the pop and not at the push, so several entries may name one cell and only
    // the first is processed. RunPass still releases the rectangle of a skipped entry.
    if (entry.global >= limit || TestBit(m_CellVisited, entry.global))
        return;
    SetBit(m_CellVisited, entry.global);
    ++m_CellsEntered;
    CellContents contents{nullptr, 0, nullptr, 0};
    // Without its tile the cell has empty contents: it counts as entered but yields no objects or
    // portals.
    const bool tileReady = coarse || (walker.HasTile() && walker.CurrentTile() == entry.tile);
    if (tileReady)
        walker.ReadCell(coarse ? entry.global : entry.cell, contents);

    for (uint32_t i = 0; list != nullptr && i < contents.objectCount; ++i)
    {
        const uint32_t object = contents.objects[i];
        if (object >= m_ObjectCount || TestBit(m_ObjectVisited, object))
            continue;
        // Set before the box test, because one test is enough: closed pixels never reopen, so a
        // box that covers no open pixel now cannot cover one later.
        SetBit(m_ObjectVisited, object);
        // Without per-object bounds the objects of a visited cell are reported unscreened.
        bool visible = m_ObjectBounds == nullptr;
        if (!visible)
        {
            float mn[4], mx[4];
            std::memcpy(mn, m_ObjectBounds + size_t(object) * kObjectBoundsSize, sizeof(mn));
            std::memcpy(mx, m_ObjectBounds + size_t(object) * kObjectBoundsSize + 16, sizeof(mx));
            RasterRect rect;
            visible = m_Camera.ProjectBox(rect, mn, mx) && CoverageTest(rect);
        }
        // Appends without a capacity check. The bit test lets each object through once, so a Run
        // adds at most m_ObjectCount entries.
        if (visible)
            list->items[list->count++] = int32_t(object);
    }

    for (uint32_t p = 0; p < contents.portalCount; ++p)
    {
        const uint8_t* record = contents.portals + size_t(p) * kPortalRecordSize;
        CellWalker::Target target;
        if (!walker.FollowPortal(record, m_CellVisited, limit, target))
            continue;
        const PortalHeapEntry next = {target.tile, target.cell, target.global, {0, 0, 0, 0}};
        if (target.dynamic)
        {
            // Checked before pending is raised, since pending must count only entries that are
            // really queued.
            if (m_HeapSize >= kHeapCapacity)
                continue;
            ++pending;
            // Key 0 makes the target pop next, under the current rectangle; its own zero rectangle
            // is never read.
            HeapPush(next, 0);
            continue;
        }
        uint32_t words[4];
        std::memcpy(words, record, sizeof(words));
        RasterRect rect;
        float key;
        if (!m_Camera.ProjectPortal(rect, key, words, walker.Frame()))
            continue;
        if (!CoverageEnter(rect))
            continue;
        if (m_HeapSize >= kHeapCapacity)
        {
            // Undoes the CoverageEnter above; otherwise these pixels would stay open with no
            // queued entry to release them.
            CoverageLeave(rect);
            continue;
        }
        PortalHeapEntry withRect = next;
        // Clamping brings the corners into 0 to 127, so they fit in bytes, and CoverageLeave later
        // clears the same pixels that were entered.
        const RasterRect c = Clamped(rect);
        withRect.rect[0] = uint8_t(c.x0);
        withRect.rect[1] = uint8_t(c.y0);
        withRect.rect[2] = uint8_t(c.x1);
        withRect.rect[3] = uint8_t(c.y1);
        uint32_t keyBits;
        std::memcpy(&keyBits, &key, 4);
        // The bits of non-negative floats sort like the floats themselves, so the heap can compare
        // integers. A zero key becomes 1 because 0 is kept for dynamic targets, which pending
        // counts.
        HeapPush(withRect, keyBits == 0 ? 1 : keyBits);
    }

    if (m_Depth == nullptr)
        return;
    // The cell's box: its quantised box (from version 5 on, its tile's box when the tile has
    // none), the tile's box before; the entry's tile's box on the coarse pass.
    OcclusionTile tile{nullptr};
    if (coarse ? !m_Query.GetTile(entry.tile, tile) : !tileReady)
        return;
    if (!coarse)
        tile = walker.Tile();
    alignas(16) float mn[4], mx[4];
    for (int a = 0; a < 3; ++a)
    {
        mn[a] = tile.GetBoundsMin(a);
        mx[a] = tile.GetBoundsMax(a);
    }
    mn[3] = mx[3] = 1.0f;
    if (!coarse && m_Query.GetData().InfoWord(kInfoCellBoxVersion) >= 5)
        tile.GetCellBox(entry.cell, mn, mx);
    RasterRect rect;
    // Runs while the current rectangle is still counted, so the pixels the cell was reached
    // through are open. The farthest depth of the box gives one key for all of its pixels.
    if (m_Camera.ProjectBox(rect, mn, mx))
        WriteVisibleDepth(rect, OcclusionDepthKey(m_Camera.BoxFarthestDepth(mn, mx)));
}
