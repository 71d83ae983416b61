#pragma once
// GarbageCollectorIDIndex: instance ID -> entry index of the unused-asset pass.
// Positive (file) IDs use a direct array when the largest of them is below
// 64000; every other ID goes into an open-addressing hash map with the settings
// of the instance-ID map. Memory is labelled kMemGarbageCollectorTemp. Main thread.
#include <functional>
#include <utility>
#include "Runtime/BaseClasses/InstanceIdToObjectPtrHashMap.h"
#include "Runtime/Utilities/dynamic_array.h"

class GarbageCollectorIDIndex
{
public:
    enum
    {
        kNoEntry = -1,
        kDirectArrayLimit = 64000  // a largest positive ID at or above this indexes positive IDs by hash
    };

    GarbageCollectorIDIndex();

    // Empties the index and chooses its form for the largest positive ID that will be
    // inserted (0 or less when there is none): a direct array of largest + 1 slots, all
    // kNoEntry, below the limit; the hash map alone otherwise.
    void Prepare(int largestPositiveID);
    // Enters id -> entryIndex (id not 0, positive ids not above the prepared largest).
    void Insert(int instanceID, int entryIndex);
    // The entry index of the ID, kNoEntry for 0 and for IDs that were not inserted.
    int Find(int instanceID) const;

    bool HasDirectArray() const { return !m_Direct.empty(); }
    size_t GetDirectArraySize() const { return m_Direct.size(); }

private:
    typedef google::dense_hash_map<int, int, InstanceIDHashFunctor, std::equal_to<int>,
                                   hash_map_allocator<std::pair<const int, int>, kMemGarbageCollectorTempId> >
        HashMap;

    dynamic_array<int> m_Direct;
    HashMap m_Hashed;
};
