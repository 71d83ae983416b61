#pragma once
// OffsetBlobWriter: the transfer function that lays a constant structure out as one
// relocatable blob. It walks the root's Transfer template, places every structure behind an
// offset pointer after the data written so far and writes the self-relative distance into
// the pointer; with copy reduction on, identical pointed-to data is stored once.
//
// A structure T transferred through it provides T::ComputeBlobSize(pointerSize): its byte
// size in a blob whose offset pointers take pointerSize bytes (4, 8 or 12). Fields are written
// in Transfer order, each right after the previous one. Basic values are 1, 2, 4 or 8 bytes;
// arrays hold 4-byte values, bools, offset pointers or 16-byte vector records.
//
// With the running layout (SetRunningLayout, target -2 only) the blob reproduces the process's own
// structures, so that a block of it is used in place: every field is written at its offset in its
// structure (rounded up to its alignment, a structure taking its whole size with its tail
// padding), structures behind pointers are placed at their own alignment with their own size, and
// arrays may hold any structure; T::ComputeBlobSize is then not needed.
#include <cstring>
#include <type_traits>
#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

// Where the writer places a pointed-to value: basic values and pointers on 4 bytes,
// structures on 16.
template<class T>
struct OffsetBlobAlignment
{
    static constexpr size_t value = std::is_arithmetic<T>::value || std::is_enum<T>::value ? 4 : 16;
};
template<class T>
struct OffsetBlobAlignment<OffsetPtr<T> >
{
    static constexpr size_t value = 4;
};

template<class T> struct IsOffsetBlobPointer : std::false_type {};
template<class T> struct IsOffsetBlobPointer<OffsetPtr<T> > : std::true_type {};

// A structure's size in a blob with pointers of pointerSize bytes, from its ComputeBlobSize.
template<class T, class = void>
struct OffsetBlobRecordSize
{
    static constexpr bool kKnown = false;
    static size_t Get(size_t) { return sizeof(T); }
};
template<class T>
struct OffsetBlobRecordSize<T, decltype(void(T::ComputeBlobSize(size_t(0))))>
{
    static constexpr bool kKnown = true;
    static size_t Get(size_t pointerSize) { return T::ComputeBlobSize(pointerSize); }
};

class OffsetBlobWriter
{
public:
    typedef dynamic_array<UInt8, 16> Blob;

    // Where a pointer was written and where its target went; three times 0xFFFFF for a null pointer.
    struct PointerRecord
    {
        UInt32 pointerPosition;
        UInt32 target;
        UInt32 sizeBeforeTarget;  // the blob's size before it was rounded up to the target
        bool HasTarget() const { return target != kNoTarget; }
    };
    enum { kNoTarget = 0xFFFFF };

    // output grows only, zero-filled; option bit kTransferSwapEndian (0x200) writes big-endian;
    // targetPlatform -2 gives every pointer a 4-byte slot after its offset, platforms 19, 22, 24
    // and 25 take 64-bit offsets.
    OffsetBlobWriter(Blob& output, UInt32 options, SInt32 targetPlatform);

    void SetReduceCopies(bool reduce) { m_ReduceCopies = reduce; }
    // Lays structures out as the running process does (see above); needs target -2, whose 8-byte
    // pointer slots are the running OffsetPtr.
    void SetRunningLayout(bool running);
    bool IsRunningLayout() const { return m_RunningLayout; }
    bool HasDebugPointerSlot() const { return m_TargetPlatform == -2; }
    // 4, or 8 on 64-bit targets; plus 4 with the debug slot.
    size_t GetPointerSize() const { return (m_Use64BitOffsets ? 8 : 4) + (HasDebugPointerSlot() ? 4 : 0); }
    bool IsSwapping() const { return m_Swap; }

    template<class T>
    void Transfer(T& data, const char* name, int metaFlags = 0);
    template<class T>
    void Transfer(OffsetPtr<T>& pointer, const char* name, int metaFlags = 0);
    template<class T>
    void Transfer(OffsetPtrArray<T> array, const char* name, int metaFlags = 0);
    // The elements of a blob array whose count field is written on its own (one count shared by
    // several arrays): the offset pointer, then count elements.
    template<class T>
    void TransferArrayData(UInt32 count, OffsetPtr<T>& data, const char* name)
    {
        TransferArrayData(count, data, name, [this](T& element) { Transfer(element, "data"); });
    }
    // The same with each element written by transferElement(element) (a structure that needs
    // something of its owner).
    template<class T, class ElementTransfer>
    void TransferArrayData(UInt32 count, OffsetPtr<T>& data, const char* name, ElementTransfer transferElement);
    // count basic values held in place by the current structure (a fixed array, a vector's
    // lanes), in one copy in native order.
    template<class T>
    void TransferValues(T* values, size_t count);
    // A structure whose fields fields() writes (one that needs something of its owner), placed
    // as Transfer places T.
    template<class T, class Fields>
    void TransferStructure(T& data, Fields fields);
    // The stream transfers' alignment after bytes: with the running layout the write position is
    // rounded up to 4, otherwise fields follow one another as they are.
    void Align() { AlignField(4); }

    // Starts a structure at the blob's end rounded up to alignment (a power of two).
    void Push(size_t size, const void* source, size_t alignment);
    void Pop();
    // Writes an offset: one word on 32-bit targets, two (low then high; high then low when
    // big-endian) on 64-bit ones.
    void WriteOffset(size_t position, UInt32 low, UInt32 high);
    // Writes the pointer at the current position; its target will be the blob's end rounded
    // up to alignment.
    PointerRecord WritePointer(bool hasTarget, size_t alignment);
    // With copy reduction on: when the bytes just placed at the record's target already exist
    // earlier in the blob (at a multiple of alignment, wholly below the cut-back size), points
    // the pointer there and cuts the new copy off.
    void ReduceCopy(const PointerRecord& record, size_t alignment);
    // With the running layout: rounds the current structure's write position up to alignment
    // (the zero-filled gap stays as padding).
    void AlignField(size_t alignment);

private:
    struct Context
    {
        size_t offset;
        size_t position;
        const void* source;
        size_t size;
    };
    enum { kMaxDepth = 64 };

    // Reports a value that does not fit its structure (a blob-size error of the caller).
    void ReportFieldOutside();
    // Where a structure behind a pointer starts: its own alignment with the running layout, else 16.
    template<class T>
    size_t TargetAlignment() const
    {
        if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
            return 4;
        else
            return m_RunningLayout ? (alignof(T) < 4 ? 4 : alignof(T)) : OffsetBlobAlignment<T>::value;
    }
    template<class T>
    size_t ElementSize() const;
    // With the running layout: the current structure's write position, else 0 (nothing to restore).
    size_t CurrentPosition() const { return m_Depth > 0 ? m_Contexts[m_Depth - 1].position : 0; }
    void SetPosition(size_t position);
    template<class T>
    void WriteValue(T value)
    {
        if (m_Swap)
            SwapEndianBytes(value);
        if (m_Depth == 0)
        {
            ReportFieldOutside();
            return;
        }
        Context& top = m_Contexts[m_Depth - 1];
        if (top.position + sizeof(T) > top.size || top.offset + top.position + sizeof(T) > m_Output.size())
        {
            ReportFieldOutside();
            return;
        }
        std::memcpy(m_Output.data() + top.offset + top.position, &value, sizeof(T));
        top.position += sizeof(T);
    }

    Blob& m_Output;
    UInt32 m_Options;
    SInt32 m_TargetPlatform;
    bool m_AllocateNext;
    bool m_ReduceCopies;
    bool m_Use64BitOffsets;
    bool m_Swap;
    bool m_RunningLayout;
    Context m_Contexts[kMaxDepth];
    int m_Depth;
};

template<class T>
void OffsetBlobWriter::Transfer(T& data, const char*, int)
{
    if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "basic value width");
        const bool pushed = m_AllocateNext;
        if (pushed)
            Push((sizeof(T) + 3) & ~size_t(3), &data, 4);
        else
            AlignField(alignof(T));
        WriteValue(data);
        if (pushed)
            Pop();
    }
    else
        TransferStructure(data, [&] { data.Transfer(*this); });
}

template<class T, class Fields>
void OffsetBlobWriter::TransferStructure(T& data, Fields fields)
{
    const bool pushed = m_AllocateNext;
    if (m_RunningLayout)
    {
        size_t start = 0;
        if (pushed)
            Push(sizeof(T), &data, TargetAlignment<T>());
        else
        {
            AlignField(alignof(T));
            start = CurrentPosition();
        }
        fields();
        if (pushed)
            Pop();
        else if (CurrentPosition() > start + sizeof(T))
            ReportFieldOutside();
        else
            SetPosition(start + sizeof(T));
        return;
    }
    AssertMsg(OffsetBlobRecordSize<T>::kKnown || !pushed, "OffsetBlobWriter: a structure without ComputeBlobSize needs the running layout");
    if (pushed)
        Push((OffsetBlobRecordSize<T>::Get(GetPointerSize()) + 15) & ~size_t(15), &data, 16);
    fields();
    if (pushed)
        Pop();
}

template<class T>
void OffsetBlobWriter::Transfer(OffsetPtr<T>& pointer, const char*, int)
{
    const bool pushed = m_AllocateNext;
    if (pushed)
        Push((GetPointerSize() + 3) & ~size_t(3), &pointer, 4);
    else
        AlignField(4);
    // The target lands where its own Push puts it.
    const size_t alignment = TargetAlignment<T>();
    T* target = pointer.Get();
    const PointerRecord record = WritePointer(target != nullptr, alignment);
    if (target != nullptr)
        Transfer(*target, "data");
    ReduceCopy(record, alignment);
    if (pushed)
        Pop();
}

template<class T>
void OffsetBlobWriter::TransferValues(T* values, size_t count)
{
    static_assert(std::is_arithmetic<T>::value, "basic values");
    AssertMsg(!m_AllocateNext, "OffsetBlobWriter: in-place values outside a structure");
    AlignField(alignof(T));
    if (m_Swap || m_Depth == 0)
    {
        for (size_t i = 0; i < count; ++i)
            WriteValue(values[i]);
        return;
    }
    Context& top = m_Contexts[m_Depth - 1];
    const size_t bytes = count * sizeof(T);
    if (top.position + bytes > top.size || top.offset + top.position + bytes > m_Output.size())
    {
        ReportFieldOutside();
        return;
    }
    std::memcpy(m_Output.data() + top.offset + top.position, values, bytes);
    top.position += bytes;
}

template<class T>
size_t OffsetBlobWriter::ElementSize() const
{
    if constexpr (std::is_arithmetic<T>::value)
    {
        static_assert(sizeof(T) == 4 || sizeof(T) == 1, "blob arrays hold 4-byte numbers or bools");
        return sizeof(T);
    }
    else
    {
        constexpr bool kVector = sizeof(T) == 16 && alignof(T) == 16;
        if constexpr (IsOffsetBlobPointer<T>::value)
            return GetPointerSize();
        else if constexpr (kVector)
            return 16;
        else
        {
            AssertMsg(m_RunningLayout, "OffsetBlobWriter: arrays of structures other than 16-byte vectors need the running layout");
            return sizeof(T);
        }
    }
}

template<class T>
void OffsetBlobWriter::Transfer(OffsetPtrArray<T> array, const char* name, int)
{
    Transfer(array.count, "size");
    TransferArrayData(array.count, array.data, name);
}

template<class T, class ElementTransfer>
void OffsetBlobWriter::TransferArrayData(UInt32 count, OffsetPtr<T>& data, const char*, ElementTransfer transferElement)
{
    const size_t alignment = TargetAlignment<T>();
    AlignField(4);
    T* elements = data.Get();
    const bool hasTarget = count != 0 && elements != nullptr;
    const PointerRecord record = WritePointer(hasTarget, alignment);
    if (hasTarget)
    {
        Push(size_t(count) * ElementSize<T>(), elements, alignment);
        if (std::is_arithmetic<T>::value && !m_Swap && m_Depth > 0)
        {
            // Native-order values: the elements' bytes as they are, in one copy.
            Context& top = m_Contexts[m_Depth - 1];
            if (top.offset + top.size <= m_Output.size())
                std::memcpy(m_Output.data() + top.offset, elements, top.size);
            else
                ReportFieldOutside();
            top.position = top.size;
        }
        else
            for (UInt32 i = 0; i < count; ++i)
                transferElement(elements[i]);
        Pop();
    }
    ReduceCopy(record, alignment);
}

// Builds the blob of a root constant structure (options 0, target -2) and returns a copy
// allocated under label with 16-byte alignment (free with free_alloc_internal), with its size.
void* CopyBlobToMemory(const OffsetBlobWriter::Blob& blob, MemLabelId label, size_t& outSize);

template<class T>
T* BuildConstantBlob(T& root, MemLabelId label, size_t& outSize)
{
    OffsetBlobWriter::Blob blob(kMemSerialization);
    OffsetBlobWriter writer(blob, 0, -2);
    writer.Transfer(root, "Base");
    return static_cast<T*>(CopyBlobToMemory(blob, label, outSize));
}
