#pragma once
// GPU timer queries of the Direct3D 9 device: each Measure issues a time stamp, and a query's
// elapsed time is the GPU time from the time stamp resolved before it to its own, in
// nanoseconds. The queries of all frames form one chain in measuring order and are resolved
// strictly in that order. Used only on the thread that owns the device.
#include "Platform/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/GfxTimerQuery.h"

class TimerQuerySetD3D9;

class TimerQueryD3D9 : public GfxTimerQuery
{
public:
    // A new time-stamp query (none when creation fails: it then measures nothing and answers 0),
    // on the set's idle list.
    explicit TimerQueryD3D9(TimerQuerySetD3D9& set);
    // Releases the Direct3D query and leaves its list.
    ~TimerQueryD3D9() override;
    void Measure() override;
    // Flags bit 0: wait for the result. kInvalidTime while it is not available.
    UInt64 GetElapsed(UInt32 flags) override;

    bool IsPending() const { return m_Pending; }
    bool HasQuery() const { return m_Query != nullptr; }

private:
    friend class TimerQuerySetD3D9;
    TimerQueryD3D9* m_Prev = nullptr;
    TimerQueryD3D9* m_Next = nullptr;
    int m_List = -1;  // which of the set's lists holds it (-1: none, the frame-start queries)
    IDirect3DQuery9* m_Query = nullptr;
    UInt64 m_Elapsed = 0;
    float m_Scale = 0.0f;  // nanoseconds per tick, 0 until the frame's frequency is known
    bool m_Pending = false;
    TimerQuerySetD3D9& m_Set;
};

class TimerQuerySetD3D9
{
public:
    enum ListKind { kIdle = 0, kFrame, kPending, kListCount };
    TimerQuerySetD3D9() = default;
    ~TimerQuerySetD3D9();
    TimerQuerySetD3D9(const TimerQuerySetD3D9&) = delete;
    TimerQuerySetD3D9& operator=(const TimerQuerySetD3D9&) = delete;

    // Resolves what is ready, issues the frequency query and measures the frame's ring query.
    void BeginTimerQueries();
    // Fixes the frame's tick scale and hands its queries to the pending list.
    void EndTimerQueries();
    // Before a device reset and at destruction: every query idle and without a Direct3D query.
    void ReleaseTimerQueries();
    // After a reset: a new time-stamp query for every idle query.
    void RecreateTimerQueries();

    int CountQueries(ListKind list) const;

private:
    friend class TimerQueryD3D9;
    struct List
    {
        TimerQueryD3D9* head = nullptr;
        TimerQueryD3D9* tail = nullptr;
    };
    void Unlink(TimerQueryD3D9& query);
    void Append(TimerQueryD3D9& query, ListKind list);
    // One GetData of the pending list's head; true when it was resolved (removed from pending).
    bool ResolveFirstPending(bool wait);

    List m_Lists[kListCount];
    UInt64 m_PreviousTimestamp = 0;
    IDirect3DQuery9* m_FrequencyQuery = nullptr;
    TimerQueryD3D9* m_FrameStart[3] = {};
    int m_FrameStartIndex = 0;
};
