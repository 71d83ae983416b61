#pragma once
// Remapper: the two-way correspondence between instance IDs of file objects and
// their (file index, path ID), plus the preallocated ID range of a scene load,
// in which IDs are computed from path IDs (start + 2 x pathID) with no map entries.
// Not locked: every call happens under the persistent manager's mutex.
#include <map>
#include <set>
#include <vector>
#include "Runtime/Utilities/MemoryPoolAllocator.h"

struct FileObjectIdentifier
{
    int serializedFileIndex = -1;
    int pathID = 0;
    FileObjectIdentifier() = default;
    FileObjectIdentifier(int file, int path) : serializedFileIndex(file), pathID(path) {}
    bool operator<(const FileObjectIdentifier& o) const
    {
        return serializedFileIndex != o.serializedFileIndex ? serializedFileIndex < o.serializedFileIndex : pathID < o.pathID;
    }
    bool operator==(const FileObjectIdentifier& o) const
    {
        return serializedFileIndex == o.serializedFileIndex && pathID == o.pathID;
    }
};

class Remapper
{
public:
    Remapper();
    ~Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    int GetOrCreateInstanceID(const FileObjectIdentifier& id);
    bool InstanceIDToFileObjectIdentifier(int instanceID, FileObjectIdentifier& out) const;
    void Remove(int instanceID);
    void RemoveCompleteSerializedFileIndex(int fileIndex, std::vector<int>& outInstanceIDs);
    void GetAllLoadedObjectsAtSerializedFileIndex(int fileIndex, std::set<int>& out) const;

    bool IsInPreallocatedRange(int instanceID) const
    {
        return m_PreallocatedFileIndex != -1 && instanceID >= m_PreallocatedStart && instanceID <= m_PreallocatedEnd;
    }

    int m_HighestInstanceID = 0;
    int m_PreallocatedStart = 0;
    int m_PreallocatedEnd = 0;
    int m_PreallocatedFileIndex = -1;

    // The pool both maps take their nodes from.
    const MemoryPool& GetPool() const { return m_Pool; }

private:
    typedef std::pair<const FileObjectIdentifier, int> IdentifierEntry;
    typedef std::pair<const int, FileObjectIdentifier> IDEntry;
    static_assert(MapNodeSize<IdentifierEntry>() == MapNodeSize<IDEntry>(), "one block size serves both maps");

    MemoryPool m_Pool; // declared first: destroyed after the maps
    std::map<FileObjectIdentifier, int, std::less<FileObjectIdentifier>, pool_allocator<IdentifierEntry>> m_IdentifierToID;
    std::map<int, FileObjectIdentifier, std::less<int>, pool_allocator<IDEntry>> m_IDToIdentifier;
};
