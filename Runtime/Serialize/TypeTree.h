#pragma once
// TypeTree: the serialized layout of a class, one node per transferred field
// (names, type names, byte size, version, meta flags, children). Stored trees
// come from files; running trees are built with ProxyTransfer.
#include <atomic>
#include <cstdint>
#include <list>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Utilities/EngineString.h"

class TypeTree
{
public:
    typedef std::list<TypeTree, stl_allocator<TypeTree, kMemTypeTreeId, 4> > TypeTreeList;

    TypeTree() = default;
    // Copies everything (children re-pointed at the copy).
    TypeTree(const TypeTree& other);
    // Copies children, names, size, index, is-array, version and flags (not the offset and data pointer).
    TypeTree& operator=(const TypeTree& other);

    // Appends a fresh child whose parent is this node.
    TypeTree& AddChild();
    bool IsArray() const { return m_IsArray != 0; }
    bool IsFixedSizeUnaligned() const { return m_ByteSize != -1 && (m_MetaFlag & (kMetaAlignAfter | kMetaChildAligns)) == 0; }

    TypeTreeList m_Children;
    TypeTree* m_Father = nullptr;
    EngineString m_Type;
    EngineString m_Name;
    int m_ByteSize = -1;
    int m_Index = -1;
    int m_IsArray = 0;
    int m_Version = 1;
    int m_MetaFlag = 0;
    int m_ByteOffset = -1;
    void* m_DirectPtr = nullptr;
    // The safe reader's note of the running record type this stored node was compared
    // with and the answer (a tag per type); not copied. Stored trees are not changed
    // once read, so the answer holds for the node's life.
    mutable std::atomic<const void*> m_RecordMatch{nullptr};

private:
    void RepointChildren();
};

// Nodes compared for the streamed path: sizes, names, type names, versions, the
// align-after bit and the children in order (index, is-array and other flags are ignored).
bool TypeTreesMatch(const TypeTree& a, const TypeTree& b);

// Reads one stored node and its subtree from [iterator, end) in the layout of the
// file version; false (with "Fatal error while reading file. Header is invalid!")
// beyond 50 nested levels, for a child count above 5000 or truncated data.
bool ReadStoredTypeTree(TypeTree& node, const uint8_t*& iterator, const uint8_t* end, int fileVersion, bool swapEndian);

// The node reached by the dot-separated field names of the path, or null.
const TypeTree* FindNodeByFieldPath(const TypeTree& tree, const char* path);

// A readable dump of a tree (one node per line, indented), for diagnostics.
EngineString TypeTreeToString(const TypeTree& tree);
