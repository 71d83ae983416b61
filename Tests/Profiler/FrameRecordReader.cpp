/*
 * Turns profiler records back into fields and stops at the first departure from the layout.
 * ReadDataLog cuts the log's bytes into word arrays and hands each to ReadRecord, which pulls the
 * fields in stream order through one WordReader, whose cursor only moves forward. Errors travel up
 * as text, an empty string meaning success, and ReadDataLog puts the record's index in front.
 */
#include "Tests/Profiler/FrameRecordReader.h"
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
class WordReader
{
public:
    WordReader(const uint32_t* words, size_t count) : m_Words(words), m_Count(count) {}
    bool Read(uint32_t& value)
    {
        // A failed read leaves both the cursor and value as they were.
        if (m_At >= m_Count)
            return false;
        value = m_Words[m_At++];
        return true;
    }
    bool Read(size_t n, std::vector<uint32_t>& out)
    {
        out.clear();
        for (size_t i = 0; i < n; ++i)
        {
            uint32_t w;
            if (!Read(w))
                return false;
            out.push_back(w);
        }
        return true;
    }
    // Bytes up to a zero, then zero padding to the word's end: length / 4 + 1 words.
    bool ReadString(std::string& out, std::string& error)
    {
        // The error must come in empty, since the result is taken from it. "Sky" fills one word
        // with its zero; "Rock" needs a second word, all zeros.
        out.clear();
        for (;;)
        {
            uint32_t w;
            if (!Read(w))
                return false;
            char bytes[4];
            std::memcpy(bytes, &w, 4);
            for (int i = 0; i < 4; ++i)
            {
                if (bytes[i] != 0)
                {
                    out.push_back(bytes[i]);
                    continue;
                }
                for (int k = i; k < 4; ++k)
                    if (bytes[k] != 0)
                        error = "string \"" + out + "\" is not padded with zeros";
                return error.empty();
            }
        }
    }
    size_t At() const { return m_At; }

private:
    const uint32_t* m_Words;
    size_t m_Count;
    size_t m_At = 0;
};

std::string Truncated(const char* part) { return std::string("the record ends inside ") + part; }
}

std::string ReadRecord(const uint32_t* words, size_t count, ReadFrameRecord& out)
{
    // Drops what an earlier read left; after a failure, out holds the fields read up to that
    // point.
    out = ReadFrameRecord();
    WordReader r(words, count);
    uint32_t first = 0;
    if (!r.Read(first) || first != 1)
        return "the record does not start with 1";
    if (!r.Read(out.version) || !r.Read(out.unsetWords[0]) || !r.Read(out.unsetWords[1]) || !r.Read(out.gpuTime))
        return Truncated("its header");
    if (!r.Read(12, out.memorySizesKB) || !r.Read(14, out.objectCounts) || !r.Read(out.classCountLength))
        return Truncated("the memory statistics");
    for (;;)
    {
        uint32_t id;
        if (!r.Read(id))
            return Truncated("the class counts");
        // The terminator stands alone, with no count after it, so it is tested before the next
        // read.
        if (id == 0xFFFFFFFFu)
            break;
        uint32_t n;
        if (!r.Read(n))
            return Truncated("the class counts");
        if (id >= out.classCountLength)
            return "class ID " + std::to_string(id) + " is not below the length " + std::to_string(out.classCountLength);
        out.classCounts.push_back({ id, n });
    }
    if (!r.Read(25, out.rendering) || !r.Read(5, out.physics) || !r.Read(3, out.debug) || !r.Read(57, out.audio) ||
        !r.Read(28, out.zeroBlocks))
        return Truncated("the statistics words");
    uint32_t n;
    // A sample takes two words, so a number above the whole record's word count cannot fit. A
    // smaller number that still overruns is caught by the reads in the loop.
    if (!r.Read(n) || n > count)
        return Truncated("the sample count");
    for (uint32_t i = 0; i < n; ++i)
    {
        ReadFrameRecord::Sample s = { 0, 0, false, std::string(), 0 };
        if (!r.Read(s.time) || !r.Read(s.childCount))
            return Truncated("the samples");
        out.samples.push_back(s);
    }
    if (!r.Read(n) || n > count)
        return Truncated("the GPU sample count");
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t elapsed = 0, index = 0, category = 0;
        if (!r.Read(elapsed) || !r.Read(index) || !r.Read(category))
            return Truncated("the GPU samples");
        // The casts restore the sign: 0xFFFFFFFF becomes -1.
        out.gpuSamples.push_back({ int32_t(elapsed), index, int32_t(category) });
    }
    if (!r.Read(n) || n > count)
        return Truncated("the managed-allocation count");
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t index, size;
        if (!r.Read(index) || !r.Read(size))
            return Truncated("the managed allocations");
        out.managedAllocations.push_back({ index, size });
    }
    // Markers follow all the lists, one per sample in the same order, so the samples must already
    // be filled in. A sample without a marker takes just the one word.
    for (ReadFrameRecord::Sample& s : out.samples)
    {
        uint32_t has;
        if (!r.Read(has))
            return Truncated("the markers");
        if (has > 1)
            return "a marker starts with " + std::to_string(has);
        s.hasMarker = has == 1;
        if (!s.hasMarker)
            continue;
        std::string error;
        // A false result with no error text means the words ran out inside the name.
        if (!r.ReadString(s.name, error))
            return error.empty() ? Truncated("a marker name") : error;
        if (!r.Read(s.groupAndFlags))
            return Truncated("the markers");
    }
    uint32_t end;
    if (!r.Read(end) || end != 0xAFAFAFAFu)
        return "the record does not end with 0xAFAFAFAF";
    out.wordCount = r.At();
    return std::string();
}

std::string ReadDataLog(const std::string& bytes, std::vector<ReadFrameRecord>& out)
{
    // Records read before a failure stay in out.
    out.clear();
    size_t at = 0;
    while (at < bytes.size())
    {
        uint32_t byteCount;
        if (bytes.size() - at < 4)
            return "a byte count is cut off";
        std::memcpy(&byteCount, bytes.data() + at, 4);
        at += 4;
        // Comparing with the bytes left avoids a sum that could overflow. In a 10-byte log, a
        // first count of 8 fails because only 6 bytes follow it.
        if (byteCount % 4 != 0 || byteCount > bytes.size() - at)
            return "record " + std::to_string(out.size()) + " has a byte count of " + std::to_string(byteCount);
        std::vector<uint32_t> words(byteCount / 4);
        // An empty vector's data() may be null, which memcpy must not be given. A zero count then
        // fails in ReadRecord at the first word.
        if (!words.empty())
            std::memcpy(words.data(), bytes.data() + at, byteCount);
        at += byteCount;
        ReadFrameRecord record;
        const std::string error = ReadRecord(words.data(), words.size(), record);
        if (!error.empty())
            return "record " + std::to_string(out.size()) + ": " + error;
        // Catches words left over after the end marker.
        if (record.wordCount != words.size())
            return "record " + std::to_string(out.size()) + " is shorter than its byte count";
        out.push_back(record);
    }
    return std::string();
}

std::string ReadLogFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // If the file does not open, nothing is inserted and the text stays empty, which ReadDataLog
    // accepts as a log of no records.
    text << in.rdbuf();
    return text.str();
}
