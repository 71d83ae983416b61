// The first device identifier on a fixture root (the WMI stand-in over board, BIOS, disk and
// machine-id files, then the digest) against reading the same files and hashing them with OpenSSL
// directly.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <openssl/evp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "Platform/Win32/SystemFiles.h"
#include "Platform/Win32/SystemQueries.h"
#include "PlatformDependent/Win/SystemInfo.h"

namespace
{
// Each pair is a path relative to the fixture root and the file's contents. The direct benchmark
// picks entries by index, so reordering the table changes the text it hashes.
const char* const kFiles[][2] = {
    {"sys/class/dmi/id/board_serial", "B2\n"}, {"sys/class/dmi/id/product_serial", "X\n"},
    {"sys/block/sda/device/serial", "B\n"},    {"sys/block/nvme0n1/serial", "A\n"},
    {"etc/machine-id", "M\n"},
};

struct FixtureRoot
{
    FixtureRoot()
    {
        char pattern[] = "/tmp/vorna-deviceid-XXXXXX";
        // mkdtemp writes the generated name over the X's, which is why pattern is a writable
        // array.
        root = mkdtemp(pattern);
        for (const auto& file : kFiles)
        {
            const std::string path = root + "/" + file[0];
            // Makes each parent directory in turn, starting past the slash that follows the root.
            // For etc/machine-id that is just etc. A directory left by an earlier entry makes
            // mkdir fail, which is harmless and ignored.
            for (size_t at = path.find('/', root.size() + 1); at != std::string::npos; at = path.find('/', at + 1))
                mkdir(path.substr(0, at).c_str(), 0755);
            FILE* out = fopen(path.c_str(), "wb");
            fputs(file[1], out);
            fclose(out);
        }
    }
    ~FixtureRoot() { benchmark::DoNotOptimize(system(("rm -rf '" + root + "'").c_str())); }
    std::string root;
};

// A file that cannot be opened yields an empty string, and at most 256 bytes are read. Trailing
// newlines and spaces go, so "B2\n" becomes "B2".
std::string ReadTrimmed(const std::string& path)
{
    char buffer[256];
    FILE* in = fopen(path.c_str(), "rb");
    if (in == nullptr)
        return std::string();
    const size_t length = fread(buffer, 1, sizeof(buffer), in);
    fclose(in);
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

void BM_GetDeviceUniqueIdentifier(benchmark::State& state)
{
    FixtureRoot fixture;
    SetSystemFilesRoot(fixture.root.c_str());
    CoInitialize(nullptr);
    for (auto _ : state)
    {
        // Clearing the caches inside the loop makes every pass a first query; the reset itself is
        // timed too.
        ResetSystemInfoCachesForTesting();
        benchmark::DoNotOptimize(GetDeviceUniqueIdentifier());
    }
    CoUninitialize();
    // Puts the root back before the fixture deletes its folder, so later lookups do not point at a
    // removed directory.
    SetSystemFilesRoot("/");
}
BENCHMARK(BM_GetDeviceUniqueIdentifier);

void BM_ReadFilesAndHashDirectly(benchmark::State& state)
{
    FixtureRoot fixture;
    // With the fixture's contents the joined text is "B2" + "X" + "A" + "B" + "M" = "B2XABM".
    for (auto _ : state)
    {
        // Board, BIOS, the disks sorted (A before B), machine-id.
        const std::string text = ReadTrimmed(fixture.root + "/" + kFiles[0][0]) +
                                 ReadTrimmed(fixture.root + "/" + kFiles[1][0]) +
                                 ReadTrimmed(fixture.root + "/" + kFiles[3][0]) +
                                 ReadTrimmed(fixture.root + "/" + kFiles[2][0]) +
                                 ReadTrimmed(fixture.root + "/" + kFiles[4][0]);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
        // SHA-1 gives 20 bytes, so 40 hex digits and a terminator. Each snprintf writes two digits
        // and a zero that the next one overwrites; the last zero lands at index 40.
        char hex[41];
        for (unsigned i = 0; i < length && i < 20; ++i)
            snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        benchmark::DoNotOptimize(hex);
    }
}
BENCHMARK(BM_ReadFilesAndHashDirectly);
}

BENCHMARK_MAIN();
