/*
 * Gathers one shader stage's constant writes in a CPU copy and sends them to the device in
 * batches. SetValues stores the floats and notes a pending range; Flush reads the stored values,
 * so the last write before it wins. Invalidate forgets what was uploaded but keeps the values and
 * the pending ranges.
 */
#include "Runtime/GfxDevice/d3d/D3D9ShaderConstantCache.h"
#include <cstring>

D3D9ShaderConstantCache::D3D9ShaderConstantCache(bool vertexStage) : m_VertexStage(vertexStage)
{
    std::memset(m_Values, 0, sizeof(m_Values));
    Invalidate();
}

void D3D9ShaderConstantCache::Invalidate() { std::memset(m_Status, kUnset, sizeof(m_Status)); }

bool D3D9ShaderConstantCache::SetValues(int first, const float* values, int count)
{
    // Registers come from shader data: a write reaching past the last register is refused.
    if (values == nullptr || first < 0 || count <= 0 || count > kRegisters - first)
        return false;
    UInt8 status = 0xFF;
    for (int i = 0; i < count; ++i)
        status &= m_Status[first + i];
    if (status == kUploaded && count == 1 && std::memcmp(m_Values[first], values, 4 * sizeof(float)) == 0)
        return true;
    std::memcpy(m_Values[first], values, size_t(count) * 4 * sizeof(float));
    // The AND keeps bit 2 only if all the registers are waiting (3 & 3 = 3, but 3 & 1 = 1). They
    // already lie in pending ranges, so the copy is enough.
    if (status & 2)
        return true;
    std::memset(m_Status + first, kWaiting, size_t(count));
    // Writes of registers 0-3 and then 4-5 become one range, [0, 6).
    if (!m_Ranges.empty() && m_Ranges.back().second == first)
        m_Ranges.back().second = first + count;
    else
        m_Ranges.push_back(std::make_pair(first, first + count));
    return true;
}

void D3D9ShaderConstantCache::Flush(IDirect3DDevice9* device)
{
    if (device == nullptr)
        return;
    for (const std::pair<int, int>& range : m_Ranges)
    {
        const UINT count = UINT(range.second - range.first);
        if (m_VertexStage)
            device->SetVertexShaderConstantF(UINT(range.first), m_Values[range.first], count);
        else
            device->SetPixelShaderConstantF(UINT(range.first), m_Values[range.first], count);
        std::memset(m_Status + range.first, kUploaded, count);
    }
    m_Ranges.clear();
}
