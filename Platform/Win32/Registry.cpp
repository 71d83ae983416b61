#include "Platform/Win32/Registry.h"
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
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

bool ReadWholeFile(const EngineString& path, EngineString* text, bool* missing)
{
    *missing = false;
    text->clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd == -1)
    {
        *missing = errno == ENOENT;
        return *missing;
    }
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        text->append(buffer, size_t(n));
    }
    close(fd);
    return true;
}

// Loads a root; ERROR_REGISTRY_CORRUPT (logged) when its file is damaged or unreadable.
LONG Load(int root, RegistryStore& store)
{
    const EngineString path = RootFile(root);
    EngineString text;
    bool missing = false;
    if (!ReadWholeFile(path, &text, &missing))
        return LONG(ERROR_ACCESS_DENIED);
    if (missing)
        return LONG(ERROR_SUCCESS);
    if (!store.Parse(text))
    {
        DebugStringToFile("The registry store file '" + path + "' is damaged; it is read as empty and not rewritten",
                          0, "Platform/Win32/Registry", __LINE__, kError);
        return LONG(ERROR_REGISTRY_CORRUPT);
    }
    return LONG(ERROR_SUCCESS);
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
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd == -1)
        return false;
    const bool written = WriteAll(fd, store.Serialize()) && fsync(fd) == 0;
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    const int dir = open(GetRegistryStoreFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir != -1)
    {
        fsync(dir);
        close(dir);
    }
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
        m_Fd = open((RootFile(root) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        while (m_Fd != -1 && flock(m_Fd, LOCK_EX) != 0 && errno == EINTR)
        {
        }
    }
    ~ChangeScope()
    {
        if (m_Fd != -1)
            close(m_Fd); // releases the lock
    }
    // Loads the store; an error code when it cannot be changed safely.
    LONG Begin(RegistryStore& store)
    {
        if (m_Fd == -1)
            return LONG(ERROR_ACCESS_DENIED);
        return Load(m_Root, store);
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
    RegistryStore store;
    const LONG loaded = Load(index, store);
    if (loaded != LONG(ERROR_SUCCESS))
        return loaded;
    if (!store.KeyExists(path))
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
    RegistryStore store;
    const LONG loaded = Load(index, store);
    if (loaded != LONG(ERROR_SUCCESS))
        return loaded;
    RegistryKeyData* entry = store.FindKey(path);
    RegistryValue* value = entry != nullptr ? RegistryStore::FindValue(*entry, name != nullptr ? name : "") : nullptr;
    if (value == nullptr)
        return LONG(ERROR_FILE_NOT_FOUND);
    if (type != nullptr)
        *type = value->type;
    const DWORD needed = DWORD(value->bytes.size());
    if (data != nullptr && *size < needed)
    {
        *size = needed;
        return LONG(ERROR_MORE_DATA);
    }
    if (data != nullptr)
        std::copy(value->bytes.begin(), value->bytes.end(), data);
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
    RegistryKeyData& entry = store.AddKey(path);
    const EngineString valueName = name != nullptr ? name : "";
    const EngineString bytes(reinterpret_cast<const char*>(data), size_t(size));
    if (RegistryValue* value = RegistryStore::FindValue(entry, valueName))
    {
        value->type = type;
        value->bytes = bytes;
    }
    else
        entry.values.push_back(RegistryValue{valueName, type, bytes});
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
    RegistryValue* value = entry != nullptr ? RegistryStore::FindValue(*entry, name != nullptr ? name : "") : nullptr;
    if (value == nullptr)
        return LONG(ERROR_FILE_NOT_FOUND);
    entry->values.erase(entry->values.begin() + (value - entry->values.data()));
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
