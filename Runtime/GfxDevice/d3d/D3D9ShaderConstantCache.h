#pragma once
// One shader stage's float4 constant registers as the Direct3D 9 device was last told, with the
// ranges written since the last upload. Writes that change nothing cost a comparison; Flush
// uploads each contiguous pending range with one call.
#include <utility>
#include <vector>
#include "Platform/D3D9/D3D9Interfaces.h"
#include "Runtime/Allocator/STLAllocator.h"

class D3D9ShaderConstantCache
{
public:
    enum { kRegisters = 256 };
    explicit D3D9ShaderConstantCache(bool vertexStage);

    // Writes count registers from first; refuses (false, nothing written) a write that does not
    // lie inside the 256 registers.
    bool SetValues(int first, const float* values, int count);
    // Uploads the pending ranges in the order they were written; nothing without a device.
    void Flush(IDirect3DDevice9* device);
    // Every register unset: the next write of each is uploaded whatever its value.
    void Invalidate();
    size_t GetPendingRangeCount() const { return m_Ranges.size(); }

private:
    enum { kUnset = 0, kUploaded = 1, kWaiting = 3 };
    bool m_VertexStage;
    UInt8 m_Status[kRegisters];
    float m_Values[kRegisters][4];
    std::vector<std::pair<int, int>, stl_allocator<std::pair<int, int>, kMemGfxDeviceId> > m_Ranges;  // [begin, end)
};
