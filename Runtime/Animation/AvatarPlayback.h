#pragma once
// AvatarPlayback: an animator's recorder. While recording it keeps a snapshot of the animator's
// memory block per evaluated frame with the frame's accumulated time, in a ring of at most 10000
// frames or unbounded; playback finds the frame of a time. Each frame remembers the binding it
// was taken under (generation and block size), so a frame of an earlier binding is never
// restored into a later one. Main thread only.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/kinemo/KinemoAllocator.h"

struct AvatarMemory;

class AvatarPlayback
{
public:
    enum { kMaxFrames = 10000 };
    struct Frame
    {
        AvatarMemory* snapshot = nullptr;
        float time = 0.0f;
        UInt32 generation = 0;
        UInt32 size = 0;
    };

    explicit AvatarPlayback(MemLabelId label) : m_Allocator(label) {}
    ~AvatarPlayback() { Clear(); }
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    // A ring of frameCount frames (at most 10000, reported beyond), unbounded below 1.
    void Init(int frameCount);
    // Frees every snapshot and empties the frames.
    void Clear();
    // Records a snapshot of memory (of the binding generation) deltaTime after the cursor frame.
    void RecordFrame(float deltaTime, const AvatarMemory& memory, UInt32 generation);
    // The frame of time t (the one before the first later frame, clamped to the first and last);
    // it becomes the cursor. Null when nothing is recorded.
    const Frame* PlayFrame(float time);
    float GetCursorTime() const;
    // The oldest and newest frames' times; -1 while the cursor selects nothing.
    float GetStartTime() const;
    float GetStopTime() const;
    int GetCapacity() const { return m_Capacity; }
    // Recorded frames (unbounded: all; ring: those between start and last).
    int GetFrameCount() const;

private:
    int Next(int index) const { return m_Capacity > 0 ? (index + 1) % m_Capacity : index + 1; }

    std::vector<Frame, stl_allocator<Frame, kMemAnimationId> > m_Frames;
    int m_Capacity = -1;
    int m_Start = -1;
    int m_Last = -1;
    int m_Cursor = -1;
    KinemoMemoryAdapter m_Allocator;
};
