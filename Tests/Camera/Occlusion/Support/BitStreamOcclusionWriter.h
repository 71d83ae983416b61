#pragma once
// The project's own encoder of the bit-stream form of occlusion data: header, optional-value
// maps, user indices, three code trees and the quadtree-coded matrix, level bounds and node
// records, written least significant bit first.
#include <cstdint>
#include <vector>

class BitStreamWriter
{
public:
    // n bits of value (at most 32), bit 0 first.
    void Write(uint32_t value, uint32_t n);
    void WriteFloat(float value);
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_Bits = 0;
};

struct BitStreamNodeDesc
{
    bool leaf = true;
    uint32_t payload = 0;          // leaf: index into the row map
    uint32_t first = 0, second = 0; // split: record indices of the lower and upper child
    uint32_t axis = 0;
    float plane = 0;               // split: a point goes down when coordinate + plane <= 0
};

struct BitStreamOcclusionDesc
{
    uint32_t countWidth = 16;
    uint32_t columns = 0, rows = 0;   // A and B
    std::vector<uint8_t> cells;       // A x B, cell (x, y) at x + y A
    std::vector<int32_t> rowMap;      // D entries (-1 none)
    std::vector<int32_t> columnMap;   // C entries (-1 none)
    std::vector<uint32_t> userIndices; // E entries
    uint32_t unused = 0;              // G
    float bounds[6] = {0, 0, 0, 1, 1, 1};
    std::vector<BitStreamNodeDesc> nodes;
    std::vector<BitStreamNodeDesc> extraNodes;
    // Code trees as spines instead of balanced: the k-th smallest symbol of a tree takes k 0 bits
    // and a 1 (the largest k 0 bits), so that codes run up to as many bits as a tree has symbols.
    bool spineTrees = false;
    // With spineTrees, the spines turned the other way: the k-th largest symbol takes k 1 bits
    // and a 0, so that zero bits make the shortest codes.
    bool spinesOfOnes = false;
};

// Code trees: balanced over the symbols each tree codes, or spines (a tree of one symbol is a
// single leaf, none is an absent tree).
std::vector<uint8_t> EncodeBitStreamOcclusion(const BitStreamOcclusionDesc& desc);
// The header fields alone (magic, version 5, the counts).
void WriteBitStreamHeader(BitStreamWriter& out, uint32_t width, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                          uint32_t e, uint32_t f, uint32_t g, uint32_t h);
