/*
 * Supplies the Direct3D 9 operations that the shared time-stamp chain calls through a function
 * table. Handles travel as untyped pointers and are cast back to IDirect3DQuery9 here; TIMESTAMP
 * queries deliver ticks, and one reused TIMESTAMPFREQ query gives the frame's ticks per second.
 */
#include "Runtime/GfxDevice/d3d/TimerQueryD3D9.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"

namespace
{
IDirect3DQuery9* AsD3D9Query(void* query) { return static_cast<IDirect3DQuery9*>(query); }

void* CreateD3D9TimestampQuery()
{
    IDirect3DDevice9* device = GetD3D9Device();
    IDirect3DQuery9* query = nullptr;
    if (device == nullptr || device->CreateQuery(D3DQUERYTYPE_TIMESTAMP, &query) != S_OK)
        return nullptr;
    return query;
}

void ReleaseD3D9Query(void* query) { AsD3D9Query(query)->Release(); }
void IssueD3D9Timestamp(void* query) { AsD3D9Query(query)->Issue(D3DISSUE_END); }

HRESULT GetD3D9Timestamp(void* query, UInt64* timestamp, bool wait)
{
    // Even with wait this is a single read that can answer S_FALSE; the flush pushes queued
    // commands to the GPU, and the caller repeats the call.
    return AsD3D9Query(query)->GetData(timestamp, sizeof(*timestamp), wait ? DWORD(D3DGETDATA_FLUSH) : DWORD(0));
}

void* BeginD3D9Frequency(void* frequencyQuery)
{
    IDirect3DQuery9* query = AsD3D9Query(frequencyQuery);
    IDirect3DDevice9* device = GetD3D9Device();
    // Created only while the handle is null, so a failed creation is tried again at the next
    // frame's start.
    if (query == nullptr && device != nullptr && device->CreateQuery(D3DQUERYTYPE_TIMESTAMPFREQ, &query) != S_OK)
        query = nullptr;
    if (query != nullptr)
        query->Issue(D3DISSUE_END);
    return query;
}

float EndD3D9Frequency(void* frequencyQuery)
{
    UInt64 frequency = 0;
    HRESULT result;
    // Blocks until the result arrives; an error such as a lost device also ends the loop and gives
    // 0.
    while ((result = AsD3D9Query(frequencyQuery)->GetData(&frequency, sizeof(frequency), D3DGETDATA_FLUSH)) == S_FALSE)
    {
    }
    // Example: 25,000,000 ticks per second give 40 ns per tick.
    return result == S_OK && frequency != 0 ? float(1e9 / double(frequency)) : 0.0f;
}

const TimerQueryD3DApi kD3D9TimerQueryApi = {&CreateD3D9TimestampQuery, &ReleaseD3D9Query, &IssueD3D9Timestamp,
                                             &GetD3D9Timestamp,         &BeginD3D9Frequency, &EndD3D9Frequency};
}  // namespace

TimerQuerySetD3D9::TimerQuerySetD3D9() : TimerQuerySetD3D(kD3D9TimerQueryApi) {}
