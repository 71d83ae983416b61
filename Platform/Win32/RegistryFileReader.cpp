#include "Platform/Win32/RegistryFileReader.h"
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace
{
const size_t kLine = 64;

// The length of the common start of a and b (size bytes each), in one pass: whole blocks are
// compared while they are the same, and only the block that differs is narrowed down.
size_t CommonStart(const char* a, const char* b, size_t size)
{
    size_t at = 0;
    while (at + 4096 <= size && std::memcmp(a + at, b + at, 4096) == 0)
        at += 4096;
    while (at + 64 <= size && std::memcmp(a + at, b + at, 64) == 0)
        at += 64;
    while (at < size && a[at] == b[at])
        ++at;
    return at;
}
}

RegistryFileReader::RegistryFileReader(size_t pieceSize)
    : m_PieceSize(pieceSize != 0 ? pieceSize : 1), m_Storage(new char[m_PieceSize + kLine]), m_Piece(m_Storage.get())
{
    m_Piece += (kLine - reinterpret_cast<uintptr_t>(m_Piece) % kLine) % kLine;
}

bool RegistryFileReader::ReadRest(int fd, off_t size, char* bytes, size_t& done, const RegistryFile* before, size_t* same,
                                  bool matching) const
{
    // One byte past the size, to see a file that grew.
    const size_t capacity = size_t(size) + 1;
    while (done < capacity)
    {
        const ssize_t n = pread(fd, bytes + done, capacity - done < m_PieceSize ? capacity - done : m_PieceSize, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (matching)
        {
            const size_t comparable = done >= before->size() ? 0 : std::min(size_t(n), before->size() - done);
            *same += CommonStart(bytes + done, before->data() + done, comparable);
            matching = comparable == size_t(n) && *same == done + size_t(n);
        }
        done += size_t(n);
    }
    return done <= size_t(size); // else grown while being read: a writer that does not use the lock
}

bool RegistryFileReader::ReadWhileSame(int fd, off_t size, const char* before, size_t beforeSize, size_t& done, size_t& n,
                                       size_t& common)
{
    const size_t limit = size_t(size) + 1;
    while (done < limit)
    {
        const ssize_t got = pread(fd, m_Piece, limit - done < m_PieceSize ? limit - done : m_PieceSize, off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        n = size_t(got);
        common = 0;
        if (n == 0)
            return true;
        if (done + n > size_t(size))
            return false;
        common = CommonStart(m_Piece, before + done, done >= beforeSize ? 0 : std::min(n, beforeSize - done));
        if (common != n)
            return true;
        done += n;
    }
    return true;
}

bool RegistryFileReader::Read(int fd, off_t size, RegistryFile& text, const RegistryFile* before, size_t* same) const
{
    char* const bytes = text.Prepare(size_t(size) + 1);
    size_t done = 0;
    *same = 0;
    if (!ReadRest(fd, size, bytes, done, before, same, before != nullptr))
        return false;
    text.Fill(done);
    if (*same > done)
        *same = done;
    return true;
}

RegistryFileReader::Result RegistryFileReader::ReadUnlessSame(int fd, off_t size, const RegistryFile& before,
                                                              const std::function<std::shared_ptr<RegistryFile>()>& fileToRead,
                                                              std::shared_ptr<RegistryFile>& text, size_t* same)
{
    char* const piece = m_Piece;
    const size_t limit = size_t(size) + 1;
    size_t done = 0, n = 0, common = 0; // common: how many of the piece's n bytes are before's
    if (!ReadWhileSame(fd, size, before.data(), before.size(), done, n, common))
        return kFailed;
    if (n == 0 && done == before.size())
        return kSame;
    // The file's text is before's up to done, then the piece (n bytes, none at the end of a
    // file shorter than before) and whatever follows it.
    text = fileToRead();
    char* const bytes = text->Prepare(limit);
    if (done != 0)
        std::memcpy(bytes, before.data(), done);
    *same = done + common;
    if (n != 0)
    {
        std::memcpy(bytes + done, piece, n);
        done += n;
        if (!ReadRest(fd, size, bytes, done, nullptr, same, false))
            return kFailed;
    }
    text->Fill(done);
    return kDifferent;
}

bool RegistryFileReader::ReadOver(int fd, off_t size, RegistryFile& text, RegistryFile& before, size_t* from, size_t* same)
{
    const size_t oldSize = text.size();
    const size_t limit = size_t(size) + 1;
    char* const bytes = text.Reopen(limit);
    if (bytes == nullptr)
        return false;
    // While the file is the text, its pieces only pass through the piece buffer: the text is
    // neither written nor copied.
    char* const piece = m_Piece;
    size_t done = 0, n = 0, common = 0; // common: how many of the piece's n bytes are the text's
    if (!ReadWhileSame(fd, size, bytes, oldSize, done, n, common))
        return false;
    // The first byte that differs (or the file's end), the start of its line, and the old
    // text from there on, kept before the new bytes go over it.
    *same = done + common;
    const void* newline = *same != 0 ? memrchr(bytes, '\n', *same) : nullptr;
    *from = newline != nullptr ? size_t(static_cast<const char*>(newline) - bytes) + 1 : 0;
    const size_t kept = oldSize - *from;
    char* const keep = before.Prepare(kept);
    if (kept != 0)
        std::memcpy(keep, bytes + *from, kept);
    before.Fill(kept);
    if (n != 0)
    {
        std::memcpy(bytes + done + common, piece + common, n - common);
        done += n;
        if (!ReadRest(fd, size, bytes, done, nullptr, same, false))
            return false;
    }
    text.Fill(done);
    return true;
}
