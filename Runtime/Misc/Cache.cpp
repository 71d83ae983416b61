// Sections: folder info files; initialisation and the scan; accounting and space; info
// and cleaning.
#include "Runtime/Misc/Cache.h"
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include "PlatformDependent/Win/File.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
int64_t Now() { return int64_t(std::time(nullptr)); }

// The lines of a text (without their "\n").
EngineStringVector SplitLines(const EngineString& text)
{
    // A final "\n" adds no empty line: "a\nb" and "a\nb\n" both give two entries, so counts taken
    // from the result don't depend on how the text ends.
    EngineStringVector lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == EngineString::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A whole decimal number (optional sign); false for anything else.
bool ParseInteger(const EngineString& text, long long& value)
{
    if (text.empty())
        return false;
    // Comparing end with the end of the text rejects trailing characters such as "12x". errno must
    // be cleared first, because strtoll sets it on overflow but leaves an older value standing on
    // success.
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end == text.c_str() + text.size();
}

uint64_t FolderSize(const EngineString& path)
{
    EngineStringSet entries;
    ListDirectoryEntries(path, entries, true);
    uint64_t size = 0;
    for (const EngineString& entry : entries)
        if (IsFileCreated(entry))
            size += uint64_t(GetFileLength(entry));
    return size;
}

// "name@12" gives 12. Text after the "@" that doesn't start with a number gives 0, the same as no
// "@" at all.
int VersionOfFolder(const EngineString& path)
{
    const EngineString name = GetLastPathNameComponent(path);
    const size_t at = name.rfind('@');
    return at == EngineString::npos ? 0 : std::atoi(name.c_str() + at + 1);
}
}

// ---- Folder info files ------------------------------------------------------------------

size_t WriteCachedFolderInfo(const EngineString& folder, const CachedFileNames& names, time_t time)
{
    // Two names "a" and "b" written at 1700000000 give "-1\n1700000000\n2\na\nb\n", the layout
    // ParseCachedFolderInfo reads back.
    EngineString text = Format("-1\n%d\n%d\n", int(time), int(names.size()));
    for (const EngineString& name : names)
        text += name + "\n";
    File file;
    if (!file.Open(AppendPathName(folder, "__info"), kWritePermission, kFileFlagRetryOnFailure))
        return 0;
    const bool written = file.Write(text.data(), int(text.size()));
    // Close comes first in the condition so that the file is closed even when the write failed. A
    // failure of either one reports 0.
    return file.Close() && written ? text.size() : 0;
}

// The negative marker tells a download's info from a cache's own, whose first line is an
// expiration time. On failure names ends up empty and time keeps its old value.
bool ParseCachedFolderInfo(const EngineString& text, time_t& time, CachedFileNames& names)
{
    names.clear();
    const EngineStringVector lines = SplitLines(text);
    long long marker = 0, written = 0, count = 0;
    // The test for three lines must precede the subtraction, which is unsigned and would wrap.
    // With five lines a count of 2 passes and 3 fails; lines beyond the count are ignored.
    if (lines.size() < 3 || !ParseInteger(lines[0], marker) || marker >= 0 || !ParseInteger(lines[1], written) ||
        !ParseInteger(lines[2], count) || count < 1 || count > (long long)(lines.size() - 3))
        return false;
    for (long long i = 0; i < count; ++i)
    {
        const EngineString& name = lines[size_t(3 + i)];
        if (!IsValidCachedFileName(name))
        {
            names.clear();
            return false;
        }
        names.push_back(name);
    }
    time = time_t(written);
    return true;
}

bool ReadCachedFolderInfo(const EngineString& folder, time_t& time, CachedFileNames& names)
{
    EngineString text;
    if (!ReadStringFromFile(&text, AppendPathName(folder, "__info")))
    {
        names.clear();
        return false;
    }
    return ParseCachedFolderInfo(text, time, names);
}

// The first line alone is enough, but a second line, when present, must be a number from 1 up:
// "1700000000\n0\n" is refused. A third line is not looked at, and expiration is set only on
// success.
bool ParseCacheInfoExpiration(const EngineString& text, int64_t& expiration)
{
    const EngineStringVector lines = SplitLines(text);
    long long stored = 0, format = 1;
    if (lines.empty() || !ParseInteger(lines[0], stored))
        return false;
    if (lines.size() >= 2 && !(ParseInteger(lines[1], format) && format >= 1))
        return false;
    expiration = int64_t(stored);
    return true;
}

// ---- Initialisation and the scan ----------------------------------------------------------

Cache::Cache()
    : m_Expiration(2147483647), m_BytesUsed(0), m_MaximumBytes(UINT64_C(9223372036854775807)),
      m_ExpirationDelay(kMaxExpirationDelay), m_Ready(false), m_Quit(false)
{
    m_ScanThread.SetName("Cache scan");
}

Cache::~Cache()
{
    // The flag makes Scan stop before its next folder, so the wait lasts at most about one
    // folder's summing. The thread works on this object and must end before the members go.
    m_Quit.store(true, std::memory_order_release);
    m_ScanThread.WaitForExit();
}

EngineString Cache::GetFolder() const { return GetDownloadCachePath(m_Name, false); }

// An earlier scan is allowed to finish before the name changes, since the thread reads it through
// GetFolder. Without a scan the records and the byte count stay as they were.
bool Cache::Init(const EngineString& name, bool scan)
{
    m_ScanThread.WaitForExit();
    m_Name = name;
    int64_t expiration = Now() + m_ExpirationDelay;
    EngineString info;
    int64_t stored = 0;
    if (ReadStringFromFile(&info, AppendPathName(GetFolder(), "__info")) && ParseCacheInfoExpiration(info, stored))
        expiration = stored;
    {
        Mutex::AutoLock lock(m_Lock);
        m_Expiration = expiration;
    }
    if (!scan)
    {
        m_Ready.store(true, std::memory_order_release);
        return true;
    }
    m_Ready.store(false, std::memory_order_release);
    {
        Mutex::AutoLock lock(m_Lock);
        m_BytesUsed = 0;
        m_Folders.clear();
    }
    // Clean leaves this flag set, so it must be cleared before the thread starts or the new scan
    // would stop at its first entry.
    m_Quit.store(false, std::memory_order_release);
    m_ScanThread.Run(ScanThread, this);
    return true;
}

void Cache::WaitForScan() { m_ScanThread.WaitForExit(); }

void* Cache::ScanThread(void* cache)
{
    static_cast<Cache*>(cache)->Scan();
    return nullptr;
}

// Folders are sized without the lock, so other threads can read the numbers while files are being
// listed; AddCachedFolder takes it for each record.
void Cache::Scan()
{
    EngineStringSet entries;
    GetFolderContentsAtPath(GetFolder(), entries);
    for (const EngineString& entry : entries)
    {
        if (m_Quit.load(std::memory_order_acquire))
            break;
        // Only real folders of this user: an expired download reached through a link would be
        // deleted outside the cache.
        if (IsFolderOfUser(entry, false))
            AddCachedFolder(entry, FolderSize(entry));
    }
    Mutex::AutoLock lock(m_Lock);
    // Not refreshing keeps the expiration that Init read, while the oldest use is brought up to
    // date. Ready is set last, and also after a scan that was told to stop.
    WriteInfoLocked(false);
    m_Ready.store(true, std::memory_order_release);
}

// ---- Accounting and space ------------------------------------------------------------------

int64_t Cache::GetExpiration() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Expiration;
}

uint64_t Cache::GetBytesUsed() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_BytesUsed;
}

uint64_t Cache::GetMaximumBytes() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_MaximumBytes;
}

void Cache::SetMaximumBytes(uint64_t bytes)
{
    Mutex::AutoLock lock(m_Lock);
    m_MaximumBytes = bytes;
}

// The caller holds m_Lock. FreeSpace and WriteInfoLocked rely on this order to find the oldest
// download at the front; equal times keep their relative order.
void Cache::SortLocked()
{
    std::stable_sort(m_Folders.begin(), m_Folders.end(),
                     [](const CachedFolder& a, const CachedFolder& b) { return a.lastUsed < b.lastUsed; });
}

void Cache::AddCachedFolder(const EngineString& path, uint64_t size)
{
    time_t lastUsed = 0;
    CachedFileNames names;
    if (!ReadCachedFolderInfo(path, lastUsed, names))
        lastUsed = 0;
    // A last use of 0 means unknown: such a folder is kept, but sorts first and is the first
    // candidate in FreeSpace. With the default delay and a present time of 1700000000, a use
    // before 1687040000 deletes the folder, and nothing is accounted.
    if (lastUsed > 0 && int64_t(lastUsed) < Now() - m_ExpirationDelay)
    {
        DeleteFileOrDirectory(path);
        return;
    }
    Mutex::AutoLock lock(m_Lock);
    // A replaced download leaves its old record.
    for (size_t i = 0; i < m_Folders.size(); ++i)
        if (m_Folders[i].path == path)
        {
            m_BytesUsed -= std::min<uint64_t>(m_BytesUsed, m_Folders[i].size);
            m_Folders.erase(m_Folders.begin() + long(i));
            break;
        }
    m_BytesUsed += size;
    m_Folders.push_back(CachedFolder{path, uint32_t(std::min<uint64_t>(size, UINT32_MAX)), VersionOfFolder(path),
                                     int64_t(lastUsed)});
    SortLocked();
}

// Changes the record in memory only; CachingManager::MarkAsUsed writes the matching time to disk.
// An unknown path changes no record.
void Cache::MarkFolderUsed(const EngineString& path, int64_t time)
{
    Mutex::AutoLock lock(m_Lock);
    for (CachedFolder& folder : m_Folders)
        if (folder.path == path)
            folder.lastUsed = time;
    SortLocked();
}

bool Cache::FreeSpace(uint64_t needed)
{
    Mutex::AutoLock lock(m_Lock);
    // Subtracting only after the first comparison avoids unsigned wrap. With a maximum of 100, 70
    // used and 40 needed, 30 is too little; deleting a download of 20 leaves 50 free, and the loop
    // ends.
    auto fits = [&] { return m_BytesUsed <= m_MaximumBytes && m_MaximumBytes - m_BytesUsed >= needed; };
    for (size_t i = 0; i < m_Folders.size() && !fits();)
    {
        const CachedFolder& folder = m_Folders[i];
        // A folder that has already disappeared counts as freed. One that is in use or can't be
        // deleted keeps its record, and the next oldest is tried.
        const bool gone = !IsDirectoryCreated(folder.path) ||
                          (!IsFileOrDirectoryInUse(folder.path) && DeleteFileOrDirectory(folder.path));
        if (!gone)
        {
            ++i;
            continue;
        }
        // The size must be taken off before the erase, which invalidates the reference. The index
        // stays put because the next record moves into this place.
        m_BytesUsed -= std::min<uint64_t>(m_BytesUsed, folder.size);
        m_Folders.erase(m_Folders.begin() + long(i));
    }
    // A false result doesn't undo the deletions already made.
    return fits();
}

Cache::CachedFolders Cache::GetCachedFolders() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Folders;
}

// ---- Info and cleaning ------------------------------------------------------------------

void Cache::SetExpirationDelay(int seconds)
{
    if (seconds > kMaxExpirationDelay)
    {
        ErrorString(Format("Cache expiration may not be higher then %d", int(kMaxExpirationDelay)));
        seconds = kMaxExpirationDelay;
    }
    Mutex::AutoLock lock(m_Lock);
    m_ExpirationDelay = seconds;
    WriteInfoLocked(true);
}

void Cache::WriteInfo(bool refresh)
{
    Mutex::AutoLock lock(m_Lock);
    WriteInfoLocked(refresh);
}

// The caller holds m_Lock. When the folder doesn't exist the return comes before the refresh, so
// m_Expiration stays unchanged too.
void Cache::WriteInfoLocked(bool refresh)
{
    const EngineString folder = GetFolder();
    if (!IsDirectoryCreated(folder))
        return;
    if (refresh)
        m_Expiration = Now() + m_ExpirationDelay;
    const unsigned long long oldest = m_Folders.empty() ? 0ull : (unsigned long long)m_Folders.front().lastUsed;
    const EngineString text = Format("%llu\n%d\n%llu\n", (unsigned long long)m_Expiration, 1, oldest);
    WriteBytesToFile(text.data(), int(text.size()), AppendPathName(folder, "__info"));
}

bool Cache::Clean()
{
    // The scan must be stopped before the lock is taken: its thread needs the same lock to finish,
    // and waiting for it while holding the lock would deadlock. If the deletion is refused, the
    // records remain.
    m_Quit.store(true, std::memory_order_release);
    m_ScanThread.WaitForExit();
    Mutex::AutoLock lock(m_Lock);
    if (!GetCachingManager().CleanNamedCache(m_Name))
        return false;
    m_BytesUsed = 0;
    m_Folders.clear();
    return true;
}

// "dir/level.bin?x=1" with version 3 hashes "level.bin@3". The directory and the query play no
// part, so URLs that differ only there share a folder. The result is empty when hashing fails.
EngineString Cache::GetCachedFolderName(const EngineString& url, int version)
{
    const EngineString withoutQuery = url.substr(0, url.find('?'));
    EngineString name = GetLastPathNameComponent(withoutQuery);
    if (version != 0)
        name += Format("@%d", version);
    return CachingManager::GenerateHash(name.data(), name.size());
}
