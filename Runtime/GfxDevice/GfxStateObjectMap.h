#pragma once
// Per-device cache of immutable state objects keyed by the bytes of their
// descriptor: the first request of a descriptor creates the object, every later
// byte-equal request returns the same one. Objects live until the map goes.
#include <cstring>
#include <map>
#include <utility>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"

template<class Descriptor>
struct GfxDescriptorBytesLess
{
    bool operator()(const Descriptor& a, const Descriptor& b) const { return std::memcmp(&a, &b, sizeof(Descriptor)) < 0; }
};

template<class Descriptor, class Object>
class GfxStateObjectMap
{
public:
    GfxStateObjectMap() {}
    ~GfxStateObjectMap()
    {
        for (typename Map::iterator it = m_Objects.begin(); it != m_Objects.end(); ++it)
            VORNA_DELETE(it->second, kMemGfxDevice);
    }

    // Returns the object of this descriptor; inserted is set when it was made now (so a backend can translate it).
    Object* GetOrCreate(const Descriptor& desc, bool* inserted = nullptr)
    {
        typename Map::iterator it = m_Objects.find(desc);
        if (inserted)
            *inserted = it == m_Objects.end();
        if (it != m_Objects.end())
            return it->second;
        Object* obj = VORNA_NEW(Object, kMemGfxDevice)();
        obj->sourceState = desc;
        m_Objects.insert(std::make_pair(desc, obj));
        return obj;
    }
    size_t size() const { return m_Objects.size(); }
    // Visits every object in descriptor order (backends release what they appended).
    template<class Visitor> void ForEach(Visitor visit)
    {
        for (typename Map::iterator it = m_Objects.begin(); it != m_Objects.end(); ++it)
            visit(*it->second);
    }

    GfxStateObjectMap(const GfxStateObjectMap&) = delete;
    GfxStateObjectMap& operator=(const GfxStateObjectMap&) = delete;

private:
    typedef std::map<Descriptor, Object*, GfxDescriptorBytesLess<Descriptor>,
                     stl_allocator<std::pair<const Descriptor, Object*>, kMemGfxDeviceId> > Map;
    Map m_Objects;
};
