#pragma once
// The project's own writer of occlusion data in block form: a description of the tiles,
// trees, rows, cells, portals and objects becomes the bytes of m_PVSData, in this machine's
// byte order or in the other one.
#include <cstdint>
#include <vector>

// A kd-tree as its node codes in breadth-first order (0, 1, 2 split on x, y, z; 3 leaf).
struct OcclusionTreeDesc
{
    std::vector<uint8_t> codes;
};

struct OcclusionCellRecordDesc
{
    uint32_t firstPortal = 0, portalCount = 0, firstObject = 0, objectCount = 0;
};

struct OcclusionPortalRecordDesc
{
    uint32_t words[4] = {0, 0, 0, 0};
};

struct OcclusionTileDesc
{
    bool present = true;
    float boundsMin[3] = {0, 0, 0};
    float boundsMax[3] = {1, 1, 1};
    OcclusionTreeDesc cellTree;
    uint32_t identity = 0;
    uint32_t flags = 0; // low 8 bits of word 36 (the size is filled in)
    // Visibility-set tiles: the explicit split plane of every node (0 for leaves).
    std::vector<float> splitPlanes;
    // Rows: R, C, the row of every leaf (-1 none) and the rows' bit words (plain form).
    uint32_t rowCount = 0, columnCount = 0;
    std::vector<int32_t> leafRows;
    std::vector<uint32_t> rowWords;
    // With compressRows (flag bit 2 tiles) rowWords is written in the compressed form: groups of
    // 2^rowGroupShift rows chained by exclusive or, runs of rowRunUnit bits, an optional base
    // row, then the 7 trailer words.
    bool compressRows = false;
    uint32_t rowGroupShift = 2;
    uint32_t rowRunUnit = 4;
    bool rowBase = false;
    uint32_t trailer[7] = {0, 0, 0, 0, 0, 0, 0};
    // Portal tiles.
    uint32_t cellCount = 0;
    std::vector<uint32_t> coarseList;
    std::vector<int32_t> leafCells; // entries as the runtime reads them: -1, 2c or odd
    std::vector<OcclusionCellRecordDesc> cells;
    std::vector<OcclusionPortalRecordDesc> portals;
    std::vector<uint32_t> objectLists;
    // Quantised cell boxes (three words per cell).
    std::vector<uint32_t> cellBoxes;
};

struct OcclusionDataDesc
{
    uint32_t version = 5;
    float boundsMin[3] = {0, 0, 0};
    float boundsMax[3] = {1, 1, 1};
    OcclusionTreeDesc tileTree;
    std::vector<OcclusionTileDesc> tiles; // the stored tiles
    std::vector<uint32_t> tileRemap;      // written only when not empty
    uint32_t objectCount = 0;
    std::vector<uint32_t> objectUserIndices;
    uint32_t portalCount = 0;
    std::vector<uint32_t> portalUserIndices;
    std::vector<float> objectBounds; // 8 floats per object, or empty
    std::vector<uint32_t> cellLessObjects;
    uint32_t cellBoxVersion = 5;
    // The coarse graph of the second portal pass (all written only when coarseCellBases is set).
    std::vector<uint32_t> coarseCellBases;
    std::vector<OcclusionCellRecordDesc> coarseCells;
    std::vector<OcclusionPortalRecordDesc> coarsePortals;
    std::vector<uint32_t> coarseObjectLists;
};

// The compressed form of R rows of columns bits (rowWords: R rows of (columns + 31) / 32 words).
std::vector<uint32_t> CompressOcclusionRows(const std::vector<uint32_t>& rowWords, uint32_t rows, uint32_t columns,
                                            uint32_t groupShift, uint32_t runUnit, bool base,
                                            const uint32_t trailer[7]);

// Code words followed by the rank directory, counted independently of the runtime.
std::vector<uint32_t> EncodeOcclusionTree(const std::vector<uint8_t>& codes);
// Leaves of a code sequence, in node order.
uint32_t CountOcclusionTreeLeaves(const std::vector<uint8_t>& codes);
// Entries of width bits packed least significant bit first (all bits set for -1).
std::vector<uint32_t> PackOcclusionEntries(const std::vector<int32_t>& values, uint32_t width);
std::vector<uint8_t> WriteOcclusionData(const OcclusionDataDesc& desc, bool otherByteOrder = false);
// Every 32-bit word of bytes byte-swapped.
std::vector<uint8_t> SwapOcclusionWords(std::vector<uint8_t> bytes);
