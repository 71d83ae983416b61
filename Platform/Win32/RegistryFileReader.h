#pragma once
// Reads a registry store file into a RegistryFile, or tells that it still holds a text read
// before, reading its bytes once either way. Pieces of the file are read and compared while
// they are still in the cache.
#include <cstddef>
#include <functional>
#include <memory>
#include <sys/types.h>
#include "Platform/Win32/RegistryStore.h"

class RegistryFileReader
{
public:
    enum Result { kSame, kDifferent, kFailed };
    static const size_t kPieceSize = 512 * 1024;

    explicit RegistryFileReader(size_t pieceSize = kPieceSize);

    // Reads the open file's bytes from its start into text; it holds at most size bytes (false
    // when it grew past them while being read, and on a read error). With before, same is how
    // many bytes at the start are those of before's text.
    bool Read(int fd, off_t size, RegistryFile& text, const RegistryFile* before, size_t* same) const;
    // Whether the open file holds exactly before's text: read piece by piece into the reader's
    // own buffer while every byte is before's (kSame: nothing else is made). From the first
    // difference on it is read into text, a file fileToRead gives, as Read reads it, the bytes
    // compared so far copied from before's text, and same is how many bytes at the start are
    // before's (kDifferent). kFailed where Read would fail; text is then null unless the file
    // differed before that. One reader serves one caller at a time.
    Result ReadUnlessSame(int fd, off_t size, const RegistryFile& before,
                          const std::function<std::shared_ptr<RegistryFile>()>& fileToRead,
                          std::shared_ptr<RegistryFile>& text, size_t* same);

    // Reads the open file over text's own bytes, which hold an earlier read of it (what
    // parsing it made is kept), when text has room for size bytes: pieces are read into the
    // reader's buffer and compared with the text, which is written only from the first
    // difference on. Before that, the old text from the start of the line of the first
    // difference to its end is copied into before (from is where it started); same is how
    // many bytes at the start are as they were. False where Read would fail (the text is then
    // neither the old one nor the file's). One reader serves one caller at a time.
    bool ReadOver(int fd, off_t size, RegistryFile& text, RegistryFile& before, size_t* from, size_t* same);

private:
    // Reads from offset done (the bytes before it in place) on; same and matching as Read
    // counts them so far.
    bool ReadRest(int fd, off_t size, char* bytes, size_t& done, const RegistryFile* before, size_t* same, bool matching) const;

    // Reads pieces from offset done on into the piece buffer while each is before's bytes
    // there (done counts them); n is the last piece's size (0 at the file's end) and common how
    // many of its bytes are before's. False on a read error or past size.
    bool ReadWhileSame(int fd, off_t size, const char* before, size_t beforeSize, size_t& done, size_t& n, size_t& common);

    size_t m_PieceSize;
    std::unique_ptr<char[]> m_Storage;
    char* m_Piece; // in m_Storage, on a cache line: the kernel copies into it faster
};
