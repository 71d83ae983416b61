/*
 * Tests, creates, lists and deletes files and folders through POSIX calls. Functions that hand a
 * whole path to the system first ask FitsWindowsPathBuffer, so an overlong path fails before any
 * call is made with it. Deletion of a tree runs through directory descriptors: DeleteEntryAt and
 * DeleteDirectoryRecursive open the top folder, let DeleteEntriesBelow empty it, then remove the
 * folder itself. OpenFolderOfUserAt walks a relative path the same way, holding one descriptor for
 * the folder reached so far. No state is kept between calls.
 */
#include "PlatformDependent/Win/FileSystemServices.h"
#include "PlatformDependent/Win/File.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsFileCreated(const EngineString& path)
{
    struct stat st;
    // stat follows links, so a link counts as what it points to and a dangling link as nothing.
    // Whatever is not a folder passes, a FIFO or device included.
    return FitsWindowsPathBuffer(path) && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsDirectoryCreated(const EngineString& path)
{
    struct stat st;
    return FitsWindowsPathBuffer(path) && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectory(const EngineString& path)
{
    // A file in the way is refused here without a log line; the message below is kept for a mkdir
    // that fails.
    if (IsFileCreated(path))
        return false;
    if (IsDirectoryCreated(path))
        return true;
    if (!FitsWindowsPathBuffer(path))
        return false;
    // EEXIST with a folder there means that somebody else made it after the test above, which is
    // as good as having made it here.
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
    if (!FitsWindowsPathBuffer(path))
        return false;
    // The recursion climbs until it meets an existing folder or an empty parent, then creates on
    // the way back: with only "a" present, "a/b/c" makes "a/b" first and "a/b/c" after it.
    const EngineString parent = DeleteLastPathNameComponent(path);
    if (!parent.empty() && !CreateDirectoryRecursive(parent))
        return false;
    // The result is ignored on purpose of the next test: a folder made by another process in the
    // meantime also counts as success.
    mkdir(path.c_str(), 0755);
    return IsDirectoryCreated(path);
}

namespace
{
bool EndsWithNoCase(const char* name, size_t length, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // The length test comes first so that the pointer cannot start before the name. For "a.TMP"
    // and ".tmp", 5 - 4 = 1, and the comparison starts at the dot.
    return length >= n && strncasecmp(name + length - n, suffix, n) == 0;
}

// Deletes the entries of the open directory descriptor (which it takes over), depth first.
bool DeleteEntriesBelow(int dirFd)
{
    DIR* dir = fdopendir(dirFd);
    if (dir == nullptr)
    {
        // fdopendir takes the descriptor over only when it succeeds, so on failure it is still
        // ours to close.
        close(dirFd);
        return false;
    }
    // One entry that cannot be deleted does not stop the walk; the rest still goes and the failure
    // is reported at the end.
    bool ok = true;
    while (dirent* entry = readdir(dir))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st;
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode))
        {
            // O_NOFOLLOW: a folder swapped for a link meanwhile is refused, never entered.
            const int child = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The order matters: AT_REMOVEDIR removes only an empty folder, so the child is
            // emptied first. The recursive call also closes child, whatever its result.
            if (child == -1 || !DeleteEntriesBelow(child) || unlinkat(dirFd, name, AT_REMOVEDIR) != 0)
                ok = false;
        }
        else if (unlinkat(dirFd, name, 0) != 0)
            ok = false;
    }
    // This closes dirFd as well, so it must follow the last use of dirFd in the loop.
    closedir(dir);
    return ok;
}
}

bool DeleteEntryAt(int dirFd, const char* name)
{
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return unlinkat(dirFd, name, 0) == 0;
    const int child = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child == -1)
        return false;
    const bool ok = DeleteEntriesBelow(child);
    // The removal is tried even when something below failed, but true needs both to succeed.
    return unlinkat(dirFd, name, AT_REMOVEDIR) == 0 && ok;
}

namespace
{
// Why a folder found at a path is not one of this user's own; null when it is.
const char* ForeignFolderReason(const struct stat& info)
{
    // Callers pass data from a look that does not follow links; after a plain stat this test could
    // not match. It stands before the folder test so that a link is named as one.
    if (S_ISLNK(info.st_mode))
        return "is a link";
    if (!S_ISDIR(info.st_mode))
        return "is not a folder";
    if (info.st_uid != getuid())
        return "belongs to another user";
    return nullptr;
}

void SetFolderRefusal(EngineString* refusal, const EngineString& path, const char* reason)
{
    if (refusal != nullptr)
        *refusal = "'" + path + "' " + reason;
}
}

bool IsFolderOfUser(const EngineString& path, bool privateOnly)
{
    struct stat info;
    // The mask keeps the permission bits alone, and the match is exact: 0750 fails, and so does
    // 0500.
    return FitsWindowsPathBuffer(path) && lstat(path.c_str(), &info) == 0 && ForeignFolderReason(info) == nullptr &&
           (!privateOnly || (info.st_mode & 0777) == 0700);
}

int OpenFolderOfUserAt(int baseFd, const EngineString& basePath, const EngineString& relative, bool create,
                       EngineString* refusal)
{
    if (refusal != nullptr)
        refusal->clear();
    // The walk closes each folder as it leaves it, so it works on a duplicate and the caller's
    // baseFd stays open. An empty relative path returns this duplicate.
    int fd = fcntl(baseFd, F_DUPFD_CLOEXEC, 0);
    EngineString path = basePath;
    size_t start = 0;
    while (fd != -1 && start < relative.size())
    {
        size_t end = relative.find('/', start);
        if (end == EngineString::npos)
            end = relative.size();
        const EngineString name = relative.substr(start, end - start);
        // Advanced before the empty-name test, or a doubled slash would loop forever. "a//b"
        // yields "a", an empty name that is skipped, and "b".
        start = end + 1;
        if (name.empty())
            continue;
        path = AppendPathName(path, name);
        const char* reason = nullptr;
        struct stat info;
        // Dot names are refused because ".." would climb out of the base. For a missing component,
        // EEXIST from mkdirat is accepted and the entry is looked at again, so one made by
        // somebody else meets the same owner test.
        if (name == "." || name == "..")
            reason = "is not a folder below its parent";
        else if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 &&
                 (errno != ENOENT || !create || (mkdirat(fd, name.c_str(), 0700) != 0 && errno != EEXIST) ||
                  fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0))
        {
            close(fd);
            return -1; // missing, or could not be made
        }
        else
            reason = ForeignFolderReason(info);
        // O_NOFOLLOW, and the owner checked again on the open folder: a component swapped for a
        // link or for someone else's folder after the first look is refused as well.
        const int child =
            reason != nullptr ? -1 : openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // errno must be read before close can change it. Other errors, such as EACCES, give no
        // reason: fd becomes -1, the loop ends and refusal stays empty.
        if (reason == nullptr && child == -1)
            reason = errno == ELOOP ? "is a link" : errno == ENOTDIR ? "is not a folder" : nullptr;
        if (reason == nullptr && child != -1 && fstat(child, &info) == 0)
            reason = ForeignFolderReason(info);
        close(fd);
        fd = child;
        if (reason != nullptr)
        {
            if (fd != -1)
                close(fd);
            SetFolderRefusal(refusal, path, reason);
            return -1;
        }
    }
    return fd;
}

int OpenFolderOfUser(const EngineString& base, const EngineString& relative, bool create, EngineString* refusal)
{
    if (refusal != nullptr)
        refusal->clear();
    if (base.empty() || !FitsWindowsPathBuffer(AppendPathName(base, relative)))
        return -1;
    const int baseFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd == -1)
        return -1;
    const int fd = OpenFolderOfUserAt(baseFd, base, relative, create, refusal);
    // The walk holds its own duplicate, so the base is closed on success and failure alike.
    close(baseFd);
    return fd;
}

bool IsSkippedDirectoryEntry(const char* name)
{
    const size_t length = std::strlen(name);
    // The empty test must come first, since name[length - 1] needs at least one character.
    return length == 0 || name[0] == '.' || strcasecmp(name, "cvs") == 0 || name[length - 1] == '~' ||
           EndsWithNoCase(name, length, ".tmp");
}

bool DeleteDirectoryRecursive(const EngineString& path)
{
    // Entries below are reached through their folder's descriptor, so deep trees go too.
    if (path.empty() || !FitsWindowsPathBuffer(path))
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd == -1)
        return false;
    const bool ok = DeleteEntriesBelow(fd);
    return rmdir(path.c_str()) == 0 && ok;
}

bool DeleteFileOrDirectory(const EngineString& path)
{
    struct stat st;
    if (!FitsWindowsPathBuffer(path) || lstat(path.c_str(), &st) != 0)
        return false;
    // A link to a folder is a file here: the link goes, its target stays.
    if (!S_ISDIR(st.st_mode))
        return unlink(path.c_str()) == 0;
    return DeleteDirectoryRecursive(path);
}

bool ListDirectoryEntries(const EngineString& path, EngineStringSet& paths, bool recurse)
{
    if (path.empty() || !FitsWindowsPathBuffer(path))
        return false;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return false;
    bool ok = true;
    while (dirent* entry = readdir(dir))
    {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0 ||
            IsSkippedDirectoryEntry(entry->d_name))
            continue;
        const EngineString full = AppendPathName(path, entry->d_name);
        // Only real folders are entered, so a link cycle cannot recurse forever.
        struct stat st;
        // A subfolder that cannot be read makes the result false, yet its own path and whatever
        // was gathered so far stay in the set.
        if (recurse && lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !ListDirectoryEntries(full, paths, true))
            ok = false;
        paths.insert(full);
    }
    closedir(dir);
    return ok;
}

bool GetFolderContentsAtPath(const EngineString& path, EngineStringSet& paths)
{
    return ListDirectoryEntries(path, paths, false);
}

bool IsFileOrDirectoryInUse(const EngineString& path)
{
    if (IsDirectoryCreated(path))
    {
        EngineStringSet entries;
        GetFolderContentsAtPath(path, entries);
        for (const EngineString& entry : entries)
            if (IsFileOrDirectoryInUse(entry))
                return true;
        return false;
    }
    // This test must precede the probe, because opening read-write would create a missing file.
    if (!IsFileCreated(path))
        return false;
    File probe;
    // Read-write rather than write, which would truncate the file. The engine's sharing rule
    // refuses this open while another File holds the path, even for reading; a file without write
    // permission also counts as in use.
    if (!probe.Open(path, kReadWritePermission))
        return true;
    probe.Close();
    return false;
}
