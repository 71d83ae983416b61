// A 64 MiB loopback download through WWW against a bare libcurl transfer into a buffer
// allocated up front, from the same local server in the same run; the download cache's
// GenerateHash against OpenSSL's SHA-1 called directly.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/sha.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Export/WWWCurl.h"
#include "Runtime/Misc/CachingManager.h"
#include "Tests/Export/TestHttpServer.h"

namespace
{
const size_t kDownloadSize = size_t(64) << 20;

TestHttpServer& Server()
{
    static TestHttpServer* server = [] {
        ClearProxyEnvironment();
        return new TestHttpServer();
    }();
    return *server;
}

std::string DownloadURL() { return Server().URL("/bytes/" + std::to_string(kDownloadSize)); }

void BM_WWWDownload(benchmark::State& state)
{
    const std::string url = DownloadURL();
    for (auto _ : state)
    {
        WWW* request = CreateWWW(url.c_str(), nullptr, -1, nullptr, false, 0, 0);
        const size_t size = request->GetSize();
        request->Release();
        if (size != kDownloadSize)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDownloadSize));
}
BENCHMARK(BM_WWWDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Preallocated
{
    std::vector<char> bytes;
    size_t size = 0;
    static size_t Write(char* data, size_t size, size_t count, void* user)
    {
        Preallocated& target = *static_cast<Preallocated*>(user);
        const size_t n = size * count;
        if (target.size + n > target.bytes.size())
            return 0;
        std::memcpy(target.bytes.data() + target.size, data, n);
        target.size += n;
        return n;
    }
};

// Argument 0: one buffer allocated up front and reused (its pages stay mapped); 1: a new
// buffer per transfer, whose first touch of every page is paid as a request's body pays it.
void BM_BareCurlDownload(benchmark::State& state)
{
    const std::string url = DownloadURL();
    Preallocated target;
    target.bytes.resize(kDownloadSize);
    for (auto _ : state)
    {
        if (state.range(0) != 0)
        {
            std::vector<char>().swap(target.bytes);
            target.bytes.resize(kDownloadSize);
        }
        target.size = 0;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Preallocated::Write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (target.size != kDownloadSize)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDownloadSize));
}
BENCHMARK(BM_BareCurlDownload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

const char kHashedName[] = "bundle-of-a-typical-game.vorna3d@12";

void BM_GenerateHash(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CachingManager::GenerateHash(kHashedName, sizeof(kHashedName) - 1));
}
BENCHMARK(BM_GenerateHash);

void BM_OpenSSLSha1(benchmark::State& state)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    for (auto _ : state)
    {
        SHA1(reinterpret_cast<const unsigned char*>(kHashedName), sizeof(kHashedName) - 1, digest);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_OpenSSLSha1);
}

BENCHMARK_MAIN();
