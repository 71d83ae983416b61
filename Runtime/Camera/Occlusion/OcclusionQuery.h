#pragma once
// The query object: fixed fields and a scratch arena in exactly 118,784 bytes. The arena
// serves construction and queries by bump allocation rounded up to 16 bytes; the tables
// derived from the data at construction (tile lookup accessor, tile path table) stay at its
// bottom. Constructed in place over memory the caller owns; nothing is allocated on the heap.
#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/Occlusion/OcclusionData.h"
#include "Runtime/Camera/Occlusion/OcclusionInterface.h"

enum { kOcclusionQuerySize = 118784, kOcclusionTilePathStackDepth = 40 };

// Bits of the query mode word.
enum
{
    kQueryModePVS = 1,
    kQueryModePortals = 2,
    kQueryModeRays = 4,
};

class OcclusionQuery;

// The table of stored tile offsets as construction found it (32 bytes in the arena).
struct TileLookupAccessor
{
    const OcclusionQuery* owner;
    const uint8_t* base;
    uint32_t stride;
    uint32_t count;
};

struct OcclusionQueryFixedFields
{
    const uint8_t* infoBlock = nullptr;
    const OcclusionData* data = nullptr;
    TileLookupAccessor* tileLookup = nullptr;
    const uint32_t* portalStates = nullptr;
    uint32_t* tilePaths = nullptr;
    uint32_t status = 0;
    uint32_t reserved0[4] = {0, 0, 0, 0};
    uint8_t* arenaStart = nullptr;
    uint8_t* arenaEnd = nullptr;
    uint8_t* arenaFloor = nullptr;
    uint8_t* arenaCursor = nullptr;
    uint8_t* arenaLimit = nullptr;
    uint32_t one = 1;
    uint8_t* occlusionBuffer = nullptr;
    uint32_t reserved1[4] = {0, 0, 0, 0};
    uint32_t savedFloatingPointMasks = 0;
};

// Bytes of the fixed fields rounded up to the arena's 16-byte start.
enum { kOcclusionQueryArenaOffset = (sizeof(OcclusionQueryFixedFields) + 15) & ~size_t(15) };
enum { kOcclusionQueryArenaSize = kOcclusionQuerySize - kOcclusionQueryArenaOffset };

class alignas(16) OcclusionQuery
{
public:
    // Builds the query over data (validated by CreateOcclusionData), which must outlive it.
    explicit OcclusionQuery(const OcclusionData& data);
    OcclusionQuery(const OcclusionQuery&) = delete;
    OcclusionQuery& operator=(const OcclusionQuery&) = delete;

    const OcclusionData& GetData() const { return *m_Fixed.data; }
    // Stores the address of the portal state array (not owned) that later queries read.
    void SetPortalStates(const uint32_t* const& writer) { m_Fixed.portalStates = writer; }
    const uint32_t* GetPortalStates() const { return m_Fixed.portalStates; }
    // Stores the next multiple of 16 at or above raw; null = no buffer.
    void SetOcclusionBuffer(void* raw);
    uint8_t* GetOcclusionBuffer() const { return m_Fixed.occlusionBuffer; }
    // True when the data stores a bounding box per object (info word 72).
    bool HasObjectBounds() const;
    uint32_t GetStatus() const { return m_Fixed.status; }
    void SetStatus(uint32_t status) { m_Fixed.status = status; }

    // Runs the stages the mode asks for (bit 1 the visibility row of the camera's cell, bit 2
    // the portal walk, else bit 4 the rays) and fills objects (absent when null, without storage
    // or capacity) and the attached buffer; a failing stage leaves the frustum-culled objects.
    // Returns the status (0 done, 1 row not decodable, 3 nothing asked or no cell records,
    // 4 no tile block, 5 no cell holds the camera, 6 no row, 7 no leaf-to-row table). The
    // caller's floating-point exception masks are restored before it returns.
    uint32_t QueryVisibility(uint32_t mode, VisibleIndexList* objects, const OcclusionView& view);
    // The masks that the running (or last) query saved; 0 in the scalar build.
    uint32_t GetSavedFloatingPointMasks() const { return m_Fixed.savedFloatingPointMasks; }

    // Tile number -> tile block through the accessor built at construction (and the remap).
    bool GetTile(uint32_t tile, OcclusionTile& out) const;
    // The path word of tile leaf t: a stop bit at 31 - depth above the choices (1 = lower).
    uint32_t GetTilePath(uint32_t tile) const { return m_Fixed.tilePaths[tile]; }
    // Leaf number of the tile's cell that holds point (inclusive bounds), or -1.
    int FindCell(const OcclusionTile& tile, const float point[3]);
    // Leaf number of the tile tree (midpoint splits over the world bounds) that holds point, or -1.
    int FindTile(const float point[3]);

    // Arena: bump allocation rounded up to 16 bytes; null when it does not fit.
    void* ArenaAllocate(size_t bytes);
    uint8_t* ArenaCursor() const { return m_Fixed.arenaCursor; }
    void ArenaRestore(uint8_t* cursor) { m_Fixed.arenaCursor = cursor; }
    const uint8_t* ArenaStart() const { return m_Fixed.arenaStart; }
    const uint8_t* ArenaFloor() const { return m_Fixed.arenaFloor; }
    const uint8_t* ArenaEnd() const { return m_Fixed.arenaEnd; }
    // Allocations end at the limit; the decoded-row cache lives between it and the end.
    uint8_t* ArenaLimit() const { return m_Fixed.arenaLimit; }
    void SetArenaLimit(uint8_t* limit) { m_Fixed.arenaLimit = limit; }
    uint8_t* ArenaEndPointer() { return m_Fixed.arenaEnd; }
    const uint8_t* GetInfoBlock() const { return m_Fixed.infoBlock; }

private:
    int FindLeaf(const uint8_t* boundsBlock, uint32_t nodeCount, const uint32_t* codes, const float* planes,
                 const float point[3]);

    OcclusionQueryFixedFields m_Fixed;
    alignas(16) uint8_t m_Arena[kOcclusionQueryArenaSize];
};
static_assert(sizeof(OcclusionQuery) == kOcclusionQuerySize, "the query takes exactly 118,784 bytes");

// Bytes the construction tables need for data with tileCount tiles (accessor and path table).
inline size_t OcclusionQueryConstructionBytes(uint32_t tileCount)
{
    return 32 + ((size_t(tileCount) * 4 + 15) & ~size_t(15));
}
