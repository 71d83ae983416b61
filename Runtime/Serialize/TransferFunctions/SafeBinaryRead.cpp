/*
 * Reads data laid out by a stored type tree into the current types, matching fields by name
 * instead of by position. BeginTransfer finds the node for a field, pushes it on a stack and tells
 * whether it can be read directly, has another type or is absent. Byte positions come from walking
 * the stored nodes; each stack entry remembers the child found last, so fields read in stored
 * order need little searching. Stored counts are checked against the bytes left in the range. The
 * converters and the allowed type and field names are shared by all readers.
 */
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include <cstring>
#include <map>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

// ---------------------------------------------------------------- converter registry
namespace
{
// The stored type comes first, the requested one second; a converter for one direction says
// nothing about the other.
typedef std::pair<EngineString, EngineString> TypePair;
typedef std::map<TypePair, ConversionFunction*, NamePairLess,
                 stl_allocator<std::pair<const TypePair, ConversionFunction*>, kMemSerializationId, 4> > ConverterMap;
ConverterMap* s_Converters = nullptr;

ConverterMap& GetConverters()
{
    if (s_Converters == nullptr)
        s_Converters = VORNA_NEW(ConverterMap, MemLabelId(kMemSerializationId))();
    return *s_Converters;
}
void CreateConverters() { GetConverters(); }
void DestroyConverters()
{
    VORNA_DELETE(s_Converters, MemLabelId(kMemSerializationId));
    s_Converters = nullptr;
}
RegisterRuntimeInitializeAndCleanup s_ConverterCallbacks(kRuntimeOrderSafeBinaryRead, CreateConverters, DestroyConverters);
}

void SafeBinaryRead::RegisterConverter(const char* storedType, const char* requestedType, ConversionFunction* converter)
{
    GetConverters()[TypePair(storedType, requestedType)] = converter;
}

ConversionFunction* SafeBinaryRead::FindConverter(const char* storedType, const char* requestedType)
{
    ConverterMap& map = GetConverters();
    auto found = map.find(TransferNameConversions::NameKey(storedType, requestedType));
    return found != map.end() ? found->second : nullptr;
}

void SafeBinaryRead::RegisterAllowTypeNameConversion(const char* oldTypeName, const char* newTypeName)
{
    TransferNameConversions::Get().m_AllowTypeNameConversions.emplace(oldTypeName, newTypeName);
}

void SafeBinaryRead::RegisterFieldNameConversion(const char* typeName, const char* oldFieldName, const char* newFieldName)
{
    // Keyed by the new name, because FindChild starts from the requested name and needs the old
    // names for it.
    TransferNameConversions::Get().m_FieldNameConversions[TransferNameConversions::NamePair(typeName, newFieldName)].insert(oldFieldName);
}

bool SafeBinaryRead::IsAllowedTypeNameConversion(const char* storedType, const char* requestedType)
{
    // A requested PPtr<$...> type accepts a stored pointer to any type. The reverse does not hold:
    // a stored PPtr<$Font> is read as PPtr<Font> only through its registered pair.
    if (std::strncmp(requestedType, "PPtr<$", 6) == 0 && std::strncmp(storedType, "PPtr<", 5) == 0)
        return true;
    const auto& map = TransferNameConversions::Get().m_AllowTypeNameConversions;
    auto range = map.equal_range(storedType);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == requestedType)
            return true;
    return false;
}

// ---------------------------------------------------------------- reading
CachedReader& SafeBinaryRead::Init(const TypeTree& oldBase, size_t bytePosition, size_t byteSize, int flags)
{
    // The tree is kept by address and must outlive the reader. The caller still has to start the
    // returned cache on the data, as the other Init does with InitRead.
    m_OldBaseType = &oldBase;
    m_BaseBytePosition = bytePosition;
    m_BaseByteSize = byteSize;
    m_Flags = flags;
    m_PositionInStack.clear();
    m_ArrayPositionInStack.clear();
    m_CurrentStackInfo = nullptr;
    m_CurrentArrayPosition = nullptr;
    return m_Cache;
}

void SafeBinaryRead::Init(SafeBinaryRead& other)
{
    // The other reader must have a node open. The new range runs from that node to the end of the
    // other's range, not to the end of the node, whose size need not be known.
    const size_t position = other.m_CurrentStackInfo->bytePosition;
    const size_t end = other.GetRangeEnd();
    Init(*other.m_CurrentStackInfo->type, position, end > position ? end - position : 0, other.m_Flags);
    m_UserData = other.m_UserData;
    m_Cache.InitRead(*other.m_Cache.GetCacher(), m_BaseBytePosition, m_BaseByteSize);
}

// On false, count tells the failures apart: 0 means that fewer than 4 bytes were left, a negative
// value is what was stored. TransferTypeless relies on this to decide whether to report.
bool SafeBinaryRead::ReadStoredCount(size_t position, int& count)
{
    count = 0;
    if (position > GetRangeEnd() || GetRangeEnd() - position < 4)
        return false;
    m_Cache.SetPosition(position);
    m_Cache.Read(&count, 4);
    if (ConvertEndianess())
        SwapEndianBytes(count);
    return count >= 0;
}

// Moves position past one stored node: by its fixed size, by its array count or child by child.
// False means that the node does not fit the range.
bool SafeBinaryRead::Walk(const TypeTree& node, size_t* position)
{
    const size_t end = GetRangeEnd();
    if (*position > end)
    {
        *position = end;
        return false;
    }
    // A fixed size is usable only when nothing inside is aligned, since padding is not counted in
    // it. A byte aligned to 4 and followed by an int has size 5 but takes 8 bytes from a position
    // divisible by 4.
    if (node.m_ByteSize != -1 && (node.m_MetaFlag & kMetaChildAligns) == 0)
    {
        if (size_t(unsigned(node.m_ByteSize)) > end - *position)
        {
            *position = end;
            return false;
        }
        *position += size_t(unsigned(node.m_ByteSize));
    }
    else if (node.IsArray() && !node.m_Children.empty())
    {
        int count = 0;
        if (!ReadStoredCount(*position, count))
        {
            *position = end;
            return false;
        }
        *position += 4;
        const TypeTree& element = node.m_Children.back();
        if (element.IsFixedSizeUnaligned())
        {
            // Multiplied in 64 bits: 1,000,000,000 elements of 16 bytes make 16,000,000,000, which
            // 32 bits cannot hold.
            const unsigned long long bytes = (unsigned long long)unsigned(count) * unsigned(element.m_ByteSize);
            if (bytes > end - *position)
            {
                *position = end;
                return false;
            }
            *position += size_t(bytes);
        }
        else
        {
            // Each stored element takes at least one byte unless it takes none at all.
            if (size_t(count) > end - *position && element.m_ByteSize != 0)
            {
                *position = end;
                return false;
            }
            for (int i = 0; i < count; ++i)
            {
                const size_t before = *position;
                if (!Walk(element, position))
                    return false;
                if (*position == before)
                    break;  // an element of no bytes: the rest take none either
            }
        }
    }
    else
    {
        for (const TypeTree& child : node.m_Children)
            if (!Walk(child, position))
                return false;
    }
    // Rounds up to a multiple of 4: 13 becomes 16, and 16 stays. This can step past the end, hence
    // the last check.
    if (node.m_MetaFlag & kMetaAlignAfter)
        *position = (*position + 3) & ~size_t(3);
    return *position <= end;
}

// Returns 0 when the field is absent, 1 when it can be read, 2 when its node also has a fixed size
// without alignment, and -1 when the types differ. Any result but 0 leaves the node pushed, so the
// caller owes an EndTransfer.
int SafeBinaryRead::BeginTransfer(Text name, Text typeName, ConversionFunction** converter)
{
    if (converter != nullptr)
        *converter = nullptr;
    if (m_CurrentStackInfo == nullptr)
    {
        // A wrong root name is only reported; the root is still opened, and its type is not
        // compared.
        if (!SameText(m_OldBaseType->m_Name, name))
            ErrorString("name != m_OldBaseType->m_Name");
        PushStack(*m_OldBaseType, typeName.chars, m_BaseBytePosition);
        return 1;
    }

    const TypeTree* child = nullptr;
    size_t position = 0;
    if (!FindChild(name, child, position))
        return 0;
    return BeginFoundTransfer(*child, position, typeName, converter);
}

int SafeBinaryRead::BeginFoundTransfer(const TypeTree& child, size_t position, Text typeName, ConversionFunction** converter)
{
    if (converter != nullptr)
        *converter = nullptr;
    PushStack(child, typeName.chars, position);
    if (IsSameOrAllowedType(child.m_Type, typeName))
        return child.IsFixedSizeUnaligned() ? 2 : 1;
    // When the result is -1, a null converter means that none is registered for the pair.
    if (converter != nullptr)
        *converter = FindConverter(child.m_Type.c_str(), typeName.chars);
    return -1;
}

// Searches forward from the child found last and, failing that, once more from the first child. A
// failed search leaves the cached place as it was, so an absent field does not disturb the next
// lookup.
bool SafeBinaryRead::FindChild(Text name, const TypeTree*& child, size_t& childPosition)
{
    StackedInfo& info = *m_CurrentStackInfo;
    const TypeTree& node = *info.type;
    auto it = info.cachedIterator;
    size_t position = info.cachedBytePosition;
    // The child found last is passed by its known end when reading it showed that.
    if (it != node.m_Children.end() && info.cachedChildEnd != kUnknownPosition && !SameText(it->m_Name, name))
    {
        position = info.cachedChildEnd;
        ++it;
    }
    for (; it != node.m_Children.end(); ++it)
    {
        if (SameText(it->m_Name, name))
            break;
        // A child that runs past the range ends the pass, as nothing behind it can be positioned.
        if (!WalkNode(*it, &position))
        {
            it = node.m_Children.end();
            break;
        }
    }

    if (it == node.m_Children.end())
    {
        // Restart from the first child, accepting the field's registered old names too.
        const TransferNameConversions::OldNames* oldNames = nullptr;
        if (info.currentTypeName != nullptr)
        {
            // Old names are registered per type and looked up under the type being read, not the
            // stored one.
            const auto& renames = TransferNameConversions::Get().m_FieldNameConversions;
            auto found = renames.find(TransferNameConversions::NameKey(info.currentTypeName, name.chars));
            if (found != renames.end())
                oldNames = &found->second;
        }
        position = info.bytePosition;
        for (it = node.m_Children.begin(); it != node.m_Children.end(); ++it)
        {
            if (SameText(it->m_Name, name) || (oldNames != nullptr && oldNames->count(it->m_Name) != 0))
                break;
            if (!WalkNode(*it, &position))
            {
                it = node.m_Children.end();
                break;
            }
        }
        if (it == node.m_Children.end())
            return false;
    }

    // For an array this is the position of element 0, not of the element returned; the offsets
    // below start from it.
    info.cachedIterator = it;
    info.cachedBytePosition = position;
    info.cachedChildEnd = kUnknownPosition;

    // Only an array opened by BeginArrayTransfer has elements to position.
    if (node.IsArray() && it != node.m_Children.begin() && !m_ArrayPositionInStack.empty() &&
        m_ArrayPositionInStack.back().stackDepth == m_PositionInStack.size())
    {
        // The element template: position element i of the array.
        ArrayPositionInfo& array = m_ArrayPositionInStack.back();
        const int index = array.arrayPosition;
        // With 12-byte elements starting at 104, element 3 lies at 104 + 12 * 3 = 140.
        if (it->IsFixedSizeUnaligned())
            position += size_t(unsigned(it->m_ByteSize)) * size_t(unsigned(index));
        else
        {
            int current = 0;
            // Going forward continues from the element positioned last; an earlier index, or the
            // initial INT_MAX, starts again at element 0.
            if (array.cachedArrayPosition <= index)
            {
                position = array.cachedBytePosition;
                current = array.cachedArrayPosition;
            }
            for (; current < index; ++current)
                if (!WalkNode(*it, &position))
                    break;
            array.cachedBytePosition = position;
            array.cachedArrayPosition = index;
        }
        // Each lookup of the element takes the next index, so a loop just asks for "data" once per
        // element.
        array.arrayPosition++;
    }
    child = &*it;
    childPosition = position;
    return true;
}

size_t SafeBinaryRead::KnownEnd(const StackedInfo& info) const
{
    if (info.endPosition != kUnknownPosition)
        return info.endPosition;
    const TypeTree& node = *info.type;
    if (node.m_ByteSize != -1 && (node.m_MetaFlag & kMetaChildAligns) == 0)
        return FixedNodeEnd(node, info.bytePosition);
    // Walk passes a node of other fields child by child: it ends where its last child
    // ends, when that child was the last one read.
    if (node.IsArray() || node.m_Children.empty() || info.cachedChildEnd == kUnknownPosition ||
        &*info.cachedIterator != &node.m_Children.back())
        return kUnknownPosition;
    return AlignedEnd(node, info.cachedChildEnd);
}

namespace
{
// Only the exact type name SInt32 counts here; an "int" node is left to the general path.
bool IsStored32BitNumber(const TypeTree& node)
{
    return node.m_ByteSize == 4 && node.IsFixedSizeUnaligned() && node.m_Type.size() == 6 && std::memcmp(node.m_Type.data(), "SInt32", 6) == 0;
}
}

// Shortcut for a field that holds an array of fixed-size elements whose stored type has exactly
// the requested name. When found, count elements start at dataPosition, and no node has been
// pushed. kPlainArrayOther leaves the field to the general path; kPlainArrayRefused means that the
// count was bad and has been reported.
SafeBinaryRead::PlainArray SafeBinaryRead::FindPlainArray(Text elementType, size_t& dataPosition, int& count)
{
    // An array node's children are positioned per element: left to the general path.
    if (m_CurrentStackInfo == nullptr || m_CurrentStackInfo->type->IsArray())
        return kPlainArrayOther;
    const TypeTree* arrayNode = nullptr;
    size_t arrayPosition = 0;
    if (!FindChild(Text("Array"), arrayNode, arrayPosition))
        return kPlainArrayAbsent;
    const TypeTree::TypeTreeList& children = arrayNode->m_Children;
    if (!arrayNode->IsArray() || (arrayNode->m_ByteSize != -1 && (arrayNode->m_MetaFlag & kMetaChildAligns) == 0) ||
        children.size() != 2 || !SameText(arrayNode->m_Type, Text("Array")))
        return kPlainArrayOther;
    const TypeTree& sizeNode = children.front();
    const TypeTree& element = children.back();
    if (!SameText(sizeNode.m_Name, Text("size")) || !IsStored32BitNumber(sizeNode) || !SameText(element.m_Name, Text("data")) ||
        !SameText(element.m_Type, elementType) || !element.IsFixedSizeUnaligned())
        return kPlainArrayOther;
    const size_t end = GetRangeEnd();
    if (arrayPosition > end || end - arrayPosition < 4)
        return kPlainArrayOther;

    m_Cache.SetPosition(arrayPosition);
    count = 0;
    m_Cache.ReadBasicValue(count, ConvertEndianess());
    dataPosition = arrayPosition + 4;
    const int minimumElementSize = element.m_ByteSize > 1 ? element.m_ByteSize : 1;
    // Ten elements of 4 bytes with 36 bytes left need 40 and are refused. The sign is tested
    // first, as a negative count would convert to a huge size.
    if (count < 0 || size_t(count) * size_t(minimumElementSize) > end - dataPosition)
    {
        ReportInvalidStoredCount(m_Cache, count, minimumElementSize);
        count = 0;
        return kPlainArrayRefused;
    }
    // No node was pushed whose end could be handed to the parent, so the end is noted here and the
    // next search starts from it.
    m_CurrentStackInfo->cachedChildEnd = AlignedEnd(*arrayNode, dataPosition + size_t(count) * size_t(unsigned(element.m_ByteSize)));
    return kPlainArrayFound;
}

// Reads a pointer stored as two adjacent 32-bit numbers in one step. False means that the node has
// another shape, that its search has moved on from the first child or that fewer than 8 bytes are
// left; nothing has changed then, and the fields can be read one by one.
bool SafeBinaryRead::ReadStoredPPtr(int& fileID, int& pathID)
{
    if (m_CurrentStackInfo == nullptr)
        return false;
    StackedInfo& info = *m_CurrentStackInfo;
    const TypeTree& node = *info.type;
    const size_t position = info.bytePosition;
    const size_t end = GetRangeEnd();
    if (node.IsArray() || node.m_Children.size() != 2 || info.cachedIterator != node.m_Children.begin() ||
        info.cachedBytePosition != position || position > end || end - position < 8)
        return false;
    const TypeTree& first = node.m_Children.front();
    const TypeTree& second = node.m_Children.back();
    if (!SameText(first.m_Name, Text("m_FileID")) || !IsStored32BitNumber(first) ||
        !SameText(second.m_Name, Text("m_PathID")) || !IsStored32BitNumber(second))
        return false;
    m_Cache.SetPosition(position);
    m_Cache.ReadBasicValue(fileID, ConvertEndianess());
    m_Cache.ReadBasicValue(pathID, ConvertEndianess());
    // The search now stands where reading the fields one by one leaves it.
    info.cachedIterator = std::prev(node.m_Children.end());
    info.cachedBytePosition = position + 4;
    info.cachedChildEnd = kUnknownPosition;
    return true;
}

// Spares the next search a walk by telling the parent where the child just read ends. The parent
// must already be the current entry again.
void SafeBinaryRead::HandEndToParent(const StackedInfo& done)
{
    // Only the child the parent's search stopped at (an array's element template
    // stands for many positions and is left out).
    StackedInfo& parent = *m_CurrentStackInfo;
    if (parent.type->IsArray() || parent.cachedIterator == parent.type->m_Children.end() ||
        &*parent.cachedIterator != done.type || parent.cachedBytePosition != done.bytePosition)
        return;
    parent.cachedChildEnd = KnownEnd(done);
}

// On true the elements are looked up as "data" and the caller ends with EndArrayTransfer. On false
// the node was not found or is already closed, so no end call may follow.
bool SafeBinaryRead::BeginArrayTransfer(const char* name, const char* typeName, int& size)
{
    const int result = BeginTransfer(name, typeName, nullptr);
    if (result == 0)
        return false;
    size = 0;
    Transfer(size, "size");
    // The data follows the stored "size" field.
    size_t dataStart = m_CurrentStackInfo->bytePosition;
    const TypeTree::TypeTreeList& children = m_CurrentStackInfo->type->m_Children;
    // Elements of varying size have -1 here and count as 1 byte, so an accepted size never exceeds
    // the bytes left.
    const int minimumElementSize = !children.empty() && children.back().m_ByteSize > 1 ? children.back().m_ByteSize : 1;
    const bool sizeFits = !m_CurrentStackInfo->type->m_Children.empty() && Walk(m_CurrentStackInfo->type->m_Children.front(), &dataStart);
    // A node of another type is given up like a bad count, but only the bad count in a matching
    // node is reported.
    if (result < 0 || !sizeFits || size < 0 || size_t(size) * size_t(minimumElementSize) > GetRangeEnd() - dataStart)
    {
        if (result > 0)
            ReportInvalidStoredCount(m_Cache, size, minimumElementSize);
        size = 0;
        EndTransfer();
        return false;
    }
    // With fixed-size elements the array's end is known now, as Walk computes it
    // (when Walk would take this node as an array, and the count it reads is this one).
    const TypeTree& arrayNode = *m_CurrentStackInfo->type;
    const TypeTree& element = arrayNode.m_Children.back();
    // The count was read from the 4 bytes Walk reads when "size" is the first child, a
    // 32-bit integer.
    const TypeTree& sizeNode = arrayNode.m_Children.front();
    if (arrayNode.IsArray() && !(arrayNode.m_ByteSize != -1 && (arrayNode.m_MetaFlag & kMetaChildAligns) == 0) &&
        element.IsFixedSizeUnaligned() && dataStart == m_CurrentStackInfo->bytePosition + 4 &&
        SameText(sizeNode.m_Name, Text("size")) && (SameText(sizeNode.m_Type, Text("SInt32")) || SameText(sizeNode.m_Type, Text("int"))))
    {
        const unsigned long long bytes = (unsigned long long)unsigned(size) * unsigned(element.m_ByteSize);
        if (bytes <= GetRangeEnd() - dataStart)
            m_CurrentStackInfo->endPosition = AlignedEnd(arrayNode, dataStart + size_t(bytes));
    }
    ArrayPositionInfo array;
    array.arrayPosition = 0;
    array.cachedBytePosition = size_t(-1);
    array.cachedArrayPosition = INT_MAX;
    // Ties the entry to this node's level: a structure inside an element sits deeper, so its
    // fields are not taken for elements.
    array.stackDepth = m_PositionInStack.size();
    m_ArrayPositionInStack.push_back(array);
    m_CurrentArrayPosition = &m_ArrayPositionInStack.back().arrayPosition;
    return true;
}

void SafeBinaryRead::EndArrayTransfer()
{
    m_ArrayPositionInStack.pop_back();
    m_CurrentArrayPosition = m_ArrayPositionInStack.empty() ? nullptr : &m_ArrayPositionInStack.back().arrayPosition;
    EndTransfer();
}

void SafeBinaryRead::TransferTypeless(unsigned* byteSize, const char* name, int)
{
    *byteSize = 0;
    if (BeginTransfer(name, "TypelessData", nullptr) == 0)
        return;
    int count = 0;
    const size_t position = m_CurrentStackInfo->bytePosition;
    // ReadStoredCount has shown that the 4 bytes of the count are there, so the subtraction cannot
    // wrap. With 20 bytes left, a count of up to 16 is accepted.
    if (ReadStoredCount(position, count) && size_t(count) <= GetRangeEnd() - position - 4)
    {
        *byteSize = unsigned(count);
        m_TypelessDataPosition = position + 4;
    }
    else if (count != 0)
        ReportInvalidStoredCount(m_Cache, count, 1);
    EndTransfer();
}

// Reads at the place the last successful TransferTypeless noted, so the calls go in pairs and
// byteSize has to be the value that call gave.
void SafeBinaryRead::TransferTypelessData(unsigned byteSize, void* data, int)
{
    if (byteSize == 0 || data == nullptr)
        return;
    m_Cache.SetPosition(m_TypelessDataPosition);
    m_Cache.Read(data, byteSize);
}

void SafeBinaryRead::SetVersion(int version)
{
    // This is the version of the type in the code; the stored one stays in the tree node.
    // IsCurrentVersion compares the two, so it must come after this call.
    if (m_CurrentStackInfo != nullptr)
        m_CurrentStackInfo->version = version;
}

bool SafeBinaryRead::IsCurrentVersion() const
{
    return m_CurrentStackInfo == nullptr || m_CurrentStackInfo->version == m_CurrentStackInfo->type->m_Version;
}

// If the code sets version 3 and the tree holds 2, IsCurrentVersion is false and IsOldVersion(2)
// is true. With no node open the data counts as current and not as old.
bool SafeBinaryRead::IsOldVersion(int version) const
{
    return m_CurrentStackInfo != nullptr && m_CurrentStackInfo->type->m_Version == version;
}

bool SafeBinaryRead::IsVersionSmallerOrEqual(int version) const
{
    return m_CurrentStackInfo != nullptr && m_CurrentStackInfo->type->m_Version <= version;
}

void SafeBinaryRead::OverrideRootTypeName(const char* typeName)
{
    // FindChild looks up old field names under this type name, so it has to be set before the
    // fields are read.
    if (m_CurrentStackInfo != nullptr)
        m_CurrentStackInfo->currentTypeName = typeName;
}

// ---------------------------------------------------------------- the registered converters
namespace
{
// Reads the stored value through a nested reader on the current node.
template<class Stored>
Stored ReadStoredValue(SafeBinaryRead& transfer)
{
    // The transfer must have the node open, as it is after BeginTransfer returned -1. The nested
    // reader opens it as its root, which is not checked against the type, and under its own name,
    // so no name error is reported.
    SafeBinaryRead nested;
    nested.Init(transfer);
    Stored value{};
    nested.Transfer(value, transfer.GetActiveOldTypeTree()->m_Name.c_str());
    nested.GetCachedReader().End();
    return value;
}

// Integers: truncated when narrower, sign-extended from signed types; a requested
// "bool" receives 1 for any nonzero value, except from "bool", which is copied.
// (A stored "bool" is read as its byte; as a bool it can only hold 0 or 1.)
template<class Stored, class Requested>
bool ConvertInteger(void* data, SafeBinaryRead& transfer)
{
    // A stored 300 gives 44 as UInt8, and -1 from SInt8 gives 4294967295 as UInt32.
    const Stored value = ReadStoredValue<Stored>(transfer);
    if constexpr (std::is_same<Requested, bool>::value)
        *static_cast<bool*>(data) = value != 0;
    else
        *static_cast<Requested*>(data) = static_cast<Requested>(value);
    return true;
}

// The conversion can lose digits: the int 16777217 becomes 16777216 as a float.
template<class Stored, class Requested>
bool ConvertFloat(void* data, SafeBinaryRead& transfer)
{
    *static_cast<Requested*>(data) = static_cast<Requested>(ReadStoredValue<Stored>(transfer));
    return true;
}

// The integer types by stored name; "bool" is read as its byte.
#define VORNA_INTEGER_TYPES(DO, ARG)                                                     \
    DO(ARG, "UInt64", unsigned long long) DO(ARG, "SInt32", int) DO(ARG, "UInt32", unsigned int) \
    DO(ARG, "int", int) DO(ARG, "unsigned int", unsigned int) DO(ARG, "UInt16", unsigned short) \
    DO(ARG, "SInt16", short) DO(ARG, "UInt8", unsigned char) DO(ARG, "SInt8", signed char) \
    DO(ARG, "char", signed char) DO(ARG, "bool", bool)

template<class Stored>
void RegisterIntegerConversionsFrom(const char* storedName)
{
#define VORNA_REGISTER_TO(STORED_NAME, NAME, TYPE)                                                  \
    SafeBinaryRead::RegisterConverter(STORED_NAME, NAME,                                              \
        &ConvertInteger<typename std::conditional<std::is_same<Stored, bool>::value, unsigned char, Stored>::type, TYPE>);
    VORNA_INTEGER_TYPES(VORNA_REGISTER_TO, storedName)
#undef VORNA_REGISTER_TO
}
}

void RegisterSafeBinaryReadConverters()
{
#define VORNA_REGISTER_FROM(UNUSED, NAME, TYPE) RegisterIntegerConversionsFrom<TYPE>(NAME);
    // Each of the eleven names is paired with all eleven, itself included, which makes 121
    // converters.
    VORNA_INTEGER_TYPES(VORNA_REGISTER_FROM, 0)
#undef VORNA_REGISTER_FROM
    SafeBinaryRead::RegisterConverter("float", "double", &ConvertFloat<float, double>);
    SafeBinaryRead::RegisterConverter("double", "float", &ConvertFloat<double, float>);
    SafeBinaryRead::RegisterConverter("int", "float", &ConvertFloat<int, float>);

    // The list goes only into an empty table, so a second call adds no duplicates. Pairs
    // registered beforehand also keep it out, so this call has to come first.
    if (!TransferNameConversions::Get().m_AllowTypeNameConversions.empty())
        return;
    // Stored name first, requested name second. A pair only lets the type names differ: the node
    // is then read like one of the same type, without a converter.
    static const char* const kAllowed[][2] = {
        {"PPtr<TransformComponent>", "PPtr<Transform>"}, {"PPtr<FileTexture>", "PPtr<Texture2D>"},
        {"PPtr<FileTexture>", "PPtr<Texture>"}, {"PPtr<Animation>", "PPtr<AnimationClip>"},
        {"PPtr<GOComponent>", "PPtr<Component>"}, {"PPtr<Script>", "PPtr<TextAsset>"},
        {"UniqueIdentifier", "GUID"}, {"Vector3f", "Vector2f"}, {"Vector3f", "Vector4f"},
        {"vector_set", "set"}, {"vector_map", "map"}, {"map", "vector"}, {"set", "vector"},
        {"list", "vector"}, {"deque", "vector"}, {"dynamic_array", "vector"}, {"tricky_vector", "vector"},
        {"TypelessData", "dynamic_array"}, {"PPtr<DataTemplate>", "PPtr<Prefab>"},
        {"PPtr<EditorExtension>", "PPtr<Object>"}, {"GUIStyle", "vector"}, {"Generic Mono", "GUIStyle"},
        {"Generic Mono", "RectOffset"}, {"Generic Mono", "GUIStyleState"}, {"PPtr<$Texture2D>", "PPtr<Texture2D>"},
        {"PPtr<$Font>", "PPtr<Font>"}, {"PPtr<AvatarBodyMask>", "PPtr<AvatarMask>"},
        {"AvatarSkeletonMaskElement", "TransformMaskElement"}};
    for (const auto& pair : kAllowed)
        SafeBinaryRead::RegisterAllowTypeNameConversion(pair[0], pair[1]);
}
