/*
 * Only collects header words and tables until Write lays them out in a single pass, in the order
 * they were added. Table numbers are positions in that order, and offsets exist only during the
 * pass.
 */
#include "Tests/Camera/Occlusion/Support/OcclusionBlockBuilder.h"

#include <cstring>

void OcclusionBlockBuilder::SetWord(uint32_t offset, uint32_t value)
{
    std::memcpy(&m_Header[offset], &value, 4);
}

void OcclusionBlockBuilder::SetFloat(uint32_t offset, float value)
{
    std::memcpy(&m_Header[offset], &value, 4);
}

int OcclusionBlockBuilder::AddTable(uint32_t field, std::vector<uint8_t> bytes)
{
    m_Tables.push_back({-1, field, std::move(bytes)});
    return int(m_Tables.size()) - 1;
}

int OcclusionBlockBuilder::AddWords(uint32_t field, const std::vector<uint32_t>& words)
{
    return AddTable(field, WordsToBytes(words));
}

int OcclusionBlockBuilder::AddTableAt(int ownerTable, uint32_t wordIndex, std::vector<uint8_t> bytes)
{
    m_Tables.push_back({ownerTable, wordIndex, std::move(bytes)});
    return int(m_Tables.size()) - 1;
}

uint32_t OcclusionBlockBuilder::Size() const
{
    // Rounds up to a multiple of 16: 96 stays 96, 100 becomes 112. Write advances its cursor by
    // the same rule, so the two must change together.
    uint32_t size = uint32_t((m_Header.size() + 15) & ~size_t(15));
    for (const Table& t : m_Tables)
        size += uint32_t((t.bytes.size() + 15) & ~size_t(15));
    return size;
}

std::vector<uint8_t> OcclusionBlockBuilder::Write() const
{
    std::vector<uint8_t> out(Size(), 0);
    std::memcpy(out.data(), m_Header.data(), m_Header.size());
    std::vector<uint32_t> positions(m_Tables.size(), 0);
    uint32_t cursor = uint32_t((m_Header.size() + 15) & ~size_t(15));
    for (size_t i = 0; i < m_Tables.size(); ++i)
    {
        const Table& t = m_Tables[i];
        const uint32_t offset = t.bytes.empty() ? 0 : cursor;
        if (!t.bytes.empty())
        {
            std::memcpy(&out[cursor], t.bytes.data(), t.bytes.size());
            cursor += uint32_t((t.bytes.size() + 15) & ~size_t(15));
        }
        positions[i] = offset;
        // An owner at 112 with word 3 gives 124. The owner's bytes are already copied, so the
        // offset replaces what stood there. The owner must not be empty: its position would be 0
        // and the offset would land in the header.
        const uint32_t at = t.owner < 0 ? t.word : positions[size_t(t.owner)] + 4 * t.word;
        std::memcpy(&out[at], &offset, 4);
    }
    return out;
}

std::vector<uint8_t> WordsToBytes(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    if (!words.empty())
        std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}
