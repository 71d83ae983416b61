/*
 * Decodes the header at the start of a web-stream file with two bounded readers that advance a
 * shared cursor. Parsing keeps no position between calls: after an incomplete result the caller
 * passes the range again from its first byte, with more data behind it. Fields may already be
 * filled in by then, so they count only once headerParsed is set.
 */
#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"
#include <cstring>

WebStreamHeader::WebStreamHeader()
    : version(0), keptValue(0), headerSize(0), completeFileSize(0), levelsNeeded(0), headerParsed(false),
      compressed(false)
{
}

bool ReadNulString(const uint8_t* end, EngineString& out, const uint8_t*& cursor)
{
    if (cursor >= end)
        return false;
    // The search stops at end, so an unterminated string fails with out and cursor untouched. A
    // NUL right at the cursor gives an empty string and moves on by one byte.
    const void* nul = std::memchr(cursor, 0, size_t(end - cursor));
    if (nul == nullptr)
        return false;
    const uint8_t* stop = static_cast<const uint8_t*>(nul);
    out.assign(reinterpret_cast<const char*>(cursor), size_t(stop - cursor));
    cursor = stop + 1;
    return true;
}

bool ReadBigEndian32(const uint8_t*& cursor, const uint8_t* end, uint32_t& out)
{
    if (cursor >= end || end - cursor < 4)
        return false;
    // Each byte is widened to unsigned before the shift, since a high first byte shifted as int
    // would reach the sign bit. The bytes 00 01 00 02 give 65538.
    out = (uint32_t(cursor[0]) << 24) | (uint32_t(cursor[1]) << 16) | (uint32_t(cursor[2]) << 8) | uint32_t(cursor[3]);
    cursor += 4;
    return true;
}

int ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end)
{
    const uint8_t* cursor = begin;
    EngineString signature;
    if (!ReadNulString(end, signature, cursor))
        return kWebStreamHeaderIncomplete;
    if (signature == "VornaWeb")
        header.compressed = true;
    else if (signature == "VornaRaw")
        header.compressed = false;
    else
        return kWebStreamHeaderInvalid;

    if (!ReadBigEndian32(cursor, end, header.version))
        return kWebStreamHeaderIncomplete;
    if (!ReadNulString(end, header.firstVersionString, cursor) || !ReadNulString(end, header.secondVersionString, cursor) ||
        !ReadBigEndian32(cursor, end, header.keptValue) || !ReadBigEndian32(cursor, end, header.headerSize))
        return kWebStreamHeaderIncomplete;
    // Waits until the whole header has arrived, so that the level table can be checked against it.
    if (header.headerSize > uint64_t(end - begin))
        return kWebStreamHeaderIncomplete;

    uint32_t levelCount = 0;
    if (!ReadBigEndian32(cursor, end, header.levelsNeeded) || !ReadBigEndian32(cursor, end, levelCount))
        return kWebStreamHeaderIncomplete;
    if (header.levelsNeeded > levelCount)
        return kWebStreamHeaderInvalid;
    // The table lies inside the header: a count the header cannot hold is refused
    // before anything is allocated for it.
    const uint8_t* headerEnd = begin + header.headerSize;
    // The cursor is compared first because a negative difference would turn into a huge unsigned
    // one. The product is taken in 64 bits: 536870912 levels need 4294967296 bytes, which would
    // wrap to 0 in 32. Three levels need 24 bytes.
    if (cursor > headerEnd || uint64_t(levelCount) * 8 > uint64_t(headerEnd - cursor))
        return kWebStreamHeaderInvalid;

    header.levels.resize(levelCount);
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        if (!ReadBigEndian32(cursor, end, header.levels[i].compressedEnd) ||
            !ReadBigEndian32(cursor, end, header.levels[i].uncompressedEnd))
            return kWebStreamHeaderIncomplete;
    }
    header.completeFileSize = 0;
    if (header.version >= 2 && !ReadBigEndian32(cursor, end, header.completeFileSize))
        return kWebStreamHeaderIncomplete;
    uint32_t directorySize = 0;
    if (header.version >= 3 && !ReadBigEndian32(cursor, end, directorySize))
        return kWebStreamHeaderIncomplete;
    header.headerParsed = true;
    return kWebStreamHeaderValid;
}
