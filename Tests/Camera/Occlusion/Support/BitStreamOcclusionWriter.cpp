/*
 * Encodes in two stages where the matrix is concerned, because the code trees go out ahead of the
 * symbols they code. QuadtreeEncoder first walks the matrix and collects symbols tagged with a
 * tree number; CodeTreeWriter then writes each tree and keeps the path to each symbol, and a last
 * loop over the collected symbols emits those paths. Every section is appended to one
 * BitStreamWriter without alignment, so a changed width or order moves all that follows.
 */
#include "Tests/Camera/Occlusion/Support/BitStreamOcclusionWriter.h"

#include <algorithm>
#include <cstring>
#include <map>

void BitStreamWriter::Write(uint32_t value, uint32_t n)
{
    // m_Bits counts the bits of the whole stream, so a call may start in the middle of a byte. On
    // an empty stream, Write(5, 3) leaves 0x05 and a following Write(1, 1) sets bit 3, giving
    // 0x0D.
    for (uint32_t i = 0; i < n; ++i, ++m_Bits)
    {
        if ((m_Bits & 7) == 0)
            m_Bytes.push_back(0);
        if ((value >> i) & 1)
            m_Bytes.back() |= uint8_t(1u << (m_Bits & 7));
    }
}

void BitStreamWriter::WriteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Write(bits, 32);
}

void WriteBitStreamHeader(BitStreamWriter& out, uint32_t width, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                          uint32_t e, uint32_t f, uint32_t g, uint32_t h)
{
    out.Write(0xBAADC0DEu, 32);
    out.Write(5, 16);
    // Five bits hold a width up to 31. The four counts below lose their high bits if they need
    // more than width bits.
    out.Write(width, 5);
    for (uint32_t v : {a, b, c, d})
        out.Write(v, width);
    for (uint32_t v : {e, f, g, h})
        out.Write(v, 32);
}

namespace
{
void WriteOptional(BitStreamWriter& out, const std::vector<int32_t>& values)
{
    // The width carries over from value to value and ends as the bit length of the largest one:
    // {-1, 5, 2} gives 3. Negative values add nothing, and a list of only -1 and 0 gives 0, where
    // the presence bit alone tells the two apart.
    uint32_t width = 0;
    for (int32_t v : values)
        while (v >= 0 && width < 31 && (uint32_t(v) >> width) != 0)
            ++width;
    out.Write(width, 5);
    for (int32_t v : values)
    {
        out.Write(v >= 0 ? 1 : 0, 1);
        if (v >= 0)
            out.Write(uint32_t(v), width);
    }
}

// One quadtree symbol and the tree that codes it: 0 for 2 x 2 blocks, 1 for blocks of side 4, 2
// for larger ones.
struct Coded
{
    int tree;
    uint32_t symbol;
};

class QuadtreeEncoder
{
public:
    explicit QuadtreeEncoder(const BitStreamOcclusionDesc& d) : m_Desc(d) {}
    std::vector<Coded> symbols;

    // Appends a block's symbol before those of its quadrants, so the stream gives the digits first
    // and then the blocks they call for. The size must be a power of two, at least 2.
    void Block(uint64_t x, uint64_t y, uint64_t size)
    {
        if (x >= m_Desc.columns || y >= m_Desc.rows)
            return;
        if (size == 2)
        {
            symbols.push_back({0, uint32_t(Cell(x, y) | Cell(x + 1, y) << 1 | Cell(x, y + 1) << 2 |
                                           Cell(x + 1, y + 1) << 3)});
            return;
        }
        const uint64_t h = size / 2;
        // Quadrants run from high x, high y down to low x, low y, as base-3 digits with weights 1,
        // 3, 9 and 27. A full first quadrant and a mixed last one give 1 + 2 * 27 = 55; the
        // largest symbol, 80, fits the 8 bits of a tree leaf.
        const uint64_t qx[4] = {x + h, x, x + h, x}, qy[4] = {y + h, y + h, y, y};
        uint32_t digits[4], symbol = 0, scale = 1;
        for (int q = 0; q < 4; ++q, scale *= 3)
        {
            digits[q] = Digit(qx[q], qy[q], h);
            symbol += digits[q] * scale;
        }
        symbols.push_back({size == 4 ? 1 : 2, symbol});
        // Digits 0 and 1 settle a quadrant completely; only mixed ones get symbols of their own.
        for (int q = 0; q < 4; ++q)
            if (digits[q] == 2)
                Block(qx[q], qy[q], h);
    }

private:
    uint32_t Cell(uint64_t x, uint64_t y) const
    {
        return x < m_Desc.columns && y < m_Desc.rows && m_Desc.cells[size_t(x + y * m_Desc.columns)] != 0 ? 1 : 0;
    }
    // 0: no set cell inside the matrix, 1: every inside cell set, 2: mixed.
    uint32_t Digit(uint64_t x, uint64_t y, uint64_t size) const
    {
        // Cells beyond the matrix are skipped, so a quadrant hanging over the edge still counts as
        // full when its inside cells are all set.
        bool any = false, all = true, inside = false;
        for (uint64_t j = y; j < y + size && j < m_Desc.rows; ++j)
            for (uint64_t i = x; i < x + size && i < m_Desc.columns; ++i)
            {
                inside = true;
                const bool on = Cell(i, j) != 0;
                any = any || on;
                all = all && on;
            }
        return !inside || !any ? 0 : all ? 1 : 2;
    }
    const BitStreamOcclusionDesc& m_Desc;
};

// A balanced code tree over sorted symbols, or a spine; codes: 1 = left, 0 = right.
struct CodeTreeWriter
{
    bool spine = false, ones = false;
    // Must be sorted and free of duplicates before Write, as each entry becomes a leaf.
    std::vector<uint32_t> symbols;
    // Filled by Write. A lone symbol gets an empty path and so costs no bits in the matrix.
    std::map<uint32_t, std::vector<uint8_t>> codes;

    void Write(BitStreamWriter& out)
    {
        out.Write(symbols.empty() ? 0 : 1, 1);
        if (!symbols.empty())
            Node(out, 0, symbols.size(), {});
    }
    void Node(BitStreamWriter& out, size_t lo, size_t hi, std::vector<uint8_t> path)
    {
        if (hi - lo == 1)
        {
            out.Write(0, 1);
            out.Write(symbols[lo], 8);
            codes[symbols[lo]] = path;
            return;
        }
        out.Write(1, 1);
        // Both parts stay non-empty because hi - lo is at least 2 here. Three symbols in a spine
        // get the codes 1, 01, 00; with ones set they get 11, 10, 0.
        const size_t mid = spine ? (ones ? hi - 1 : lo + 1) : (lo + hi) / 2;
        std::vector<uint8_t> left = path, right = path;
        left.push_back(1);
        right.push_back(0);
        Node(out, lo, mid, left);
        Node(out, mid, hi, right);
    }
};

// A leaf takes 33 bits and a split 99, so a record's position depends on the kinds of those before
// it.
void WriteNode(BitStreamWriter& out, const BitStreamNodeDesc& n)
{
    out.Write(n.leaf ? 1 : 0, 1);
    if (n.leaf)
    {
        out.Write(n.payload, 32);
        return;
    }
    out.Write(n.first, 32);
    out.Write(n.second, 32);
    out.Write(n.axis & 1, 1);
    out.Write((n.axis >> 1) & 1, 1);
    out.WriteFloat(n.plane);
}
}

std::vector<uint8_t> EncodeBitStreamOcclusion(const BitStreamOcclusionDesc& d)
{
    BitStreamWriter out;
    WriteBitStreamHeader(out, d.countWidth, d.columns, d.rows, uint32_t(d.columnMap.size()), uint32_t(d.rowMap.size()),
                         uint32_t(d.userIndices.size()), uint32_t(d.nodes.size()), d.unused,
                         uint32_t(d.extraNodes.size()));
    // The row map goes first, although the header gives the size of the column map before it.
    WriteOptional(out, d.rowMap);
    WriteOptional(out, d.columnMap);
    uint32_t width = 0;
    for (uint32_t v : d.userIndices)
        while (width < 32 && (uint64_t(v) >> width) != 0)
            ++width;
    // Widths reach 32 here, which needs six bits instead of the five used for the optional maps.
    out.Write(width, 6);
    for (uint32_t v : d.userIndices)
        out.Write(v, width);
    // A matrix without cells writes nothing at all, not even the presence bits of the three trees.
    if ((uint64_t(d.columns) * d.rows + 7) / 8 > 0)
    {
        QuadtreeEncoder quadtree(d);
        // The root is the smallest power of two, from 2 up, that covers both sides: 5 x 3 cells
        // give 8.
        uint64_t side = 2;
        while (side < d.columns || side < d.rows)
            side *= 2;
        quadtree.Block(0, 0, side);
        CodeTreeWriter trees[3];
        for (const Coded& c : quadtree.symbols)
            trees[c.tree].symbols.push_back(c.symbol);
        for (CodeTreeWriter& t : trees)
        {
            std::sort(t.symbols.begin(), t.symbols.end());
            t.symbols.erase(std::unique(t.symbols.begin(), t.symbols.end()), t.symbols.end());
            t.spine = d.spineTrees;
            t.ones = d.spinesOfOnes;
            t.Write(out);
        }
        for (const Coded& c : quadtree.symbols)
            for (uint8_t bit : trees[c.tree].codes[c.symbol])
                out.Write(bit, 1);
    }
    for (float v : d.bounds)
        out.WriteFloat(v);
    for (const BitStreamNodeDesc& n : d.nodes)
        WriteNode(out, n);
    for (const BitStreamNodeDesc& n : d.extraNodes)
        WriteNode(out, n);
    return out.Bytes();
}
