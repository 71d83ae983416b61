// Reading one value from a PlayerPrefs-sized store of 60,000 values: the cached store once its
// file is settled, the first read after the file changed (read and parse), against the peers of
// only reading the file into memory with read(), settled and right after the same rewrite. Each
// peer reads into a string's buffer, as the peers do, and into a buffer that starts on a cache
// line, as the store's text does (the kernel copies into it faster).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include "Platform/Win32/Registry.h"

namespace
{
const int kValues = 60000;

struct Fixture
{
    Fixture()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && base[0] != 0 ? base : "/tmp") + "/vorna_registry_XXXXXX";
        folder = mkdtemp(&pattern[0]) != nullptr ? pattern : std::string();
        store = folder + "/HKEY_CURRENT_USER.reg";
        text = "VornaRegistry 1\nK :Software\\Company\\Product\n";
        char line[96];
        for (int i = 0; i < kValues; ++i)
        {
            std::snprintf(line, sizeof(line), "V :PlayerPrefsKey%d_h%u 4 :%02X000000\n", i, 2166136261u ^ unsigned(i), i & 255);
            text += line;
        }
        Write();
        SetRegistryStoreFolder(folder.c_str());
        // A file changed within the last seconds is confirmed by content: let it settle.
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    ~Fixture()
    {
        SetRegistryStoreFolder("");
        unlink(store.c_str());
        unlink((store + ".lock").c_str());
        rmdir(folder.c_str());
    }
    void Write() const
    {
        FILE* file = std::fopen(store.c_str(), "wb");
        if (file == nullptr)
            return;
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    std::string folder, store, text;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

bool QueryOne(int i)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Company\\Product", 0, KEY_READ, &key) != LONG(ERROR_SUCCESS))
        return false;
    char name[64];
    std::snprintf(name, sizeof(name), "PlayerPrefsKey%d_h%u", i, 2166136261u ^ unsigned(i));
    DWORD type = 0, size = 4;
    int32_t value = 0;
    const bool found = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                       LONG(ERROR_SUCCESS);
    RegCloseKey(key);
    benchmark::DoNotOptimize(value);
    return found;
}

void BM_RegistryQuerySettledStore(benchmark::State& state)
{
    GetFixture();
    int i = 0;
    for (auto _ : state)
        if (!QueryOne(i = (i + 7919) % kValues))
            state.SkipWithError("value not found");
}

void BM_RegistryQueryAfterTheFileChanged(benchmark::State& state)
{
    Fixture& f = GetFixture();
    int i = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        f.text[f.text.size() - 2] = f.text[f.text.size() - 2] == '0' ? '1' : '0';
        f.Write();
        state.ResumeTiming();
        if (!QueryOne(i = (i + 7919) % kValues))
            state.SkipWithError("value not found");
    }
}

// The buffer a peer reads into: a string's, or one of the same size starting on a cache line.
class PeerBuffer
{
public:
    PeerBuffer(size_t size, bool lineAligned) : m_Storage(lineAligned ? size + 64 : size, '\0'), m_Size(size)
    {
        m_Data = &m_Storage[0];
        if (lineAligned)
            m_Data += (64 - reinterpret_cast<uintptr_t>(m_Data) % 64) % 64;
    }
    char* data() { return m_Data; }
    size_t size() const { return m_Size; }

private:
    std::string m_Storage;
    char* m_Data;
    size_t m_Size;
};

// One read() of the whole store file into a buffer, as the peers do it.
bool ReadWhole(const Fixture& f, PeerBuffer& buffer)
{
    const int fd = open(f.store.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd != -1 ? read(fd, buffer.data(), buffer.size()) : -1;
    if (fd != -1)
        close(fd);
    benchmark::DoNotOptimize(buffer.data());
    return n == ssize_t(f.text.size());
}

void ReadSettled(benchmark::State& state, bool lineAligned)
{
    Fixture& f = GetFixture();
    PeerBuffer buffer(f.text.size() + 1, lineAligned);
    for (auto _ : state)
        if (!ReadWhole(f, buffer))
            state.SkipWithError("read failed");
}

void BM_ReadStoreFileOnly(benchmark::State& state) { ReadSettled(state, false); }
void BM_ReadStoreFileOnlyIntoALine(benchmark::State& state) { ReadSettled(state, true); }

// The same read right after the same rewrite as BM_RegistryQueryAfterTheFileChanged makes
// (untimed): the file's pages are the freshly written ones.
void ReadAfterTheRewrite(benchmark::State& state, bool lineAligned)
{
    Fixture& f = GetFixture();
    PeerBuffer buffer(f.text.size() + 1, lineAligned);
    for (auto _ : state)
    {
        state.PauseTiming();
        f.text[f.text.size() - 2] = f.text[f.text.size() - 2] == '0' ? '1' : '0';
        f.Write();
        state.ResumeTiming();
        if (!ReadWhole(f, buffer))
            state.SkipWithError("read failed");
    }
}

void BM_ReadStoreFileAfterTheRewrite(benchmark::State& state) { ReadAfterTheRewrite(state, false); }
void BM_ReadStoreFileAfterTheRewriteIntoALine(benchmark::State& state) { ReadAfterTheRewrite(state, true); }
}

BENCHMARK(BM_RegistryQuerySettledStore);
BENCHMARK(BM_RegistryQueryAfterTheFileChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStoreFileOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStoreFileAfterTheRewrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStoreFileOnlyIntoALine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStoreFileAfterTheRewriteIntoALine)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
