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
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A folder computed once and kept; retried while it comes out empty.
template<EngineString (*Compute)()> EngineString Cached()
{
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
        const passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    return UserDataFolderFor(std::getenv("XDG_DATA_HOME"), home);
}

EngineString ComputeTemporaryFolder() { return TemporaryFolderFor(std::getenv("TMPDIR")); }
}

EngineString UserDataFolderFor(const char* xdgDataHome, const char* home)
{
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

EngineString PathToAbsolutePath(const EngineString& path)
{
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return path;
    if (path.size() >= 2 && path[1] == ':' && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')))
        return path;
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof(buffer)) == nullptr)
        return path;
    return AppendPathName(buffer, path);
}

EngineString GetUserLocalLowFolder() { return Cached<ComputeUserDataFolder>(); }

EngineString GetUserTemporaryFolder() { return Cached<ComputeTemporaryFolder>(); }

EngineString GetExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return EngineString();
    return EngineString(buffer, size_t(n));
}
