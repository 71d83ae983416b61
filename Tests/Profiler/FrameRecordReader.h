#pragma once
// Test support: reads profiler frame records (32-bit little-endian words) and the binary
// frame log (a 32-bit byte count before each record) back into their fields, checking the
// layout as it goes. Standard library only, so that any test executable can use it.
#include <cstdint>
#include <string>
#include <vector>

struct ReadFrameRecord
{
    struct Sample
    {
        uint32_t time, childCount;
        bool hasMarker;
        std::string name;
        uint32_t groupAndFlags;
    };
    struct GPUSample
    {
        int32_t elapsed;
        uint32_t cpuSampleIndex;
        int32_t category;
    };
    uint32_t version = 0;
    uint32_t unsetWords[2] = {};
    uint32_t gpuTime = 0;
    std::vector<uint32_t> memorySizesKB;  // 12: used total ... used profiler, reserved total ... reserved profiler
    std::vector<uint32_t> objectCounts;   // 14: texture count ... total object count
    uint32_t classCountLength = 0;
    std::vector<std::pair<uint32_t, uint32_t>> classCounts;  // (class ID, count)
    std::vector<uint32_t> rendering, physics, debug, audio, zeroBlocks;
    std::vector<Sample> samples;
    std::vector<GPUSample> gpuSamples;
    std::vector<std::pair<uint32_t, uint32_t>> managedAllocations;  // (sample index, size)
    size_t wordCount = 0;  // words the record took, its end marker included
};

// Empty when words[0 .. count) begin with a well-formed record (read into out), else what is wrong.
std::string ReadRecord(const uint32_t* words, size_t count, ReadFrameRecord& out);
// Every record of a binary frame log; empty when the log is well formed, else what is wrong.
std::string ReadDataLog(const std::string& bytes, std::vector<ReadFrameRecord>& out);
// The bytes of a log file (empty when it cannot be read).
std::string ReadLogFile(const std::string& path);
