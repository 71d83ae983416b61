/*
 * Lists the object references in a serialized file held in memory. ReadStoredReferences checks the
 * header, reads one type tree per type ID from the metadata, then goes through the object table
 * and lets an ObjectWalk follow each object's tree over that object's bytes. Walk calls itself for
 * children and array elements, passing the byte position along, and appends a reference at each
 * PPtr node. The first failure stops the whole read with a message; objects and references added
 * before it stay in the caller's vectors.
 */
#include "StoredReferences.h"
#include <cstring>
#include <map>
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// The header words are big-endian, unlike the metadata and object data, which are copied in as
// they lie. The bytes are taken as unsigned so that one of 0x80 or more is not sign-extended: 00
// 00 00 09 gives 9.
uint32_t BigEndianWord(const std::string& bytes, size_t at)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Moves the cursor only on success, so a short read leaves both the cursor and the value as they
// were.
template<class T>
bool ReadValue(const uint8_t*& at, const uint8_t* end, T& value)
{
    if (size_t(end - at) < sizeof(T))
        return false;
    std::memcpy(&value, at, sizeof(T));
    at += sizeof(T);
    return true;
}

struct ObjectWalk
{
    const std::string& bytes;
    size_t begin, end;
    const StoredObject& object;
    std::vector<StoredReference>& out;

    // The offset after the node's bytes, or 0 when they run past the object.
    size_t Walk(const TypeTree& node, const std::string& path, size_t at) const
    {
        // Tested before arrays and children, so the pair is read here as a unit and the node's own
        // children are not walked.
        if (node.m_Type.compare(0, 5, "PPtr<") == 0)
        {
            if (at + 8 > end)
                return 0;
            StoredReference ref;
            ref.pathID = object.pathID;
            ref.typeID = object.typeID;
            ref.classID = object.classID;
            ref.field = path;
            // Drops the five characters "PPtr<" and the closing ">": "PPtr<$GameObject>" has 17
            // characters, so 11 are kept, "$GameObject", and the "$" goes next.
            ref.className = std::string(node.m_Type.c_str() + 5, node.m_Type.size() - 6);
            if (!ref.className.empty() && ref.className[0] == '$')
                ref.className.erase(0, 1);
            ref.offset = at;
            std::memcpy(&ref.fileID, bytes.data() + at, 4);
            std::memcpy(&ref.targetPathID, bytes.data() + at + 4, 4);
            out.push_back(ref);
            at += 8;
        }
        else if (node.IsArray())
        {
            int32_t count = 0;
            // An array node needs exactly two children, the size and the element; the stored count
            // is read here and the element is the last child.
            if (node.m_Children.size() != 2 || at + 4 > end)
                return 0;
            std::memcpy(&count, bytes.data() + at, 4);
            at += 4;
            // Bounds the loop and the multiplication below: a count larger than the bytes left is
            // refused before it is used.
            if (count < 0 || size_t(count) > end - at)
                return 0;
            const TypeTree& element = node.m_Children.back();
            // Elements without children, arrays or references inside are skipped in one step, for
            // example 10 elements of 4 bytes move the position by 40. Other elements are walked
            // one by one, since each may differ in length or hold references.
            if (element.m_Children.empty() && !element.IsArray() && element.m_Type.compare(0, 5, "PPtr<") != 0)
                at += size_t(count) * size_t(element.m_ByteSize);
            else
                for (int32_t i = 0; i < count && at != 0; ++i)
                    at = Walk(element, path + "[]", at);
        }
        else if (node.m_Children.empty())
            at += size_t(node.m_ByteSize);
        else
            for (const TypeTree& child : node.m_Children)
                if (at != 0)
                    at = Walk(child, path + "." + child.m_Name.c_str(), at);
        if (at == 0 || at > end)
            return 0;
        // Alignment counts from the object's start, not the file's: with begin 100 and at 106 the
        // result is 100 + (6 + 3) / 4 * 4 = 108.
        if (node.m_MetaFlag & kMetaAlignAfter)
            at = begin + (at - begin + 3) / 4 * 4;
        return at;
    }
};
}

bool ReadStoredReferences(const std::string& bytes, std::vector<StoredObject>& objects,
                          std::vector<StoredReference>& references, std::string& error)
{
    // The size test comes first because the words at 8 and 12 and the byte at 16 are read from
    // this 20-byte header.
    if (bytes.size() < 20 || BigEndianWord(bytes, 8) != 9 || bytes[16] != 0)
    {
        error = "not a little-endian file of version 9";
        return false;
    }
    const uint32_t metadataSize = BigEndianWord(bytes, 0), dataOffset = BigEndianWord(bytes, 12);
    // Summed in 64 bits so that a large metadata size cannot wrap round and pass.
    if (20 + uint64_t(metadataSize) > bytes.size())
    {
        error = "the metadata runs past the file";
        return false;
    }
    const uint8_t* at = reinterpret_cast<const uint8_t*>(bytes.data()) + 20;
    const uint8_t* end = at + metadataSize;
    while (at < end && *at != 0)  // the engine version
        ++at;
    ++at;
    int32_t platform = 0, typeCount = 0;
    if (!ReadValue(at, end, platform) || !ReadValue(at, end, typeCount))
    {
        error = "the metadata is cut short";
        return false;
    }
    std::map<int32_t, TypeTree> trees;
    for (int32_t i = 0; i < typeCount; ++i)
    {
        int32_t typeID = 0;
        if (!ReadValue(at, end, typeID) || !ReadStoredTypeTree(trees[typeID], at, end, 9, false))
        {
            error = "type tree " + std::to_string(i) + " cannot be read";
            return false;
        }
    }
    int32_t bigIDs = 0, objectCount = 0;
    // Only a table with a zero here is accepted, as the path IDs below are read as 32-bit values.
    if (!ReadValue(at, end, bigIDs) || bigIDs != 0 || !ReadValue(at, end, objectCount))
    {
        error = "the object table cannot be read";
        return false;
    }
    for (int32_t i = 0; i < objectCount; ++i)
    {
        StoredObject object;
        uint32_t start = 0, size = 0;
        uint16_t destroyed = 0;
        if (!ReadValue(at, end, object.pathID) || !ReadValue(at, end, start) || !ReadValue(at, end, size) ||
            !ReadValue(at, end, object.typeID) || !ReadValue(at, end, object.classID) || !ReadValue(at, end, destroyed))
        {
            error = "the object table is cut short";
            return false;
        }
        const size_t begin = size_t(dataOffset) + start;
        const auto tree = trees.find(object.typeID);
        if (tree == trees.end() || begin + size > bytes.size())
        {
            error = "object " + std::to_string(object.pathID) + " has no layout or runs past the file";
            return false;
        }
        objects.push_back(object);
        // The walk refers to the element just added, so it must not outlive this pass: the next
        // push_back may move the vector's elements.
        const ObjectWalk walk{bytes, begin, begin + size, objects.back(), references};
        // The walk must end exactly at the object's end. Stopping short means the layout and the
        // bytes disagree just as much as running over, which returns 0.
        if (walk.Walk(tree->second, tree->second.m_Type.c_str(), begin) != begin + size)
        {
            error = "object " + std::to_string(object.pathID) + " does not follow its layout";
            return false;
        }
    }
    return true;
}
