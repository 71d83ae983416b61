#include "Runtime/GfxDevice/d3d/TimerQueryD3D9.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"

namespace
{
IDirect3DQuery9* CreateTimestampQuery()
{
    IDirect3DDevice9* device = GetD3D9Device();
    IDirect3DQuery9* query = nullptr;
    if (device == nullptr || device->CreateQuery(D3DQUERYTYPE_TIMESTAMP, &query) != S_OK)
        return nullptr;
    return query;
}
}  // namespace

// Queries ------------------------------------------------------------------------------------------

TimerQueryD3D9::TimerQueryD3D9(TimerQuerySetD3D9& set) : m_Set(set)
{
    m_Query = CreateTimestampQuery();
    m_Set.Append(*this, TimerQuerySetD3D9::kIdle);
}

TimerQueryD3D9::~TimerQueryD3D9()
{
    if (m_Query != nullptr)
        m_Query->Release();
    m_Set.Unlink(*this);
}

void TimerQueryD3D9::Measure()
{
    // A still pending earlier measurement of this query is resolved first.
    GetElapsed(1);
    if (m_Query != nullptr)
    {
        m_Set.Unlink(*this);
        m_Set.Append(*this, TimerQuerySetD3D9::kFrame);
        m_Query->Issue(D3DISSUE_END);
        m_Pending = true;
        m_Elapsed = kInvalidTime;
    }
    else
        m_Elapsed = 0;
    m_Scale = 0.0f;
}

UInt64 TimerQueryD3D9::GetElapsed(UInt32 flags)
{
    // Queries resolve in measuring order: everything measured before this one goes first.
    while (m_Pending)
    {
        if (m_Set.m_Lists[TimerQuerySetD3D9::kPending].head == nullptr)
            return m_Elapsed;
        if (!m_Set.ResolveFirstPending((flags & 1u) != 0))
            return m_Elapsed;
    }
    return m_Elapsed;
}

// The set -------------------------------------------------------------------------------------------

TimerQuerySetD3D9::~TimerQuerySetD3D9()
{
    ReleaseTimerQueries();
    // Queries the engine still holds are its to delete; they keep no link into this set.
    for (List& list : m_Lists)
        for (TimerQueryD3D9* query = list.head; query != nullptr;)
        {
            TimerQueryD3D9* next = query->m_Next;
            query->m_Prev = query->m_Next = nullptr;
            query->m_List = -1;
            query = next;
        }
}

void TimerQuerySetD3D9::Unlink(TimerQueryD3D9& query)
{
    if (query.m_List < 0)
        return;
    List& list = m_Lists[query.m_List];
    (query.m_Prev != nullptr ? query.m_Prev->m_Next : list.head) = query.m_Next;
    (query.m_Next != nullptr ? query.m_Next->m_Prev : list.tail) = query.m_Prev;
    query.m_Prev = query.m_Next = nullptr;
    query.m_List = -1;
}

void TimerQuerySetD3D9::Append(TimerQueryD3D9& query, ListKind kind)
{
    List& list = m_Lists[kind];
    query.m_Prev = list.tail;
    query.m_Next = nullptr;
    (list.tail != nullptr ? list.tail->m_Next : list.head) = &query;
    list.tail = &query;
    query.m_List = kind;
}

bool TimerQuerySetD3D9::ResolveFirstPending(bool wait)
{
    TimerQueryD3D9& query = *m_Lists[kPending].head;
    UInt64 timestamp = 0;
    HRESULT result = S_FALSE;
    if (query.m_Query != nullptr)
        while ((result = query.m_Query->GetData(&timestamp, sizeof(timestamp), wait ? DWORD(D3DGETDATA_FLUSH) : DWORD(0))) == S_FALSE)
            if (!wait)
                return false;
    if (result == S_OK)
    {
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

void TimerQuerySetD3D9::BeginTimerQueries()
{
    while (m_Lists[kPending].head != nullptr && ResolveFirstPending(false))
    {
    }
    IDirect3DDevice9* device = GetD3D9Device();
    if (m_FrequencyQuery == nullptr && device != nullptr &&
        device->CreateQuery(D3DQUERYTYPE_TIMESTAMPFREQ, &m_FrequencyQuery) != S_OK)
        m_FrequencyQuery = nullptr;
    if (m_FrequencyQuery != nullptr)
        m_FrequencyQuery->Issue(D3DISSUE_END);
    TimerQueryD3D9*& frameStart = m_FrameStart[m_FrameStartIndex];
    if (frameStart == nullptr)
    {
        frameStart = VORNA_NEW(TimerQueryD3D9, kMemGfxDevice)(*this);
        Unlink(*frameStart);
    }
    frameStart->Measure();
    m_FrameStartIndex = (m_FrameStartIndex + 1) % 3;
}

void TimerQuerySetD3D9::EndTimerQueries()
{
    if (m_FrequencyQuery != nullptr)
    {
        UInt64 frequency = 0;
        HRESULT result;
        while ((result = m_FrequencyQuery->GetData(&frequency, sizeof(frequency), D3DGETDATA_FLUSH)) == S_FALSE)
        {
        }
        if (result == S_OK && frequency != 0)
        {
            const float scale = float(1e9 / double(frequency));
            for (TimerQueryD3D9* query = m_Lists[kFrame].head; query != nullptr; query = query->m_Next)
                query->m_Scale = scale;
        }
    }
    while (TimerQueryD3D9* query = m_Lists[kFrame].head)
    {
        Unlink(*query);
        Append(*query, kPending);
    }
}

void TimerQuerySetD3D9::ReleaseTimerQueries()
{
    if (m_FrequencyQuery != nullptr)
        m_FrequencyQuery->Release();
    m_FrequencyQuery = nullptr;
    for (TimerQueryD3D9*& frameStart : m_FrameStart)
    {
        if (frameStart != nullptr)
            VORNA_DELETE(frameStart, kMemGfxDevice);
        frameStart = nullptr;
    }
    for (ListKind kind : {kFrame, kPending})
        while (TimerQueryD3D9* query = m_Lists[kind].head)
        {
            Unlink(*query);
            Append(*query, kIdle);
        }
    for (TimerQueryD3D9* query = m_Lists[kIdle].head; query != nullptr; query = query->m_Next)
    {
        query->m_Pending = false;
        query->m_Elapsed = 0;
        if (query->m_Query != nullptr)
            query->m_Query->Release();
        query->m_Query = nullptr;
    }
}

void TimerQuerySetD3D9::RecreateTimerQueries()
{
    for (TimerQueryD3D9* query = m_Lists[kIdle].head; query != nullptr; query = query->m_Next)
        if (query->m_Query == nullptr)
            query->m_Query = CreateTimestampQuery();
}

int TimerQuerySetD3D9::CountQueries(ListKind kind) const
{
    int count = 0;
    for (const TimerQueryD3D9* query = m_Lists[kind].head; query != nullptr; query = query->m_Next)
        ++count;
    return count;
}
