#include "Platform/Win32/Registry.h"
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Platform/Win32/RegistryFileReader.h"
#include "Platform/Win32/RegistryFileWatch.h"
#include "Platform/Win32/RegistryStore.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "PlatformDependent/Win/SpecialFolders.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

struct Win32Key
{
    int root; // 0 classes root, 1 current user, 2 local machine
    EngineString path;
};

namespace
{
const char* const kRootFiles[3] = {"HKEY_CLASSES_ROOT.reg", "HKEY_CURRENT_USER.reg", "HKEY_LOCAL_MACHINE.reg"};

std::mutex& FolderLock()
{
    static std::mutex* lock = new std::mutex();
    return *lock;
}

EngineString& FolderOverride()
{
    static EngineString* folder = new EngineString();
    return *folder;
}

// Root index of a predefined root or an open key; -1 otherwise.
int RootIndex(HKEY key)
{
    const uintptr_t value = uintptr_t(key);
    if (value >= 0x80000000u && value <= 0x80000002u)
        return int(value - 0x80000000u);
    return -1;
}

// The key's root and full path; false for a null handle.
bool Resolve(HKEY key, int* root, EngineString* path)
{
    const int predefined = RootIndex(key);
    if (predefined >= 0)
    {
        *root = predefined;
        path->clear();
        return true;
    }
    if (key == nullptr)
        return false;
    *root = key->root;
    *path = key->path;
    return true;
}

// Joins a sub-key to a key path; false when any part is empty.
bool JoinKeyPath(const EngineString& base, const char* subKey, EngineString* out)
{
    *out = base;
    if (subKey == nullptr || subKey[0] == 0)
        return true;
    const EngineString sub(subKey);
    size_t start = 0;
    for (;;)
    {
        const size_t end = sub.find('\\', start);
        const EngineString part = sub.substr(start, end == EngineString::npos ? EngineString::npos : end - start);
        if (part.empty())
            return false;
        if (!out->empty())
            *out += '\\';
        *out += part;
        if (end == EngineString::npos)
            return true;
        start = end + 1;
    }
}

EngineString RootFile(int root) { return AppendPathName(GetRegistryStoreFolder(), kRootFiles[root]); }

// A store beyond this size is treated as damaged rather than read into memory.
const off_t kMaxStoreBytes = 64 * 1024 * 1024;
// A file changed this recently may change again within the file system's time stamp
// granularity without a visible difference: its cache entry is confirmed by the watch (nothing
// written to it since it was read) or else by content.
const time_t kRacyChangeSeconds = 2;

typedef std::shared_ptr<const RegistryStore> StoreSnapshot;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The last parsed form of each root file, re-read only when the file changed.
struct CachedRoot
{
    EngineString path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified = {0, 0};
    timespec changed = {0, 0};
    bool trusted = false; // the file's change time lies well before it was read
    // Handed out as snapshots that never change: re-parsed in place only while no one else
    // holds it.
    std::shared_ptr<RegistryStore> store;
    std::shared_ptr<RegistryFile> parsedFile; // what the store was parsed from (none after a save)
    RegistryText savedText;                   // after a save, what was written, while not trusted
    // The file parsed before: the next read goes into its memory once no store views it.
    std::shared_ptr<RegistryFile> spare;

    bool Describes(const EngineString& filePath, const struct stat& info) const
    {
        return store != nullptr && path == filePath && device == info.st_dev && inode == info.st_ino &&
               size == info.st_size && SameTime(modified, info.st_mtim) && SameTime(changed, info.st_ctim);
    }
    // The text the store came from, for the content check.
    const RegistryFile& Content() const { return parsedFile != nullptr ? *parsedFile : *savedText; }
    void Remember(const EngineString& filePath, const struct stat& info, const std::shared_ptr<RegistryStore>& parsed,
                  const std::shared_ptr<RegistryFile>& parsedFrom, const RegistryText& written)
    {
        path = filePath;
        device = info.st_dev;
        inode = info.st_ino;
        size = info.st_size;
        modified = info.st_mtim;
        changed = info.st_ctim;
        store = parsed;
        parsedFile = parsedFrom;
        savedText = written;
        Trust();
    }
    // Forgets the store; the file it was parsed from becomes the spare.
    void Forget()
    {
        store.reset();
        savedText.reset();
        if (parsedFile != nullptr)
            spare = std::move(parsedFile);
    }
    // A file to read the root into: the spare when nothing else holds it, else a new one.
    std::shared_ptr<RegistryFile> FileToRead()
    {
        std::shared_ptr<RegistryFile> file = std::move(spare);
        if (file == nullptr || file.use_count() != 1)
            return std::make_shared<RegistryFile>();
        std::atomic_thread_fence(std::memory_order_acquire); // after whatever its last viewers did
        return file;
    }
    // Trusts the time stamps once the file's last change is old enough; until then keeps the
    // text for the content check.
    void Trust()
    {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        trusted = changed.tv_sec + kRacyChangeSeconds < now.tv_sec && modified.tv_sec + kRacyChangeSeconds < now.tv_sec;
        if (trusted)
            savedText.reset();
    }
};

std::mutex& CacheLock()
{
    static std::mutex* lock = new std::mutex();
    return *lock;
}

CachedRoot& Cached(int root)
{
    static CachedRoot* roots = new CachedRoot[3]();
    return roots[root];
}

const StoreSnapshot& EmptyStore()
{
    static StoreSnapshot* empty = new StoreSnapshot(std::make_shared<RegistryStore>());
    return *empty;
}

// Reads the store files; its piece buffer is guarded by the cache lock.
RegistryFileReader& Reader()
{
    static RegistryFileReader* reader = new RegistryFileReader();
    return *reader;
}

// Tells which root files changed since they were read; guarded by the cache lock.
RegistryFileWatch& Watch()
{
    static RegistryFileWatch* watch = new RegistryFileWatch();
    return *watch;
}

LONG Damaged(const EngineString& path)
{
    DebugStringToFile("The registry store file '" + path + "' is damaged; it is read as empty and not rewritten", 0,
                      "Platform/Win32/Registry", __LINE__, kError);
    return LONG(ERROR_REGISTRY_CORRUPT);
}

// Loads a root. Only a regular file of at most kMaxStoreBytes is read (no link is followed,
// a FIFO or device is never waited on); anything else, or text that does not parse, gives
// ERROR_REGISTRY_CORRUPT (logged). A missing file is an empty store.
LONG Load(int root, StoreSnapshot& store)
{
    const EngineString path = RootFile(root);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd == -1)
    {
        if (errno == ENOENT)
        {
            store = EmptyStore();
            return LONG(ERROR_SUCCESS);
        }
        return errno == ELOOP ? Damaged(path) : LONG(ERROR_ACCESS_DENIED);
    }
    struct stat info;
    if (fstat(fd, &info) != 0)
    {
        close(fd);
        return LONG(ERROR_ACCESS_DENIED);
    }
    if (!S_ISREG(info.st_mode) || info.st_size > kMaxStoreBytes)
    {
        close(fd);
        return Damaged(path);
    }
    std::lock_guard<std::mutex> guard(CacheLock());
    CachedRoot& cached = Cached(root);
    // While the store the cache holds may be re-parsed in place, the read also finds how much
    // of the file's start is as before.
    const bool inPlace = cached.store != nullptr && cached.store.use_count() == 1 && cached.parsedFile != nullptr;
    std::shared_ptr<RegistryFile> text;
    std::shared_ptr<RegistryFile> before; // read over the store's own text: the old text's end
    size_t same = 0, from = 0;
    if (cached.Describes(path, info))
    {
        // Settled: the time stamps tell. Changed lately: the watch tells when nothing was
        // written to the file since it was read, else the content does, in the one read that
        // also serves the parse when it differs.
        RegistryFileReader::Result read = RegistryFileReader::kSame;
        if (!cached.trusted && !Watch().Unchanged(root, info.st_dev, info.st_ino))
        {
            Watch().Begin(root, fd, info.st_dev, info.st_ino);
            read = Reader().ReadUnlessSame(fd, info.st_size, cached.Content(), [&cached]() { return cached.FileToRead(); },
                                           text, &same);
        }
        close(fd);
        if (read == RegistryFileReader::kFailed)
        {
            Watch().Drop(root);
            if (text != nullptr)
                cached.Forget();
            return Damaged(path);
        }
        if (read == RegistryFileReader::kSame)
        {
            if (!cached.trusted)
                cached.Trust();
            store = cached.store;
            return LONG(ERROR_SUCCESS);
        }
    }
    else
    {
        Watch().Begin(root, fd, info.st_dev, info.st_ino);
        bool read = false;
        if (inPlace && cached.store->ViewsAlone(cached.parsedFile) && cached.parsedFile->HasRoom(size_t(info.st_size) + 1))
        {
            // Nothing but the store views its text: the file is read over it, so the bytes
            // that did not change are compared but never written, and the old text's end
            // (from the first change on) is kept apart for Reparse.
            before = cached.FileToRead();
            read = Reader().ReadOver(fd, info.st_size, *cached.parsedFile, *before, &from, &same);
        }
        else
        {
            text = cached.FileToRead();
            read = Reader().Read(fd, info.st_size, *text, inPlace ? cached.parsedFile.get() : nullptr, &same);
        }
        close(fd);
        if (!read)
        {
            Watch().Drop(root);
            cached.Forget();
            return Damaged(path);
        }
    }
    // A store no one else holds is brought up to date in place when only some values changed
    // (the old file then serves the next read); else the new text is parsed whole.
    bool reparsed = false;
    if (before != nullptr)
    {
        reparsed = cached.store->ReparseInPlace(cached.parsedFile, *before, from, same);
        text = cached.parsedFile;
    }
    else if (cached.store != nullptr && cached.store.use_count() == 1 && cached.parsedFile != nullptr)
    {
        std::atomic_thread_fence(std::memory_order_acquire); // after whatever its last holders did
        reparsed = cached.store->Reparse(cached.parsedFile, text, same);
    }
    if (reparsed)
    {
        cached.spare = before != nullptr ? std::move(before) : std::move(cached.parsedFile);
        cached.Remember(path, info, std::shared_ptr<RegistryStore>(cached.store), text, RegistryText());
        store = cached.store;
        return LONG(ERROR_SUCCESS);
    }
    if (before != nullptr)
    {
        // The text read over is the file's now: parsed whole once the store lets it go.
        cached.parsedFile.reset();
        cached.spare = std::move(before);
    }
    cached.Forget();
    std::shared_ptr<RegistryStore> parsed = std::make_shared<RegistryStore>();
    if (!parsed->Parse(text))
    {
        Watch().Drop(root);
        return Damaged(path);
    }
    cached.Remember(path, info, parsed, text, RegistryText());
    store = parsed;
    return LONG(ERROR_SUCCESS);
}

// After a save: the cache holds what was written, confirmed by content until it is old enough.
void RememberSaved(int root, const EngineString& path, const EngineString& text, const RegistryStore& saved)
{
    struct stat info;
    std::lock_guard<std::mutex> guard(CacheLock());
    CachedRoot& cached = Cached(root);
    cached.Forget();
    Watch().Drop(root); // the file written was not watched before it was written
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    cached.Remember(path, info, std::make_shared<RegistryStore>(saved), nullptr, std::make_shared<RegistryFile>(text));
}

bool WriteAll(int fd, const EngineString& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Temporary file, flushed to the disk, renamed over the store, folder flushed: the file on
// disk is always either the old or the new store, never a mixture.
bool SaveAtomically(int root, const RegistryStore& store)
{
    const EngineString path = RootFile(root);
    const EngineString temporary = path + ".tmp";
    // A temporary file left by a process that died is ours to replace, but only as a file of
    // its own: whatever is there (a link that would truncate its target, a FIFO) is removed
    // first and the new file is created exclusively, without following links.
    unlink(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd == -1)
        return false;
    const EngineString text = store.Serialize();
    const bool written = WriteAll(fd, text) && fsync(fd) == 0;
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    const int dir = open(GetRegistryStoreFolder().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir != -1)
    {
        fsync(dir);
        close(dir);
    }
    RememberSaved(root, path, text, store);
    return true;
}

// Holds the root's lock file (all processes) across a load, a change and a save.
class ChangeScope
{
public:
    explicit ChangeScope(int root) : m_Root(root), m_Fd(-1)
    {
        const EngineString folder = GetRegistryStoreFolder();
        if (folder.empty() || !CreateDirectoryRecursive(folder))
            return;
        // The lock file is never reached through a link, and only a regular file locks.
        m_Fd = open((RootFile(root) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        struct stat info;
        if (m_Fd != -1 && (fstat(m_Fd, &info) != 0 || !S_ISREG(info.st_mode)))
        {
            close(m_Fd);
            m_Fd = -1;
        }
        while (m_Fd != -1 && flock(m_Fd, LOCK_EX) != 0 && errno == EINTR)
        {
        }
    }
    ~ChangeScope()
    {
        if (m_Fd != -1)
            close(m_Fd); // releases the lock
    }
    // Loads a copy of the store to change; an error code when it cannot be changed safely.
    LONG Begin(RegistryStore& store)
    {
        if (m_Fd == -1)
            return LONG(ERROR_ACCESS_DENIED);
        StoreSnapshot loaded;
        const LONG status = Load(m_Root, loaded);
        if (status == LONG(ERROR_SUCCESS))
            store = *loaded;
        return status;
    }
    LONG Commit(const RegistryStore& store)
    {
        return SaveAtomically(m_Root, store) ? LONG(ERROR_SUCCESS) : LONG(ERROR_ACCESS_DENIED);
    }

private:
    int m_Root;
    int m_Fd;
};

HKEY NewHandle(int root, const EngineString& path)
{
    Win32Key* key = new Win32Key();
    key->root = root;
    key->path = path;
    return key;
}
}

void SetRegistryStoreFolder(const EngineString& folder)
{
    std::lock_guard<std::mutex> guard(FolderLock());
    FolderOverride() = folder;
}

EngineString GetRegistryStoreFolder()
{
    {
        std::lock_guard<std::mutex> guard(FolderLock());
        if (!FolderOverride().empty())
            return FolderOverride();
    }
    const EngineString data = GetUserLocalLowFolder();
    return data.empty() ? EngineString() : AppendPathName(data, "Vorna/Registry");
}

LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD, DWORD, HKEY* result)
{
    int index;
    EngineString base, path;
    if (result == nullptr || !Resolve(root, &index, &base) || !JoinKeyPath(base, subKey, &path))
        return LONG(ERROR_INVALID_PARAMETER);
    StoreSnapshot store;
    const LONG loaded = Load(index, store);
    if (loaded != LONG(ERROR_SUCCESS))
        return loaded;
    if (!store->KeyExists(path))
        return LONG(ERROR_FILE_NOT_FOUND);
    *result = NewHandle(index, path);
    return LONG(ERROR_SUCCESS);
}

LONG RegCreateKeyA(HKEY root, const char* subKey, HKEY* result)
{
    int index;
    EngineString base, path;
    if (result == nullptr || !Resolve(root, &index, &base) || !JoinKeyPath(base, subKey, &path))
        return LONG(ERROR_INVALID_PARAMETER);
    ChangeScope scope(index);
    RegistryStore store;
    LONG status = scope.Begin(store);
    if (status != LONG(ERROR_SUCCESS))
        return status;
    if (!path.empty() && !store.KeyExists(path))
    {
        store.AddKey(path);
        status = scope.Commit(store);
        if (status != LONG(ERROR_SUCCESS))
            return status;
    }
    *result = NewHandle(index, path);
    return LONG(ERROR_SUCCESS);
}

LONG RegQueryValueExA(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    int index;
    EngineString path;
    if (!Resolve(key, &index, &path) || (data != nullptr && size == nullptr))
        return LONG(ERROR_INVALID_PARAMETER);
    StoreSnapshot store;
    const LONG loaded = Load(index, store);
    if (loaded != LONG(ERROR_SUCCESS))
        return loaded;
    const RegistryKeyData* entry = store->FindKey(path);
    const char* const valueName = name != nullptr ? name : "";
    const RegistryValue* value = entry != nullptr ? entry->FindValue(valueName, std::strlen(valueName)) : nullptr;
    if (value == nullptr)
        return LONG(ERROR_FILE_NOT_FOUND);
    if (type != nullptr)
        *type = value->type;
    const DWORD needed = DWORD(entry->BytesSize(*value));
    if (data != nullptr && *size < needed)
    {
        *size = needed;
        return LONG(ERROR_MORE_DATA);
    }
    if (data != nullptr)
        entry->CopyBytes(*value, data);
    if (size != nullptr)
        *size = needed;
    return LONG(ERROR_SUCCESS);
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    int index;
    EngineString path;
    if (!Resolve(key, &index, &path) || (data == nullptr && size != 0))
        return LONG(ERROR_INVALID_PARAMETER);
    ChangeScope scope(index);
    RegistryStore store;
    const LONG status = scope.Begin(store);
    if (status != LONG(ERROR_SUCCESS))
        return status;
    store.AddKey(path).SetValue(name != nullptr ? name : "", type,
                                EngineString(reinterpret_cast<const char*>(data), size_t(size)));
    return scope.Commit(store);
}

LONG RegDeleteValueA(HKEY key, const char* name)
{
    int index;
    EngineString path;
    if (!Resolve(key, &index, &path))
        return LONG(ERROR_INVALID_PARAMETER);
    ChangeScope scope(index);
    RegistryStore store;
    const LONG status = scope.Begin(store);
    if (status != LONG(ERROR_SUCCESS))
        return status;
    RegistryKeyData* entry = store.FindKey(path);
    if (entry == nullptr || !entry->RemoveValue(name != nullptr ? name : ""))
        return LONG(ERROR_FILE_NOT_FOUND);
    return scope.Commit(store);
}

LONG RegCloseKey(HKEY key)
{
    if (RootIndex(key) >= 0)
        return LONG(ERROR_SUCCESS);
    if (key == nullptr)
        return LONG(ERROR_INVALID_HANDLE);
    delete key;
    return LONG(ERROR_SUCCESS);
}

LONG SHDeleteKeyA(HKEY root, const char* subKey)
{
    int index;
    EngineString base, path;
    if (!Resolve(root, &index, &base) || !JoinKeyPath(base, subKey, &path) || path.empty())
        return LONG(ERROR_INVALID_PARAMETER);
    ChangeScope scope(index);
    RegistryStore store;
    const LONG status = scope.Begin(store);
    if (status != LONG(ERROR_SUCCESS))
        return status;
    if (!store.RemoveKeyTree(path))
        return LONG(ERROR_FILE_NOT_FOUND);
    return scope.Commit(store);
}
