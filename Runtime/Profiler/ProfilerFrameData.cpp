/*
 * Flattens a recorded frame into a run of 32-bit words and formats the frame's line for the text
 * log. The record has no field names or offsets, so a reader depends entirely on the order of the
 * writes: header, memory, class counts, other statistics, samples, GPU samples, allocations,
 * markers, end marker. Any change to that order or to a block's length changes the format.
 */
#include "Runtime/Profiler/ProfilerFrameData.h"
#include <algorithm>
#include <cstdio>
#include <limits>
#include "Runtime/Profiler/MemorySnapshot.h"

namespace
{
// Strings of the record are those of the memory snapshot: bytes, a zero, whole words.
void WriteMarker(const ProfilerInformation* information, dynamic_array<UInt32>& out)
{
    // A missing marker still takes one word, 0, so that the markers stay in step with the samples.
    // A present one starts with 1.
    if (information == nullptr)
    {
        out.push_back(0);
        return;
    }
    out.push_back(1);
    WriteSnapshotString(out, information->name != nullptr ? information->name : "");
    // Group in the upper half, flags in the lower: group 3 with flags 2 gives 0x00030002.
    out.push_back((UInt32(information->group) << 16) | UInt32(information->flags));
}

void WriteWords(const UInt32* words, size_t count, dynamic_array<UInt32>& out)
{
    for (size_t i = 0; i < count; ++i)
        out.push_back(words[i]);
}
}

void WriteFrameRecord(const ProfilerFrameData& frame, dynamic_array<UInt32>& out)
{
    out.push_back(1);
    out.push_back(ProfilerFrameData::kRecordVersion);
    out.push_back(frame.unsetWords[0]);
    out.push_back(frame.unsetWords[1]);
    out.push_back(UInt32(frame.gpuTime));

    const MemoryStats& m = frame.stats.memory;
    const UInt32 sizes[] = { m.usedTotal, m.usedEngine, m.usedManaged, m.usedGraphics, m.usedAudio, m.usedProfiler,
                             m.reservedTotal, m.reservedEngine, m.reservedManaged, m.reservedGraphics, m.reservedAudio,
                             m.reservedProfiler };
    // Whole KiB, rounded down for each size: two parts of 1536 bytes are written as 1 and 1, their
    // sum of 3072 as 3. The object byte sums that follow are written in bytes.
    for (UInt32 bytes : sizes)
        out.push_back(bytes >> 10);
    const UInt32 counts[] = { m.textureCount, m.textureBytes, m.meshCount, m.meshBytes, m.materialCount, m.materialBytes,
                              m.animationClipCount, m.animationClipBytes, m.audioClipCount, m.audioClipBytes,
                              m.assetCount, m.sceneObjectCount, m.gameObjectCount, m.totalObjectCount };
    WriteWords(counts, sizeof(counts) / sizeof(counts[0]), out);
    // The first word is the array's length, not the number of pairs, so the pairs need an end
    // word. Counts {0, 5, 0, 2} become 4, then 1 5, then 3 2, then 0xFFFFFFFF.
    out.push_back(UInt32(m.classCount.size()));
    for (size_t classID = 0; classID < m.classCount.size(); ++classID)
        if (m.classCount[classID] != 0)
        {
            out.push_back(UInt32(classID));
            out.push_back(UInt32(m.classCount[classID]));
        }
    out.push_back(ProfilerFrameData::kClassCountsEnd);

    const ProfilerFrameStats& s = frame.stats;
    WriteWords(s.rendering, ProfilerFrameStats::kRenderingWords, out);
    WriteWords(s.physics, ProfilerFrameStats::kPhysicsWords, out);
    WriteWords(s.debug, ProfilerFrameStats::kDebugWords, out);
    WriteWords(s.audio, ProfilerFrameStats::kAudioWords, out);
    WriteWords(s.zeroBlocks[0], ProfilerFrameStats::kZeroBlockWords * 2, out);

    out.push_back(UInt32(frame.samples.size()));
    for (const ProfilerSampleRecord& sample : frame.samples)
    {
        out.push_back(sample.time);
        out.push_back(sample.childCount);
    }
    out.push_back(UInt32(frame.gpuSamples.size()));
    for (const ProfilerGPUSample& sample : frame.gpuSamples)
    {
        out.push_back(UInt32(sample.elapsedTime));
        out.push_back(sample.cpuSampleIndex);
        out.push_back(UInt32(sample.gpuTimeCategory));
    }
    out.push_back(UInt32(frame.managedAllocations.size()));
    for (const ProfilerManagedAllocation& allocation : frame.managedAllocations)
    {
        out.push_back(allocation.sampleIndex);
        out.push_back(allocation.size);
    }
    // One marker per sample in the same order, without a count of its own: the reader uses the
    // sample count written earlier.
    for (const ProfilerSampleRecord& sample : frame.samples)
        WriteMarker(sample.information, out);
    out.push_back(ProfilerFrameData::kRecordEndMarker);
}

const char* GetFramerateRating(float framesPerSecond)
{
    // Each bound belongs to the better rating, so exactly 25 is "Good". Infinity fails every test
    // and ends as "Very Good".
    if (framesPerSecond < 10.0f)
        return "Very Low";
    if (framesPerSecond < 20.0f)
        return "Low";
    if (framesPerSecond < 25.0f)
        return "Okay";
    if (framesPerSecond < 40.0f)
        return "Good";
    return "Very Good";
}

size_t FormatFrameLogLine(int frameNumber, UInt32 rootMicroseconds, char (&line)[kFrameLogLineBytes])
{
    // 16667 microseconds give 59.9988, printed as 60.0. The rating uses the unrounded rate, so
    // 9.96 prints as 10.0 but is still "Very Low".
    const float framesPerSecond =
        rootMicroseconds != 0 ? 1000000.0f / float(rootMicroseconds) : std::numeric_limits<float>::infinity();
    const int written = std::snprintf(line, sizeof(line), " -- Frame %d Framerate: %.1f [%s Framerate]\n", frameNumber,
                                      double(framesPerSecond), GetFramerateRating(framesPerSecond));
    // snprintf returns the length the full text would have had, so a cut line is reported as the
    // 127 characters that are in the buffer; an error gives 0.
    return written < 0 ? 0 : std::min(size_t(written), sizeof(line) - 1);
}

EngineString FormatFrameLogLine(int frameNumber, UInt32 rootMicroseconds)
{
    char line[kFrameLogLineBytes];
    // The inner call is an argument, so it has filled the buffer before the string is constructed
    // from it.
    return EngineString(line, FormatFrameLogLine(frameNumber, rootMicroseconds, line));
}
