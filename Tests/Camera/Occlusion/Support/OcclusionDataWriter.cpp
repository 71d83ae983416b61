#include "Tests/Camera/Occlusion/Support/OcclusionDataWriter.h"

#include <cstring>

#include "Tests/Camera/Occlusion/Support/OcclusionBlockBuilder.h"

std::vector<uint32_t> EncodeOcclusionTree(const std::vector<uint8_t>& codes)
{
    const uint32_t n = uint32_t(codes.size());
    const uint32_t codeWords = (2 * n + 31) >> 5;
    const uint32_t l1 = n >> 16, l2 = ((n >> 8) - (n >> 16) + 1) >> 1, l3 = ((n >> 4) - (n >> 8) + 3) >> 2;
    std::vector<uint32_t> words(codeWords + l1 + l2 + l3, 0);
    for (uint32_t i = 0; i < n; ++i)
        words[i >> 4] |= uint32_t(codes[i] & 3) << (2 * (i & 15));
    // Split nodes before every 16-node boundary, by a plain count.
    uint32_t splits = 0;
    uint32_t at65536 = 0, at256 = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        splits += codes[i] != 3 ? 1 : 0;
        const uint32_t boundary = i + 1;
        if ((boundary & 15) != 0)
            continue;
        if ((boundary & 0xFFFF) == 0)
        {
            words[codeWords + (boundary >> 16) - 1] = splits;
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

std::vector<uint32_t> PackOcclusionEntries(const std::vector<int32_t>& values, uint32_t width)
{
    std::vector<uint32_t> words((values.size() * width + 31) / 32, 0);
    for (size_t i = 0; i < values.size(); ++i)
    {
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

void SetBounds(OcclusionBlockBuilder& block, const float mn[3], const float mx[3])
{
    for (int k = 0; k < 3; ++k)
    {
        block.SetFloat(4 * k, mn[k]);
        block.SetFloat(16 + 4 * k, mx[k]);
    }
}

std::vector<uint8_t> WriteTile(const OcclusionTileDesc& t)
{
    OcclusionBlockBuilder block(96);
    SetBounds(block, t.boundsMin, t.boundsMax);
    block.SetWord(12, uint32_t(t.cellTree.codes.size()));
    block.SetWord(32, t.identity);
    block.SetWord(40, t.cellCount | uint32_t(t.coarseList.size()) << 16);
    block.SetWord(68, t.rowCount | t.columnCount << 16);
    const bool packed = (t.flags & 4) != 0;
    block.AddWords(28, t.cellTree.codes.empty() ? std::vector<uint32_t>() : EncodeOcclusionTree(t.cellTree.codes));
    if ((t.flags & 8) != 0)
        block.AddTable(60, FloatsToBytes(t.splitPlanes));
    else
    {
        std::vector<uint32_t> cellTable = t.coarseList;
        if (packed)
        {
            uint32_t width = 2;
            for (uint32_t c = t.cellCount; c > 1; c >>= 1)
                ++width;
            const std::vector<uint32_t> p = PackOcclusionEntries(t.leafCells, width);
            cellTable.insert(cellTable.end(), p.begin(), p.end());
        }
        else
            for (int32_t e : t.leafCells)
                cellTable.push_back(e < 0 ? 0xFFFFFFFFu : uint32_t(e) << 3 | (uint32_t(e) & 1));
        block.AddWords(44, cellTable);
        std::vector<uint32_t> records;
        for (const OcclusionCellRecordDesc& c : t.cells)
        {
            records.push_back(c.firstPortal << 12 | c.portalCount);
            records.push_back(c.firstObject << 12 | c.objectCount);
            records.push_back(0);
        }
        block.AddWords(56, records);
        std::vector<uint32_t> portalWords;
        for (const OcclusionPortalRecordDesc& p : t.portals)
            portalWords.insert(portalWords.end(), p.words, p.words + 4);
        block.AddWords(60, portalWords);
        block.AddWords(64, t.objectLists);
    }
    if (packed)
    {
        uint32_t width = 1;
        for (uint32_t r = t.rowCount; r > 1; r >>= 1)
            ++width;
        block.AddWords(72, t.rowCount == 0 ? std::vector<uint32_t>() : PackOcclusionEntries(t.leafRows, width));
    }
    else
    {
        std::vector<uint32_t> rows;
        for (int32_t r : t.leafRows)
            rows.push_back(uint32_t(r));
        block.AddWords(72, rows);
    }
    block.AddWords(76, t.rowWords);
    block.AddWords(80, t.cellBoxes);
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
    // The info block's size word covers its tables.
    info.SetWord(32, info.Size());

    OcclusionBlockBuilder top(64);
    top.SetWord(0, 0xD6000000u | desc.version);
    top.AddTable(8, info.Write());
    const int tileTable = top.AddWords(12, std::vector<uint32_t>(desc.tiles.size(), 0));
    for (size_t i = 0; i < desc.tiles.size(); ++i)
        if (desc.tiles[i].present)
            top.AddTableAt(tileTable, uint32_t(i), WriteTile(desc.tiles[i]));
    top.AddWords(16, desc.objectUserIndices);
    top.AddWords(20, desc.portalUserIndices);
    top.SetWord(4, top.Size());
    std::vector<uint8_t> bytes = top.Write();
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
