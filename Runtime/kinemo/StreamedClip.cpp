/*
 * Checks and samples curves stored as a stream of cubic key frames. CreateStreamedClipMemory makes
 * one cached key per curve; SampleStreamedClip walks forward through the frames, overwrites the
 * cached keys of the curves it meets and then evaluates the cached cubics at the requested time.
 * The stop position is kept in the memory between calls, so a memory must stay with the clip it
 * was created for and goes back to the allocator it came from. IsValidStreamedClip reads the clip
 * alone and needs no memory.
 */
#include "Runtime/kinemo/StreamedClip.h"
#include <cmath>
#include <cstring>

namespace
{
float StreamedClipWordAsFloat(UInt32 word)
{
    float f;
    std::memcpy(&f, &word, sizeof(f));
    return f;
}
}  // namespace

bool IsValidStreamedClip(const StreamedClip& clip, const char** why)
{
    const UInt32* words = clip.data.Get();
    const UInt64 size = words != nullptr ? clip.dataSize : 0;
    UInt64 position = 0;
    float previous = -INFINITY;
    while (position < size)
    {
        if (size - position < kStreamedClipFrameHeaderWords)
        {
            *why = "a key frame is cut off by the end of the data";
            return false;
        }
        const float time = StreamedClipWordAsFloat(words[position]);
        // The negated comparison is also true for NaN, so a NaN time is refused here, while equal
        // times pass.
        if (!(time >= previous))
        {
            *why = "key frame times are not ascending";
            return false;
        }
        previous = time;
        const UInt64 keys = words[position + 1];
        position += kStreamedClipFrameHeaderWords;
        if (keys > (size - position) / kStreamedClipKeyWords)
        {
            *why = "a key frame is cut off by the end of the data";
            return false;
        }
        for (UInt64 k = 0; k < keys; ++k, position += kStreamedClipKeyWords)
            if (words[position] >= clip.curveCount)
            {
                *why = "a key's curve index is not below the curve count";
                return false;
            }
    }
    return true;
}

bool CreateStreamedClipMemory(const StreamedClip& clip, StreamedClipMemory& memory, KinemoAllocator& allocator)
{
    memory = StreamedClipMemory();
    // A clip without curves succeeds with null keys; the sampler then has no key to read.
    if (clip.curveCount == 0)
        return true;
    const size_t bytes = size_t(clip.curveCount) * sizeof(StreamedClipCurveKey);
    allocator.Track(bytes, clip.curveCount, 4, "unknow", nullptr, 0);
    memory.keys = static_cast<StreamedClipCurveKey*>(allocator.Allocate(bytes, 4));
    if (memory.keys == nullptr)
        return false;
    std::memset(static_cast<void*>(memory.keys), 0, bytes);
    memory.curveCount = clip.curveCount;
    return true;
}

void DestroyStreamedClipMemory(StreamedClipMemory& memory, KinemoAllocator& allocator)
{
    allocator.Deallocate(memory.keys);
    memory = StreamedClipMemory();
}

void SampleStreamedClip(const StreamedClip& clip, StreamedClipMemory& memory, float time, float* output)
{
    const UInt32* words = clip.data.Get();
    const UInt32 size = words != nullptr ? clip.dataSize : 0;
    const UInt32 curves = memory.curveCount < clip.curveCount ? memory.curveCount : clip.curveCount;
    // Cached keys hold no history, so going back in time means clearing them and replaying from
    // the first frame.
    if (!memory.started || time < memory.time)
    {
        if (memory.keys != nullptr)
            std::memset(static_cast<void*>(memory.keys), 0, size_t(memory.curveCount) * sizeof(StreamedClipCurveKey));
        memory.position = 0;
        memory.started = true;
    }
    memory.time = time;
    UInt32 position = memory.position;
    while (size - position >= kStreamedClipFrameHeaderWords)
    {
        const float frameTime = StreamedClipWordAsFloat(words[position]);
        // Strictly below: with frames at 0 and 1, a sample at 1 still uses the cubic of frame 0
        // with d = 1.
        if (!(frameTime < time))
            break;
        const UInt32 keys = words[position + 1];
        // Dividing avoids a 32-bit wrap of keys times 5: with 12 words left after the header, 2
        // keys fit and 3 end the walk.
        if (keys > (size - position - kStreamedClipFrameHeaderWords) / kStreamedClipKeyWords)
            break;
        const UInt32* key = words + position + kStreamedClipFrameHeaderWords;
        for (UInt32 k = 0; k < keys; ++k, key += kStreamedClipKeyWords)
        {
            if (key[0] >= curves)
                continue;
            StreamedClipCurveKey& cached = memory.keys[key[0]];
            cached.time = frameTime;
            std::memcpy(cached.coeff, key + 1, sizeof(cached.coeff));
        }
        position += kStreamedClipFrameHeaderWords + keys * kStreamedClipKeyWords;
    }
    memory.position = position;
    for (UInt32 i = 0; i < curves; ++i)
    {
        const StreamedClipCurveKey& k = memory.keys[i];
        const float d = time - k.time;
        // Horner's form: coefficients 1, 2, 3, 4 at d = 2 give 4, then 11, then 26.
        output[i] = ((k.coeff[0] * d + k.coeff[1]) * d + k.coeff[2]) * d + k.coeff[3];
    }
    for (UInt32 i = curves; i < clip.curveCount; ++i)
        output[i] = 0.0f;
}
