#pragma once
// API objects under 32-bit handles for the engine's compute interface, whose handles are 32
// bits wide where the objects' addresses are not: handles count up from 1, 0 is never given.
// The table holds one reference on each object until it is taken out or released.
#include <map>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/BaseTypes.h"

template <class T>
class D3D11HandleTable
{
public:
    D3D11HandleTable() = default;
    D3D11HandleTable(const D3D11HandleTable&) = delete;
    D3D11HandleTable& operator=(const D3D11HandleTable&) = delete;
    ~D3D11HandleTable() { ReleaseAll(); }
    // The object's new handle (0 for a null object, which is not kept).
    UInt32 Add(T* object)
    {
        if (object == nullptr)
            return 0;
        do
            ++m_Last;
        while (m_Last == 0 || m_Objects.count(m_Last) != 0);
        m_Objects[m_Last] = object;
        return m_Last;
    }
    // Null for 0 or a handle not given or already released.
    T* Find(UInt32 handle) const
    {
        auto found = m_Objects.find(handle);
        return found != m_Objects.end() ? found->second : nullptr;
    }
    // Releases the handle's object and forgets the handle.
    void Release(UInt32 handle)
    {
        auto found = m_Objects.find(handle);
        if (found == m_Objects.end())
            return;
        found->second->Release();
        m_Objects.erase(found);
    }
    void ReleaseAll()
    {
        for (auto& entry : m_Objects)
            entry.second->Release();
        m_Objects.clear();
    }
    size_t Count() const { return m_Objects.size(); }

private:
    std::map<UInt32, T*, std::less<UInt32>, stl_allocator<std::pair<const UInt32, T*>, kMemGfxDeviceId> > m_Objects;
    UInt32 m_Last = 0;
};
