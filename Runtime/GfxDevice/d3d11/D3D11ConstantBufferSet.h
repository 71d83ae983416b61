#pragma once
// Every constant buffer the Direct3D 11 programs read, once per (name, size): a CPU copy that
// programs write into, uploaded before a draw only when it changed and bound only at the slots
// whose binding changed. Owned by the device; used on the thread that owns it.
#include <vector>
#include "Platform/D3D11/D3D11Interfaces.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/BaseTypes.h"

class D3D11ConstantBufferSet
{
public:
    // Stages: 0 unused, 1 vertex, 2 pixel, 3 geometry, 4 hull, 5 domain.
    enum { kStageCount = 6, kSlotCount = 16 };

    D3D11ConstantBufferSet() = default;
    ~D3D11ConstantBufferSet() { Clear(); }
    D3D11ConstantBufferSet(const D3D11ConstantBufferSet&) = delete;
    D3D11ConstantBufferSet& operator=(const D3D11ConstantBufferSet&) = delete;

    // Creates the buffer (zeroed, dirty) unless one of that name and size exists. The API buffer
    // is named "ConstantBuffer-<name>-<size>"; a failed creation leaves it null (never bound).
    void AddBuffer(int name, int size);
    // The index of the buffer of that name and exact size, or -1. A slot of 0 or more records
    // the stage's binding.
    int FindAndBind(int name, int stage, int bindSlot, int size);
    // Every buffer forgets the stage's slot.
    void ResetStage(int stage);
    // Copies the bytes at the offset when they differ (then dirty). A write outside the buffer
    // (offset and size come from shader data) is refused and nothing is copied; the error is
    // reported once per buffer.
    void SetByIndex(int index, int offset, const void* data, int size);
    // The same for the first buffer of that name (any size); nothing when there is none.
    void SetByName(int name, int offset, const void* data, int size);
    // Uploads the dirty buffers a stage uses and binds the changed slots; the number of buffers.
    int UpdateAndBind();
    // Unbinds nothing in the API; frees every copy and buffer.
    void Clear();

    int GetBufferCount() const { return int(m_Buffers.size()); }
    // Tests and the device: a buffer's record.
    struct Buffer
    {
        int name;
        int size;
        SInt32 bindSlot[kStageCount];
        UInt32 stageMask;
        bool dirty;
        bool reportedBadWrite;
        UInt8* data;
        ID3D11Buffer* buffer;
    };
    const Buffer& GetBuffer(int index) const { return m_Buffers[size_t(index)]; }
    ID3D11Buffer* GetBound(int stage, int slot) const { return m_Bound[stage][slot]; }

private:
    void Write(Buffer& buffer, int offset, const void* data, int size);
    std::vector<Buffer, stl_allocator<Buffer, kMemGfxDeviceId> > m_Buffers;
    ID3D11Buffer* m_Bound[kStageCount][kSlotCount] = {};
};
