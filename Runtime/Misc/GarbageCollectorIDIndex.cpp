/*
 * Prepare fixes the form of the table, Insert fills it and Find reads it. Insert and Find test the
 * same condition to pick array or hash map, so an entry is sought where it was put.
 */
#include "Runtime/Misc/GarbageCollectorIDIndex.h"

GarbageCollectorIDIndex::GarbageCollectorIDIndex() : m_Direct(kMemGarbageCollectorTemp)
{
    m_Hashed.set_empty_key(InstanceIdToObjectPtrHashMap::kEmptyKey);
    m_Hashed.set_deleted_key(InstanceIdToObjectPtrHashMap::kDeletedKey);
}

void GarbageCollectorIDIndex::Prepare(int largestPositiveID)
{
    m_Hashed.clear();
    m_Direct.clear_dealloc();
    if (largestPositiveID <= 0 || largestPositiveID >= kDirectArrayLimit)
        return;
    // A largest ID of 5 gives slots 0 to 5, so each positive ID is its own subscript.
    m_Direct.resize_uninitialized(size_t(largestPositiveID) + 1);
    for (int& slot : m_Direct)
        slot = kNoEntry;
}

void GarbageCollectorIDIndex::Insert(int instanceID, int entryIndex)
{
    if (instanceID > 0 && HasDirectArray())
    {
        if (size_t(instanceID) < m_Direct.size())
            m_Direct[size_t(instanceID)] = entryIndex;
        return;
    }
    // Negative IDs come here even when the direct array exists.
    m_Hashed.insert(std::make_pair(instanceID, entryIndex));
}

int GarbageCollectorIDIndex::Find(int instanceID) const
{
    if (instanceID == 0)
        return kNoEntry;
    if (instanceID > 0 && HasDirectArray())
        return size_t(instanceID) < m_Direct.size() ? m_Direct[size_t(instanceID)] : int(kNoEntry);
    HashMap::const_iterator i = m_Hashed.find(instanceID);
    return i != m_Hashed.end() ? i->second : int(kNoEntry);
}
