/*
 * Assembles a web-stream file in memory from named byte strings. WriteWebStream lays out the data
 * part, compresses it if asked, works out where each level ends and puts the header in front.
 * Directory size and file offsets come from shared helpers, so directory, padding and level table
 * agree as long as they get the same files and alignment. Offsets and sizes are narrowed to 32
 * bits, so the data has to stay below 4 GiB.
 */
#include "Tools/DataFolderBuilder/WebStreamWriter.h"
#include <lzma.h>
#include <stdexcept>

void AppendBigEndian32(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void AppendString(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    // The zero is the only end mark, so a text with a zero inside would read back shortened.
    out.push_back(0);
}

std::string NoiseBytes(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    // Xorshift never leaves state 0; the + 1 makes seed 0 start at 1 instead.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

namespace
{
uint32_t RoundUp(uint32_t value, uint32_t alignment)
{
    // 5 with alignment 4 gives 8 / 4 * 4 = 8, and 8 stays 8. Alignment 0 is treated like 1, which
    // also avoids a division by zero.
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}
}

uint32_t WebStreamDirectorySize(const std::vector<WebStreamWriterFile>& files)
{
    // The 4 is the file count; an entry is the name, its zero, and 4 bytes each for offset and
    // size. One file "a.txt" gives 4 + 5 + 1 + 8 = 18. This must match what WriteWebStreamData
    // writes.
    uint32_t directorySize = 4;
    for (const WebStreamWriterFile& file : files)
        directorySize += uint32_t(file.name.size() + 1 + 8);
    return directorySize;
}

std::vector<uint32_t> WebStreamFileOffsets(const std::vector<WebStreamWriterFile>& files, uint32_t alignment)
{
    std::vector<uint32_t> offsets;
    uint32_t offset = WebStreamDirectorySize(files);
    for (const WebStreamWriterFile& file : files)
    {
        // Offsets count from the start of the data part. With an 18-byte directory and alignment
        // 4, a 5-byte file starts at 20 and the next one at 28.
        offset = RoundUp(offset, alignment);
        offsets.push_back(offset);
        offset += uint32_t(file.bytes.size());
    }
    return offsets;
}

Bytes WriteWebStreamData(const std::vector<WebStreamWriterFile>& files, uint32_t alignment)
{
    const std::vector<uint32_t> offsets = WebStreamFileOffsets(files, alignment);
    Bytes data;
    AppendBigEndian32(data, uint32_t(files.size()));
    for (size_t i = 0; i < files.size(); ++i)
    {
        AppendString(data, files[i].name);
        AppendBigEndian32(data, offsets[i]);
        AppendBigEndian32(data, uint32_t(files[i].bytes.size()));
    }
    for (size_t i = 0; i < files.size(); ++i)
    {
        // Adds the zero padding up to the file's start. It never shortens the data, because the
        // offsets were computed from the same sizes.
        data.resize(offsets[i], 0);
        data.insert(data.end(), files[i].bytes.begin(), files[i].bytes.end());
    }
    return data;
}

Bytes CompressLzma(const Bytes& data)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        throw std::runtime_error("lzma_alone_encoder");
    // The encoder gets a single call, so the output must fit at once: half as much again as the
    // input, plus 4096 bytes that also cover small or empty input.
    Bytes out(data.size() + data.size() / 2 + 4096);
    stream.next_in = data.data();
    stream.avail_in = data.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    const lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
    out.resize(out.size() - stream.avail_out);
    // Releases the encoder before the result is checked, so the throw below does not leak it.
    lzma_end(&stream);
    if (ret != LZMA_STREAM_END)
        throw std::runtime_error("lzma_code");
    // The encoder writes "size unknown"; the stream format carries the real size.
    const uint64_t size = data.size();
    // Bytes 5 to 12 hold the size, lowest byte first: 300 becomes 2C 01 and six zeros.
    for (int i = 0; i < 8; ++i)
        out[5 + i] = uint8_t(size >> (8 * i));
    return out;
}

Bytes WriteWebStreamHeader(const WebStreamWriterHeader& h, size_t dataPartSize)
{
    Bytes out;
    AppendString(out, h.signature);
    AppendBigEndian32(out, h.version);
    AppendString(out, h.firstVersionString);
    AppendString(out, h.secondVersionString);
    AppendBigEndian32(out, h.keptValue);
    // Both size fields are written as zeros and patched at the end, as the length is known only
    // after padding.
    const size_t sizeAt = out.size();
    AppendBigEndian32(out, 0);
    AppendBigEndian32(out, h.levelsNeeded);
    AppendBigEndian32(out, h.levelCountOverride != 0 ? h.levelCountOverride : uint32_t(h.levels.size()));
    for (const auto& level : h.levels)
    {
        AppendBigEndian32(out, level.first);
        AppendBigEndian32(out, level.second);
    }
    const size_t completeAt = out.size();
    if (h.version >= 2)
        AppendBigEndian32(out, 0);
    if (h.version >= 3)
        AppendBigEndian32(out, h.directorySize);
    out.resize(RoundUp(uint32_t(out.size()), h.sizeAlignment), 0);
    // Negative means no override, so a header size of 0 can still be forced. The complete size
    // below uses the real length, not the forced one.
    const uint32_t size = h.headerSizeOverride >= 0 ? uint32_t(h.headerSizeOverride) : uint32_t(out.size());
    const uint32_t complete = h.completeFileSize != 0 ? h.completeFileSize : uint32_t(out.size() + dataPartSize);
    for (int i = 0; i < 4; ++i)
    {
        out[sizeAt + i] = uint8_t(size >> (24 - 8 * i));
        // Version 1 has no such field, and patching there would hit padding or run past the end.
        if (h.version >= 2)
            out[completeAt + i] = uint8_t(complete >> (24 - 8 * i));
    }
    return out;
}

Bytes WriteWebStream(const std::vector<WebStreamWriterFile>& files, const WebStreamWriterOptions& options)
{
    const Bytes data = WriteWebStreamData(files, options.alignment);
    const Bytes part = options.compressed ? CompressLzma(data) : data;
    const uint32_t directorySize = WebStreamDirectorySize(files);
    const std::vector<uint32_t> offsets = WebStreamFileOffsets(files, options.alignment);

    // Uncompressed end of every level: the end of its last file (the directory alone for none).
    std::vector<uint32_t> ends;
    std::vector<size_t> perLevel = options.filesPerLevel;
    if (perLevel.empty())
        perLevel.push_back(files.size());
    uint32_t end = directorySize;
    size_t fileIndex = 0;
    for (size_t level = 0; level < perLevel.size(); ++level)
    {
        // The last level takes what remains: 5 files with {2, 1} give levels of 2 and 3. Earlier
        // counts must not add up to more than the files, as the index is unchecked. A count of 0
        // repeats the previous end.
        const size_t count = level + 1 == perLevel.size() ? files.size() - fileIndex : perLevel[level];
        for (size_t i = 0; i < count; ++i, ++fileIndex)
            end = offsets[fileIndex] + uint32_t(files[fileIndex].bytes.size());
        ends.push_back(end);
    }

    WebStreamWriterHeader fields;
    fields.signature = options.compressed ? "VornaWeb" : "VornaRaw";
    fields.version = options.version;
    fields.levelsNeeded = options.levelsNeeded;
    fields.directorySize = directorySize;
    fields.sizeAlignment = options.alignment;
    // Rounds up in 64 bits, so the product cannot overflow: 400 compressed bytes of 1000, at end
    // 501, give (200400 + 999) / 1000 = 201. The full data maps to exactly the full part.
    for (uint32_t uncompressedEnd : ends)
    {
        // Compressed progress scales with the share of the data.
        const uint64_t compressedEnd =
            data.empty() ? part.size() : (uint64_t(part.size()) * uncompressedEnd + data.size() - 1) / data.size();
        fields.levels.push_back(std::make_pair(uint32_t(compressedEnd), uncompressedEnd));
    }
    Bytes header = WriteWebStreamHeader(fields, part.size());
    header.insert(header.end(), part.begin(), part.end());
    return header;
}

uint32_t WebStreamHeaderSize(const Bytes& file)
{
    // Signature (9), version (4), two strings, kept value, then the header size.
    size_t at = 13;
    // The index ends just past each string's zero. at() throws std::out_of_range if the file stops
    // short.
    for (int s = 0; s < 2; ++s)
        while (file.at(at++) != 0)
        {
        }
    at += 4;
    return (uint32_t(file.at(at)) << 24) | (uint32_t(file.at(at + 1)) << 16) | (uint32_t(file.at(at + 2)) << 8) |
           uint32_t(file.at(at + 3));
}
