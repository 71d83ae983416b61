// Sections: the known folder and the hash; the singleton and the cache-writing streams;
// initialisation; paths; space and settings; cached versions and loading; cleaning and
// the cache index.
#include "Runtime/Misc/CachingManager.h"
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamCached.h"
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStreamCached.h"
#include "PlatformDependent/CommonWebPlugin/VornaWebStream.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "PlatformDependent/Win/SpecialFolders.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/AsyncCachedVornaWebStream.h"
#include "Runtime/Utilities/CryptoLibrary.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

// ---- The known folder and the hash ----------------------------------------------------

EngineString GetKnownFolderLocalAppDataLow()
{
    // Only a folder that was found is remembered. An empty answer is returned without being kept,
    // so a later call asks the system again.
    static std::mutex lock;
    static EngineString* known = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (known == nullptr)
    {
        const EngineString folder = GetUserLocalLowFolder();
        if (folder.empty())
            return folder;
        static EngineString kept;
        kept = folder;
        known = &kept;
    }
    return *known;
}

namespace
{
// The digest is looked up once: finding it again on every initialisation costs more than hashing a name.
const EVP_MD* GetSha1Digest(const CryptoLibrary& crypto)
{
    // The fetched digest is preferred and the library's built-in one serves when fetching gives
    // null. The choice is made on the first call and kept for the life of the process.
    static const EVP_MD* digest = [&crypto] {
        const EVP_MD* fetched = crypto.mdFetch(nullptr, "SHA1", nullptr);
        return fetched != nullptr ? fetched : crypto.sha1();
    }();
    return digest;
}
}

// Gives the SHA-1 of the bytes as 40 lowercase hexadecimal characters, or an empty string on any
// failure. Callers must test for that before using the result as a folder name.
EngineString CachingManager::GenerateHash(const void* bytes, size_t length)
{
    const CryptoLibrary* crypto = CryptoLibrary::Get();
    if (crypto == nullptr)
        return EngineString();
    EVP_MD_CTX* context = crypto->mdContextNew();
    if (context == nullptr)
    {
        LogPrintf("GenerateHash: failed to acquire context, err=%lx\n", crypto->getError());
        return EngineString();
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    const char* failure = nullptr;
    // The chain stops at the first step that fails and records its message. Each message takes
    // exactly one %lx argument, which the shared LogPrintf below supplies.
    if (crypto->digestInit(context, GetSha1Digest(*crypto), nullptr) != 1)
        failure = "GenerateHash: failed to create hasher, err=%lx\n";
    else if (crypto->digestUpdate(context, bytes, length) != 1)
        failure = "GenerateHash: failed to hash data, err=%lx\n";
    else if (crypto->digestFinal(context, digest, &digestLength) != 1)
        failure = "GenerateHash: failed to get hash value, err=%lx\n";
    // Freed here, ahead of the failure test, so that success and failure both release the context.
    crypto->mdContextFree(context);
    if (failure != nullptr)
    {
        LogPrintf(failure, crypto->getError());
        return EngineString();
    }
    static const char kHexDigits[] = "0123456789abcdef";
    char hex[2 * EVP_MAX_MD_SIZE];
    for (unsigned int i = 0; i < digestLength; ++i)
    {
        // The high half of the byte comes first: 0xa7 becomes "a7".
        hex[2 * i] = kHexDigits[digest[i] >> 4];
        hex[2 * i + 1] = kHexDigits[digest[i] & 15];
    }
    return EngineString(hex, 2 * digestLength);
}

// ---- The singleton and the cache-writing streams --------------------------------------

namespace
{
// The factory that GetCachingManager hands to VornaWebStream. Only the uncompressed stream is told
// the expected size; for a compressed one the argument is ignored.
FileStream* CreateCachedFileStream(bool compressed, const EngineString& url, int version, uint32_t expectedSize)
{
    CachingManager& caching = GetCachingManager();
    if (compressed)
        return VORNA_NEW(CompressedFileStreamCached, kMemFile)(caching, url, version);
    UncompressedFileStreamCached* stream = VORNA_NEW(UncompressedFileStreamCached, kMemFile)(caching, url, version);
    stream->SetExpectedSize(expectedSize);
    return stream;
}

// Keeps a name given by a caller to one level below the cache root: "a_b" passes, while "a/b",
// "..", "c:x" and a name with an embedded null character are refused.
bool IsPlainFolderName(const EngineString& name)
{
    return name.find_first_of("/\\") == EngineString::npos && name.find("..") == EngineString::npos &&
           name.find('\0') == EngineString::npos && !(name.size() >= 2 && name[1] == ':');
}

// Set by start-up when the cache root or the game's cache folder is a link or someone else's
// folder: the cache root then reads as unknown, so nothing is read, written or deleted there.
std::atomic<bool> s_CachingRootRefused(false);
// Set when the root's "Temp" is refused: cached downloads then have no temporary folder.
std::atomic<bool> s_CachingTempRefused(false);

// The names of the open folder's entries, without "." and ".." and the entries a listing skips.
EngineStringVector ListCachingFolderNames(int dirFd)
{
    EngineStringVector names;
    // closedir closes the descriptor it was given, so the listing runs on a duplicate and dirFd
    // stays usable for the caller. The two share one read position: a second listing of the same
    // dirFd would begin where the first ended.
    const int listed = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listed != -1 ? fdopendir(listed) : nullptr;
    if (dir == nullptr)
    {
        // fdopendir takes over the descriptor only when it succeeds, so after a failure the
        // duplicate must be closed here. The empty list means that nothing gets cleaned.
        if (listed != -1)
            close(listed);
        return names;
    }
    while (const dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 &&
            !IsSkippedDirectoryEntry(entry->d_name))
            names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

// A real folder of this user among the open folder's entries. A link or someone else's folder is
// reported (once per start-up walk) and left alone: the clean-up never goes through it.
bool IsCachingFolderEntry(int dirFd, const EngineString& dirPath, const EngineString& name)
{
    // AT_SYMLINK_NOFOLLOW examines the entry itself and not the target of a link. A plain file
    // gives false without a message.
    struct stat info;
    if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISLNK(info.st_mode))
        ErrorString(Format("The download cache leaves '%s' alone: it is a link, and links are never followed",
                           AppendPathName(dirPath, name).c_str()));
    else if (S_ISDIR(info.st_mode) && info.st_uid != getuid())
        ErrorString(Format("The download cache leaves '%s' alone: it belongs to another user",
                           AppendPathName(dirPath, name).c_str()));
    return S_ISDIR(info.st_mode) && info.st_uid == getuid();
}

// Deletes abandoned entries of the root's "Temp" folder: each one without a "__lock", or whose
// "__lock" no running download holds. Everything is reached through the open folder.
void CleanCachingTempFolder(int tempFd, const EngineString& tempPath)
{
    for (const EngineString& name : ListCachingFolderNames(tempFd))
    {
        struct stat info;
        if (fstatat(tempFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Plain files skip this block and are deleted at once, since a running download is
        // recognised by the "__lock" inside its folder.
        if (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode))
        {
            if (!IsCachingFolderEntry(tempFd, tempPath, name))
                continue;
            const EngineString lock = AppendPathName(AppendPathName(tempPath, name), "__lock");
            const int entryFd = openat(tempFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat lockInfo;
            // A "__lock" that is a link or a folder doesn't count as one. A folder that can't be
            // opened is treated as unlocked and goes on to the deletion.
            const bool locked = entryFd != -1 && fstatat(entryFd, "__lock", &lockInfo, AT_SYMLINK_NOFOLLOW) == 0 &&
                                S_ISREG(lockInfo.st_mode);
            if (entryFd != -1)
                close(entryFd);
            if (locked && IsFileOrDirectoryInUse(lock))
                continue;
        }
        DeleteEntryAt(tempFd, name.c_str());
    }
}
}

// Other threads wait in call_once until Initialize has returned. Code that Initialize runs must
// therefore not call this function: entering the same call_once again would deadlock. Cache uses
// the free path functions during its Init, which don't need the manager.
CachingManager& GetCachingManager()
{
    static CachingManager* manager = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        static CachingManager instance;
        manager = &instance;
        VornaWebStream::SetCachedFileStreamFactory(&CreateCachedFileStream);
        instance.Initialize();
    });
    return *manager;
}

// m_Cache is created here so that it is not null before Initialize has run. Caching stays disabled
// until Initialize completes.
CachingManager::CachingManager() : m_Cache(VORNA_NEW(Cache, kMemFile)()), m_Enabled(false), m_HasCacheIndex(false) {}

CachingManager::~CachingManager()
{
    DiscardCacheIndex();
    VORNA_DELETE(m_Cache, kMemFile);
}

// ---- Initialisation -----------------------------------------------------------------------

EngineString CachingManager::ComputeCacheName() const
{
    EngineString company, product;
    GetCompanyAndProductName(company, product);
    // Caches of earlier players used the older rule; the folder decides, under the cache root.
    const EngineString legacy = MakeFolderNameSafeLegacy(company) + "_" + MakeFolderNameSafeLegacy(product);
    // A folder under the older name wins when it exists, so its downloads stay reachable.
    // Otherwise the current rule names the cache, whether or not that folder exists yet.
    if (!GetCacheRoot().empty() && IsDirectoryCreated(GetCachePath(legacy, false)))
        return legacy;
    return MakeFolderNameSafe(company) + "_" + MakeFolderNameSafe(product);
}

void CachingManager::Initialize()
{
    DiscardCacheIndex();
    // Disabled first and enabled as the last step, so caching reads as off while m_Cache is being
    // replaced.
    m_Enabled.store(false, std::memory_order_release);
    VORNA_DELETE(m_Cache, kMemFile);
    m_Cache = VORNA_NEW(Cache, kMemFile)();

    // The root and the game's folder must be real folders of this user, each component below
    // the known folder checked without following links: a link there would have the clean-up
    // below delete, and downloads write, outside the cache. Then the cache is not started.
    s_CachingRootRefused.store(false);
    // Both flags must be clear before the root is asked for: GetDownloadCacheRoot answers empty
    // while the root is refused, and an earlier refusal would then hide the folder from this new
    // check.
    s_CachingTempRefused.store(false);
    const EngineString known = GetKnownFolderLocalAppDataLow();
    const EngineString root = GetCacheRoot();
    EngineString refusal;
    // The root is built by appending to the known folder, so cutting off that prefix leaves the
    // components to be checked. A result of -1 with an empty refusal does not stop the start; only
    // the clean-up further down is skipped.
    const int rootFd = root.empty() ? -1 : OpenFolderOfUser(known, root.substr(known.size()), false, &refusal);
    const EngineString name = refusal.empty() ? ComputeCacheName() : EngineString();
    // Opened only for the check, whose outcome arrives in refusal; the descriptor is closed
    // straight away.
    const int cacheFd = rootFd != -1 ? OpenFolderOfUserAt(rootFd, root, name, false, &refusal) : -1;
    if (cacheFd != -1)
        close(cacheFd);
    if (!refusal.empty())
    {
        if (rootFd != -1)
            close(rootFd);
        // From here on each cache path comes out empty. m_Cache remains a new object without a
        // name that never becomes ready, and m_Enabled stays false.
        s_CachingRootRefused.store(true);
        ErrorString(Format("The download cache is not used: %s, and the cache never goes through a link or "
                           "another user's folder",
                           refusal.c_str()));
        return;
    }

    // The first Init only supplies the name, so that WriteInfo can move the expiration to now plus
    // the delay. The second reads that new value back and starts the scan. Each start thus renews
    // the cache of the running game.
    m_Cache->Init(name, false);
    m_Cache->WriteInfo(true);
    m_Cache->SetMaximumBytes(UINT64_C(9223372036854775807));
    m_Cache->Init(name, true);

    const int64_t now = int64_t(std::time(nullptr));
    if (rootFd != -1)
    {
        for (const EngineString& entryName : ListCachingFolderNames(rootFd))
        {
            // The running game's cache was renewed above and "Temp" follows its own rule, so both
            // are left out of the expiry check.
            if (entryName == "Temp" || entryName == name || !IsCachingFolderEntry(rootFd, root, entryName))
                continue;
            Cache other;
            // Without a scan this reads just the "__info". A folder with no usable one gets now
            // plus the default delay and is therefore kept; a stored 1700000000 is deleted once
            // the time reaches 1700000001.
            other.Init(entryName, false);
            if (other.GetExpiration() < now)
                DeleteEntryAt(rootFd, entryName.c_str());
        }
        // A temporary folder whose "__lock" a running download holds stays. A "Temp" that is a
        // link or someone else's is neither cleaned nor used: cached downloads go without it.
        const EngineString tempPath = AppendPathName(root, "Temp");
        // refusal is still empty here, because a filled one returned earlier. Text in it
        // afterwards can only concern "Temp", and an empty one with -1 is passed over silently.
        const int tempFd = OpenFolderOfUserAt(rootFd, root, "Temp", false, &refusal);
        if (tempFd != -1)
        {
            CleanCachingTempFolder(tempFd, tempPath);
            close(tempFd);
        }
        else if (!refusal.empty())
        {
            s_CachingTempRefused.store(true);
            ErrorString(Format("The download cache works without its temporary folder: %s, and the cache never "
                               "goes through a link or another user's folder",
                               refusal.c_str()));
        }
        close(rootFd);
    }
    // The release store comes after all the steps above, so a thread that reads the flag with
    // acquire order also sees their results.
    m_Enabled.store(true, std::memory_order_release);
}

// ---- Paths --------------------------------------------------------------------------------

EngineString CachingManager::GetCacheRoot() const { return GetDownloadCacheRoot(); }

EngineString CachingManager::GetCachePath(const EngineString& relativePath, bool create) const
{
    return GetDownloadCachePath(relativePath, create);
}

// Decided anew at each call. The older folder is used only while it exists and the current one
// doesn't; with both or neither, the current one is returned.
EngineString GetDownloadCacheRoot()
{
    const EngineString known = GetKnownFolderLocalAppDataLow();
    if (known.empty() || s_CachingRootRefused.load())
        return EngineString();
    const EngineString root = AppendPathName(known, "Vorna/Tabhost/Cache");
    const EngineString older = AppendPathName(known, "Vorna/Tab host/Cache");
    if (!IsDirectoryCreated(root) && IsDirectoryCreated(older))
        return older;
    return root;
}

// An empty relative path means the root itself. Empty is returned when there is no root or when
// creating the folder fails; without create the returned path need not exist.
EngineString GetDownloadCachePath(const EngineString& relativePath, bool create)
{
    const EngineString root = GetDownloadCacheRoot();
    if (root.empty())
        return root;
    const EngineString path = relativePath.empty() ? root : AppendPathName(root, relativePath);
    if (create && !CreateDirectoryRecursive(path))
        return EngineString();
    return path;
}

// Each successful call creates another folder with a fresh GUID as its name. Its user has to hold
// a "__lock" in it, or the clean-up at the next start deletes it. Empty means that there is no
// temporary folder to use.
EngineString CachingManager::GetTempFolder() const
{
    GUID guid;
    if (s_CachingTempRefused.load() || !GenerateGUID(guid))
        return EngineString();
    return GetCachePath(AppendPathName("Temp", GUIDToString(guid)), true);
}

bool CachingManager::CreateCacheFolder() { return !GetCachePath(m_Cache->GetName(), true).empty(); }

// Empty when the name can't be hashed or the cache has no folder. The path is only computed, and
// nothing is created.
EngineString CachingManager::GetCachedFolderPath(const EngineString& url, int version)
{
    const EngineString hash = Cache::GetCachedFolderName(url, version);
    const EngineString folder = m_Cache->GetFolder();
    if (hash.empty() || folder.empty())
        return EngineString();
    return AppendPathName(folder, hash);
}

size_t CachingManager::WriteCachedFolderInfo(const EngineString& folder, const CachedFileNames& names, time_t time)
{
    // The leading "::" selects the free function from Cache.cpp; without it the member would call
    // itself without end.
    return ::WriteCachedFolderInfo(folder, names, time);
}

void CachingManager::AddCachedFolder(const EngineString& path, uint64_t size) { m_Cache->AddCachedFolder(path, size); }

// ---- Space and settings -------------------------------------------------------------------

uint64_t CachingManager::GetSpaceUsed() const { return m_Cache->GetBytesUsed(); }

uint64_t CachingManager::GetSpaceFree() const
{
    const uint64_t used = m_Cache->GetBytesUsed(), maximum = m_Cache->GetMaximumBytes();
    // Usage can exceed the maximum after the limit is lowered. With 120 used of 100 the plain
    // unsigned difference would wrap to a huge number, so 0 is returned; with 30 used it is 70.
    return used < maximum ? maximum - used : 0;
}

uint64_t CachingManager::GetMaximumDiskSpace() const { return m_Cache->GetMaximumBytes(); }
void CachingManager::SetMaximumDiskSpace(uint64_t bytes) { m_Cache->SetMaximumBytes(bytes); }
int CachingManager::GetExpirationDelay() const { return m_Cache->GetExpirationDelay(); }
void CachingManager::SetExpirationDelay(int seconds) { m_Cache->SetExpirationDelay(seconds); }
bool CachingManager::IsReady() const { return m_Cache->IsReady(); }

// Makes room but records no claim on it. The bytes are counted once AddCachedFolder enters the
// finished download.
bool CachingManager::ReserveSpace(uint64_t bytes) { return m_Cache->FreeSpace(bytes); }

// ---- Cached versions and loading ------------------------------------------------------------

bool CachingManager::IsVersionCached(const EngineString& url, int version)
{
    const EngineString folder = GetCachedFolderPath(url, version);
    time_t time = 0;
    CachedFileNames names;
    // A readable "__info" decides; the files it names are not checked for existence.
    return !folder.empty() && ReadCachedFolderInfo(folder, time, names);
}

bool CachingManager::MarkAsUsed(const EngineString& url, int version)
{
    const EngineString folder = GetCachedFolderPath(url, version);
    time_t time = 0;
    CachedFileNames names;
    if (folder.empty() || !ReadCachedFolderInfo(folder, time, names))
        return false;
    // One time value goes to both the "__info" and the record in memory, so a later scan finds the
    // same last use. The names are written back as they were read.
    const time_t now = std::time(nullptr);
    ::WriteCachedFolderInfo(folder, names, now);
    m_Cache->MarkFolderUsed(folder, int64_t(now));
    return true;
}

AsyncCachedVornaWebStream* CachingManager::LoadCachedAssetBundleAsync(const EngineString& url, int version,
                                                                      uint32_t crc)
{
    // Operations are deleted by AsyncOperation::Release with the global operator (the NewDelete label).
    AsyncCachedVornaWebStream* operation = new AsyncCachedVornaWebStream(url, version, crc);
    // An operation that the queue doesn't accept is given up through Release, and the caller gets
    // null.
    if (!AddToPreloadQueue(*operation))
    {
        operation->Release();
        return nullptr;
    }
    return operation;
}

// ---- Cleaning and the cache index -----------------------------------------------------------

bool CachingManager::CleanNamedCache(const EngineString& name)
{
    if (!IsPlainFolderName(name) || GetCacheRoot().empty())
        return false;
    const EngineString folder = GetCachePath(name, false);
    if (IsFileOrDirectoryInUse(folder))
        return false;
    // The index must go before the folder does: its caches may still be scanning, and a scan ends
    // by writing "__info" into its folder. Deleting them waits for those threads. The refusals
    // above leave the index intact.
    DiscardCacheIndex();
    return DeleteFileOrDirectory(folder);
}

// The index owns its caches, and deleting each one stops its scan. Clearing the flag makes the
// next GetCacheIndex build the list again.
void CachingManager::DiscardCacheIndex()
{
    for (Cache* cache : m_CacheIndex)
        VORNA_DELETE(cache, kMemFile);
    m_CacheIndex.clear();
    m_HasCacheIndex = false;
}

CachingManager::CacheIndex CachingManager::GetCacheIndex()
{
    if (!m_HasCacheIndex)
    {
        // The flag, not the list, records that the index was built, so an empty cache root isn't
        // listed again at each call.
        m_HasCacheIndex = true;
        const int64_t now = int64_t(std::time(nullptr));
        EngineStringSet entries;
        if (!GetCacheRoot().empty())
            GetFolderContentsAtPath(GetCacheRoot(), entries);
        for (const EngineString& entry : entries)
        {
            const EngineString name = GetLastPathNameComponent(entry);
            // Links and other users' folders were reported at start-up; they are never scanned.
            if (name == "Temp" || !IsFolderOfUser(entry, false))
                continue;
            Cache* cache = VORNA_NEW(Cache, kMemFile)();
            // Starts a scan thread for each folder without waiting, so the folders are summed side
            // by side; the waiting is left to the last loop.
            cache->Init(name, true);
            // The expiration is already known, since Init reads it before starting the thread. The
            // cache must be deleted first: that ends its scan, which could otherwise still be
            // reading or writing in the folder being removed.
            if (cache->GetExpiration() < now)
            {
                VORNA_DELETE(cache, kMemFile);
                DeleteFileOrDirectory(entry);
                continue;
            }
            m_CacheIndex.push_back(cache);
        }
    }
    CacheIndex index;
    for (Cache* cache : m_CacheIndex)
    {
        // The byte count is complete only after the scan. The entries returned are copies, so they
        // stay valid when the index is discarded.
        cache->WaitForScan();
        index.push_back(CacheIndexEntry{cache->GetName(), cache->GetBytesUsed(), cache->GetExpiration()});
    }
    return index;
}
