#pragma once
// Files of the platform layer, over POSIX descriptors. Paths are UTF-8 with '/'.
#include <cstddef>
#include "Runtime/Utilities/EngineString.h"

enum FilePermission { kReadPermission = 0, kWritePermission = 1, kAppendPermission = 3 };
enum FileBehavior { kFileFlagRetryOnFailure = 1 << 1 }; // retry opening up to 4 times, 0.2 s apart

// A file handle with a current position. Not thread-safe; one owner at a time.
class File
{
public:
    File();
    ~File();

    // Write truncates or creates; append creates and starts at the end. False on failure (the caller logs).
    bool Open(const EngineString& path, int permission, int behaviorFlags = 0);
    // Bytes read at the current position.
    int Read(void* buffer, int size);
    // Bytes read at position; a failed seek logs "Seeking in file " + path and leaves the position at -1.
    int ReadAt(long long position, void* buffer, int size);
    bool Write(const void* data, int size);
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

// Length in bytes (clamped to 32-bit signed); 0 when the file cannot be opened.
int GetFileLength(const EngineString& path);
// True only when the file is at least position + byteCount long and exactly byteCount bytes were read there.
bool ReadFromFile(const EngineString& path, void* buffer, long long position, int byteCount);
// The whole file; false and an empty string on any failure.
bool ReadStringFromFile(EngineString* output, const EngineString& path);
