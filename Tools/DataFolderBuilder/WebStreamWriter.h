#pragma once
// Writes web-stream files: header, level table, directory and files, the data part
// stored ("VornaRaw") or LZMA-compressed ("VornaWeb", 13-byte header form with the real
// size). Also the raw pieces that tests use to hand-make damaged headers.
#include <cstdint>
#include <string>
#include <vector>

struct WebStreamWriterFile
{
    std::string name;
    std::string bytes;
};

struct WebStreamWriterOptions
{
    bool compressed = false;
    uint32_t version = 3;
    uint32_t levelsNeeded = 1;
    // Files per level (the last level takes the rest); empty: one level with all files.
    std::vector<size_t> filesPerLevel;
    // The header size and every file's offset in the data are rounded up to a multiple
    // of this (zero padding), so files start aligned both in a stored bundle file and in
    // the decoded data. Serialized files need at least 4: readers align absolute positions.
    uint32_t alignment = 1;
};

typedef std::vector<uint8_t> Bytes;

// Every field of a header; the header size is the written size unless overridden.
struct WebStreamWriterHeader
{
    std::string signature = "VornaRaw";
    uint32_t version = 3;
    std::string firstVersionString = "test";
    std::string secondVersionString = "writer 1";
    uint32_t keptValue = 0;
    uint32_t levelsNeeded = 1;
    std::vector<std::pair<uint32_t, uint32_t> > levels; // (compressed end, uncompressed end)
    uint32_t completeFileSize = 0;                     // 0: header size + data part size
    uint32_t directorySize = 0;
    int64_t headerSizeOverride = -1;
    uint32_t levelCountOverride = 0; // 0: the size of levels
    uint32_t sizeAlignment = 1;      // zero padding after the last field up to a multiple of this
};
// The header alone; dataPartSize completes the complete file size.
Bytes WriteWebStreamHeader(const WebStreamWriterHeader& header, size_t dataPartSize = 0);

// The data part before compression: directory then the files one after the other,
// each starting at a multiple of alignment.
Bytes WriteWebStreamData(const std::vector<WebStreamWriterFile>& files, uint32_t alignment = 1);
// The offset of every file in that data part.
std::vector<uint32_t> WebStreamFileOffsets(const std::vector<WebStreamWriterFile>& files, uint32_t alignment = 1);
// The bytes of the directory alone: its count and entries.
uint32_t WebStreamDirectorySize(const std::vector<WebStreamWriterFile>& files);
// LZMA in the 13-byte-header form, encoded by liblzma with its default preset.
Bytes CompressLzma(const Bytes& data);
Bytes WriteWebStream(const std::vector<WebStreamWriterFile>& files, const WebStreamWriterOptions& options = {});
// Offset of the data part (the header size) in a written file.
uint32_t WebStreamHeaderSize(const Bytes& file);

// Raw pieces for hand-made headers.
void AppendBigEndian32(Bytes& out, uint32_t value);
void AppendString(Bytes& out, const std::string& text);
// Deterministic filler bytes (little redundancy, so LZMA keeps them large).
std::string NoiseBytes(size_t size, uint32_t seed);
