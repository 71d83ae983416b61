/*
 * Builds occlusion data from the inside out: each tile and the info block become blocks of their
 * own, which a top block then takes in as tables, so offsets inside them count from their own
 * start. Trees, packed entries and compressed rows are prepared as word vectors before they are
 * added. Tile flag 8 chooses between split planes and the cell, portal and object tables, and flag
 * 4 packs the leaf entries. A block's size word has to be set after its last table, since Size
 * counts only the tables added so far.
 */
#include "Tests/Camera/Occlusion/Support/OcclusionDataWriter.h"

#include <cstring>

#include "Tests/Camera/Occlusion/Support/OcclusionBlockBuilder.h"

// Puts out 2-bit node codes, 16 to a word, followed by three levels of split counts: 32-bit ones
// at multiples of 65536 nodes, 16-bit ones at multiples of 256 counted from the last 65536, and
// 8-bit ones at multiples of 16 counted from the last 256. The splits before a node are then three
// counts plus those within one code word.
std::vector<uint32_t> EncodeOcclusionTree(const std::vector<uint8_t>& codes)
{
    const uint32_t n = uint32_t(codes.size());
    const uint32_t codeWords = (2 * n + 31) >> 5;
    // A boundary stored at a coarser level is left out of the finer ones. For 600 nodes there are
    // 38 code words, no 32-bit count, 2 halves in 1 word, and 37 - 2 = 35 bytes in 9 words.
    const uint32_t l1 = n >> 16, l2 = ((n >> 8) - (n >> 16) + 1) >> 1, l3 = ((n >> 4) - (n >> 8) + 3) >> 2;
    std::vector<uint32_t> words(codeWords + l1 + l2 + l3, 0);
    for (uint32_t i = 0; i < n; ++i)
        words[i >> 4] |= uint32_t(codes[i] & 3) << (2 * (i & 15));
    // Split nodes before every 16-node boundary, by a plain count.
    uint32_t splits = 0;
    uint32_t at65536 = 0, at256 = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Code 3 is a leaf; every other code counts as a split.
        splits += codes[i] != 3 ? 1 : 0;
        const uint32_t boundary = i + 1;
        if ((boundary & 15) != 0)
            continue;
        if ((boundary & 0xFFFF) == 0)
        {
            words[codeWords + (boundary >> 16) - 1] = splits;
            // Both finer levels restart here, which keeps their counts small: at most 65280 for
            // the 16-bit level and 240 for the 8-bit one.
            at65536 = at256 = splits;
        }
        else if ((boundary & 0xFF) == 0)
        {
            const uint32_t d = (boundary >> 8) - (boundary >> 16) - 1;
            words[codeWords + l1 + (d >> 1)] |= (splits - at65536) << (16 * (d & 1));
            at256 = splits;
        }
        else
        {
            // Numbers the 16-node boundaries with the multiples of 256 taken out: 240 has index
            // 14, 256 has none, and 272 has 17 - 1 - 1 = 15, the top byte of the fourth word.
            const uint32_t d = (boundary >> 4) - (boundary >> 8) - 1;
            words[codeWords + l1 + l2 + (d >> 2)] |= (splits - at256) << (8 * (d & 3));
        }
    }
    return words;
}

uint32_t CountOcclusionTreeLeaves(const std::vector<uint8_t>& codes)
{
    uint32_t leaves = 0;
    for (uint8_t c : codes)
        leaves += c == 3 ? 1 : 0;
    return leaves;
}

// Packs entries back to back from bit 0 up, across word borders where needed. With width 5, {3,
// -1} becomes 3 | 31 << 5 = 0x3E3.
std::vector<uint32_t> PackOcclusionEntries(const std::vector<int32_t>& values, uint32_t width)
{
    std::vector<uint32_t> words((values.size() * width + 31) / 32, 0);
    for (size_t i = 0; i < values.size(); ++i)
    {
        // All ones stands for a negative entry, so the width must leave that pattern free of real
        // values. Bits above the width are dropped.
        const uint64_t v = values[i] < 0 ? ((1ull << width) - 1) : uint64_t(values[i]);
        for (uint32_t b = 0; b < width; ++b)
            if ((v >> b) & 1)
            {
                const uint64_t bit = i * width + b;
                words[bit >> 5] |= 1u << (bit & 31);
            }
    }
    return words;
}

namespace
{
std::vector<uint8_t> FloatsToBytes(const std::vector<float>& floats)
{
    std::vector<uint8_t> bytes(floats.size() * 4);
    if (!floats.empty())
        std::memcpy(bytes.data(), floats.data(), bytes.size());
    return bytes;
}

// The corners go to bytes 0 to 11 and 16 to 27. The words at 12 and 28 stay free, and both block
// kinds use them for the tree's node count and its offset.
void SetBounds(OcclusionBlockBuilder& block, const float mn[3], const float mx[3])
{
    for (int k = 0; k < 3; ++k)
    {
        block.SetFloat(4 * k, mn[k]);
        block.SetFloat(16 + 4 * k, mx[k]);
    }
}

std::vector<uint32_t> CellRecordWords(const std::vector<OcclusionCellRecordDesc>& cells)
{
    std::vector<uint32_t> records;
    for (const OcclusionCellRecordDesc& c : cells)
    {
        // The first index sits above a 12-bit count: first 5 with count 3 gives 0x5003. A count of
        // 4096 or more would spill into the index.
        records.push_back(c.firstPortal << 12 | c.portalCount);
        records.push_back(c.firstObject << 12 | c.objectCount);
        records.push_back(0);
    }
    return records;
}

std::vector<uint32_t> PortalWords(const std::vector<OcclusionPortalRecordDesc>& portals)
{
    std::vector<uint32_t> words;
    for (const OcclusionPortalRecordDesc& p : portals)
        words.insert(words.end(), p.words, p.words + 4);
    return words;
}

// Command bytes for bits (a sequence of 0/1): runs of whole units where a run is at least one
// unit long, literals of seven bits elsewhere (bits past the end read as 0).
void EncodeRowBits(const std::vector<uint8_t>& bits, uint32_t runUnit, std::vector<uint8_t>& out)
{
    size_t i = 0;
    while (i < bits.size())
    {
        size_t same = 1;
        while (i + same < bits.size() && bits[i + same] == bits[i])
            ++same;
        // A run unit of 0 turns runs off and also keeps the division below from being reached.
        if (runUnit != 0 && same >= runUnit)
        {
            // The count has six bits, so longer runs take several commands. With a unit of 8, 20
            // ones give 0xC2 for 16 of them, and the other 4 go into a literal, 0x0F if zeros
            // follow.
            const size_t units = same / runUnit < 63 ? same / runUnit : 63;
            out.push_back(uint8_t(0x80 | (bits[i] != 0 ? 0x40 : 0) | units));
            i += units * runUnit;
            continue;
        }
        uint8_t literal = 0;
        for (uint32_t b = 0; b < 7; ++b)
            if (i + b < bits.size() && bits[i + b] != 0)
                literal |= uint8_t(1u << b);
        out.push_back(literal);
        // The last literal may step past the end of the row; the next row starts with a byte of
        // its own.
        i += 7;
    }
}

void AppendBytesAsWords(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& words)
{
    // The first byte lands in the low bits, and the last word is filled up with zeros, so whatever
    // is appended next starts on a word.
    for (size_t i = 0; i < bytes.size(); i += 4)
    {
        uint32_t w = 0;
        for (size_t b = 0; b < 4 && i + b < bytes.size(); ++b)
            w |= uint32_t(bytes[i + b]) << (8 * b);
        words.push_back(w);
    }
}

std::vector<uint8_t> WriteTile(const OcclusionTileDesc& t)
{
    OcclusionBlockBuilder block(96);
    SetBounds(block, t.boundsMin, t.boundsMax);
    block.SetWord(12, uint32_t(t.cellTree.codes.size()));
    block.SetWord(32, t.identity);
    // Two 16-bit halves share this word, so the cell count must stay below 65536 or it runs into
    // the list length.
    block.SetWord(40, t.cellCount | uint32_t(t.coarseList.size()) << 16);
    block.SetWord(68, t.rowCount | t.columnCount << 16);
    const bool packed = (t.flags & 4) != 0;
    block.AddWords(28, t.cellTree.codes.empty() ? std::vector<uint32_t>() : EncodeOcclusionTree(t.cellTree.codes));
    if ((t.flags & 8) != 0)
    {
        // The word at 60 has two uses: split planes under flag 8, the portal table otherwise.
        block.AddTable(60, FloatsToBytes(t.splitPlanes));
        // Visibility-set tiles may carry a leaf-to-cell table too (plain entries).
        if (!t.leafCells.empty())
        {
            std::vector<uint32_t> cellTable;
            for (int32_t e : t.leafCells)
                cellTable.push_back(e < 0 ? 0xFFFFFFFFu : uint32_t(e) << 3 | (uint32_t(e) & 1));
            block.AddWords(44, cellTable);
        }
    }
    else
    {
        // The coarse list lies in front of the leaf entries in the same table, so those begin at
        // the word given by the list length in the header.
        std::vector<uint32_t> cellTable = t.coarseList;
        if (packed)
        {
            // One bit more than the bit length of the cell count: 5 cells give 4 bits, with
            // entries 0 to 4 and 15 for none.
            uint32_t width = 2;
            for (uint32_t c = t.cellCount; c > 1; c >>= 1)
                ++width;
            const std::vector<uint32_t> p = PackOcclusionEntries(t.leafCells, width);
            cellTable.insert(cellTable.end(), p.begin(), p.end());
        }
        else
            for (int32_t e : t.leafCells)
                cellTable.push_back(e < 0 ? 0xFFFFFFFFu : uint32_t(e) << 3 | (uint32_t(e) & 1));
        // A plain entry holds the index from bit 3 up and repeats its lowest bit in bit 0: 5
        // becomes 41, 4 becomes 32.
        block.AddWords(44, cellTable);
        block.AddWords(56, CellRecordWords(t.cells));
        block.AddWords(60, PortalWords(t.portals));
        block.AddWords(64, t.objectLists);
    }
    if (packed)
    {
        // The bit length of the row count, which always leaves all ones free: 5 rows take 3 bits,
        // with 7 for none, and 1 row takes a single bit.
        uint32_t width = 1;
        for (uint32_t r = t.rowCount; r > 1; r >>= 1)
            ++width;
        block.AddWords(72, t.rowCount == 0 ? std::vector<uint32_t>() : PackOcclusionEntries(t.leafRows, width));
    }
    else
    {
        std::vector<uint32_t> rows;
        // A row of -1 turns into 0xFFFFFFFF, so all ones means none in the plain form as well.
        for (int32_t r : t.leafRows)
            rows.push_back(uint32_t(r));
        block.AddWords(72, rows);
    }
    block.AddWords(76, t.compressRows ? CompressOcclusionRows(t.rowWords, t.rowCount, t.columnCount, t.rowGroupShift,
                                                              t.rowRunUnit, t.rowBase, t.trailer)
                                      : t.rowWords);
    block.AddWords(80, t.cellBoxes);
    // Goes last because the size covers every table above. It shares the word with the flags: 1024
    // bytes and flags 4 give 0x40004.
    block.SetWord(36, block.Size() << 8 | (t.flags & 0xFF));
    return block.Write();
}
}

std::vector<uint8_t> WriteOcclusionData(const OcclusionDataDesc& desc, bool otherByteOrder)
{
    OcclusionBlockBuilder info(224);
    SetBounds(info, desc.boundsMin, desc.boundsMax);
    info.SetWord(12, uint32_t(desc.tileTree.codes.size()));
    info.SetWord(36, CountOcclusionTreeLeaves(desc.tileTree.codes));
    info.SetWord(40, uint32_t(desc.tiles.size()));
    info.SetWord(44, desc.objectCount);
    info.SetWord(48, desc.portalCount);
    info.SetWord(56, uint32_t(desc.cellLessObjects.size()));
    info.SetWord(92, desc.cellBoxVersion);
    info.AddWords(28, EncodeOcclusionTree(desc.tileTree.codes));
    // Running sums with one entry more than there are tiles. Tiles of 3 and 4 cells with an absent
    // one between them give 0, 3, 3, 7, so an absent tile shows as an empty range.
    std::vector<uint32_t> bases(1, 0);
    for (const OcclusionTileDesc& t : desc.tiles)
    {
        const uint32_t cells = (t.flags & 8) != 0 ? CountOcclusionTreeLeaves(t.cellTree.codes) : t.cellCount;
        bases.push_back(bases.back() + (t.present ? cells : 0));
    }
    info.AddWords(64, bases);
    info.AddWords(68, desc.tileRemap);
    info.AddTable(72, FloatsToBytes(desc.objectBounds));
    info.AddWords(76, desc.cellLessObjects);
    // The coarse tables come as a group; without the bases, their four header words stay 0.
    if (!desc.coarseCellBases.empty())
    {
        info.AddWords(60, desc.coarseCellBases);
        info.AddWords(80, CellRecordWords(desc.coarseCells));
        info.AddWords(84, PortalWords(desc.coarsePortals));
        info.AddWords(88, desc.coarseObjectLists);
    }
    // The info block's size word covers its tables.
    info.SetWord(32, info.Size());

    OcclusionBlockBuilder top(64);
    top.SetWord(0, 0xD6000000u | desc.version);
    top.AddTable(8, info.Write());
    // Added before the tiles, since an owner must precede the tables whose offsets it receives.
    // The words of absent tiles keep their 0.
    const int tileTable = top.AddWords(12, std::vector<uint32_t>(desc.tiles.size(), 0));
    for (size_t i = 0; i < desc.tiles.size(); ++i)
        if (desc.tiles[i].present)
            top.AddTableAt(tileTable, uint32_t(i), WriteTile(desc.tiles[i]));
    top.AddWords(16, desc.objectUserIndices);
    top.AddWords(20, desc.portalUserIndices);
    top.SetWord(4, top.Size());
    std::vector<uint8_t> bytes = top.Write();
    // Swapping whole words is enough because every table, packed and compressed ones included, is
    // built from 32-bit units.
    return otherByteOrder ? SwapOcclusionWords(std::move(bytes)) : bytes;
}

std::vector<uint8_t> SwapOcclusionWords(std::vector<uint8_t> bytes)
{
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
    return bytes;
}

// The result is a word of parameters, the stream length in words, the packed checkpoints, the
// streams and seven trailer words. Rows are coded in groups of 1 << groupShift; a checkpoint is
// the word where its group's stream starts.
std::vector<uint32_t> CompressOcclusionRows(const std::vector<uint32_t>& rowWords, uint32_t rows, uint32_t columns,
                                            uint32_t groupShift, uint32_t runUnit, bool base,
                                            const uint32_t trailer[7])
{
    const uint32_t words = (columns + 31) / 32;
    auto bit = [&](uint32_t row, uint32_t column) { return (rowWords[row * words + column / 32] >> (column % 32)) & 1; };
    std::vector<uint32_t> baseColumns;
    std::vector<uint32_t> streams;
    std::vector<uint32_t> checkpoints;
    if (base)
    {
        // Marks the columns set in at least one row; the rows then carry bits for these alone. If
        // only columns 3 and 40 of 64 are ever set, a row has 2 bits, padded to 32, instead of 64.
        std::vector<uint8_t> baseBits(size_t(words) * 32, 0);
        for (uint32_t c = 0; c < columns; ++c)
            for (uint32_t r = 0; r < rows; ++r)
                if (bit(r, c) != 0)
                {
                    baseBits[c] = 1;
                    baseColumns.push_back(c);
                    // One set row is enough, and leaving here lists each column once, in ascending
                    // order.
                    break;
                }
        std::vector<uint8_t> bytes;
        EncodeRowBits(baseBits, runUnit, bytes);
        AppendBytesAsWords(bytes, streams);
    }
    const uint32_t group = 1u << groupShift;
    for (uint32_t first = 0; first < rows; first += group)
    {
        // The base stream comes first, so with a base the first checkpoint equals its length.
        checkpoints.push_back(uint32_t(streams.size()));
        std::vector<uint8_t> bytes;
        // The first row of a group is stored as it is, so a group can be decoded without the ones
        // before it, while a later row needs all rows above it in its group.
        for (uint32_t r = first; r < rows && r < first + group; ++r)
        {
            // Row r as the exclusive or with the row before it in the group.
            std::vector<uint8_t> bits;
            if (base)
            {
                for (uint32_t c : baseColumns)
                    bits.push_back(uint8_t(bit(r, c) ^ (r == first ? 0 : bit(r - 1, c))));
                bits.resize((bits.size() + 31) / 32 * 32, 0);
            }
            else
            {
                bits.assign(size_t(words) * 32, 0);
                for (uint32_t c = 0; c < columns; ++c)
                    bits[c] = uint8_t(bit(r, c) ^ (r == first ? 0 : bit(r - 1, c)));
            }
            // Rows of a group follow each other byte by byte; only the group as a whole is filled
            // up to a word.
            EncodeRowBits(bits, runUnit, bytes);
        }
        AppendBytesAsWords(bytes, streams);
    }
    // No checkpoint exceeds the total length, so the bit length of that total fits them all: 9
    // words give 4 bits. The width is 0 only when there are no streams.
    const uint32_t b = uint32_t(streams.size());
    uint32_t width = 0;
    for (uint32_t v = b; v != 0; v >>= 1)
        ++width;
    std::vector<int32_t> entries(checkpoints.begin(), checkpoints.end());
    std::vector<uint32_t> out = {(base ? 1u : 0u) | runUnit << 16 | groupShift << 24, b};
    if (width != 0)
    {
        // PackOcclusionEntries writes -1 as all ones: checkpoints are never negative.
        const std::vector<uint32_t> packed = PackOcclusionEntries(entries, width);
        out.insert(out.end(), packed.begin(), packed.end());
    }
    out.insert(out.end(), streams.begin(), streams.end());
    out.insert(out.end(), trailer, trailer + 7);
    return out;
}
