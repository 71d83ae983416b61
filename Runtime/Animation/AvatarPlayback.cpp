/*
 * Keeps copied memory snapshots in an array walked by index: after Init, m_Start, m_Last and
 * m_Cursor are -1, then they mark the oldest frame, the newest one and the one that recording
 * continues from. Init must come before RecordFrame, which refuses while the capacity is still -1.
 * PlayFrame moves the cursor, so recording after it continues from the played frame and makes the
 * new frame the last. The frames own their snapshots, which are freed through m_Allocator before a
 * slot is reused.
 */
#include "Runtime/Animation/AvatarPlayback.h"
#include <algorithm>
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/kinemo/AvatarMemoryCopy.h"

void AvatarPlayback::Init(int frameCount)
{
    Clear();
    if (frameCount < 1)
        m_Capacity = 0;
    else
    {
        if (frameCount > kMaxFrames)
            WarningString("Could not allocate requested frameCount for Animator Recording. 10000 frames where allocated.");
        m_Frames.resize(size_t(std::min<int>(frameCount, kMaxFrames)));
        m_Capacity = int(m_Frames.size());
    }
    m_Start = m_Last = m_Cursor = -1;
}

void AvatarPlayback::Clear()
{
    for (Frame& frame : m_Frames)
        FreeKinemoBlock(frame.snapshot, m_Allocator);
    m_Frames.clear();
}

void AvatarPlayback::RecordFrame(float deltaTime, const AvatarMemory& memory, UInt32 generation)
{
    if (m_Capacity < 0)
    {
        WarningString("Could not record Animator. Frame allocation has failed.");
        return;
    }
    const float time = m_Start == -1 ? 0.0f : m_Frames[size_t(m_Cursor)].time + deltaTime;
    UInt32 size = 0;
    // The copy is made before the cursor moves, so a failed allocation leaves the recorded frames
    // and indices as they were.
    AvatarMemory* snapshot = CopyAvatarMemory(memory, m_Allocator, size);
    if (snapshot == nullptr)
    {
        WarningString("Could not record Animator. Frame allocation has failed.");
        return;
    }
    m_Cursor = Next(m_Cursor);
    // The ring is full when the cursor lands on the oldest frame: with capacity 3, the fourth
    // frame takes slot 0 and m_Start moves to 1.
    if (m_Cursor == m_Start || m_Start == -1)
    {
        if (m_Start != -1)
            FreeKinemoBlock(m_Frames[size_t(m_Cursor)].snapshot, m_Allocator);
        m_Start = Next(m_Start);
    }
    else if (m_Capacity > 0 && m_Frames[size_t(m_Cursor)].snapshot != nullptr)
        FreeKinemoBlock(m_Frames[size_t(m_Cursor)].snapshot, m_Allocator);
    m_Last = m_Cursor;
    const Frame frame{snapshot, time, generation, size};
    if (m_Capacity > 0)
        m_Frames[size_t(m_Cursor)] = frame;
    else if (size_t(m_Cursor) < m_Frames.size())
    {
        // Recording again after a rewind: the frame at the cursor is replaced.
        FreeKinemoBlock(m_Frames[size_t(m_Cursor)].snapshot, m_Allocator);
        m_Frames[size_t(m_Cursor)] = frame;
    }
    else
        m_Frames.push_back(frame);
}

const AvatarPlayback::Frame* AvatarPlayback::PlayFrame(float time)
{
    if (m_Start == -1)
        return nullptr;
    int chosen = m_Last;
    int previous = -1;
    for (int i = m_Start;; i = Next(i))
    {
        // With frames at 0, 0.5 and 1, time 0.7 stops at the frame of 1 and picks 0.5.
        if (m_Frames[size_t(i)].time > time)
        {
            chosen = previous == -1 ? m_Start : previous;
            break;
        }
        if (i == m_Last)
            break;
        previous = i;
    }
    m_Cursor = chosen;
    return &m_Frames[size_t(chosen)];
}

float AvatarPlayback::GetCursorTime() const { return m_Cursor == -1 ? -1.0f : m_Frames[size_t(m_Cursor)].time; }
float AvatarPlayback::GetStartTime() const { return m_Cursor == -1 ? -1.0f : m_Frames[size_t(m_Start)].time; }
float AvatarPlayback::GetStopTime() const { return m_Cursor == -1 ? -1.0f : m_Frames[size_t(m_Last)].time; }

int AvatarPlayback::GetFrameCount() const
{
    if (m_Start == -1)
        return 0;
    int count = 1;
    for (int i = m_Start; i != m_Last; i = Next(i))
        ++count;
    return count;
}
