// The bytes of a finished 64 MiB download as a managed array (get_bytes) against memcpy of
// the same bytes, and InitWWW with 1,000 header pairs against filling the same header map.
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>
#include "UtilsBindings.gen.h"
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"

namespace
{
// 64 * 2^20 = 67,108,864 bytes, shifted as size_t.
const size_t kDownloadBytes = size_t(64) << 20;
const int kHeaderPairs = 1000;

// A finished download held in memory.
class FinishedRequest : public WWW
{
public:
    // The body is filled once, here; the getters below then hand out the same vector, so a read
    // costs no more than a virtual call.
    explicit FinishedRequest(size_t size) : WWW(false, 0, 0), m_Body(size, 0x5a) {}
    // The pointer leads into m_Body and holds only as long as the request does. GetPartialData
    // returns the same address, since nothing is still arriving.
    const uint8_t* GetData() override { return m_Body.data(); }
    const uint8_t* GetPartialData() const override { return m_Body.data(); }
    size_t GetSize() override { return m_Body.size(); }
    size_t GetPartialSize() const override { return m_Body.size(); }
    double GetETA() const override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    // Full progress, a null error, equal partial and total sizes and a finished thread agree with
    // each other, so a caller that asks whether the data is ready does not wait.
    float GetProgress() const override { return 1.0f; }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetError() override { return nullptr; }
    void SetError(const char*) override {}
    const char* GetUrl() const override { return "http://127.0.0.1/large"; }
    EngineString GetResponseHeaders() override { return EngineString(); }
    bool HasDownloadedOrMayBlock() override { return true; }
    void BlockUntilDone() override {}
    int GetType() const override { return kTypeCurl; }
    bool IsDownloadThreadDone() const override { return true; }

private:
    std::vector<uint8_t> m_Body;
};

// Makes a managed www object whose native pointer is the given request; null is stored as it is.
// The handle comes back without a pin, so a caller that keeps it over further managed allocations
// takes one itself.
MonoObject* NewHandle(WWW* request)
{
    MonoObject* handle = mono_object_new(mono_domain_get(), GetCommonScriptingClasses().www);
    ScriptingObjectNativePtr(handle) = request;
    return handle;
}

void BM_WWWBytes(benchmark::State& state)
{
    if (!StartBenchmarkRuntime())
        return state.SkipWithError("runtime did not start");
    MonoObject* handle = NewHandle(VORNA_NEW(FinishedRequest, kMemCurl)(kDownloadBytes));
    // Each pass allocates a 64 MiB managed array, which can start a collection. The pin keeps the
    // handle alive and in place through those.
    uint32_t pin = mono_gchandle_new(handle, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(WWW_get_bytes(handle));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDownloadBytes));
    // The handle is still used here, so its pin is released only afterwards.
    WWW_DestroyWWW(handle, false);
    mono_gchandle_free(pin);
}
BENCHMARK(BM_WWWBytes)->Unit(benchmark::kMillisecond);

void BM_MemcpyBytes(benchmark::State& state)
{
    std::vector<uint8_t> source(kDownloadBytes, 0x5a);
    for (auto _ : state)
    {
        std::vector<uint8_t> copy(kDownloadBytes);
        std::memcpy(copy.data(), source.data(), kDownloadBytes);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDownloadBytes));
}
BENCHMARK(BM_MemcpyBytes)->Unit(benchmark::kMillisecond);

// Names and values alternate: pair i sits at 2 * i and 2 * i + 1, so texts[6] is "X-Header-3" and
// texts[7] is "value 3". The result has 2,000 strings, the flat layout that both header benchmarks
// read.
std::vector<std::string> HeaderTexts()
{
    std::vector<std::string> texts;
    for (int i = 0; i < kHeaderPairs; ++i)
    {
        texts.push_back("X-Header-" + std::to_string(i));
        texts.push_back("value " + std::to_string(i));
    }
    return texts;
}

// The request fails at once (a zero-sized post), so the loop measures the header map and the
// request's creation, not a transfer.
void BM_InitWWWHeaders(benchmark::State& state)
{
    if (!StartBenchmarkRuntime())
        return state.SkipWithError("runtime did not start");
    const std::vector<std::string> texts = HeaderTexts();
    // The strings are converted before the loop, so this cost is left out of the InitWWW time.
    std::vector<EngineString> converted(texts.begin(), texts.end());
    MonoArray* headers = StringVectorToScriptingArray(converted.data(), converted.size());
    MonoArray* post = mono_array_new(mono_domain_get(), mono_get_byte_class(), 0);
    MonoString* url = CreateScriptingString("http://127.0.0.1/");
    MonoObject* handle = NewHandle(nullptr);
    // The four objects are used again in each pass while only native locals refer to them, so each
    // gets a pinned handle until the loop is over.
    uint32_t pins[] = { mono_gchandle_new(reinterpret_cast<MonoObject*>(headers), true),
                        mono_gchandle_new(reinterpret_cast<MonoObject*>(post), true),
                        mono_gchandle_new(reinterpret_cast<MonoObject*>(url), true), mono_gchandle_new(handle, true) };
    // The same handle, which starts with a null request, goes into each call; no new managed
    // handle is made per pass.
    for (auto _ : state)
        WWW_InitWWW(handle, ICallString{ url }, post, headers);
    WWW_DestroyWWW(handle, false);
    for (uint32_t pin : pins)
        mono_gchandle_free(pin);
}
BENCHMARK(BM_InitWWWHeaders);

void BM_FillHeaderMap(benchmark::State& state)
{
    const std::vector<std::string> texts = HeaderTexts();
    for (auto _ : state)
    {
        // The map is built from empty and destroyed in each pass. Unlike the InitWWW loop, this
        // one also converts the strings to EngineString.
        WWWHeaders map;
        // Steps over name and value together; the test on i + 1 keeps the value in range, with i =
        // 1998 as the last pair.
        for (size_t i = 0; i + 1 < texts.size(); i += 2)
            map[EngineString(texts[i].c_str())] = EngineString(texts[i + 1].c_str());
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(BM_FillHeaderMap);
}
