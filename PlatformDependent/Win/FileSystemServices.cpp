#include "PlatformDependent/Win/FileSystemServices.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsFileCreated(const EngineString& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsDirectoryCreated(const EngineString& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectory(const EngineString& path)
{
    if (IsFileCreated(path))
        return false;
    if (IsDirectoryCreated(path))
        return true;
    if (mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && IsDirectoryCreated(path)))
        return true;
    LogPrintf("CreateDirectory '%s' failed: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

bool CreateDirectoryRecursive(const EngineString& path)
{
    if (path.empty())
        return false;
    if (IsDirectoryCreated(path))
        return true;
    const EngineString parent = DeleteLastPathNameComponent(path);
    if (!parent.empty() && !CreateDirectoryRecursive(parent))
        return false;
    mkdir(path.c_str(), 0755);
    return IsDirectoryCreated(path);
}

namespace
{
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path) == 0 ? 0 : -1; }
}

bool DeleteFileOrDirectory(const EngineString& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return unlink(path.c_str()) == 0;
    // Depth first and without following links, so nothing outside the folder is touched.
    return nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

bool GetFolderContentsAtPath(const EngineString& path, EngineStringSet& paths)
{
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return false;
    while (dirent* entry = readdir(dir))
    {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        paths.insert(AppendPathName(path, entry->d_name));
    }
    closedir(dir);
    return true;
}
