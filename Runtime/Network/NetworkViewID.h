#pragma once
// NetworkViewID: the identifier of a network view on the wire. A scene identifier (type 1) was
// given when its scene was authored and carries the level prefix in force at load; an allocated
// identifier (type 0) comes from the batches the server hands out. All fields 0 is unassigned.
#include <cstdint>
#include "Runtime/Utilities/EngineString.h"

class BitStream;

class NetworkViewID
{
public:
    enum { kAllocatedID = 0, kSceneID = 1 };
    // Packed sizes in bits of the two forms.
    enum { kSmallPackedBits = 16, kLargePackedBits = 32 };

    NetworkViewID() = default;
    static NetworkViewID AllocatedID(uint32_t id) { return NetworkViewID(0, id, kAllocatedID); }
    static NetworkViewID SceneID(uint32_t id) { return NetworkViewID(0, id, kSceneID); }
    static NetworkViewID GetUnassignedViewID() { return NetworkViewID(); }
    // The identifier of a script's value (level prefix, number, type as they are stored).
    static NetworkViewID FromFields(uint32_t prefix, uint32_t id, uint32_t type) { return NetworkViewID(prefix, id, type); }

    // Appends the smallest packed form that holds the values; false, and nothing written, for an
    // identifier that no packed form holds (scene ID above 16383 or level prefix above 32767;
    // allocated ID above 0x1FFFFFFF).
    bool Write(BitStream& stream) const;
    // Reads a packed form; false when too few bits remain (fields then all 0).
    bool Read(BitStream& stream);
    // The number of bits Write appends; 0 when the identifier has no packed form.
    int GetPackedBits() const;

    // "SceneID: %lu Level Prefix: %lu" or "AllocatedID: %ld".
    EngineString ToString() const;

    uint32_t GetLevelPrefix() const { return m_LevelPrefix; }
    void SetLevelPrefix(uint32_t prefix) { m_LevelPrefix = prefix; }
    uint32_t GetIDNumber() const { return m_ID; }
    uint32_t GetType() const { return m_Type; }
    bool IsSceneID() const { return m_Type == kSceneID; }

    static const char* GetTypeString() { return "NetworkViewID"; }
    // The serialized fields "m_ID" and "m_Type" ("UInt32"); the level prefix is not stored.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
    }

    bool operator==(const NetworkViewID& o) const
    {
        return m_LevelPrefix == o.m_LevelPrefix && m_ID == o.m_ID && m_Type == o.m_Type;
    }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }

private:
    NetworkViewID(uint32_t prefix, uint32_t id, uint32_t type) : m_LevelPrefix(prefix), m_ID(id), m_Type(type) {}

    uint32_t m_LevelPrefix = 0;
    uint32_t m_ID = 0;
    uint32_t m_Type = kAllocatedID;
};
