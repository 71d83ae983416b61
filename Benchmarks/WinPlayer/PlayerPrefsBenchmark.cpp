// 10,000 PlayerPrefs SetInt + GetInt pairs on the registry store (each write a durable atomic
// rewrite of the store), against the peer of an SQLite table with one durable transaction per
// write (synchronous FULL, each statement its own transaction) and a query per read.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include "Platform/Win32/Registry.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "PlatformDependent/WinPlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
// Both benchmarks write a value, read it straight back and compare, so a lost write turns the run
// into an error rather than a good time. Each works in a fresh temporary folder that is deleted at
// the end, and both use the same key sequence.
const int kPairs = 10000;

std::string MakeFolder()
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the X characters inside this
    // string, so the string returned is the real path; on failure the result is empty.
    std::string pattern = std::string(base != nullptr && base[0] != 0 ? base : "/tmp") + "/vorna_prefs_XXXXXX";
    return mkdtemp(&pattern[0]) != nullptr ? pattern : std::string();
}

void BM_PlayerPrefsSetGetPairs(benchmark::State& state)
{
    const std::string folder = MakeFolder();
    SetRegistryStoreFolder(folder.c_str());
    PlayerSettings settings(MemLabelId(kMemManagerId), kCreateObjectDefault);
    settings.m_CompanyName = "Bench";
    settings.m_ProductName = "Prefs";
    // The settings object is a local, so the pointer is cleared again before the function returns.
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, &settings);
    for (auto _ : state)
    {
        for (int i = 0; i < kPairs; ++i)
        {
            // Only 100 names are used, so the store stops growing after the first 100 pairs; pair
            // 250 overwrites key50.
            const EngineString key = "key" + EngineString(std::to_string(i % 100).c_str());
            // The default of -1 can never equal i, so a missing key counts as a lost value.
            if (!PlayerPrefs::SetInt(key, i) || PlayerPrefs::GetInt(key, -1) != i)
                state.SkipWithError("PlayerPrefs lost a value");
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    SetRegistryStoreFolder("");
    DeleteFileOrDirectory(folder.c_str());
}

void BM_SQLiteSetGetPairs(benchmark::State& state)
{
    const std::string folder = MakeFolder();
    sqlite3* db = nullptr;
    if (sqlite3_open((folder + "/prefs.db").c_str(), &db) != SQLITE_OK)
    {
        state.SkipWithError("sqlite3_open failed");
        return;
    }
    // The primary key is what makes INSERT OR REPLACE overwrite. Without it each write would add a
    // row, and the read could find an old one.
    sqlite3_exec(db, "PRAGMA synchronous=FULL; CREATE TABLE prefs (name TEXT PRIMARY KEY, value INTEGER);", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* write = nullptr;
    sqlite3_stmt* read = nullptr;
    // Both statements are compiled once, outside the timing, and reused.
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (name, value) VALUES (?1, ?2)", -1, &write, nullptr);
    sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE name = ?1", -1, &read, nullptr);
    for (auto _ : state)
    {
        for (int i = 0; i < kPairs; ++i)
        {
            const std::string key = "key" + std::to_string(i % 100);
            sqlite3_bind_text(write, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(write, 2, i);
            const bool written = sqlite3_step(write) == SQLITE_DONE;
            // A stepped statement must be reset before it can be bound again; resetting the read
            // also ends its open read on the table.
            sqlite3_reset(write);
            sqlite3_bind_text(read, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            const bool found = sqlite3_step(read) == SQLITE_ROW && sqlite3_column_int(read, 0) == i;
            sqlite3_reset(read);
            if (!written || !found)
                state.SkipWithError("SQLite lost a value");
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
    // sqlite3_close refuses to close while prepared statements remain, so they are finalized
    // first.
    sqlite3_finalize(write);
    sqlite3_finalize(read);
    sqlite3_close(db);
    DeleteFileOrDirectory(folder.c_str());
}
}

BENCHMARK(BM_PlayerPrefsSetGetPairs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SQLiteSetGetPairs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
