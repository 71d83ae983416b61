/*
 * Writes the files of one download into a temporary folder as their bytes arrive, then moves the
 * finished folder to its place in the cache. The constructor makes the folder and opens its lock
 * file, and CheckSpace reports a failure of either, so it belongs before the first Write. Write
 * splits each incoming range over the directory entries, keeping one data file open at a time.
 * Finish comes last: it adds the info file, replaces an older copy, moves the folder and registers
 * its size. Until that move succeeds, the destructor deletes the folder.
 */
#include "PlatformDependent/CommonWebPlugin/WebStreamCacheWriter.h"
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include "PlatformDependent/CommonWebPlugin/WebStreamCache.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/URLUtility.h"

namespace
{
const char kWriteError[] = "Couldn't write to cache file!";

bool CopyFileBytes(const EngineString& from, const EngineString& to)
{
    File source, target;
    if (!source.Open(from, kReadPermission) || !target.Open(to, kWritePermission))
        return false;
    enum { kChunk = 65536 };
    char* buffer = static_cast<char*>(VORNA_MALLOC(kMemFileTemp, kChunk));
    bool ok = true;
    for (;;)
    {
        const int read = source.Read(buffer, kChunk);
        if (read <= 0)
            break;
        if (!target.Write(buffer, read))
        {
            ok = false;
            break;
        }
    }
    VORNA_FREE(kMemFileTemp, buffer);
    // Close stands first in the condition so that it runs after a failed write too; its own
    // failure also fails the copy.
    return target.Close() && ok;
}

// Copies a file directly and treats other paths as folders: the target folder is made first, then
// each entry is copied under its last name component, so from/a/b lands at to/a/b. The first
// failure ends the copy and leaves the partial target for the caller to remove.
bool CopyTree(const EngineString& from, const EngineString& to)
{
    if (IsFileCreated(from))
        return CopyFileBytes(from, to);
    EngineStringSet entries;
    if (!CreateDirectory(to) || !GetFolderContentsAtPath(from, entries))
        return false;
    for (const EngineString& entry : entries)
        if (!CopyTree(entry, AppendPathName(to, GetLastPathNameComponent(entry))))
            return false;
    return true;
}
}

bool IsValidCachedFileName(const EngineString& name)
{
    // A NUL would cut the name short once it is passed on as a C string. The search for ".."
    // refuses it anywhere, so "a..b" is rejected as well.
    if (name.empty() || name.find('\0') != EngineString::npos || name.find_first_of("/\\") != EngineString::npos ||
        name.find("..") != EngineString::npos)
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    return name != "__info" && name != "__lock";
}

bool MoveFileOrDirectory(const EngineString& from, const EngineString& to)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    // Only a rename across file systems is worth retrying as a copy. errno has to be read before
    // another call can change it.
    if (errno != EXDEV)
        return false;
    if (!CopyTree(from, to))
    {
        DeleteFileOrDirectory(to);
        return false;
    }
    return DeleteFileOrDirectory(from);
}

WebStreamCacheWriter::WebStreamCacheWriter(WebStreamCache& cache, const EngineString& url, int version)
    : m_Cache(cache), m_URL(url), m_Version(version), m_Written(0), m_Moved(false)
{
    // A constructor cannot return failure, so the error text is kept and CheckSpace hands it out
    // before it asks the cache for room.
    m_TempFolder = m_Cache.CreateTempFolder();
    if (m_TempFolder.empty() || !m_Lock.Open(AppendPathName(m_TempFolder, "__lock"), kWritePermission))
        m_StartError = kWriteError;
}

WebStreamCacheWriter::~WebStreamCacheWriter()
{
    // Both files are closed before the folder that holds them is deleted. After a successful
    // Finish, m_Moved keeps the destructor away from the folder.
    CloseEntry();
    m_Lock.Close();
    if (!m_Moved && !m_TempFolder.empty() && IsDirectoryCreated(m_TempFolder))
        DeleteFileOrDirectory(m_TempFolder);
}

bool WebStreamCacheWriter::CheckSpace(uint64_t expectedSize, EngineString& error)
{
    if (!m_StartError.empty())
    {
        error = m_StartError;
        return false;
    }
    if (m_Cache.ReserveSpace(expectedSize))
        return true;
    error = "Not enough space in cache to write file.";
    return false;
}

bool WebStreamCacheWriter::CheckNames(const FileStreamEntries& entries, EngineString& error)
{
    for (const FileStreamEntry& entry : entries)
        if (!IsValidCachedFileName(entry.name))
        {
            error = kWriteError;
            return false;
        }
    return true;
}

bool WebStreamCacheWriter::OpenEntry(const FileStreamEntry& entry)
{
    CloseEntry();
    if (!IsValidCachedFileName(entry.name) || !m_Data.Open(AppendPathName(m_TempFolder, entry.name), kWritePermission))
        return false;
    m_OpenName = entry.name;
    return true;
}

void WebStreamCacheWriter::CloseEntry()
{
    if (m_Data.IsOpen())
        m_Data.Close();
    // Clearing the name makes the next Write to this entry open its file again instead of using
    // the closed one.
    m_OpenName.clear();
}

bool WebStreamCacheWriter::Write(const FileStreamEntries& entries, uint64_t position, const uint8_t* data,
                                 size_t size, EngineString& error)
{
    const uint64_t end = position + size;
    for (const FileStreamEntry& entry : entries)
    {
        // Clips the piece to the entry. With position 100, size 50 and an entry covering 120 to
        // 140, from is 120 and to is 140, so 20 bytes starting at data + 20 go to file offset 0.
        // An empty entry never passes the test below, which is why Finish creates its file.
        const uint64_t from = position > entry.start ? position : uint64_t(entry.start);
        const uint64_t to = end < entry.end ? end : uint64_t(entry.end);
        if (from >= to)
            continue;
        // The file stays open between calls, so an entry that spans several pieces is opened once
        // while they arrive in order.
        if (m_OpenName != entry.name && !OpenEntry(entry))
        {
            error = kWriteError;
            return false;
        }
        if (!m_Data.WriteAt((long long)(from - entry.start), data + (from - position), int(to - from)))
        {
            error = kWriteError;
            return false;
        }
        m_Written += to - from;
        if (to == entry.end)
            CloseEntry();
    }
    return true;
}

bool WebStreamCacheWriter::Finish(const FileStreamEntries& entries, EngineString& error)
{
    CloseEntry();
    CachedFileNames names;
    for (const FileStreamEntry& entry : entries)
    {
        // An empty file never receives a byte: make it so the folder holds every listed file.
        const EngineString path = AppendPathName(m_TempFolder, entry.name);
        if (entry.start == entry.end && !IsFileCreated(path) && !WriteBytesToFile("", 0, path))
        {
            error = kWriteError;
            return false;
        }
        names.push_back(entry.name);
    }
    if (!m_Cache.CreateCacheFolder())
    {
        error = "Couldn't write cache header file.";
        return false;
    }
    // The info file is written while the folder is still temporary, so it moves together with the
    // data. Its size counts towards the total registered below.
    const size_t infoSize = m_Cache.WriteCachedFolderInfo(m_TempFolder, names, std::time(nullptr));
    if (infoSize == 0)
    {
        error = "Couldn't write cache header file.";
        return false;
    }
    m_Written += infoSize;
    const EngineString destination = m_Cache.GetCachedFolderPath(m_URL, m_Version);
    if (destination.empty())
    {
        error = "Couldn't move cache data into place.";
        return false;
    }
    // A copy that a loaded bundle still reads from must stay whole.
    if (IsDirectoryCreated(destination) || IsFileCreated(destination))
    {
        if (IsFileOrDirectoryInUse(destination) || !DeleteFileOrDirectory(destination))
        {
            error = "Couldn't remove existing cached file.";
            return false;
        }
    }
    // The lock file lies inside the folder to be moved, so it is closed and deleted first;
    // otherwise it would travel into the finished download.
    m_Lock.Close();
    DeleteFileOrDirectory(AppendPathName(m_TempFolder, "__lock"));
    if (!MoveFileOrDirectory(m_TempFolder, destination))
    {
        error = "Couldn't move cache data into place.";
        return false;
    }
    m_Moved = true;
    LogPrintf("%s cached to %s\n", MaskURLCredentials(m_URL).c_str(), destination.c_str());
    m_Cache.AddCachedFolder(destination, m_Written);
    return true;
}
