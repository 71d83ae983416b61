#pragma once
// The building blocks of Kinemo constant blobs and their transfer rules: float4, xform, static
// arrays, OffsetPtrArray::Resize, and the templates that describe, read, write and visit offset
// pointers and blob arrays. The owner puts its KinemoAllocator into the transfer's user data
// before transferring a blob; every pointee and array of the transfer comes from it.
//
// Stored counts are checked against the bytes that remain before anything is allocated; a
// failed allocation stores count 0 and fails the read.
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>
#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/OffsetBlobWriter.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/kinemo/KinemoAllocator.h"

// The running transfer function's kind.
template<class TF> struct KinemoTransferKind { static constexpr bool kStreamRead = false, kStreamWrite = false; };
template<bool k> struct KinemoTransferKind<StreamedBinaryRead<k> > { static constexpr bool kStreamRead = true, kStreamWrite = false; };
template<bool k> struct KinemoTransferKind<StreamedBinaryWrite<k> > { static constexpr bool kStreamRead = false, kStreamWrite = true; };
template<class TF> constexpr bool KinemoIsProxy() { return std::is_same<TF, ProxyTransfer>::value; }
template<class TF> constexpr bool KinemoIsRemap() { return std::is_same<TF, RemapPPtrTransfer>::value; }
template<class TF> constexpr bool KinemoIsSafeRead() { return std::is_same<TF, SafeBinaryRead>::value; }
template<class TF> constexpr bool KinemoIsStreamRead() { return KinemoTransferKind<TF>::kStreamRead; }
template<class TF> constexpr bool KinemoIsStreamWrite() { return KinemoTransferKind<TF>::kStreamWrite; }
template<class TF> constexpr bool KinemoIsBlobWriter() { return std::is_same<TF, OffsetBlobWriter>::value; }

struct alignas(16) float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    float4() = default;
    float4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static const char* GetTypeString() { return "float4"; }
    // A read fills a zeroed temporary and stores all four lanes, so an absent member reads 0.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (KinemoIsBlobWriter<TransferFunction>())
            transfer.TransferValues(&x, 4);
        else if constexpr (KinemoIsStreamRead<TransferFunction>() || KinemoIsSafeRead<TransferFunction>())
        {
            float4 v;
            transfer.Transfer(v.x, "x");
            transfer.Transfer(v.y, "y");
            transfer.Transfer(v.z, "z");
            transfer.Transfer(v.w, "w");
            *this = v;
        }
        else
        {
            transfer.Transfer(x, "x");
            transfer.Transfer(y, "y");
            transfer.Transfer(z, "z");
            transfer.Transfer(w, "w");
        }
    }
};

// Translation, rotation quaternion (x, y, z, w) and scale; default is the identity.
struct alignas(16) xform
{
    float4 t{0.0f, 0.0f, 0.0f, 0.0f};
    float4 q{0.0f, 0.0f, 0.0f, 1.0f};
    float4 s{1.0f, 1.0f, 1.0f, 1.0f};
    static const char* GetTypeString() { return "xform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};

template<> struct StoredRecordLayout<float4> { static constexpr int kMinimumSize = 16; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };
template<> struct StoredRecordLayout<xform> { static constexpr int kMinimumSize = 48; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };

// Alignment of blob elements: 16 for vector records, 4 for numbers and 4-byte-field records.
template<class T>
struct KinemoBlobAlignment { static constexpr size_t value = alignof(T) < 4 ? 4 : alignof(T); };

// The allocator an owner put into the transfer's user data.
template<class TransferFunction>
KinemoAllocator* GetKinemoAllocator(TransferFunction& transfer)
{
    return static_cast<KinemoAllocator*>(transfer.GetUserData());
}

// One default record from the allocator (Track, then Allocate); null on failure.
template<class T>
T* KinemoNewRecords(KinemoAllocator* allocator, size_t n)
{
    if (allocator == nullptr || n == 0 || n > SIZE_MAX / sizeof(T))
        return nullptr;
    allocator->Track(n * sizeof(T), n, KinemoBlobAlignment<T>::value, "unknow", nullptr, 0);
    T* p = static_cast<T*>(allocator->Allocate(n * sizeof(T), KinemoBlobAlignment<T>::value));
    if (p != nullptr)
        for (size_t i = 0; i < n; ++i)
            new (p + i) T();
    return p;
}

template<class T>
bool OffsetPtrArray<T>::Resize(UInt32 n)
{
    count = n;
    if (n == 0)
    {
        data.Set(nullptr);
        return true;
    }
    T* elements = KinemoNewRecords<T>(allocator, n);
    data.Set(elements);
    if (elements == nullptr)
    {
        count = 0;
        return false;
    }
    return true;
}

// A fixed number N of elements stored inline, transferred as "staticvector".
template<class T, UInt32 N>
struct StaticArray
{
    T m_Data[N];
    StaticArray() : m_Data() {}
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    static constexpr UInt32 size() { return N; }
};

// The bytes an owner reserves before transferring a blob whose byte size it stored: a reader
// takes the stored size as a hint capped at the object's stored bytes times the most arena bytes
// one stored byte of that blob can become (its records hold offset pointers the stream lacks),
// so a damaged size never reserves more than the data could describe; writers and describers
// take it as it stands.
template<class TransferFunction>
size_t KinemoReserveSizeHint(TransferFunction& transfer, UInt32 storedSize, size_t arenaBytesPerStoredByte = 1)
{
    if constexpr (KinemoIsStreamRead<TransferFunction>() || KinemoIsSafeRead<TransferFunction>())
    {
        const size_t objectBytes = transfer.GetCachedReader().GetRangeSize();
        const size_t cap = objectBytes > SIZE_MAX / arenaBytesPerStoredByte ? SIZE_MAX : objectBytes * arenaBytesPerStoredByte;
        return storedSize < cap ? size_t(storedSize) : cap;
    }
    else
    {
        (void)transfer;
        return storedSize;
    }
}

// Marks the running read failed: the rest of the object reads as out of range.
template<class TransferFunction>
void KinemoFailRead(TransferFunction& transfer)
{
    CachedReader& cache = transfer.GetCachedReader();
    cache.CheckReadable(cache.GetPosition(), ~size_t(0) - cache.GetPosition());
}

// Offset pointer field: described from a default temporary; otherwise a null pointer first gets
// a default pointee, then the pointee is transferred in place (the stream holds only its fields).
template<class T, class TransferFunction>
void TransferOffsetPtr(OffsetPtr<T>& pointer, const char* name, TransferFunction& transfer)
{
    if constexpr (KinemoIsProxy<TransferFunction>())
    {
        T temporary{};
        transfer.BeginTransfer(name, "OffsetPtr", &pointer, 0);
        transfer.Transfer(temporary, "data");
        transfer.EndTransfer();
    }
    else if constexpr (KinemoIsRemap<TransferFunction>())
    {
        T temporary{};
        transfer.Transfer(temporary, "data");
    }
    else if constexpr (KinemoIsSafeRead<TransferFunction>())
    {
        ConversionFunction* converter = nullptr;
        const int found = transfer.BeginTransfer(name, "OffsetPtr", &converter);
        if (found == 0)
            return;
        if (pointer.IsNull())
            pointer.Set(KinemoNewRecords<T>(GetKinemoAllocator(transfer), 1));
        if (pointer.IsNull())
            KinemoFailRead(transfer);
        else if (found > 0)
            transfer.Transfer(*pointer.Get(), "data");
        transfer.EndTransfer();
    }
    else
    {
        if (pointer.IsNull())
            pointer.Set(KinemoNewRecords<T>(GetKinemoAllocator(transfer), 1));
        if (pointer.IsNull())
        {
            if constexpr (KinemoIsStreamRead<TransferFunction>())
                KinemoFailRead(transfer);
            return;
        }
        transfer.Transfer(*pointer.Get(), name);
    }
}

// Element of a blob array of offset pointers: "OffsetPtr" with one child "data" of the record's
// type, described from a default temporary; otherwise a null element first gets a default record,
// then the record's fields are transferred in place (the stream holds only them).
template<class T>
struct SerializeTraits<OffsetPtr<T> >
{
    static const char* GetTypeString() { return "OffsetPtr"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr int MinimumStoredSize() { return SerializeTraits<T>::MinimumStoredSize(); }
    template<class TransferFunction>
    static void Transfer(OffsetPtr<T>& pointer, TransferFunction& transfer)
    {
        if constexpr (KinemoIsProxy<TransferFunction>() || KinemoIsRemap<TransferFunction>())
        {
            T temporary{};
            transfer.Transfer(temporary, "data");
        }
        else
        {
            if (pointer.IsNull())
                pointer.Set(KinemoNewRecords<T>(GetKinemoAllocator(transfer), 1));
            if (pointer.IsNull())
            {
                if constexpr (!KinemoIsStreamWrite<TransferFunction>())
                    KinemoFailRead(transfer);
                return;
            }
            transfer.Transfer(*pointer.Get(), "data");
        }
    }
};

// The elements of a blob array as a container, for the safe reader's array walk.
template<class T>
struct KinemoBlobArrayContainer
{
    typedef T value_type;
    OffsetPtrArray<T>& view;
    bool failed = false;
    void resize(size_t n)
    {
        if (n > UINT32_MAX || !view.Resize(UInt32(n)))
            failed = true;
    }
    T* begin() { return view.data.Get(); }
    T* end() { return view.data.Get() + (view.data.IsNull() ? 0 : view.count); }
};

// Blob array field: "vector" over the generic array form; stream form a UInt32 count then the
// elements, with no alignment after; the blob writer lays out the count, the pointer and its elements.
template<class T, class TransferFunction>
void TransferBlobArray(OffsetPtrArray<T> view, const char* name, TransferFunction& transfer)
{
    if constexpr (KinemoIsBlobWriter<TransferFunction>())
        transfer.Transfer(view, name);
    else if constexpr (KinemoIsProxy<TransferFunction>())
    {
        std::vector<T> temporary;
        transfer.BeginTransfer(name, "vector", &view.count, 0);
        transfer.TransferSTLStyleArray(temporary);
        transfer.EndTransfer();
    }
    else if constexpr (KinemoIsRemap<TransferFunction>())
    {
    }
    else if constexpr (KinemoIsStreamWrite<TransferFunction>())
    {
        UInt32 n = view.data.IsNull() ? 0 : view.count;
        transfer.Transfer(n, "size");
        T* elements = view.data.Get();
        for (UInt32 i = 0; i < n; ++i)
            transfer.Transfer(elements[i], "data");
    }
    else if constexpr (KinemoIsStreamRead<TransferFunction>())
    {
        view.allocator = GetKinemoAllocator(transfer);
        const int n = transfer.ReadElementCount(SerializeTraits<T>::MinimumStoredSize());
        if (n < 0)
            return;
        if (!view.Resize(UInt32(n)))
        {
            KinemoFailRead(transfer);
            return;
        }
        T* elements = view.data.Get();
        if constexpr (std::is_arithmetic<T>::value && sizeof(T) == 4)
        {
            // One direct copy of the elements; swapped order swaps each word afterwards.
            if (n != 0)
                transfer.ReadDirect(elements, size_t(n) * 4);
            if (transfer.ConvertEndianess())
                for (int i = 0; i < n; ++i)
                    SwapEndianBytes(elements[i]);
        }
        else
        {
            for (int i = 0; i < n; ++i)
                transfer.Transfer(elements[i], "data");
        }
    }
    else
    {
        ConversionFunction* converter = nullptr;
        const int found = transfer.BeginTransfer(name, "vector", &converter);
        if (found == 0)
            return;
        view.allocator = GetKinemoAllocator(transfer);
        KinemoBlobArrayContainer<T> container{view};
        transfer.TransferSTLStyleArray(container);
        if (container.failed)
            KinemoFailRead(transfer);
        transfer.EndTransfer();
    }
}

// Static array field: "staticvector"; the stream holds a UInt32 count then the elements. Only
// the first min(count, N) are stored; a surplus (never written by the engine) is read and
// discarded after the count was checked against the remaining bytes. The blob writer lays out the
// N elements in place, as the record holds them.
template<class T, UInt32 N, class TransferFunction>
void TransferStaticArray(StaticArray<T, N>& array, const char* name, TransferFunction& transfer)
{
    if constexpr (KinemoIsBlobWriter<TransferFunction>())
    {
        (void)name;
        if constexpr (std::is_arithmetic<T>::value)
            transfer.TransferValues(array.m_Data, N);
        else
            for (UInt32 i = 0; i < N; ++i)
                transfer.Transfer(array.m_Data[i], "data");
    }
    else if constexpr (KinemoIsProxy<TransferFunction>())
    {
        std::vector<T> temporary;
        transfer.BeginTransfer(name, "staticvector", &array, 0);
        transfer.TransferSTLStyleArray(temporary);
        transfer.EndTransfer();
    }
    else if constexpr (KinemoIsRemap<TransferFunction>())
    {
    }
    else if constexpr (KinemoIsStreamWrite<TransferFunction>())
    {
        UInt32 n = N;
        transfer.Transfer(n, "size");
        for (UInt32 i = 0; i < N; ++i)
            transfer.Transfer(array.m_Data[i], "data");
    }
    else if constexpr (KinemoIsStreamRead<TransferFunction>())
    {
        const int n = transfer.ReadElementCount(SerializeTraits<T>::MinimumStoredSize());
        if (n < 0)
            return;
        for (int i = 0; i < n; ++i)
        {
            if (UInt32(i) < N)
                transfer.Transfer(array.m_Data[i], "data");
            else
            {
                T surplus{};
                transfer.Transfer(surplus, "data");
            }
        }
    }
    else
    {
        ConversionFunction* converter = nullptr;
        const int found = transfer.BeginTransfer(name, "staticvector", &converter);
        if (found == 0)
            return;
        int n = 0;
        if (transfer.BeginArrayTransfer("Array", "Array", n))
        {
            for (int i = 0; i < n && UInt32(i) < N; ++i)
                transfer.Transfer(array.m_Data[i], "data");
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
}
