#pragma once
// StreamedClip: curves as a stream of key frames in ascending time. A key frame is its time
// (float), a key count n (UInt32) and n keys of five words: the curve index and the four
// coefficients c0..c3 of the cubic ((c0 d + c1) d + c2) d + c3, d = t - the frame's time, which
// gives the curve's value until a later key of that curve takes over. A frame takes 8 + 20 n bytes.
// The sampler keeps per curve the last key met and the position reached in the data.
#include "Runtime/kinemo/KinemoBlob.h"

struct StreamedClip
{
    UInt32 dataSize = 0;
    OffsetPtr<UInt32> data;
    UInt32 curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(OffsetPtrArray<UInt32>(dataSize, data), "data", transfer);
        transfer.Transfer(curveCount, "curveCount");
    }
};

enum { kStreamedClipFrameHeaderWords = 2, kStreamedClipKeyWords = 5 };

// The last key the sampler met for one curve: its frame's time and coefficients.
struct StreamedClipCurveKey
{
    float time;
    float coeff[4];
};

// The sampler's state over one clip: the position reached (in words) and the time sampled last.
struct StreamedClipMemory
{
    UInt32 curveCount = 0;
    StreamedClipCurveKey* keys = nullptr;
    UInt32 position = 0;
    float time = 0.0f;
    bool started = false;
};

// True when every frame of the data lies inside it, frame times never decrease (NaN refused),
// and every key's curve index is below curveCount; otherwise false with the reason in why.
bool IsValidStreamedClip(const StreamedClip& clip, const char** why);

// A sampler for the clip's curves from the allocator (its keys 0: curves with no key met yet
// read 0); false when the allocation fails. DestroyStreamedClipMemory gives the keys back.
bool CreateStreamedClipMemory(const StreamedClip& clip, StreamedClipMemory& memory, KinemoAllocator& allocator);
void DestroyStreamedClipMemory(StreamedClipMemory& memory, KinemoAllocator& allocator);

// The curves' values at time into output (curveCount floats). Walks forward from where the last
// sample stopped, applying every frame whose time is below time; an earlier time than the last
// restarts at the first frame. The walk never passes the end of the data, and a frame that does
// not fit the data ends it. Allocates nothing.
void SampleStreamedClip(const StreamedClip& clip, StreamedClipMemory& memory, float time, float* output);
