#pragma once
// The precomputed visibility of the camera's cell: the row of the cell's leaf (plain rows in
// place, compressed rows decoded into the arena or the decoded-row cache at its top) expanded
// into the visible list, the query's combined bit set and the buffer's visible-volume grid.
#include <cstdint>

#include "Runtime/Camera/Occlusion/OcclusionData.h"

class OcclusionQuery;
struct QueryCamera;
struct VisibleIndexList;
struct OcclusionGridBody;

enum { kVisibilityTrailerWords = 7 };

// Bit layout of a row: the object part from 0, the coarse-cell part and the grid part each
// starting at the end of the parts before them rounded up to 32.
struct VisibilityRowLayout
{
    uint32_t objectBits, cellStart, gridStart;
    static VisibilityRowLayout For(uint32_t flags, uint32_t objects, uint32_t coarseCells);
};

// Words of a row of the tile.
inline uint32_t VisibilityRowWords(const OcclusionTile& tile) { return (tile.GetColumnCount() + 31) >> 5; }

// The total number of coarse cells (last word of the info block's table at word 60), 0 without it.
uint32_t CoarseCellCount(const OcclusionData& data);
// The total number of fine cells (last word of the table at info word 64), 0 without it.
uint32_t FineCellCount(const OcclusionData& data);

// The PVS stage: status 0, 1, 4, 5, 6 or 7. list, combined and grid may be null.
uint32_t LookupVisibilityRow(OcclusionQuery& query, const float position[3], const QueryCamera& camera,
                             VisibleIndexList* list, uint32_t* combined, OcclusionGridBody* grid, bool useCache);

// The ways compressed rows are decoded, each to the same bits: by steps every machine runs, by
// the machine's bit extract, deposit and count instructions (x86-64 with BMI1, BMI2 and POPCNT),
// or by those and its 256-bit vector instructions (AVX2 as well).
enum class RowDecodePath
{
    kPortable,
    kBitInstructions,
    kWideInstructions
};

// Whether this machine runs path's instructions.
bool RowDecodePathRuns(RowDecodePath path);
// The path rows are decoded by when none is asked for: the bit instructions (with the vector
// ones where it has them) where the machine runs them fast, else the portable steps.
RowDecodePath PreferredRowDecodePath();

// Row row of the tile: in the data (plain), in the cache, or in the arena's bump area (then
// cachePermitted is cleared and the caller releases it). Null on a decoding failure (the query
// status is then 1) or a row the data does not hold. trailer, when given, receives the row's
// 7 trailer words (compressed rows only). Compressed rows are decoded by the preferred path.
const uint32_t* DecodeVisibilityRow(OcclusionQuery& query, const OcclusionTile& tile, uint32_t row, uint32_t* trailer,
                                    bool& cachePermitted);
// The same by path (by the portable steps when the machine does not run path).
const uint32_t* DecodeVisibilityRow(OcclusionQuery& query, const OcclusionTile& tile, uint32_t row, uint32_t* trailer,
                                    bool& cachePermitted, RowDecodePath path);

// The row's object part into list and combined (every object when the tile has no rows), its
// grid part into the grid's bits.
void ExpandVisibilityRow(const uint32_t* row, uint32_t rowWords, VisibleIndexList* list, uint32_t* combined,
                         OcclusionGridBody* grid, uint32_t objects, uint32_t coarseCells, uint32_t flags);
