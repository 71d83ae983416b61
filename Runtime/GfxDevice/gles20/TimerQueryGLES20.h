#pragma once
// GPU timer queries of the OpenGL ES 2.0 device: each takes the next slot of the process-wide pool
// (GLES20TimerQueryPool.h) at its measure point. The queries are never begun or ended, so their
// elapsed time stays "not available". Every object lives in its device's list until destroyed.
#include "Runtime/GfxDevice/GfxTimerQuery.h"

class TimerQueryGLES20 : public GfxTimerQuery
{
public:
    // Links itself at the head of the list; slot 0, elapsed time not available.
    explicit TimerQueryGLES20(TimerQueryGLES20*& listHead);
    // Unlinks itself.
    ~TimerQueryGLES20() override;
    // Takes the pool's slot counter as its slot and advances it (wrapping after 127).
    void Measure() override;
    UInt64 GetElapsed(UInt32 flags) override;

    int GetSlot() const { return m_Slot; }
    const TimerQueryGLES20* GetNext() const { return m_Next; }

    TimerQueryGLES20(const TimerQueryGLES20&) = delete;
    TimerQueryGLES20& operator=(const TimerQueryGLES20&) = delete;

private:
    TimerQueryGLES20*& m_ListHead;
    TimerQueryGLES20* m_Prev = nullptr;
    TimerQueryGLES20* m_Next = nullptr;
    int m_Slot = 0;
    UInt64 m_Elapsed = kInvalidTime;
};

// Advances the pool's slot counter by one, wrapping after the last name.
void AdvanceGLES20TimerQuerySlot();
