// The compute-buffer map: records under their handles, released with the map.
#include "Runtime/GfxDevice/d3d11/D3D11ComputeBufferMap.h"
#include "Platform/D3D11/D3D11UnorderedAccessView.h"

// Each non-null pointer carries one reference that the map gives up here. The record is then reset
// to nulls, so releasing it again does nothing.
void D3D11ComputeBufferMap::Release(D3D11ComputeBufferRecord& record)
{
    if (record.randomWriteView != nullptr)
        record.randomWriteView->Release();
    if (record.shaderView != nullptr)
        record.shaderView->Release();
    if (record.buffer != nullptr)
        record.buffer->Release();
    record = D3D11ComputeBufferRecord();
}

void D3D11ComputeBufferMap::AddComputeBuffer(UInt32 handle, const D3D11ComputeBufferRecord& record)
{
    // emplace leaves an existing entry as it is, so a handle already present has its old objects
    // released and its record overwritten in place.
    auto found = m_Records.find(handle);
    if (found != m_Records.end())
    {
        Release(found->second);
        found->second = record;
        return;
    }
    m_Records.emplace(handle, record);
}

// The pointer leads into the map node. Adding other handles does not move it, but removing this
// handle ends its life.
const D3D11ComputeBufferRecord* D3D11ComputeBufferMap::Find(UInt32 handle) const
{
    auto found = m_Records.find(handle);
    return found != m_Records.end() ? &found->second : nullptr;
}

void D3D11ComputeBufferMap::Remove(UInt32 handle)
{
    auto found = m_Records.find(handle);
    if (found == m_Records.end())
        return;
    Release(found->second);
    m_Records.erase(found);
}

void D3D11ComputeBufferMap::ReleaseAll()
{
    // The records hold raw pointers, so clear() alone would drop them without giving up their
    // references.
    for (auto& entry : m_Records)
        Release(entry.second);
    m_Records.clear();
}
