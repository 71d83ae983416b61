/*
 * Reads small text files and lists folders below a configurable root, "/" by default. Paths pass
 * through FullPath, so changing the root redirects later reads and listings together.
 */
#include "Platform/Win32/SystemFiles.h"
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
EngineString& Root()
{
    // Allocated once and never deleted, so the root can still be used while static objects are
    // being destroyed at exit.
    static EngineString* root = new EngineString("/");
    return *root;
}

EngineString FullPath(const char* relativePath)
{
    EngineString path = Root();
    // Adds the separator if the root lacks one: "/tmp/x" and "proc/stat" give "/tmp/x/proc/stat".
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + relativePath;
}
}

void SetSystemFilesRoot(const EngineString& root) { Root() = root.empty() ? EngineString("/") : root; }
EngineString GetSystemFilesRoot() { return Root(); }

bool ReadSystemFile(const char* relativePath, EngineString& text, size_t maxBytes)
{
    text.clear();
    // Non-blocking so a FIFO is never waited on; procfs and sysfs report size 0, so the bound is
    // checked on the bytes read rather than on the file's size.
    const int fd = open(FullPath(relativePath).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd == -1)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        return false;
    }
    EngineString buffer;
    // The extra byte reveals a file over the limit. With maxBytes 4, a file of 5 bytes fills the
    // buffer and is refused, while one of 4 passes.
    buffer.resize(maxBytes + 1);
    size_t done = 0;
    bool ok = true;
    while (done < buffer.size())
    {
        const ssize_t n = read(fd, &buffer[done], buffer.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A read of 0 is the end of the file; a negative one is an error, and text stays
            // empty.
            ok = n == 0;
            break;
        }
        done += size_t(n);
    }
    close(fd);
    if (!ok || done > maxBytes)
        return false;
    // The text ends at the first zero byte, if there is one.
    buffer.resize(strnlen(buffer.c_str(), done));
    text.swap(buffer);
    return true;
}

void ListSystemFolder(const char* relativePath, void (*visit)(const char* name, void* context), void* context)
{
    DIR* folder = opendir(FullPath(relativePath).c_str());
    if (folder == nullptr)
        return;
    while (const dirent* entry = readdir(folder))
    {
        // The name belongs to readdir, so visit must copy it to keep it.
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            visit(entry->d_name, context);
    }
    closedir(folder);
}

EngineString TrimSystemValue(const EngineString& text)
{
    const char* const blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == EngineString::npos)
        return EngineString();
    // For " 42\n" the first kept index is 1 and the last 2, giving "42".
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
