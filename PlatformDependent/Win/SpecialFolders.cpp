/*
 * Works out the per-user data and temporary folders, the executable's path and absolute forms of
 * relative paths. The two folders come from the environment through pure functions that take the
 * variables' values, wrapped by Cached, so later changes to the environment go unnoticed once a
 * folder is found. The current directory kept here is a string of its own, guarded by a mutex:
 * setting it does not change the process's working directory, which serves only while that string
 * is empty.
 */
#include "PlatformDependent/Win/SpecialFolders.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace
{
EngineString WithoutTrailingSeparators(EngineString path)
{
    // Stopping at one character keeps the root: "/tmp//" becomes "/tmp", but "//" becomes "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A folder computed once and kept; retried while it comes out empty.
template<EngineString (*Compute)()> EngineString Cached()
{
    // Each Compute function gets its own instantiation, hence its own lock and value. The lock is
    // held while computing, so concurrent first callers compute one after another.
    static Mutex lock;
    static EngineString* value = nullptr;
    Mutex::AutoLock guard(lock);
    if (value == nullptr)
    {
        EngineString computed = Compute();
        if (computed.empty())
            return computed;
        // Never destroyed: it outlives every caller, including those at exit.
        value = VORNA_NEW(EngineString, kMemString)(computed);
    }
    return *value;
}

EngineString ComputeUserDataFolder()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == 0)
    {
        // The password entry stands in only for an unset or empty HOME; a relative HOME is passed
        // on and yields an empty folder.
        const passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    return UserDataFolderFor(std::getenv("XDG_DATA_HOME"), home);
}

EngineString ComputeTemporaryFolder() { return TemporaryFolderFor(std::getenv("TMPDIR")); }
}

EngineString UserDataFolderFor(const char* xdgDataHome, const char* home)
{
    // A relative XDG_DATA_HOME is ignored. With home "/home/a/" the result is then
    // "/home/a/.local/share".
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
        return WithoutTrailingSeparators(xdgDataHome);
    if (home == nullptr || home[0] != '/')
        return EngineString();
    return AppendPathName(WithoutTrailingSeparators(home), ".local/share");
}

EngineString TemporaryFolderFor(const char* tmpdir)
{
    if (tmpdir != nullptr && tmpdir[0] != 0)
        return WithoutTrailingSeparators(tmpdir);
    return "/tmp";
}

namespace
{
Mutex& CurrentDirectoryLock()
{
    static Mutex lock;
    return lock;
}
// Returns a reference to shared state, so callers hold CurrentDirectoryLock for as long as they
// use it.
EngineString& CurrentDirectory()
{
    // Never destroyed: callers at exit may still ask for it.
    static EngineString* path = VORNA_NEW(EngineString, kMemString)();
    return *path;
}
}

bool IsAbsoluteFilePath(const EngineString& path)
{
    if (path.empty())
        return false;
    // Drive prefixes count too, even without a separator after them: "C:x" is absolute here.
    return path[0] == '/' || path[0] == '\\' || (path.size() >= 2 && path[1] == ':');
}

void SetCurrentDirectoryPath(const EngineString& path)
{
    EngineString converted = path;
    for (char& c : converted)
        if (c == '\\')
            c = '/';
    Mutex::AutoLock guard(CurrentDirectoryLock());
    CurrentDirectory() = converted;
}

EngineString GetCurrentDirectoryPath()
{
    Mutex::AutoLock guard(CurrentDirectoryLock());
    return CurrentDirectory();
}

EngineString PathToAbsolutePath(const EngineString& path)
{
    if (IsAbsoluteFilePath(path))
        return path;
    EngineString current = GetCurrentDirectoryPath();
    if (current.empty())
    {
        char buffer[PATH_MAX];
        // Without a working directory to join to, the path comes back still relative.
        if (getcwd(buffer, sizeof(buffer)) == nullptr)
            return path;
        current = buffer;
    }
    return AppendPathName(current, path);
}

EngineString GetUserLocalLowFolder() { return Cached<ComputeUserDataFolder>(); }

EngineString GetUserTemporaryFolder() { return Cached<ComputeTemporaryFolder>(); }

EngineString GetExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return EngineString();
    // readlink writes no terminating zero, so the length must be passed along.
    return EngineString(buffer, size_t(n));
}
