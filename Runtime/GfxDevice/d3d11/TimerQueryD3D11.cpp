/*
 * Supplies the Direct3D 11 calls behind the shared timer query chain as one table of functions,
 * which the constructor hands to the base class. Queries travel as void* and are cast back to
 * ID3D11Query on entry. One disjoint query brackets the time stamps: its end returns the
 * nanoseconds per tick that apply to them, or 0 when no valid scale exists.
 */
#include "Runtime/GfxDevice/d3d11/TimerQueryD3D11.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"

namespace
{
ID3D11Query* AsD3D11Query(void* query) { return static_cast<ID3D11Query*>(query); }

ID3D11Query* CreateD3D11Query(D3D11_QUERY kind)
{
    ID3D11Device* device = GetD3D11Device();
    const D3D11_QUERY_DESC desc = {kind, 0};
    ID3D11Query* query = nullptr;
    if (device == nullptr || device->CreateQuery(&desc, &query) != S_OK)
        return nullptr;
    return query;
}

void* CreateD3D11TimestampQuery() { return CreateD3D11Query(D3D11_QUERY_TIMESTAMP); }
void ReleaseD3D11Query(void* query) { AsD3D11Query(query)->Release(); }

// A TIMESTAMP query takes no Begin; End alone records the time.
void IssueD3D11Timestamp(void* query)
{
    if (ID3D11DeviceContext* context = GetD3D11Context())
        context->End(AsD3D11Query(query));
}

HRESULT GetD3D11Timestamp(void* query, UInt64* timestamp, bool wait)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return E_FAIL;
    // Polls once in either mode, and S_FALSE means not ready yet. DONOTFLUSH keeps a mere check
    // from submitting pending commands.
    return context->GetData(AsD3D11Query(query), timestamp, sizeof(*timestamp),
                            wait ? 0u : UINT(D3D11_ASYNC_GETDATA_DONOTFLUSH));
}

void* BeginD3D11Frequency(void* frequencyQuery)
{
    ID3D11Query* query = AsD3D11Query(frequencyQuery);
    // Null asks for a new query; passing the returned pointer back in reuses it.
    if (query == nullptr)
        query = CreateD3D11Query(D3D11_QUERY_TIMESTAMP_DISJOINT);
    ID3D11DeviceContext* context = GetD3D11Context();
    if (query != nullptr && context != nullptr)
        context->Begin(query);
    return query;
}

// At 10 MHz the scale is 1e9 / 10000000 = 100 ns per tick.
float EndD3D11Frequency(void* frequencyQuery)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return 0.0f;
    ID3D11Query* query = AsD3D11Query(frequencyQuery);
    context->End(query);
    D3D11_QUERY_DATA_TIMESTAMP_DISJOINT answer = {};
    HRESULT result;
    // Spins until the GPU has passed the End; a failure code also leaves the loop and yields 0.
    while ((result = context->GetData(query, &answer, sizeof(answer), 0)) == S_FALSE)
    {
    }
    // A zero frequency would make every time infinite: treated as unknown.
    return result == S_OK && !answer.Disjoint && answer.Frequency != 0 ? float(1e9 / double(answer.Frequency))
                                                                          : 0.0f;
}

const TimerQueryD3DApi kD3D11TimerQueryApi = {&CreateD3D11TimestampQuery, &ReleaseD3D11Query, &IssueD3D11Timestamp,
                                              &GetD3D11Timestamp,         &BeginD3D11Frequency, &EndD3D11Frequency};
}  // namespace

TimerQuerySetD3D11::TimerQuerySetD3D11() : TimerQuerySetD3D(kD3D11TimerQueryApi) {}
