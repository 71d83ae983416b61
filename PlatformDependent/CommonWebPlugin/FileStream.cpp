/*
 * Turns the head of the data into a list of named byte ranges and checks a CRC over them. Parsing
 * hands each entry to the stream's own AddFile, which decides whether it is recorded; memory
 * streams keep an entry only when its bytes are present, so they parse again as data grows.
 * Entries and error text share one lock, which ParseDirectory takes again inside a refresh, so the
 * mutex has to be recursive.
 */
#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include <cstring>
#include "PlatformDependent/CommonWebPlugin/MemoryBlockTable.h"
#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/Format.h"

namespace
{
const char* const kDirectoryError = "Invalid Vorna Web File (Can't read Directory).";
// Smallest entry: an empty name's NUL, offset and size.
const size_t kMinEntrySize = 9;

// Names open files later: a name must stay a plain file name inside its folder.
bool IsSafeFileName(const EngineString& name)
{
    if (name.empty() || name.find_first_of("/\\") != EngineString::npos || name.find("..") != EngineString::npos)
        return false;
    // Drive-qualified names ("C:...") are absolute or drive-relative paths.
    return !(name.size() >= 2 && name[1] == ':');
}
}

FileStream::FileStream() : m_ExpectedCRC(0) {}

FileStream::~FileStream() {}

bool FileStream::RefreshDirectory(bool) { return true; }

bool ParseWebStreamDirectory(const uint8_t* data, size_t size, WebStreamDirectoryEntryCallback* add, void* userData)
{
    const uint8_t* cursor = data;
    const uint8_t* end = data + size;
    uint32_t count = 0;
    if (!ReadBigEndian32(cursor, end, count))
        return false;
    // A count the bytes cannot hold is refused before any entry is taken.
    if (uint64_t(count) * kMinEntrySize > uint64_t(end - cursor))
        return false;
    EngineString name;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t offset = 0, fileSize = 0;
        // The wrap test is made before the sum: for offset 4294967290 the largest size accepted is
        // 5, as 4294967290 + 5 = 4294967295.
        if (!ReadNulString(end, name, cursor) || end - cursor < 8 || !ReadBigEndian32(cursor, end, offset) ||
            !ReadBigEndian32(cursor, end, fileSize) || fileSize > UINT32_MAX - offset || !IsSafeFileName(name))
            return false;
        add(userData, name.c_str(), offset, offset + fileSize);
    }
    return true;
}

bool FileStream::ParseDirectory(const uint8_t* data, size_t size)
{
    Mutex::AutoLock lock(m_Lock);
    // Cleared first, so a repeated parse replaces the list instead of adding to it.
    m_Entries.clear();
    auto add = [](void* stream, const char* name, uint32_t start, uint32_t end) {
        static_cast<FileStream*>(stream)->AddFile(name, start, end);
    };
    const bool ok = ParseWebStreamDirectory(data, size, add, this);
    if (!ok)
    {
        // Entries handed over before the bad one are dropped too, so a failed parse leaves no
        // partial list.
        m_Entries.clear();
        m_Error = kDirectoryError;
    }
    return ok;
}

void FileStream::AddFileWithBlocks(const char* name, uint32_t start, uint32_t end, uint32_t available,
                                   const MemoryBlockTable* blocks)
{
    // An entry not fully there yet is skipped without an error and can be picked up by a later
    // refresh.
    if (end > available)
        return;
    FileStreamEntry entry;
    entry.name = name;
    entry.start = start;
    entry.end = end;
    entry.blocks = blocks;
    m_Entries.push_back(entry);
}

bool FileStream::RefreshDirectoryFromBlocks(const MemoryBlockTable& blocks, uint32_t available, bool transient)
{
    // Nothing has been stored yet, which counts as success with the entry list untouched.
    if (!blocks.IsAllocated())
        return true;
    Mutex::AutoLock lock(m_Lock);
    // Remembered because only an error raised by this parse may be cleared; a stream that had
    // already failed has to stay failed.
    const bool hadError = !m_Error.empty();
    // With 150000 bytes available 102400 are parsed, with 3000 only those 3000.
    const size_t size = available < uint32_t(kMaxDirectorySize) ? available : size_t(kMaxDirectorySize);
    // Block 0 is published together with the first available byte.
    const uint8_t* first = available != 0 ? blocks.GetBlocks()[0] : nullptr;
    static const uint8_t kEmpty[1] = {0};
    // Size 0 makes the count unreadable, so the parse fails.
    const bool ok = ParseDirectory(first != nullptr ? first : kEmpty, first != nullptr ? size : 0);
    if (transient && !hadError)
        m_Error.clear();
    return ok;
}

void FileStream::CheckCRC()
{
    if (m_ExpectedCRC == 0)
        return;
    Mutex::AutoLock lock(m_Lock);
    uint32_t crc = BeginCRC32();
    // Ranges are chained in directory order; bytes that belong to no entry are not covered.
    for (const FileStreamEntry& entry : m_Entries)
        if (entry.blocks != nullptr)
            crc = entry.blocks->UpdateCRC(crc, entry.start, entry.end);
    crc = FinishCRC32(crc);
    if (crc != m_ExpectedCRC)
        m_Error = Format("CRC Mismatch. Expected %lx, got %lx. Will not load AssetBundle", (unsigned long)m_ExpectedCRC,
                         (unsigned long)crc);
}

bool FileStream::HasError() const
{
    Mutex::AutoLock lock(m_Lock);
    return !m_Error.empty();
}

EngineString FileStream::GetError() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Error;
}

void FileStream::SetError(const EngineString& error)
{
    Mutex::AutoLock lock(m_Lock);
    m_Error = error;
}

FileStreamEntries FileStream::GetEntries() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Entries;
}

size_t FileStream::GetEntryCount() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Entries.size();
}
