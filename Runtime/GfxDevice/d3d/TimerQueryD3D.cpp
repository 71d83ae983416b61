/*
 * Times GPU work by keeping each query on one of three intrusive lists and differencing
 * consecutive time stamps. Measure puts a query on the frame list and issues its stamp;
 * EndTimerQueries gives that frame's queries their tick scale and moves them to the pending list;
 * ResolveFirstPending reads the pending head, stores its time and returns it to the idle list. All
 * queries share m_PreviousTimestamp, so list order must stay measuring order. Each frame therefore
 * needs BeginTimerQueries before its measurements and EndTimerQueries after them.
 */
#include "Runtime/GfxDevice/d3d/TimerQueryD3D.h"
#include "Runtime/Allocator/MemoryMacros.h"

// Queries ------------------------------------------------------------------------------------------

TimerQueryD3D::TimerQueryD3D(TimerQuerySetD3D& set) : m_Set(set)
{
    // The idle list lets the set reach this query later, to release its API query and to create a
    // new one.
    m_Query = m_Set.m_Api.createTimestamp();
    m_Set.Append(*this, TimerQuerySetD3D::kIdle);
}

TimerQueryD3D::~TimerQueryD3D()
{
    // Null after a failed creation or after ReleaseTimerQueries.
    if (m_Query != nullptr)
        m_Set.m_Api.releaseQuery(m_Query);
    m_Set.Unlink(*this);
}

void TimerQueryD3D::Measure()
{
    // A still pending earlier measurement of this query is resolved first.
    GetElapsed(1);
    if (m_Query != nullptr)
    {
        // Moving to the tail keeps the frame list in the order the stamps are issued, even for a
        // query measured twice in one frame.
        m_Set.Unlink(*this);
        m_Set.Append(*this, TimerQuerySetD3D::kFrame);
        m_Set.m_Api.issueTimestamp(m_Query);
        m_Pending = true;
        m_Elapsed = kInvalidTime;
    }
    else
        m_Elapsed = 0;
    // Stays 0 until EndTimerQueries, so a frame without a frequency query yields times of 0.
    m_Scale = 0.0f;
}

UInt64 TimerQueryD3D::GetElapsed(UInt32 flags)
{
    // Queries resolve in measuring order: everything measured before this one goes first.
    while (m_Pending)
    {
        // A pending query with the pending list empty is still on the frame list, waiting for
        // EndTimerQueries. Returning here, even with the wait flag, avoids an endless loop and a
        // null head in ResolveFirstPending.
        if (m_Set.m_Lists[TimerQuerySetD3D::kPending].head == nullptr)
            return m_Elapsed;
        if (!m_Set.ResolveFirstPending((flags & 1u) != 0))
            return m_Elapsed;
    }
    return m_Elapsed;
}

// The set -------------------------------------------------------------------------------------------

TimerQuerySetD3D::~TimerQuerySetD3D()
{
    ReleaseTimerQueries();
    // Queries the engine still holds are its to delete; they keep no link into this set.
    for (List& list : m_Lists)
        for (TimerQueryD3D* query = list.head; query != nullptr;)
        {
            TimerQueryD3D* next = query->m_Next;
            query->m_Prev = query->m_Next = nullptr;
            query->m_List = -1;
            query = next;
        }
}

void TimerQuerySetD3D::Unlink(TimerQueryD3D& query)
{
    // List -1 means the query is linked nowhere, so a second unlink does nothing.
    if (query.m_List < 0)
        return;
    List& list = m_Lists[query.m_List];
    (query.m_Prev != nullptr ? query.m_Prev->m_Next : list.head) = query.m_Next;
    (query.m_Next != nullptr ? query.m_Next->m_Prev : list.tail) = query.m_Prev;
    query.m_Prev = query.m_Next = nullptr;
    query.m_List = -1;
}

void TimerQuerySetD3D::Append(TimerQueryD3D& query, ListKind kind)
{
    List& list = m_Lists[kind];
    query.m_Prev = list.tail;
    query.m_Next = nullptr;
    (list.tail != nullptr ? list.tail->m_Next : list.head) = &query;
    list.tail = &query;
    query.m_List = kind;
}

bool TimerQuerySetD3D::ResolveFirstPending(bool wait)
{
    TimerQueryD3D& query = *m_Lists[kPending].head;
    UInt64 timestamp = 0;
    // With wait the loop repeats until the answer is something other than S_FALSE; without it the
    // query stays at the head for a later try.
    HRESULT result = S_FALSE;
    if (query.m_Query != nullptr)
        while ((result = m_Api.getTimestamp(query.m_Query, &timestamp, wait)) == S_FALSE)
            if (!wait)
                return false;
    if (result == S_OK)
    {
        // Zero marks a chain without a predecessor, so its first query gets 0. Example: previous
        // 1000, stamp 4000 and scale 0.5 give 3000 ticks and 1500 ns.
        const UInt64 delta = m_PreviousTimestamp != 0 ? timestamp - m_PreviousTimestamp : 0;
        query.m_Elapsed = UInt64(double(delta) * double(query.m_Scale));
        m_PreviousTimestamp = timestamp;
    }
    else
    {
        // A lost device or another failure restarts the chain.
        query.m_Elapsed = 0;
        m_PreviousTimestamp = 0;
    }
    query.m_Pending = false;
    Unlink(query);
    Append(query, kIdle);
    return true;
}

void TimerQuerySetD3D::BeginTimerQueries()
{
    // Stops at the first query that is not ready, since later ones need its stamp as their start.
    while (m_Lists[kPending].head != nullptr && ResolveFirstPending(false))
    {
    }
    m_FrequencyQuery = m_Api.beginFrequency(m_FrequencyQuery);
    TimerQueryD3D*& frameStart = m_FrameStart[m_FrameStartIndex];
    if (frameStart == nullptr)
    {
        frameStart = VORNA_NEW(TimerQueryD3D, kMemGfxDevice)(*this);
        Unlink(*frameStart);
    }
    // This stamp is where the frame's first measured query starts counting. The ring has three
    // slots, so the fourth frame reuses the first slot, and Measure waits if that stamp is still
    // unresolved.
    frameStart->Measure();
    m_FrameStartIndex = (m_FrameStartIndex + 1) % 3;
}

void TimerQuerySetD3D::EndTimerQueries()
{
    if (m_FrequencyQuery != nullptr)
    {
        const float scale = m_Api.endFrequency(m_FrequencyQuery);
        for (TimerQueryD3D* query = m_Lists[kFrame].head; query != nullptr; query = query->m_Next)
            query->m_Scale = scale;
    }
    // Taking heads and appending at the tail preserves the order. The scales are set before this,
    // because a pending query can be resolved at any time.
    while (TimerQueryD3D* query = m_Lists[kFrame].head)
    {
        Unlink(*query);
        Append(*query, kPending);
    }
}

void TimerQuerySetD3D::ReleaseTimerQueries()
{
    if (m_FrequencyQuery != nullptr)
        m_Api.releaseQuery(m_FrequencyQuery);
    m_FrequencyQuery = nullptr;
    // Deleting a ring query unlinks it from its list and releases its API query; the next
    // BeginTimerQueries creates it again.
    for (TimerQueryD3D*& frameStart : m_FrameStart)
    {
        if (frameStart != nullptr)
            VORNA_DELETE(frameStart, kMemGfxDevice);
        frameStart = nullptr;
    }
    for (ListKind kind : {kFrame, kPending})
        while (TimerQueryD3D* query = m_Lists[kind].head)
        {
            Unlink(*query);
            Append(*query, kIdle);
        }
    // Everything left is idle by now, so this one pass reaches all remaining queries. Earlier
    // results are also reset to 0.
    for (TimerQueryD3D* query = m_Lists[kIdle].head; query != nullptr; query = query->m_Next)
    {
        query->m_Pending = false;
        query->m_Elapsed = 0;
        if (query->m_Query != nullptr)
            m_Api.releaseQuery(query->m_Query);
        query->m_Query = nullptr;
    }
}

void TimerQuerySetD3D::RecreateTimerQueries()
{
    for (TimerQueryD3D* query = m_Lists[kIdle].head; query != nullptr; query = query->m_Next)
        if (query->m_Query == nullptr)
            query->m_Query = m_Api.createTimestamp();
}

int TimerQuerySetD3D::CountQueries(ListKind kind) const
{
    int count = 0;
    for (const TimerQueryD3D* query = m_Lists[kind].head; query != nullptr; query = query->m_Next)
        ++count;
    return count;
}
