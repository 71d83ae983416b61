#pragma once
// The Direct3D 11 device's compute buffers under their 32-bit handles: the buffer with its shader
// view and random-write view (each owned, the views null below feature level 11_0 and for
// argument buffers).
#include <map>
#include "Platform/D3D11/D3D11Interfaces.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/BaseTypes.h"

struct D3D11ComputeBufferRecord
{
    ID3D11Buffer* buffer = nullptr;
    ID3D11ShaderResourceView* shaderView = nullptr;
    ID3D11UnorderedAccessView* randomWriteView = nullptr;
};

class D3D11ComputeBufferMap
{
public:
    ~D3D11ComputeBufferMap() { ReleaseAll(); }
    // A record already under the handle is released first.
    void AddComputeBuffer(UInt32 handle, const D3D11ComputeBufferRecord& record);
    // Null for a handle without record.
    const D3D11ComputeBufferRecord* Find(UInt32 handle) const;
    // Releases the record's objects and forgets the handle; nothing for an unknown handle.
    void Remove(UInt32 handle);
    void ReleaseAll();
    size_t Count() const { return m_Records.size(); }

private:
    static void Release(D3D11ComputeBufferRecord& record);
    std::map<UInt32, D3D11ComputeBufferRecord, std::less<UInt32>,
             stl_allocator<std::pair<const UInt32, D3D11ComputeBufferRecord>, kMemGfxDeviceId> >
        m_Records;
};
