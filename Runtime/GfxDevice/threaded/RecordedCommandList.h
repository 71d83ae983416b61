#pragma once
// RecordedCommandList: the commands a stretch of device calls produced, kept for replay, with the
// places (patches) that hold property values and are refreshed before every replay. Reference
// counted: created with one reference; every pending replay holds one, which the worker drops
// when it executes the list's end command.
#include <atomic>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/BaseTypes.h"

namespace Prismel
{
class TexEnv;
}

// A value taken from a property: value points into the material's storage, or is null when the
// value comes from the global shader properties; offset is where it sits in the recorded bytes.
struct PropertyPatch
{
    int nameID;
    const void* value;
    int offset;
};

struct TexEnvPatch
{
    enum { kPatchTextureRecord = 1, kPatchTextureMatrix = 2, kPatchStoreTextureID = 4 };
    int nameID;
    int textureID;
    Prismel::TexEnv* texEnv;
    int unused;
    int offset;  // of the 16-byte texture record; the matrix follows at offset + 16
    UInt8 flags;
};

struct PropertyPatchSet
{
    typedef std::vector<PropertyPatch, stl_allocator<PropertyPatch, kMemDynamicArrayId> > PatchList;
    PatchList floats, vectors, matrices, textures;
    std::vector<TexEnvPatch, stl_allocator<TexEnvPatch, kMemDynamicArrayId> > texEnvs;

    void Clear();
};

// Bytes of one patch value in the call command and in the recorded bytes.
enum
{
    kPatchFloatBytes = 4,
    kPatchVectorBytes = 16,
    kPatchMatrixBytes = 64,
    kPatchTextureBytes = 4,
    kPatchTexEnvRecordBytes = 16,
    kPatchTexEnvMatrixBytes = 64,
    // Bit of the texture record's fourth word that replay keeps from the recorded bytes.
    kPatchTexEnvKeptBit = 0x100,
};

class RecordedCommandList
{
public:
    typedef std::vector<UInt8, stl_allocator<UInt8, kMemDynamicArrayId> > ByteArray;

    // A list of the given recorded bytes (which end with the end command), with one reference.
    RecordedCommandList(const UInt8* commands, size_t size);

    void AddReference() { m_References.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one deletes the list (label GfxThread). Any thread.
    void Release();
    int GetReferenceCount() const { return m_References.load(std::memory_order_acquire); }

    ByteArray& GetCommands() { return m_Commands; }
    PropertyPatchSet& GetPatches() { return m_Patches; }
    // Writes size bytes at offset of the recorded bytes; nothing when data is null or they would leave them.
    void WriteAt(int offset, const void* data, size_t size);

    // Only Release deletes a list.
    ~RecordedCommandList() = default;
    RecordedCommandList(const RecordedCommandList&) = delete;
    RecordedCommandList& operator=(const RecordedCommandList&) = delete;

private:
    std::atomic<int> m_References;
    ByteArray m_Commands;
    PropertyPatchSet m_Patches;
};
