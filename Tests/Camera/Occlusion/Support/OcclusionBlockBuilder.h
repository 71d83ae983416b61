#pragma once
// Assembles one block of occlusion data: a fixed header and tables placed behind it, each on
// the next 16-byte boundary, whose offsets (from the block's start) go into receiving words
// of the header or of an earlier table. A table without bytes takes no space and gets 0.
#include <cstdint>
#include <vector>

class OcclusionBlockBuilder
{
public:
    explicit OcclusionBlockBuilder(uint32_t headerSize) : m_Header(headerSize, 0) {}

    void SetWord(uint32_t offset, uint32_t value);
    void SetFloat(uint32_t offset, float value);
    // Adds a table whose offset goes into the header word at byte offset field; returns its number.
    int AddTable(uint32_t field, std::vector<uint8_t> bytes);
    int AddWords(uint32_t field, const std::vector<uint32_t>& words);
    // Adds a table whose offset goes into word wordIndex of the earlier table ownerTable.
    int AddTableAt(int ownerTable, uint32_t wordIndex, std::vector<uint8_t> bytes);
    // Block size: the header plus every table rounded up to 16 bytes.
    uint32_t Size() const;
    std::vector<uint8_t> Write() const;

private:
    struct Table
    {
        int owner; // -1 = the header
        uint32_t word; // byte offset in the header, or word index in the owner table
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> m_Header;
    std::vector<Table> m_Tables;
};

std::vector<uint8_t> WordsToBytes(const std::vector<uint32_t>& words);
