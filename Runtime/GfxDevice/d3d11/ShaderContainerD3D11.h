#pragma once
// Compiled shader bytecode containers: a "DXBC" header with an MD5-based checksum and a table of
// tagged chunks (tag, data size, data). Reading checks every offset and size against the
// container before a chunk is handed out, since the bytes come from shader assets.
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

enum
{
    kShaderContainerMagic = 0x43425844,  // "DXBC"
    kShaderChunkInputSignature = 0x4E475349,   // "ISGN"
    kShaderChunkOutputSignature = 0x4E47534F,  // "OSGN"
    kShaderChunkProgram4 = 0x52444853,         // "SHDR"
    kShaderChunkProgram5 = 0x58454853,         // "SHEX"
    kShaderChunkLevel9 = 0x396E6F41,           // "Aon9"
    kShaderContainerHeaderSize = 32,
    kShaderChunkHeaderSize = 8,
};

// Little-endian words of container bytes.
inline UInt32 ReadShaderWord(const UInt8* p)
{
    return UInt32(p[0]) | UInt32(p[1]) << 8 | UInt32(p[2]) << 16 | UInt32(p[3]) << 24;
}
inline void AppendShaderWord(dynamic_array<UInt8>& bytes, UInt32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(UInt8(value >> shift));
}

// Pointers at the tag word of each chunk of one container, in table order; they stay valid while
// the container's bytes do.
typedef dynamic_array<const UInt8*> ShaderChunkList;

// Fills the list and returns true when the bytes are a well-formed container: the magic, a total
// size within the bytes, the offset table and every chunk (header and data) inside the total
// size. Anything else gives false and an empty list.
bool ReadShaderContainer(const void* bytes, size_t size, ShaderChunkList& chunks);
// The first chunk with the tag (its tag word), or null when the container is malformed or has
// none.
const UInt8* FindShaderChunk(const void* bytes, size_t size, UInt32 tag);
// A chunk's data size (the word after its tag).
UInt32 GetShaderChunkDataSize(const UInt8* chunk);

// Bytes WriteShaderContainer needs for these chunks: 32 + each chunk's data size + 12.
size_t GetShaderContainerSize(size_t count, const UInt8* const* chunks);
// Writes header, offsets and the chunks (each with its header) into destination, which holds
// totalSize bytes (GetShaderContainerSize), then the checksum.
void WriteShaderContainer(size_t count, const UInt8* const* chunks, UInt8* destination, size_t totalSize);
// Sizes the array to the container of these chunks and writes it; false when it cannot grow.
bool WriteShaderContainerToArray(const UInt8* const* chunks, size_t count, dynamic_array<UInt8>& bytes);

// The container checksum over `length` bytes (the container from offset 20 on): the MD5 block
// transform with the container's own padding; the 16 digest bytes go to `digest`.
void ComputeShaderContainerChecksum(const UInt8* data, size_t length, UInt8 digest[16]);
// True when the container's stored checksum matches its bytes after offset 20.
bool ShaderContainerChecksumMatches(const UInt8* bytes, size_t size);
