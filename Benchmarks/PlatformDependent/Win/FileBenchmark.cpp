// File::Read of a 64 MiB file (from the page cache) against pread into the same page-aligned
// buffer, and against pread through a 1 MiB staging buffer with memcpy.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include "PlatformDependent/Win/File.h"

namespace
{
// Three benchmarks bring the same file into one shared buffer, so they differ only in the read
// path. File and buffer belong to a function-local static that is built on first use, before a
// timed loop starts, and released at normal process exit. Because the file has just been written,
// its pages are normally still cached, and the times show calls and copying rather than the disk.
const int kSize = 64 << 20;

struct Fixture
{
    Fixture()
    {
        // A file of this process's own: two runs of the program at once must not share one.
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkstemp replaces the six X characters in place, so the
        // pattern has to be a writable string.
        std::string pattern = std::string(base != nullptr && base[0] != 0 ? base : "/tmp") + "/vorna_file_benchmark_XXXXXX";
        const int fd = mkstemp(&pattern[0]);
        if (fd != -1)
            path = pattern;
        // aligned_alloc wants a size that is a multiple of the alignment: 64 MiB is 16384 pages of
        // 4096 bytes. The memset also touches every page, which keeps first-touch page faults out
        // of the timed reads.
        buffer = static_cast<char*>(std::aligned_alloc(4096, kSize));
        std::memset(buffer, 0x5A, kSize);
        // write may take less than it was offered, so the loop goes on from the count done so far.
        for (long done = 0; fd != -1 && done < kSize;)
        {
            const ssize_t n = write(fd, buffer + done, size_t(kSize - done));
            if (n <= 0)
                break;
            done += n;
        }
        if (fd != -1)
            close(fd);
    }
    ~Fixture()
    {
        // The path is empty only when mkstemp failed, and then there is no file to remove.
        if (!path.empty())
            unlink(path.c_str());
        std::free(buffer);
    }
    std::string path;
    char* buffer;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_FileRead(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
    {
        File file;
        // A short read counts as a failure too. SkipWithError does not leave the loop body, so
        // Close still runs.
        if (!file.Open(f.path.c_str(), kReadPermission) || file.Read(f.buffer, kSize) != kSize)
            state.SkipWithError("read failed");
        file.Close();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kSize));
}

void BM_Pread(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
    {
        const int fd = open(f.path.c_str(), O_RDONLY);
        long done = 0;
        while (done < kSize)
        {
            const ssize_t n = pread(fd, f.buffer + done, size_t(kSize - done), done);
            if (n <= 0)
                break;
            done += n;
        }
        close(fd);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kSize));
}

void BM_PreadStagedMemcpy(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const size_t kChunk = 1 << 20;
    char* staging = static_cast<char*>(std::aligned_alloc(4096, kChunk));
    for (auto _ : state)
    {
        const int fd = open(f.path.c_str(), O_RDONLY);
        for (long done = 0; done < kSize;)
        {
            // A full chunk is requested each time; 64 full reads of 1 MiB end exactly at the end
            // of the buffer.
            const ssize_t n = pread(fd, staging, kChunk, done);
            if (n <= 0)
                break;
            std::memcpy(f.buffer + done, staging, size_t(n));
            done += n;
        }
        close(fd);
        benchmark::ClobberMemory();
    }
    std::free(staging);
    state.SetBytesProcessed(state.iterations() * int64_t(kSize));
}
}

BENCHMARK(BM_FileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreadStagedMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
