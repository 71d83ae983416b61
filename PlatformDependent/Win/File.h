#pragma once
// Files of the platform layer, over POSIX descriptors. Paths are UTF-8 with '/'.
#include <cstddef>
#include "Runtime/Utilities/EngineString.h"

enum FilePermission { kReadPermission = 0, kWritePermission = 1, kReadWritePermission = 2, kAppendPermission = 3 };
enum FileBehavior { kFileFlagRetryOnFailure = 1 << 1 }; // retry opening up to 4 times, 0.2 s before each

// Sharing: a file open for reading may be opened for reading again; a file open for
// writing, read-write or append shares with nobody (among the engine's own opens).

// A file handle with a current position. Not thread-safe; one owner at a time.
class File
{
public:
    File();
    ~File();

    // Write truncates or creates; read-write and append create when missing, append starts at the end.
    // False on failure (the caller logs), also for a path too long for the platform's path buffer.
    bool Open(const EngineString& path, int permission, int behaviorFlags = 0);
    // Bytes read at the current position (fewer at the end of the file); 0 on failure.
    int Read(void* buffer, int size);
    // size when exactly size bytes were read at position; otherwise 0 with the position at -1.
    int ReadAt(long long position, void* buffer, int size);
    // True only when every byte was written.
    bool Write(const void* data, int size);
    // A failed seek or write leaves the position at -1.
    bool WriteAt(long long position, const void* data, int size);
    bool Close();
    bool IsOpen() const { return m_Handle != -1; }
    long long GetPosition() const { return m_Position; }

    File(const File&) = delete;
    File& operator=(const File&) = delete;

private:
    bool Seek(long long position);

    long long m_Position;
    EngineString m_Path;
    int m_Handle;
};

// Writes the bytes to a new or truncated file; false when it cannot be opened or written.
bool WriteBytesToFile(const void* data, int size, const EngineString& path);
// Length in bytes (clamped to 32-bit signed); 0 when the file cannot be opened.
int GetFileLength(const EngineString& path);
// True only when the file is at least position + byteCount long and exactly byteCount bytes were read there.
bool ReadFromFile(const EngineString& path, void* buffer, long long position, int byteCount);
// The whole file; false and an empty string on any failure.
bool ReadStringFromFile(EngineString* output, const EngineString& path);

// Opening a data file for reading without ever waiting on it. Only a regular file (links
// followed) is accepted: a FIFO, socket, device, folder or link loop in its place is refused
// at once, and so is a file longer than the reader's bound.
enum RegularFileResult
{
    kRegularFileOK = 0,
    kRegularFileMissing,    // nothing at the path (or a path too long for the platform)
    kRegularFileNotRegular, // a folder, FIFO, socket, device or link loop
    kRegularFileTooLarge,   // longer than the reader's bound
    kRegularFileUnreadable  // present but it could not be opened or read in full
};
// Why a file was refused, for a reader's error text ("" for kRegularFileOK).
const char* DescribeRegularFileResult(RegularFileResult result);
// On kRegularFileOK, fd is a blocking descriptor open for reading (shared with other readers)
// and sizeBytes its length; the caller closes it. maxBytes < 0: no bound.
RegularFileResult OpenRegularFileForReading(const EngineString& path, long long maxBytes, int& fd, long long& sizeBytes);
// What stands at a path that another reader (e.g. a runtime) will open itself, checked
// without waiting on a special file there.
RegularFileResult FindRegularFile(const EngineString& path);
// The whole regular file of at most maxBytes into bytes (a container of char-sized elements
// with resize and data); bytes is empty on any failure.
template <class Bytes>
RegularFileResult ReadRegularFile(const EngineString& path, long long maxBytes, Bytes& bytes);

// Opens a file for writing without following a link at the path: a missing file is created
// exclusively with the mode; a regular file of this user is replaced atomically (a new file
// renamed over it, so a link planted meanwhile is replaced, never followed). Anything else there
// (a link, a folder, a special file, another user's file) is left alone and refused. Returns the
// descriptor (the caller closes it), or -1 with the reason in refusal ("is a link", ...).
int CreateFileOfUser(const EngineString& path, int mode, EngineString* refusal);

// Reads until size bytes or the end of the file; the count read.
long long ReadFileDescriptorFully(int fd, void* buffer, long long size);
// Writes all size bytes; false when the descriptor takes fewer.
bool WriteFileDescriptorFully(int fd, const void* data, long long size);
void CloseFileDescriptor(int fd);

template <class Bytes>
RegularFileResult ReadRegularFile(const EngineString& path, long long maxBytes, Bytes& bytes)
{
    bytes.clear();
    int fd = -1;
    long long size = 0;
    RegularFileResult result = OpenRegularFileForReading(path, maxBytes, fd, size);
    if (result != kRegularFileOK)
        return result;
    bytes.resize(size_t(size));
    if (size > 0 && ReadFileDescriptorFully(fd, &bytes[0], size) != size)
    {
        bytes.clear();
        result = kRegularFileUnreadable;
    }
    CloseFileDescriptor(fd);
    return result;
}
