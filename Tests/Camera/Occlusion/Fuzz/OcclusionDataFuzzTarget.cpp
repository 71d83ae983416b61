// Fuzz target: one input is the bytes of m_PVSData. What loads is walked through every
// accessor the runtime offers (tiles, cell and tile lookups, rows, cells, boxes) over a query.
// Built for libFuzzer with VORNA_LIBFUZZER (seeded by the fixtures through -runs over the
// corpus the tests write); otherwise driven by the tests over the fixtures and their mutations.
#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Runtime/Camera/Occlusion/OcclusionQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    OcclusionData* data = CreateOcclusionData(bytes, size);
    if (data == nullptr)
        return 0;
    void* memory = malloc_internal(kOcclusionQuerySize, 16, kMemRenderer, 0, __FILE__, __LINE__);
    OcclusionQuery* query = new (memory) OcclusionQuery(*data);
    volatile uint64_t sink = data->GetObjectCount() + data->GetPortalStateSize();
    for (uint32_t i = 0; i < data->GetObjectCount(); ++i)
        sink = sink + data->GetObjectUserIndex(i);
    for (uint32_t g = 0; g < data->GetPortalCount(); ++g)
        sink = sink + data->GetPortalUserIndex(g);
    for (uint32_t t = 0; t < data->GetTileCount(); ++t)
    {
        sink = sink + query->GetTilePath(t);
        OcclusionTile tile;
        if (!query->GetTile(t, tile))
            continue;
        float centre[3];
        for (int k = 0; k < 3; ++k)
            centre[k] = (tile.GetBoundsMin(k) + tile.GetBoundsMax(k)) * 0.5f;
        const int leaf = query->FindCell(tile, centre);
        const uint32_t leaves = tile.CountLeaves();
        for (uint32_t l = 0; l < leaves && l < 4096; ++l)
            sink = sink + uint32_t(tile.GetLeafRow(l)) + uint32_t(tile.GetLeafCellEntry(l));
        const uint32_t cells = tile.GetCellCount();
        for (uint32_t c = 0; c < cells && c < 4096; ++c)
        {
            float mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0};
            tile.GetCellBox(c, mn, mx);
            sink = sink + uint32_t(mn[0] < mx[0]);
        }
        sink = sink + uint32_t(leaf);
        const int found = query->FindTile(centre);
        sink = sink + uint32_t(found);
    }
    (void)sink;
    query->~OcclusionQuery();
    free_alloc_internal(memory, kMemRenderer);
    FreeAlignedBlock(data);
    return 0;
}
