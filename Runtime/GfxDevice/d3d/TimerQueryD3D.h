#pragma once
// GPU timer queries of the Direct3D devices: each Measure issues a time stamp, and a query's
// elapsed time is the GPU time from the time stamp resolved before it to its own, in
// nanoseconds. The queries of all frames form one chain in measuring order and are resolved
// strictly in that order. Each device gives the chain its API's query operations. Used only on
// the thread that owns the device.
#include "Platform/Win32/HResult.h"
#include "Runtime/GfxDevice/GfxTimerQuery.h"

// One graphics API's query operations. Query handles are the API's query objects.
struct TimerQueryD3DApi
{
    void* (*createTimestamp)();  // a time-stamp query; null when creation fails
    void (*releaseQuery)(void* query);
    void (*issueTimestamp)(void* query);  // the query takes the GPU's time stamp
    // S_FALSE while not ready (only without wait).
    HRESULT (*getTimestamp)(void* query, UInt64* timestamp, bool wait);
    // Creates the frame's frequency query on first use (the handle, null when none) and starts it.
    void* (*beginFrequency)(void* frequencyQuery);
    // Ends the frequency query; nanoseconds per tick of the frame, 0 when unknown.
    float (*endFrequency)(void* frequencyQuery);
};

class TimerQuerySetD3D;

class TimerQueryD3D : public GfxTimerQuery
{
public:
    // A new time-stamp query (none when creation fails: it then measures nothing and answers 0),
    // on the set's idle list.
    explicit TimerQueryD3D(TimerQuerySetD3D& set);
    // Releases the API query and leaves its list.
    ~TimerQueryD3D() override;
    void Measure() override;
    // Flags bit 0: wait for the result. kInvalidTime while it is not available.
    UInt64 GetElapsed(UInt32 flags) override;

    bool IsPending() const { return m_Pending; }
    bool HasQuery() const { return m_Query != nullptr; }

private:
    friend class TimerQuerySetD3D;
    TimerQueryD3D* m_Prev = nullptr;
    TimerQueryD3D* m_Next = nullptr;
    int m_List = -1;  // which of the set's lists holds it (-1: none, the frame-start queries)
    void* m_Query = nullptr;
    UInt64 m_Elapsed = 0;
    float m_Scale = 0.0f;  // nanoseconds per tick, 0 until the frame's frequency is known
    bool m_Pending = false;
    TimerQuerySetD3D& m_Set;
};

class TimerQuerySetD3D
{
public:
    enum ListKind { kIdle = 0, kFrame, kPending, kListCount };
    explicit TimerQuerySetD3D(const TimerQueryD3DApi& api) : m_Api(api) {}
    ~TimerQuerySetD3D();
    TimerQuerySetD3D(const TimerQuerySetD3D&) = delete;
    TimerQuerySetD3D& operator=(const TimerQuerySetD3D&) = delete;

    // Resolves what is ready, starts the frequency query and measures the frame's ring query.
    void BeginTimerQueries();
    // Fixes the frame's tick scale and hands its queries to the pending list.
    void EndTimerQueries();
    // Before a reset, when the back buffer goes and at destruction: every query idle and
    // without an API query.
    void ReleaseTimerQueries();
    // Afterwards: a new time-stamp query for every idle query.
    void RecreateTimerQueries();

    int CountQueries(ListKind list) const;

private:
    friend class TimerQueryD3D;
    struct List
    {
        TimerQueryD3D* head = nullptr;
        TimerQueryD3D* tail = nullptr;
    };
    void Unlink(TimerQueryD3D& query);
    void Append(TimerQueryD3D& query, ListKind list);
    // One read of the pending list's head; true when it was resolved (removed from pending).
    bool ResolveFirstPending(bool wait);

    const TimerQueryD3DApi& m_Api;
    List m_Lists[kListCount];
    UInt64 m_PreviousTimestamp = 0;
    void* m_FrequencyQuery = nullptr;
    TimerQueryD3D* m_FrameStart[3] = {};
    int m_FrameStartIndex = 0;
};
