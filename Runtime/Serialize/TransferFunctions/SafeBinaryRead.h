#pragma once
// SafeBinaryRead: reads object data whose stored layout (a stored TypeTree)
// differs from the running class. Fields are found by name (through registered
// field renames), positioned by walking the stored tree, and converted when
// their stored type differs; fields the data lacks keep their values. Every
// position is bounded by the object's byte range, so corrupt counts end the
// walk instead of stepping past the data.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>
#include "Runtime/BaseClasses/LocalSerializedObjectIdentifier.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class SafeBinaryRead;

// A stack whose first N entries live inside its owner, so the reader made for
// each object allocates nothing for ordinary nesting; deeper stacks move to the heap.
template<class T, size_t N>
class SafeReadStack
{
public:
    SafeReadStack() = default;
    SafeReadStack(const SafeReadStack&) = delete;
    SafeReadStack& operator=(const SafeReadStack&) = delete;

    void push_back(const T& value) { AppendSlot() = value; }
    // A new last entry for the caller to fill in place.
    T& AppendSlot()
    {
        if (m_Size == m_Capacity)
            Grow();
        return m_Data[m_Size++];
    }
    void pop_back() { --m_Size; }
    T& back() { return m_Data[m_Size - 1]; }
    bool empty() const { return m_Size == 0; }
    size_t size() const { return m_Size; }
    void clear() { m_Size = 0; }

private:
    void Grow()
    {
        if (m_Data == m_Inline)
        {
            m_Overflow.resize(N * 2);
            std::copy(m_Inline, m_Inline + m_Size, m_Overflow.begin());
        }
        else
            m_Overflow.resize(m_Overflow.size() * 2);
        m_Data = m_Overflow.data();
        m_Capacity = m_Overflow.size();
    }

    T m_Inline[N];
    std::vector<T, stl_allocator<T, kMemSerializationTempId, 4> > m_Overflow;
    T* m_Data = m_Inline;
    size_t m_Size = 0;
    size_t m_Capacity = N;
};
// Reads the current stored node into data (of the requested type); returns success.
typedef bool ConversionFunction(void* data, SafeBinaryRead& transfer);

class SafeBinaryRead : public TransferBase
{
public:
    SafeBinaryRead() = default;

    // Returns the cache for the caller to InitRead over [bytePosition, bytePosition + byteSize).
    CachedReader& Init(const TypeTree& oldBase, size_t bytePosition, size_t byteSize, int flags);
    // A nested reader on the other reader's current node (used by converters).
    void Init(SafeBinaryRead& other);
    CachedReader& GetCachedReader() { return m_Cache; }

    static bool IsReading() { return true; }
    static bool IsWriting() { return true; }
    static bool IsReadingPPtr() { return true; }
    static bool IsWritingPPtr() { return true; }
    static bool IsReadingBackwardsCompatible() { return true; }
    bool ConvertEndianess() const { return (m_Flags & kTransferSwapEndian) != 0; }

    void SetVersion(int version);
    bool IsCurrentVersion() const;
    bool IsOldVersion(int version) const;
    bool CompareVersion(int version) const { return IsOldVersion(version); }
    bool IsVersionSmallerOrEqual(int version) const;
    const TypeTree* GetActiveOldTypeTree() const { return m_CurrentStackInfo != nullptr ? m_CurrentStackInfo->type : nullptr; }
    void OverrideRootTypeName(const char* typeName);

    // 0: absent; 1: present, read member by member; 2: present, fixed size and
    // unaligned; -1: present with another type (converter handed out, may be null).
    // Every nonzero result is followed by EndTransfer.
    // (The lengths are taken here, in line, so that literal names cost nothing to measure.)
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter)
    {
        return BeginTransfer(Text(name), Text(typeName), converter);
    }
    void EndTransfer()
    {
        const StackedInfo* done = m_CurrentStackInfo;
        m_PositionInStack.pop_back();  // (the popped entry stays readable until the next push)
        if (m_PositionInStack.empty())
        {
            m_CurrentStackInfo = nullptr;
            return;
        }
        m_CurrentStackInfo = &m_PositionInStack.back();
        // A fixed-size node is passed by arithmetic anyway.
        if (!done->type->IsFixedSizeUnaligned())
            HandEndToParent(*done);
    }
    // False when the array is absent or its stored count cannot fit the remaining
    // bytes (each stored element taking its stored fixed size, at least one byte).
    bool BeginArrayTransfer(const char* name, const char* typeName, int& size);
    void EndArrayTransfer();

    // Advances position over one stored node; false (position at the range end)
    // when the node does not fit the object's range.
    bool Walk(const TypeTree& node, size_t* position);
    // Walk with the common case (a fixed-size unaligned node inside the range) inline.
    bool WalkNode(const TypeTree& node, size_t* position)
    {
        const size_t end = GetRangeEnd();
        if (node.IsFixedSizeUnaligned() && *position <= end && size_t(unsigned(node.m_ByteSize)) <= end - *position)
        {
            *position += size_t(unsigned(node.m_ByteSize));
            return true;
        }
        return Walk(node, position);
    }

    template<class T>
    void Transfer(T& data, const char* name, int metaFlags = 0)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, int = 0)
    {
        // A number of the stored type is read where it lies, without a stack entry;
        // one of another type goes through its converter as below.
        if constexpr (std::is_arithmetic<T>::value && SerializeTraits<T>::IsBasicType())
        {
            if (m_CurrentStackInfo != nullptr)
            {
                const TypeTree* child = nullptr;
                size_t position = 0;
                if (!FindChild(Text(name), child, position))
                    return;
                if (IsSameOrAllowedType(child->m_Type, Text(typeName)))
                {
                    m_Cache.SetPosition(position);
                    m_Cache.ReadBasicValue(data, ConvertEndianess());
                    return;
                }
                PushStack(*child, typeName, position);
                if (ConversionFunction* converter = FindConverter(child->m_Type.c_str(), typeName))
                    converter(&data, *this);
                EndTransfer();
                return;
            }
        }
        // A record of 32-bit words stored as the running type lays it out is copied whole.
        if constexpr (StoredRecordLayout<T>::kBlock)
        {
            if (m_CurrentStackInfo != nullptr)
            {
                const TypeTree* child = nullptr;
                size_t position = 0;
                if (!FindChild(Text(name), child, position))
                    return;
                if (IsStoredRecordOf(data, *child, position, Text(typeName)))
                {
                    ReadRecord(data, position);
                    return;
                }
                TransferFound(data, *child, position, typeName);
                return;
            }
        }
        ConversionFunction* converter = nullptr;
        const int result = BeginTransfer(name, typeName, &converter);
        if (result != 0)
            TransferOpened(data, result, converter);
    }

    // A basic value at the current node's position.
    template<class T>
    void TransferBasicData(T& data)
    {
        m_Cache.SetPosition(m_CurrentStackInfo->bytePosition);
        m_Cache.ReadBasicValue(data, ConvertEndianess());
    }

    void TransferPPtr(int& instanceID)
    {
        int fileID = 0, pathID = 0;
        if (!ReadStoredPPtr(fileID, pathID))
        {
            Transfer(fileID, "m_FileID");
            Transfer(pathID, "m_PathID");
        }
        if (NeedsIDRemapping())
        {
            LocalSerializedObjectIdentifier local;
            local.localSerializedFileIndex = fileID;
            local.localIdentifierInFile = pathID;
            LocalSerializedObjectIdentifierToInstanceID(local, instanceID);
        }
        else
            instanceID = fileID;
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data, int = 0)
    {
        typedef typename Container::value_type Element;
        if constexpr (IsRawElementArray<Container>() && IsContiguous<Container>::value)
        {
            // The common stored shape is read without opening its nodes.
            size_t position = 0;
            int count = 0;
            const PlainArray found = FindPlainArray(Text(SerializeTraits<Element>::GetTypeString()), position, count);
            if (found != kPlainArrayOther)
            {
                if (found == kPlainArrayFound)
                    ReadPlainElements(data, position, count);
                return;
            }
        }
        int size = 0;
        if (!BeginArrayTransfer("Array", "Array", size))
            return;
        if constexpr (IsRawElementArray<Container>() && IsContiguous<Container>::value)
        {
            ConversionFunction* converter = nullptr;
            data.resize(size_t(size));
            const int result = BeginTransfer("data", SerializeTraits<Element>::GetTypeString(), &converter);
            if (result == 2)
            {
                ReadPlainElements(data, m_CurrentStackInfo->bytePosition, size);
                EndTransfer();
                EndArrayTransfer();
                return;
            }
            if (result != 0)
                EndTransfer();
            *m_CurrentArrayPosition = 0;
        }
        else
            data.resize(size_t(size));
        for (auto& e : data)
            Transfer(e, "data");
        EndArrayTransfer();
    }

    // Positions come from the stored tree, so alignment needs no action here.
    void Align() {}
    void TransferTypeless(unsigned* byteSize, const char* name, int = 0);
    void TransferTypelessData(unsigned byteSize, void* data, int = 0);

    // Registries (filled at start-up, read-only afterwards).
    static void RegisterConverter(const char* storedType, const char* requestedType, ConversionFunction* converter);
    static void RegisterAllowTypeNameConversion(const char* oldTypeName, const char* newTypeName);
    static void RegisterFieldNameConversion(const char* typeName, const char* oldFieldName, const char* newFieldName);
    static ConversionFunction* FindConverter(const char* storedType, const char* requestedType);
    static bool IsAllowedTypeNameConversion(const char* storedType, const char* requestedType);

private:
    // A byte position not known yet.
    static constexpr size_t kUnknownPosition = size_t(-1);
    struct StackedInfo
    {
        const TypeTree* type;
        const char* currentTypeName;
        size_t bytePosition;
        int version;
        size_t cachedBytePosition;
        TypeTree::TypeTreeList::const_iterator cachedIterator;
        // Where the child at the cached iterator ends, once reading it has shown
        // that (within the range): the next search passes it without a walk.
        size_t cachedChildEnd;
        // Where this node ends, when known before its children are read (an array
        // of fixed-size elements).
        size_t endPosition;
    };
    struct ArrayPositionInfo
    {
        int arrayPosition;
        size_t cachedBytePosition;
        int cachedArrayPosition;
        size_t stackDepth;  // the position-stack depth of the array's node
    };
    template<class C> struct IsContiguous { static constexpr bool value = false; };
    template<class T, class A> struct IsContiguous<std::vector<T, A> > { static constexpr bool value = !std::is_same<T, bool>::value; };
    template<class T, int N> struct IsContiguous<dynamic_array<T, N> > { static constexpr bool value = true; };
    template<class Tr, class A> struct IsContiguous<std::basic_string<char, Tr, A> > { static constexpr bool value = true; };

    size_t GetRangeEnd() const { return m_BaseBytePosition + m_BaseByteSize; }
    // A requested name with its length.
    struct Text
    {
        explicit Text(const char* text) : chars(text), length(std::strlen(text)) {}
        const char* chars;
        size_t length;
    };
    // The length first (most names passed over differ in it), then the bytes in a few
    // overlapping word loads: names are short, and a library call would cost more.
    static bool SameText(const EngineString& stored, Text text)
    {
        const size_t n = text.length;
        if (stored.size() != n)
            return false;
        const char* a = stored.data();
        const char* b = text.chars;
        if (n >= 8)
        {
            for (size_t i = 0; i + 8 < n; i += 8)
                if (Load64(a + i) != Load64(b + i))
                    return false;
            return Load64(a + n - 8) == Load64(b + n - 8);
        }
        if (n >= 4)
            return Load32(a) == Load32(b) && Load32(a + n - 4) == Load32(b + n - 4);
        return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
    }
    static uint64_t Load64(const char* p) { uint64_t v; std::memcpy(&v, p, 8); return v; }
    static uint32_t Load32(const char* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
    int BeginTransfer(Text name, Text typeName, ConversionFunction** converter);
    // BeginTransfer's result for a child already found (its entry pushed when nonzero).
    int BeginFoundTransfer(const TypeTree& child, size_t position, Text typeName, ConversionFunction** converter);
    template<class T>
    void TransferFound(T& data, const TypeTree& child, size_t position, const char* typeName)
    {
        ConversionFunction* converter = nullptr;
        const int result = BeginFoundTransfer(child, position, Text(typeName), &converter);
        TransferOpened(data, result, converter);
    }
    // Reads an opened field (a nonzero BeginTransfer result) and closes it.
    template<class T>
    void TransferOpened(T& data, int result, ConversionFunction* converter)
    {
        if (result > 0)
            SerializeTraits<T>::Transfer(data, *this);
        else if (converter != nullptr)
            converter(&data, *this);
        EndTransfer();
    }
    // One tag per record type: the node matched it, or did not.
    template<class T>
    struct RecordTag
    {
        static inline char matches = 0;
        static inline char differs = 0;
    };
    // Whether the stored node is the record's running layout (its type name, size,
    // names, versions and order of fields, compared once per node) and lies inside the range.
    template<class T>
    bool IsStoredRecordOf(T& data, const TypeTree& node, size_t position, Text typeName)
    {
        const size_t end = GetRangeEnd();
        if (!node.IsFixedSizeUnaligned() || size_t(unsigned(node.m_ByteSize)) != sizeof(T) || position > end ||
            end - position < sizeof(T) || !SameText(node.m_Type, typeName))
            return false;
        const void* note = node.m_RecordMatch.load(std::memory_order_relaxed);
        if (note == &RecordTag<T>::matches)
            return true;
        if (note == &RecordTag<T>::differs)
            return false;
        TypeTree running;
        ProxyTransfer proxy(running, 0, nullptr, 0);
        proxy.TransferWithTypeString(data, node.m_Name.c_str(), typeName.chars);
        const bool matches = TypeTreesMatch(running, node);
        node.m_RecordMatch.store(matches ? &RecordTag<T>::matches : &RecordTag<T>::differs, std::memory_order_relaxed);
        return matches;
    }
    // The record's bytes at position, each 32-bit word swapped for data of the other byte order.
    template<class T>
    void ReadRecord(T& data, size_t position)
    {
        static_assert(sizeof(T) % 4 == 0, "records of 32-bit words");
        m_Cache.SetPosition(position);
        m_Cache.Read(&data, sizeof(T));
        if constexpr (!StoredRecordLayout<T>::kKeepByteOrder)
        {
            if (ConvertEndianess())
            {
                unsigned char* bytes = reinterpret_cast<unsigned char*>(&data);
                for (size_t i = 0; i < sizeof(T); i += 4)
                {
                    uint32_t word;
                    std::memcpy(&word, bytes + i, 4);
                    SwapEndianBytes(word);
                    std::memcpy(bytes + i, &word, 4);
                }
            }
        }
    }
    // Finds the current node's child for the field (under its registered old names too)
    // and its byte position (element i of an array); false when the data lacks it.
    bool FindChild(Text name, const TypeTree*& child, size_t& position);
    static bool IsSameOrAllowedType(const EngineString& storedType, Text typeName)
    {
        return SameText(storedType, typeName) || IsAllowedTypeNameConversion(storedType.c_str(), typeName.chars);
    }
    bool ReadStoredCount(size_t position, int& count);
    // The container's "Array" child in the common stored shape: "size" (a 4-byte
    // "SInt32") then "data" of exactly the element type, fixed-size and unaligned.
    // Found: the count and the element data's position are set (the count fits the
    // range). Refused: the count does not fit (reported; the container is left as
    // it is). Absent: no "Array" child. Other: another shape, for the general path
    // (which then finds the same child at the same position).
    enum PlainArray { kPlainArrayAbsent, kPlainArrayRefused, kPlainArrayFound, kPlainArrayOther };
    PlainArray FindPlainArray(Text elementType, size_t& dataPosition, int& count);
    template<class Container>
    void ReadPlainElements(Container& data, size_t position, int count)
    {
        typedef typename Container::value_type Element;
        data.resize(size_t(count));
        if (count == 0)
            return;
        m_Cache.SetPosition(position);
        m_Cache.Read(&*data.begin(), size_t(count) * sizeof(Element));
        if constexpr (sizeof(Element) > 1)
            if (ConvertEndianess())
                for (auto& e : data)
                    SwapEndianBytes(e);
    }
    // The two 32-bit numbers of a persistent pointer whose stored node has exactly the
    // "m_FileID" and "m_PathID" children as 4-byte "SInt32" values inside the range;
    // false for any other shape (read field by field then).
    bool ReadStoredPPtr(int& fileID, int& pathID);
    // Where the entry's node ends, as Walk would find, when reading it has shown that.
    size_t KnownEnd(const StackedInfo& info) const;
    // Records where the ended entry's node ends in its parent's entry, when that is known.
    void HandEndToParent(const StackedInfo& done);
    void PushStack(const TypeTree& node, const char* typeName, size_t position)
    {
        StackedInfo& info = m_PositionInStack.AppendSlot();
        info.type = &node;
        info.currentTypeName = typeName;
        info.bytePosition = position;
        info.version = 1;
        info.cachedBytePosition = position;
        info.cachedIterator = node.m_Children.begin();
        info.cachedChildEnd = kUnknownPosition;
        info.endPosition = kUnknownPosition;
        m_CurrentStackInfo = &info;
    }
    // The position Walk gives after a node that it passes by its fixed size (with the
    // alignment after it), or kUnknownPosition when Walk would walk its children or
    // would fail at the range end.
    size_t FixedNodeEnd(const TypeTree& node, size_t position) const
    {
        const size_t end = GetRangeEnd();
        if (node.m_ByteSize == -1 || (node.m_MetaFlag & kMetaChildAligns) != 0 || position > end ||
            size_t(unsigned(node.m_ByteSize)) > end - position)
            return kUnknownPosition;
        return AlignedEnd(node, position + size_t(unsigned(node.m_ByteSize)));
    }
    // position rounded as Walk rounds it after the node; kUnknownPosition beyond the range.
    size_t AlignedEnd(const TypeTree& node, size_t position) const
    {
        if (node.m_MetaFlag & kMetaAlignAfter)
            position = (position + 3) & ~size_t(3);
        return position <= GetRangeEnd() ? position : kUnknownPosition;
    }

    CachedReader m_Cache;
    size_t m_BaseBytePosition = 0;
    size_t m_BaseByteSize = 0;
    const TypeTree* m_OldBaseType = nullptr;
    StackedInfo* m_CurrentStackInfo = nullptr;
    int* m_CurrentArrayPosition = nullptr;
    SafeReadStack<StackedInfo, 16> m_PositionInStack;
    SafeReadStack<ArrayPositionInfo, 8> m_ArrayPositionInStack;
    size_t m_TypelessDataPosition = 0;
};

// Registers the converters and allowed type-name changes; idempotent
// (the persistent manager's construction calls it).
void RegisterSafeBinaryReadConverters();
