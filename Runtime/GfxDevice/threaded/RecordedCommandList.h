#pragma once
// RecordedCommandList: the commands a stretch of device calls produced, kept for replay, with the
// places (patches) that hold property values and are refreshed before every replay. Reference
// counted: created with one reference; every pending replay holds one, which the worker drops
// when it executes the list's end command. A list whose last reference goes is emptied and kept
// (up to kMaxSpareLists of them, each of at most kMaxSpareListBytes of commands) for the next
// Create, which reuses its storage.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/Utilities/BaseTypes.h"

class GfxClientDevice;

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

// A texture environment taken from a property: replay looks the environment up again by name and
// dimension (the one seen while recording may be gone by then) and prepares it for the stage.
struct TexEnvPatch
{
    enum { kPatchTextureRecord = 1, kPatchTextureMatrix = 2, kPatchStoreTextureID = 4 };
    int nameID;
    int textureID;
    Prismel::TexEnv* texEnv;
    int textureStage;
    int dimension;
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

class RecordedCommandList : public GfxDisplayList
{
public:
    typedef std::vector<UInt8, stl_allocator<UInt8, kMemDynamicArrayId> > ByteArray;
    typedef std::vector<RecordedCommandList*, stl_allocator<RecordedCommandList*, kMemDynamicArrayId> > ListArray;
    enum { kFogNotRecorded = -1, kFogDisabledLast = -2 };

    enum { kMaxSpareLists = 64, kMaxSpareListBytes = 64 * 1024 };
    // A list of the given recorded bytes (which end with the end command), with one reference;
    // client is the device Call replays it on (none: Call does nothing).
    RecordedCommandList(const UInt8* commands, size_t size, GfxClientDevice* client = nullptr);
    // The same, from a kept list when there is one (label GfxThread otherwise).
    static RecordedCommandList* Create(const UInt8* commands, size_t size, GfxClientDevice* client);
    // Emptied lists waiting for Create.
    static size_t GetSpareListCount();

    void AddReference() { AddRef(); }
    int GetReferenceCount() const { return GetRefCount(); }
    // Replays the list on the client that recorded it (the caller holds a reference).
    void Call() override;

    ByteArray& GetCommands() { return m_Commands; }
    PropertyPatchSet& GetPatches() { return m_Patches; }
    const PropertyPatchSet& GetPatches() const { return m_Patches; }
    // Writes size bytes at offset of the recorded bytes; nothing when data is null or they would leave them.
    void WriteAt(int offset, const void* data, size_t size);

    // The fog record of the last recorded EnableFog (kFogNotRecorded, kFogDisabledLast, or the offset
    // of the record in the fog block) and the patches inside it, with offsets into the block.
    int fogState = kFogNotRecorded;
    ByteArray fogBlock;
    PropertyPatchSet fogPatches;
    bool shadersSet = false;
    bool stageActive[kShaderTypeCount] = {};
    // Lists called while this one was recorded: this list holds one reference on each, and every
    // replay adds one per call, which the worker drops at that list's end command.
    ListArray calledLists;

    // Only Release deletes a list; dropping the last reference also drops those on called lists.
    ~RecordedCommandList() override;
    RecordedCommandList(const RecordedCommandList&) = delete;
    RecordedCommandList& operator=(const RecordedCommandList&) = delete;

protected:
    // The last reference empties the list and keeps it for Create, or frees it (label GfxThread)
    // when kMaxSpareLists wait already; from any thread.
    void Destroy() override;

private:
    ByteArray m_Commands;
    PropertyPatchSet m_Patches;
    GfxClientDevice* m_Client;
};

// The state of one recording level of the client.
struct RecordingContext
{
    PropertyPatchSet patches;
    bool failed = false;
    bool shadersSet = false;
    bool stageActive[kShaderTypeCount] = {};
    // kFogNotRecorded, kFogDisabledLast, or the stream position of the last EnableFog's record.
    int fogPosition = RecordedCommandList::kFogNotRecorded;
    RecordedCommandList::ListArray calledLists;

    void Reset();
};
