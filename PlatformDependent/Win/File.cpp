#include "PlatformDependent/Win/File.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
int OpenDescriptor(const EngineString& path, int permission)
{
    // Not blocking while opening: a FIFO in place of a file would otherwise wait for a peer.
    int flags = O_CLOEXEC | O_NONBLOCK;
    if (permission == kReadPermission)
        flags |= O_RDONLY;
    else if (permission == kWritePermission || permission == kAppendPermission)
        flags |= O_WRONLY | O_CREAT;
    else if (permission == kReadWritePermission)
        flags |= O_RDWR | O_CREAT;
    else
        return -1;
    // The platform hands at most kMaxPathWideChars - 1 characters to a file call; longer paths fail.
    if (!FitsWindowsPathBuffer(path))
        return -1;
    int fd;
    do
        fd = open(path.c_str(), flags, 0644);
    while (fd == -1 && errno == EINTR);
    if (fd == -1)
        return -1;
    struct stat st;
    // Only regular files: a folder, FIFO, socket or device is refused (checked on the opened
    // descriptor). Readers share with each other; writers with nobody. Truncation waits for
    // the lock so that a refused open never empties a file someone else holds.
    const int lock = (permission == kReadPermission ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0 || flock(fd, lock) != 0 ||
        (permission == kWritePermission && ftruncate(fd, 0) != 0))
    {
        close(fd);
        return -1;
    }
    return fd;
}

}

long long ReadFileDescriptorFully(int fd, void* buffer, long long size)
{
    long long total = 0;
    while (total < size)
    {
        const ssize_t n = read(fd, static_cast<char*>(buffer) + total, size_t(size - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

bool WriteFileDescriptorFully(int fd, const void* data, long long size)
{
    long long total = 0;
    while (total < size)
    {
        const ssize_t n = write(fd, static_cast<const char*>(data) + total, size_t(size - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        total += n;
    }
    return true;
}

void CloseFileDescriptor(int fd)
{
    if (fd != -1)
        close(fd);
}

const char* DescribeRegularFileResult(RegularFileResult result)
{
    switch (result)
    {
    case kRegularFileOK: return "";
    case kRegularFileMissing: return "it does not exist";
    case kRegularFileNotRegular: return "it is not a regular file";
    case kRegularFileTooLarge: return "it is too large";
    case kRegularFileUnreadable: return "it cannot be read";
    }
    return "it cannot be read";
}

RegularFileResult OpenRegularFileForReading(const EngineString& path, long long maxBytes, int& fd, long long& sizeBytes)
{
    fd = -1;
    sizeBytes = 0;
    if (!FitsWindowsPathBuffer(path))
        return kRegularFileMissing;
    // What stands at the path decides the answer before anything is opened: a FIFO or
    // device is never opened at all, and a folder or link loop gets its own reason.
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? kRegularFileMissing
               : errno == ELOOP                    ? kRegularFileNotRegular
                                                   : kRegularFileUnreadable;
    if (!S_ISREG(st.st_mode))
        return kRegularFileNotRegular;
    // Swapped for a special file since: the descriptor's own checks refuse it.
    const int opened = OpenDescriptor(path, kReadPermission);
    if (opened == -1)
        return kRegularFileUnreadable;
    if (fstat(opened, &st) != 0)
    {
        close(opened);
        return kRegularFileUnreadable;
    }
    if (maxBytes >= 0 && st.st_size > maxBytes)
    {
        close(opened);
        return kRegularFileTooLarge;
    }
    fd = opened;
    sizeBytes = st.st_size;
    return kRegularFileOK;
}

RegularFileResult FindRegularFile(const EngineString& path)
{
    int fd = -1;
    long long sizeBytes = 0;
    const RegularFileResult result = OpenRegularFileForReading(path, -1, fd, sizeBytes);
    CloseFileDescriptor(fd);
    return result;
}

int CreateFileOfUser(const EngineString& path, int mode, EngineString* refusal)
{
    const auto refuse = [refusal](const char* reason) {
        if (refusal != nullptr)
            *refusal = reason;
        return -1;
    };
    if (!FitsWindowsPathBuffer(path))
        return refuse("is too long a path");
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
    {
        if (errno != ENOENT)
            return refuse("cannot be examined");
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        return fd != -1 ? fd : refuse(errno == EEXIST ? "appeared while it was being created" : "cannot be created");
    }
    if (S_ISLNK(st.st_mode))
        return refuse("is a link");
    if (!S_ISREG(st.st_mode))
        return refuse("is not a regular file");
    if (st.st_uid != getuid())
        return refuse("belongs to another user");
    EngineString temporary = path + ".XXXXXX";
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd == -1)
        return refuse("cannot be replaced");
    if (fchmod(fd, mode_t(mode)) != 0 || rename(temporary.c_str(), path.c_str()) != 0)
    {
        close(fd);
        unlink(temporary.c_str());
        return refuse("cannot be replaced");
    }
    return fd;
}

File::File() : m_Position(0), m_Handle(-1) {}

File::~File()
{
    if (m_Handle != -1)
        Close();
}

bool File::Open(const EngineString& path, int permission, int behaviorFlags)
{
    if (m_Handle != -1)
        Close();
    const int attempts = (behaviorFlags & kFileFlagRetryOnFailure) ? 5 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            Thread::Sleep(0.2);
        m_Handle = OpenDescriptor(path, permission);
        if (m_Handle != -1)
            break;
    }
    if (m_Handle == -1)
        return false;
    m_Path = path;
    m_Position = 0;
    if (permission == kAppendPermission)
    {
        m_Position = lseek(m_Handle, 0, SEEK_END);
        if (m_Position < 0)
        {
            Close();
            return false;
        }
    }
    return true;
}

bool File::Seek(long long position)
{
    if (m_Handle == -1 || position < 0 || lseek(m_Handle, off_t(position), SEEK_SET) != off_t(position))
    {
        DebugStringToFile("Seeking in file " + m_Path, 0, "PlatformDependent/Win/File", __LINE__, kError);
        m_Position = -1;
        return false;
    }
    m_Position = position;
    return true;
}

int File::Read(void* buffer, int size)
{
    if (m_Handle == -1)
    {
        DebugStringToFile("Reading failed because the file was not opened", 0, "PlatformDependent/Win/File", __LINE__,
                          kError);
        return 0;
    }
    if (size <= 0)
        return 0;
    const long long n = ReadFileDescriptorFully(m_Handle, buffer, size);
    m_Position += n;
    return int(n);
}

int File::ReadAt(long long position, void* buffer, int size)
{
    if (m_Handle != -1 && position != m_Position && !Seek(position))
        return 0;
    const int n = Read(buffer, size);
    if (n != size)
    {
        m_Position = -1;
        return 0;
    }
    return n;
}

bool File::Write(const void* data, int size)
{
    if (m_Handle == -1)
    {
        DebugStringToFile("Writing failed because the file was not opened", 0, "PlatformDependent/Win/File", __LINE__,
                          kError);
        return false;
    }
    long long written = 0;
    while (written < size)
    {
        const ssize_t n = write(m_Handle, static_cast<const char*>(data) + written, size_t(size - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            m_Position = -1;
            return false;
        }
        written += n;
        m_Position += n;
    }
    return true;
}

bool File::WriteAt(long long position, const void* data, int size)
{
    if (m_Handle == -1)
    {
        DebugStringToFile("Writing failed because the file was not opened", 0, "PlatformDependent/Win/File", __LINE__,
                          kError);
        return false;
    }
    if (position != m_Position && !Seek(position))
        return false;
    return Write(data, size);
}

bool File::Close()
{
    bool ok = true;
    if (m_Handle != -1 && close(m_Handle) != 0)
    {
        DebugStringToFile("Closing file " + m_Path, 0, "PlatformDependent/Win/File", __LINE__, kError);
        ok = false;
    }
    m_Handle = -1;
    m_Path.clear();
    m_Position = 0;
    return ok;
}

bool WriteBytesToFile(const void* data, int size, const EngineString& path)
{
    File file;
    if (!file.Open(path, kWritePermission))
        return false;
    const bool ok = file.Write(data, size);
    return file.Close() && ok;
}

int GetFileLength(const EngineString& path)
{
    struct stat st;
    if (!FitsWindowsPathBuffer(path) || stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return 0;
    return st.st_size > INT_MAX ? INT_MAX : int(st.st_size);
}

bool ReadFromFile(const EngineString& path, void* buffer, long long position, int byteCount)
{
    if (position < 0 || byteCount < 0)
        return false;
    const int fd = OpenDescriptor(path, kReadPermission);
    if (fd == -1)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && st.st_size >= position + byteCount &&
              lseek(fd, off_t(position), SEEK_SET) == off_t(position) &&
              ReadFileDescriptorFully(fd, buffer, byteCount) == byteCount;
    close(fd);
    return ok;
}

bool ReadStringFromFile(EngineString* output, const EngineString& path)
{
    output->clear();
    const int fd = OpenDescriptor(path, kReadPermission);
    if (fd == -1)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (ok)
    {
        output->resize(size_t(st.st_size));
        ok = ReadFileDescriptorFully(fd, &(*output)[0], st.st_size) == st.st_size;
        // A file that grew while reading is read to its end.
        char extra[4096];
        for (long long n; ok && (n = ReadFileDescriptorFully(fd, extra, sizeof(extra))) > 0;)
            output->append(extra, size_t(n));
    }
    close(fd);
    if (!ok)
        output->clear();
    return ok;
}
