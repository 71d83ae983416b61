#pragma once
// The portal walk of a query: cells front to back from the camera's cell through the portals
// whose screen rectangles still cover an open pixel of a 128 x 128 coverage raster, reporting
// the objects over open pixels and writing how far each pixel sees into the depth raster.
// After 200 fine cells it finishes on the coarse cell graph. Lives in the query arena.
#include <cstdint>

#include "Runtime/Camera/Occlusion/CellWalker.h"
#include "Runtime/Camera/Occlusion/OcclusionBuffer.h"

class OcclusionQuery;
struct QueryCamera;
struct VisibleIndexList;

struct PortalHeapEntry
{
    uint32_t tile, cell, global;
    uint8_t rect[4]; // x0, y0, x1, y1 inclusive
};

class PortalTraversal
{
public:
    enum { kHeapCapacity = 1024, kFineCellLimit = 200 };

    // The worker and its bit sets from the query arena; null when they do not fit.
    static PortalTraversal* Create(OcclusionQuery& query, const QueryCamera& camera);

    // Status 0, or 5 / 3 when the camera's cell is not found or has no records.
    uint32_t Run(VisibleIndexList* list, const uint32_t* combined, uint16_t* depthKeys);
    const uint32_t* ObjectVisited() const { return m_ObjectVisited; }

    // Coverage raster operations on inclusive rectangles.
    bool CoverageTest(const RasterRect& r) const;
    bool CoverageEnter(const RasterRect& r);
    void CoverageLeave(const RasterRect& r);
    void WriteVisibleDepth(const RasterRect& r, uint16_t key);
    uint8_t Coverage(uint32_t x, uint32_t y) const { return m_Coverage[OcclusionRasterIndex(x, y)]; }

    // Heap of pending entries (a binary min-heap on the keys).
    bool HeapPush(const PortalHeapEntry& entry, uint32_t key);
    PortalHeapEntry HeapPop();
    uint32_t HeapSize() const { return m_HeapSize; }
    uint32_t HeapTopKey() const { return m_Keys[0]; }
    // Cells entered by the last run, in both passes.
    uint32_t CellsEntered() const { return m_CellsEntered; }
    bool SwitchedToCoarse() const { return m_SwitchedToCoarse; }

private:
    PortalTraversal(OcclusionQuery& query, const QueryCamera& camera);
    // One pass over the heap; false when pass 1 stopped at the cell limit.
    bool RunPass(CellWalker& walker, bool coarse, VisibleIndexList* list);
    void ProcessCell(CellWalker& walker, const PortalHeapEntry& entry, bool coarse, VisibleIndexList* list,
                     uint32_t& pending);
    void MoveHeapToCoarse();

    alignas(16) uint8_t m_Coverage[kOcclusionRasterPixels];
    OcclusionQuery& m_Query;
    const QueryCamera& m_Camera;
    uint16_t* m_Depth = nullptr;
    const uint8_t* m_ObjectBounds = nullptr;
    uint32_t* m_ObjectVisited = nullptr;
    uint32_t* m_CellVisited = nullptr;
    uint32_t m_ObjectCount = 0;
    uint32_t m_FineCells = 0, m_CoarseCells = 0;
    uint32_t m_CellsEntered = 0;
    bool m_SwitchedToCoarse = false;
    uint32_t m_HeapSize = 0;
    uint32_t m_Keys[kHeapCapacity];
    PortalHeapEntry m_Heap[kHeapCapacity];
};
