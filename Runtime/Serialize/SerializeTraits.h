#pragma once
// How each field type is transferred: basic values, class values with a
// Transfer member, containers (count then elements), strings (array then Align)
// and persistent pointers. Every transfer function dispatches through these
// traits, so a class describes its fields once.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Utilities/dynamic_array.h"

// The stored form of a class value: the fewest bytes one takes (bounds of stored counts),
// and whether its stored bytes are its memory, 32-bit words that byte-swapped data swaps
// one by one (kKeepByteOrder: the words stay in memory order there too), so that arrays
// of it are read as one block.
template<class T>
struct StoredRecordLayout
{
    static constexpr int kMinimumSize = 1;
    static constexpr bool kBlock = false;
    static constexpr bool kKeepByteOrder = false;
};

struct Vector2f;
struct Vector3f;
struct Vector4f;
struct Quaternionf;
struct ColorRGBAf;
struct PackedColor32;
struct Rectf;
struct BitField;
class Matrix4x4f;
class AABB;
#define VORNA_STORED_RECORD(TYPE, SIZE, BLOCK, KEEP_ORDER)     \
    template<>                                                \
    struct StoredRecordLayout<TYPE>                           \
    {                                                         \
        static constexpr int kMinimumSize = SIZE;             \
        static constexpr bool kBlock = BLOCK;                 \
        static constexpr bool kKeepByteOrder = KEEP_ORDER;    \
    };
VORNA_STORED_RECORD(Vector2f, 8, true, false)
VORNA_STORED_RECORD(Vector3f, 12, true, false)
VORNA_STORED_RECORD(Vector4f, 16, true, false)
VORNA_STORED_RECORD(Quaternionf, 16, true, false)
VORNA_STORED_RECORD(ColorRGBAf, 16, true, false)
VORNA_STORED_RECORD(Rectf, 16, true, false)
VORNA_STORED_RECORD(BitField, 4, true, false)
VORNA_STORED_RECORD(PackedColor32, 4, true, true)
// Stored row by row over column-major memory: element by element.
VORNA_STORED_RECORD(Matrix4x4f, 64, false, false)
VORNA_STORED_RECORD(AABB, 24, true, false)
#undef VORNA_STORED_RECORD

// Class values: the type's name, its own Transfer.
template<class T>
struct SerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    static constexpr bool IsBasicType() { return false; }
    // The fewest bytes one stored element of this type can take (bounds of stored counts).
    static constexpr int MinimumStoredSize() { return StoredRecordLayout<T>::kMinimumSize; }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

#define VORNA_BASIC_SERIALIZE_TRAITS(TYPE, NAME)                                               \
    template<>                                                                                \
    struct SerializeTraits<TYPE>                                                              \
    {                                                                                         \
        static const char* GetTypeString() { return NAME; }                                   \
        static constexpr bool IsBasicType() { return true; }                                  \
        static constexpr int MinimumStoredSize() { return int(sizeof(TYPE)); }                \
        template<class TransferFunction>                                                      \
        static void Transfer(TYPE& data, TransferFunction& transfer) { transfer.TransferBasicData(data); } \
    };
VORNA_BASIC_SERIALIZE_TRAITS(bool, "bool")
VORNA_BASIC_SERIALIZE_TRAITS(char, "char")
VORNA_BASIC_SERIALIZE_TRAITS(signed char, "SInt8")
VORNA_BASIC_SERIALIZE_TRAITS(unsigned char, "UInt8")
VORNA_BASIC_SERIALIZE_TRAITS(short, "SInt16")
VORNA_BASIC_SERIALIZE_TRAITS(unsigned short, "UInt16")
VORNA_BASIC_SERIALIZE_TRAITS(int, "SInt32")
VORNA_BASIC_SERIALIZE_TRAITS(unsigned int, "UInt32")
VORNA_BASIC_SERIALIZE_TRAITS(long, "SInt64")
VORNA_BASIC_SERIALIZE_TRAITS(unsigned long, "UInt64")
VORNA_BASIC_SERIALIZE_TRAITS(long long, "SInt64")
VORNA_BASIC_SERIALIZE_TRAITS(unsigned long long, "UInt64")
VORNA_BASIC_SERIALIZE_TRAITS(float, "float")
VORNA_BASIC_SERIALIZE_TRAITS(double, "double")
#undef VORNA_BASIC_SERIALIZE_TRAITS

// Containers: a 32-bit count then the elements; byte arrays and strings align after.
template<class Container, bool kAlignAfter>
struct SerializeTraitsForArray
{
    static constexpr bool IsBasicType() { return false; }
    static constexpr int MinimumStoredSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, 0);
        if (kAlignAfter)
            transfer.Align();
    }
};

template<class T, class A>
struct SerializeTraits<std::vector<T, A> > : SerializeTraitsForArray<std::vector<T, A>, sizeof(T) == 1>
{
    static const char* GetTypeString() { return "vector"; }
};

template<class T, int kAlign>
struct SerializeTraits<dynamic_array<T, kAlign> > : SerializeTraitsForArray<dynamic_array<T, kAlign>, sizeof(T) == 1>
{
    static const char* GetTypeString() { return "vector"; }
};

// Strings: arrays of "char" (hidden array node), aligned after the bytes.
template<class Tr, class A>
struct SerializeTraits<std::basic_string<char, Tr, A> >
{
    typedef std::basic_string<char, Tr, A> String;
    static const char* GetTypeString() { return "string"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr int MinimumStoredSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(String& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kMetaHidden);
        transfer.Align();
    }
};

template<class A, class B>
struct SerializeTraits<std::pair<A, B> >
{
    static const char* GetTypeString() { return "pair"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr int MinimumStoredSize() { return SerializeTraits<A>::MinimumStoredSize() + SerializeTraits<B>::MinimumStoredSize(); }
    template<class TransferFunction>
    static void Transfer(std::pair<A, B>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// Maps, multimaps and sets are transferred as arrays of their elements (pairs for maps).
template<class Container, class Element>
struct SerializeTraitsForAssociative
{
    static constexpr bool IsBasicType() { return false; }
    static constexpr int MinimumStoredSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        std::vector<Element> flat(data.begin(), data.end());
        transfer.TransferSTLStyleArray(flat, 0);
        if (transfer.IsReading() || transfer.IsReadingPPtr())
        {
            // One by one, so that a multimap keeps equal keys in their stored order.
            data.clear();
            for (const Element& element : flat)
                data.insert(element);
        }
    }
};

template<class K, class V, class C, class A>
struct SerializeTraits<std::map<K, V, C, A> > : SerializeTraitsForAssociative<std::map<K, V, C, A>, std::pair<K, V> >
{
    static const char* GetTypeString() { return "map"; }
};

template<class K, class V, class C, class A>
struct SerializeTraits<std::multimap<K, V, C, A> >
    : SerializeTraitsForAssociative<std::multimap<K, V, C, A>, std::pair<K, V> >
{
    static const char* GetTypeString() { return "map"; }
};

template<class K, class C, class A>
struct SerializeTraits<std::set<K, C, A> > : SerializeTraitsForAssociative<std::set<K, C, A>, K>
{
    static const char* GetTypeString() { return "set"; }
};

// Persistent pointers: one instance-ID word in memory, (m_FileID, m_PathID) stored.
template<class T>
struct SerializeTraits<PPtr<T> >
{
    static const char* GetTypeString() { return T::GetPPtrTypeString(); }
    static constexpr bool IsBasicType() { return false; }
    static constexpr int MinimumStoredSize() { return 8; }
    template<class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        int instanceID = data.GetInstanceID();
        transfer.TransferPPtr(instanceID);
        if (transfer.IsReadingPPtr())
            data.SetInstanceID(instanceID);
    }
};

template<class T>
struct SerializeTraits<ImmediatePtr<T> >
{
    static const char* GetTypeString() { return T::GetPPtrTypeString(); }
    static constexpr bool IsBasicType() { return false; }
    static constexpr int MinimumStoredSize() { return 8; }
    template<class TransferFunction>
    static void Transfer(ImmediatePtr<T>& data, TransferFunction& transfer)
    {
        int instanceID = data.GetInstanceID();
        transfer.TransferPPtr(instanceID);
        if (transfer.IsReadingPPtr())
            data.AssignInstanceID(instanceID);
    }
};

// Reads the raw bytes of a container's elements in one piece when that is sound.
template<class Container>
constexpr bool IsRawElementArray()
{
    return SerializeTraits<typename Container::value_type>::IsBasicType();
}
