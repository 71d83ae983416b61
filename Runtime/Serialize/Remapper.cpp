/*
 * Hands out instance IDs for (file index, path ID) pairs and resolves them back through two
 * mirrored maps. A mapped pair has an entry in both, so insertions and removals must touch both.
 * IDs of the preallocated file are computed without entries, so the removal and listing methods,
 * which walk only the maps, don't see them.
 */
#include "Runtime/Serialize/Remapper.h"
#include <climits>
#include "Runtime/BaseClasses/Object.h"

Remapper::Remapper()
    : m_Pool(true, "Remapper pool", MapNodeSize<IdentifierEntry>(), 16384, kMemPoolAlloc),
      m_IdentifierToID(std::less<FileObjectIdentifier>(), pool_allocator<IdentifierEntry>(m_Pool)),
      m_IDToIdentifier(std::less<int>(), pool_allocator<IDEntry>(m_Pool))
{
}

Remapper::~Remapper()
{
    m_IdentifierToID.clear();
    m_IDToIdentifier.clear();
}

int Remapper::GetOrCreateInstanceID(const FileObjectIdentifier& id)
{
    if (id.serializedFileIndex == -1)
        return 0;
    if (m_PreallocatedFileIndex != -1 && id.serializedFileIndex == m_PreallocatedFileIndex)
        return m_PreallocatedStart + 2 * id.pathID;
    auto found = m_IdentifierToID.lower_bound(id);
    if (found != m_IdentifierToID.end() && found->first == id)
        return found->second;
    // Starting from 0, new pairs get 2, then 4. Removals don't lower the counter, so it doesn't
    // hand a removed ID out again.
    m_HighestInstanceID += 2;
    m_IdentifierToID.emplace_hint(found, id, m_HighestInstanceID);
    m_IDToIdentifier[m_HighestInstanceID] = id;
    return m_HighestInstanceID;
}

bool Remapper::InstanceIDToFileObjectIdentifier(int instanceID, FileObjectIdentifier& out) const
{
    if (IsInPreallocatedRange(instanceID))
    {
        // With a start of 100, ID 106 gives path ID 3, the inverse of 100 + 2 x 3.
        out = FileObjectIdentifier(m_PreallocatedFileIndex, (instanceID - m_PreallocatedStart) / 2);
        return true;
    }
    auto found = m_IDToIdentifier.find(instanceID);
    if (found == m_IDToIdentifier.end())
    {
        out = FileObjectIdentifier(-1, 0);
        return false;
    }
    out = found->second;
    return true;
}

void Remapper::Remove(int instanceID)
{
    auto found = m_IDToIdentifier.find(instanceID);
    if (found == m_IDToIdentifier.end())
        return;
    // Uses the pair stored in found, so it must run before found is erased.
    m_IdentifierToID.erase(found->second);
    m_IDToIdentifier.erase(found);
}

void Remapper::RemoveCompleteSerializedFileIndex(int fileIndex, std::vector<int>& outInstanceIDs)
{
    // Pairs sort by file index first, so these bounds enclose every path ID of the file, negative
    // ones included.
    auto begin = m_IdentifierToID.lower_bound(FileObjectIdentifier(fileIndex, INT_MIN));
    auto end = m_IdentifierToID.upper_bound(FileObjectIdentifier(fileIndex, INT_MAX));
    for (auto it = begin; it != end; ++it)
    {
        m_IDToIdentifier.erase(it->second);
        outInstanceIDs.push_back(it->second);
    }
    m_IdentifierToID.erase(begin, end);
}

void Remapper::GetAllLoadedObjectsAtSerializedFileIndex(int fileIndex, std::set<int>& out) const
{
    auto begin = m_IdentifierToID.lower_bound(FileObjectIdentifier(fileIndex, INT_MIN));
    auto end = m_IdentifierToID.upper_bound(FileObjectIdentifier(fileIndex, INT_MAX));
    for (auto it = begin; it != end; ++it)
        if (Object::IDToPointerThreadSafe(it->second) != nullptr)
            out.insert(it->second);
}
