// The download cache's start-up (CachingManager::Initialize and the wait for its scan) over a
// cache of a thousand downloads, twenty other games' caches and ten temporary folders in use,
// beside the same steps done through paths, as start-up did before its folders were opened
// without following links. Both run over the same folders in the same run.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <string>
#include "PlatformDependent/Win/File.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Also the number of folders both rows expect the scan to find, so it sets the fixture and the
// check together.
const int kCachedDownloads = 1000;
const int kOtherCaches = 20;
const int kHeldTemporaryFolders = 10;

// The two names joined by an underscore form CacheFolders::name, under which the downloads are
// written. Change them together, or the start-up row will look for another cache.
bool BenchmarkNames(EngineString& company, EngineString& product)
{
    company = "Bench Company";
    product = "Bench Game";
    return true;
}

void WriteTextFile(const EngineString& path, const std::string& text)
{
    WriteBytesToFile(text.data(), int(text.size()), path);
}

// The folders, made once for the process; the held "__lock" files stay open.
struct CacheFolders
{
    CacheFolders()
    {
        // An unset or empty TMPDIR falls back to /tmp.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/vorna-cache-bench-XXXXXX";
        // mkdtemp creates the folder and replaces the six X's in place, so pattern holds the real
        // path only after this call. On failure there is nowhere to build, and the process stops.
        if (mkdtemp(&pattern[0]) == nullptr)
            std::abort();
        home = pattern;
        // Both variables are set before the cache root is asked for, so that a root taken from
        // them lies inside the scratch folder and goes away with it.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        SetDataPathCallbacks(nullptr, &BenchmarkNames);
        root = GetDownloadCacheRoot();
        name = "Bench Company_Bench Game";
        const time_t now = std::time(nullptr);
        const CachedFileNames names(1, "CAB-bench");
        for (int i = 0; i < kCachedDownloads; ++i)
        {
            const EngineString folder = AppendPathName(root, name + "/download" + std::to_string(i).c_str());
            CreateDirectoryRecursive(folder);
            WriteTextFile(AppendPathName(folder, "CAB-bench"), std::string(100, 'x'));
            WriteCachedFolderInfo(folder, names, now - 100);
        }
        for (int i = 0; i < kOtherCaches; ++i)
        {
            const EngineString folder = AppendPathName(root, EngineString("Other_") + std::to_string(i).c_str());
            CreateDirectoryRecursive(folder);
            // The time written is 100,000 seconds, about 28 hours, ahead. The path row deletes
            // caches whose expiration has passed, so these have to stay valid for every iteration
            // to find the same folders.
            WriteTextFile(AppendPathName(folder, "__info"), std::to_string(now + 100000) + "\n1\n0\n");
        }
        for (int i = 0; i < kHeldTemporaryFolders; ++i)
        {
            const EngineString folder = AppendPathName(root, EngineString("Temp/held") + std::to_string(i).c_str());
            CreateDirectoryRecursive(folder);
            // The file is left open on purpose: the path row deletes a temporary folder whose lock
            // is absent or not in use.
            locks[i].Open(AppendPathName(folder, "__lock"), kWritePermission);
        }
    }
    std::string home;
    EngineString root;
    EngineString name;
    File locks[kHeldTemporaryFolders];
};

CacheFolders& Folders()
{
    // Built on the first call and never deleted, so the locks stay open across both rows until
    // main closes them.
    static CacheFolders* folders = new CacheFolders();
    return *folders;
}

void BM_CachingStartUp(benchmark::State& state)
{
    // Builds the folders before the timed loop, so that their creation isn't measured.
    Folders();
    for (auto _ : state)
    {
        GetCachingManager().Initialize();
        GetCachingManager().GetActiveCache().WaitForScan();
    }
    // Checked once after the loop, so it sees the result of the last iteration.
    if (GetCachingManager().GetActiveCache().GetCachedFolders().size() != size_t(kCachedDownloads))
        state.SkipWithError("the scan did not find every download");
}
// Wall-clock time is used because time spent blocked in the wait would not show up as CPU time of
// this thread.
BENCHMARK(BM_CachingStartUp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same steps through paths: listing by path, folders tested by stat (links followed).
void BM_CachingStartUpThroughPaths(benchmark::State& state)
{
    CacheFolders& folders = Folders();
    for (auto _ : state)
    {
        Cache cache;
        cache.Init(folders.name, false);
        cache.WriteInfo(true);
        // The value is 2^63 - 1, the largest signed 64-bit number, so in practice the size is
        // unlimited.
        cache.SetMaximumBytes(UINT64_C(9223372036854775807));
        cache.Init(folders.name, true);
        const int64_t now = int64_t(std::time(nullptr));
        EngineStringSet entries;
        GetFolderContentsAtPath(folders.root, entries);
        for (const EngineString& entry : entries)
        {
            const EngineString entryName = GetLastPathNameComponent(entry);
            // Temp gets its own pass below, the game's own cache must stay, and plain files are
            // not caches.
            if (entryName == "Temp" || entryName == folders.name || !IsDirectoryCreated(entry))
                continue;
            Cache other;
            other.Init(entryName, false);
            // The comparison is strict: a cache that expires in this very second is kept.
            if (other.GetExpiration() < now)
                DeleteFileOrDirectory(entry);
        }
        EngineStringSet temporary;
        GetFolderContentsAtPath(AppendPathName(folders.root, "Temp"), temporary);
        for (const EngineString& entry : temporary)
        {
            const EngineString lock = AppendPathName(entry, "__lock");
            // All ten locks are held open by the fixture, so this pass tests each folder and
            // should delete none.
            if (!IsFileCreated(lock) || !IsFileOrDirectoryInUse(lock))
                DeleteFileOrDirectory(entry);
        }
        cache.WaitForScan();
        if (cache.GetCachedFolders().size() != size_t(kCachedDownloads))
            state.SkipWithError("the scan did not find every download");
    }
}
BENCHMARK(BM_CachingStartUpThroughPaths)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// A hand-written main is needed because the clean-up has to follow the last benchmark.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // If a filter ran neither row, this call creates the folders just to remove them again.
    CacheFolders& folders = Folders();
    // The handles are closed before the tree that contains their files is deleted.
    for (File& lock : folders.locks)
        lock.Close();
    DeleteDirectoryRecursive(folders.home.c_str());
    return 0;
}
