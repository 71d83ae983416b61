/*
 * Links timer queries into a doubly linked list headed by the caller's pointer, and hands each
 * measured query the current slot of the shared pool.
 */
#include "Runtime/GfxDevice/gles20/TimerQueryGLES20.h"
#include "Runtime/GfxDevice/gles20/GLES20TimerQueryPool.h"

void AdvanceGLES20TimerQuerySlot()
{
    GLES20TimerQueryPool& pool = GetGLES20TimerQueryPool();
    pool.slot = pool.slot + 1 < GLES20TimerQueryPool::kNames ? pool.slot + 1 : 0;
}

// The head is held by reference, so the caller's pointer must outlive the queries linked to it.
TimerQueryGLES20::TimerQueryGLES20(TimerQueryGLES20*& listHead) : m_ListHead(listHead)
{
    m_Next = m_ListHead;
    if (m_Next != nullptr)
        m_Next->m_Prev = this;
    m_ListHead = this;
}

TimerQueryGLES20::~TimerQueryGLES20()
{
    if (m_Prev != nullptr)
        m_Prev->m_Next = m_Next;
    else if (m_ListHead == this)
        m_ListHead = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Prev = m_Prev;
}

void TimerQueryGLES20::Measure()
{
    GLES20TimerQueryPool& pool = GetGLES20TimerQueryPool();
    m_Slot = pool.slot;
    AdvanceGLES20TimerQuerySlot();
    m_Elapsed = kInvalidTime;
}

UInt64 TimerQueryGLES20::GetElapsed(UInt32)
{
    if (m_Elapsed != kInvalidTime)
        return m_Elapsed;
    m_Elapsed = kInvalidTime;
    return kInvalidTime;
}
