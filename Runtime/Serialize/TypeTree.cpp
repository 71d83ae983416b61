/*
 * Copies, compares, parses, searches and prints trees that describe serialized field layouts. Each
 * node owns its children by value in a list and points back at its parent, so both copy operations
 * have to re-point the direct children afterwards. Parsing is recursive: one shared cursor moves
 * forward through the bytes while children are added in place under the node being read.
 * Comparing, searching and printing leave a finished tree unchanged.
 */
#include "Runtime/Serialize/TypeTree.h"
#include <cstring>
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// The copy starts as a root with no parent. Copied children come through this same constructor
// with a null parent, which is why RepointChildren must run in the body.
TypeTree::TypeTree(const TypeTree& o)
    : m_Children(o.m_Children), m_Father(nullptr), m_Type(o.m_Type), m_Name(o.m_Name), m_ByteSize(o.m_ByteSize),
      m_Index(o.m_Index), m_IsArray(o.m_IsArray), m_Version(o.m_Version), m_MetaFlag(o.m_MetaFlag),
      m_ByteOffset(o.m_ByteOffset), m_DirectPtr(o.m_DirectPtr), m_RecordMatch(nullptr)
{
    RepointChildren();
}

TypeTree& TypeTree::operator=(const TypeTree& o)
{
    if (this == &o)
        return *this;
    m_Children = o.m_Children;
    RepointChildren();
    m_Type = o.m_Type;
    m_Name = o.m_Name;
    m_ByteSize = o.m_ByteSize;
    m_Index = o.m_Index;
    m_IsArray = o.m_IsArray;
    m_Version = o.m_Version;
    m_MetaFlag = o.m_MetaFlag;
    // The cached match was made for the old layout, so it is dropped once the fields have been
    // replaced.
    m_RecordMatch.store(nullptr, std::memory_order_relaxed);
    return *this;
}

void TypeTree::RepointChildren()
{
    for (TypeTree& child : m_Children)
        child.m_Father = this;
}

// The returned reference stays valid while further siblings are added, because a list does not
// move its elements.
TypeTree& TypeTree::AddChild()
{
    m_Children.emplace_back();
    m_Children.back().m_Father = this;
    return m_Children.back();
}

bool TypeTreesMatch(const TypeTree& a, const TypeTree& b)
{
    // The child counts are compared here, so the loop below can walk both lists while testing the
    // end of only one.
    if (a.m_ByteSize != b.m_ByteSize || a.m_Name != b.m_Name || a.m_Type != b.m_Type || a.m_Version != b.m_Version ||
        (a.m_MetaFlag & kMetaAlignAfter) != (b.m_MetaFlag & kMetaAlignAfter) || a.m_Children.size() != b.m_Children.size())
        return false;
    auto i = a.m_Children.begin();
    auto j = b.m_Children.begin();
    for (; i != a.m_Children.end(); ++i, ++j)
        if (!TypeTreesMatch(*i, *j))
            return false;
    return true;
}

namespace
{
enum { kMaxTypeTreeDepth = 50, kMaxTypeTreeChildren = 5000 };

void ReportInvalidHeader() { ErrorString("Fatal error while reading file. Header is invalid!"); }

// A NUL-terminated string; one that runs to the end of the buffer ends there.
void ReadString(EngineString& out, const uint8_t*& it, const uint8_t* end)
{
    const uint8_t* start = it;
    while (it != end && *it != 0)
        ++it;
    out.assign(reinterpret_cast<const char*>(start), size_t(it - start));
    if (it != end)
        ++it;
}

bool ReadInt(int& out, const uint8_t*& it, const uint8_t* end, bool swap)
{
    // The length is checked before anything moves, so a failed read leaves both the cursor and the
    // output untouched.
    if (end - it < 4)
        return false;
    uint32_t v;
    // Strings of any length come before the integers, so the cursor may be unaligned and the value
    // is copied bytewise.
    std::memcpy(&v, it, 4);
    if (swap)
        SwapEndianBytes(v);
    out = int(v);
    it += 4;
    return true;
}

bool ReadNode(TypeTree& node, const uint8_t*& it, const uint8_t* end, int version, bool swap, int depth)
{
    // The root is read at depth 1, so depth 50 is accepted and depth 51 fails. This bounds the
    // recursion whatever the data says.
    if (depth > kMaxTypeTreeDepth)
    {
        ReportInvalidHeader();
        return false;
    }
    ReadString(node.m_Type, it, end);
    ReadString(node.m_Name, it, end);
    int skipped = 0, childCount = 0;
    bool ok = ReadInt(node.m_ByteSize, it, end, swap);
    // Version 2 stores one extra integer here, which is read only to move past it. Version 3
    // stores neither index nor meta flag, so those keep their defaults of -1 and 0.
    if (ok && version == 2)
        ok = ReadInt(skipped, it, end, swap);
    if (ok && version != 3)
        ok = ReadInt(node.m_Index, it, end, swap);
    ok = ok && ReadInt(node.m_IsArray, it, end, swap) && ReadInt(node.m_Version, it, end, swap);
    if (ok && version != 3)
        ok = ReadInt(node.m_MetaFlag, it, end, swap);
    ok = ok && ReadInt(childCount, it, end, swap);
    // The unsigned comparison also catches negative counts: -1 becomes 4294967295, far above 5000.
    if (!ok || unsigned(childCount) > unsigned(kMaxTypeTreeChildren))
    {
        ReportInvalidHeader();
        return false;
    }
    for (int i = 0; i < childCount; ++i)
        if (!ReadNode(node.AddChild(), it, end, version, swap, depth + 1))
            return false;
    return true;
}

void AppendNode(EngineString& out, const TypeTree& node, int depth)
{
    out.append(size_t(depth) * 2, ' ');
    // Sizes and indices are printed in hexadecimal, so a byte size of -1 shows as ffffffff.
    out += Format("%s %s // ByteSize{%x}, Index{%x}, IsArray{%d}, MetaFlag{%x}\n", node.m_Type.c_str(), node.m_Name.c_str(),
                  unsigned(node.m_ByteSize), unsigned(node.m_Index), node.m_IsArray, unsigned(node.m_MetaFlag));
    for (const TypeTree& child : node.m_Children)
        AppendNode(out, child, depth + 1);
}
}

bool ReadStoredTypeTree(TypeTree& node, const uint8_t*& iterator, const uint8_t* end, int fileVersion, bool swapEndian)
{
    return ReadNode(node, iterator, end, fileVersion, swapEndian, 1);
}

const TypeTree* FindNodeByFieldPath(const TypeTree& tree, const char* path)
{
    // The path starts below the given node, whose own name is not part of it. For "a.b" the first
    // pass compares the one character "a" with the children, the second looks for "b" under the
    // node found.
    const TypeTree* node = &tree;
    while (true)
    {
        const char* dot = std::strchr(path, '.');
        const size_t length = dot != nullptr ? size_t(dot - path) : std::strlen(path);
        const TypeTree* found = nullptr;
        // Comparing the length first keeps "a" from matching a child named "ab". Among children of
        // the same name the first wins.
        for (const TypeTree& child : node->m_Children)
            if (child.m_Name.size() == length && std::memcmp(child.m_Name.data(), path, length) == 0)
            {
                found = &child;
                break;
            }
        if (found == nullptr)
            return nullptr;
        node = found;
        if (dot == nullptr)
            return node;
        path = dot + 1;
    }
}

EngineString TypeTreeToString(const TypeTree& tree)
{
    EngineString out;
    AppendNode(out, tree, 0);
    return out;
}
