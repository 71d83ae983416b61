#pragma once
// The header of a web-stream file: signature, version, level table and sizes.
// Every integer is a big-endian u32 and every string ends with one NUL.
#include <cstdint>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/EngineString.h"

struct WebStreamLevel
{
    uint32_t compressedEnd;   // file bytes after the header that hold the level
    uint32_t uncompressedEnd; // data bytes that complete the level
};

struct WebStreamHeader
{
    WebStreamHeader();

    uint32_t version;
    EngineString firstVersionString;
    EngineString secondVersionString;
    uint32_t keptValue;
    uint32_t headerSize;
    uint32_t completeFileSize; // 0 for version 1
    uint32_t levelsNeeded;
    std::vector<WebStreamLevel, stl_allocator<WebStreamLevel, kMemFileId> > levels;
    bool headerParsed;
    bool compressed; // "VornaWeb"; "VornaRaw" is stored
};

enum WebStreamHeaderResult
{
    kWebStreamHeaderValid = 0,
    kWebStreamHeaderIncomplete = 1, // the range ends before the header does
    kWebStreamHeaderInvalid = 2     // not a web-stream file
};

// Parses a header from [begin, end); see WebStreamHeaderResult.
int ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end);

// Bounded readers: false when the NUL or the four bytes lie at or beyond end;
// on success the cursor moves past what was read.
bool ReadNulString(const uint8_t* end, EngineString& out, const uint8_t*& cursor);
bool ReadBigEndian32(const uint8_t*& cursor, const uint8_t* end, uint32_t& out);
