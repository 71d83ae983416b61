// Fuzz target of the web-stream header and directory parsers (and the LZMA data part
// behind a compressed header). Built for libFuzzer with clang, or linked with the
// standalone driver beside it.
#include <cstdint>
#include <cstdlib>
#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamMemory.h"
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStreamMemory.h"
#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"

namespace
{
// Every listed entry lies inside the data and its bytes can be read back.
void CheckEntries(const FileStream& stream, size_t dataSize)
{
    uint8_t byte = 0;
    for (const FileStreamEntry& entry : stream.GetEntries())
    {
        if (entry.start > entry.end || entry.end > dataSize || entry.blocks == nullptr)
            std::abort();
        if (entry.end != entry.start && (!entry.blocks->Read(entry.start, &byte, 1) ||
                                         !entry.blocks->Read(entry.end - 1, &byte, 1)))
            std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebStreamHeader header;
    const int result = ParseWebStreamHeader(header, data, data + size);
    if (result < 0 || result > 2 || (result == 0 && header.headerSize > size))
        std::abort();
    const uint8_t* part = data;
    size_t partSize = size;
    if (result == 0)
    {
        if (header.levelsNeeded > header.levels.size())
            std::abort();
        part += header.headerSize;
        partSize -= header.headerSize;
    }

    UncompressedFileStreamMemory stored;
    stored.SetExpectedSize(uint32_t(partSize));
    // Two pieces, so the transient refresh sees a directory that is still arriving.
    const size_t half = partSize / 2;
    if (half != 0)
        stored.Feed(part, half);
    stored.RefreshDirectory(true);
    CheckEntries(stored, half);
    if (partSize != half)
        stored.Feed(part + half, partSize - half);
    stored.Finish();
    CheckEntries(stored, partSize);

    if (result == 0 && header.compressed && partSize != 0)
    {
        CompressedFileStreamMemory compressed;
        compressed.Feed(part, partSize < 65536 ? partSize : 65536);
        compressed.Finish();
        CheckEntries(compressed, compressed.GetProcessedSize());
    }
    return 0;
}
