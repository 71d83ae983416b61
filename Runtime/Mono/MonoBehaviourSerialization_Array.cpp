// Arrays and List<T> fields of script classes. Sections: resolving the array or list;
// arrays of values, strings, references, RectOffsets and styles through a temporary native
// buffer; arrays of script objects walked in place; the dispatch by element.
// Stored counts come from outside data: every reader bounds them by the bytes left
// before a buffer or managed array is sized (the streamed reader through its element
// count check, the safe reader through its array check).
#include <cstring>
#include <vector>
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingTypeKinds.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// ---------------------------------------------------------------- resolving the field
namespace
{
// An array field, or a list reduced to its item array: owner holds `field`, the managed
// array; count points at the list's element count (null for an array).
struct ScriptArrayField
{
    MonoObject* owner = nullptr;
    MonoClassField* field = nullptr;
    MonoClass* elementClass = nullptr;
    // The kind is read from the element class's own type, so an enumeration shows up as a value
    // type here and its integer width has to be asked for separately in the dispatch.
    int elementKind = 0;
    // An address inside the list object itself, so it is usable only as long as that object
    // exists; writing through it changes the list's size directly, without running any List<T>
    // method.
    int32_t* count = nullptr;
    // The list object and the owner's list field, stored back after the transfer.
    MonoObject* list = nullptr;
    MonoObject* listOwner = nullptr;
    MonoClassField* listField = nullptr;

    // The field is read again at each call, so after Store or a resize the callers see the new
    // array and not one they fetched earlier.
    MonoArray* GetArray() const { return reinterpret_cast<MonoArray*>(GetScriptFieldObject(owner, field)); }
    // Elements in use: the list's count (never past its item array), else the array's length.
    size_t GetCount() const
    {
        // A missing array has length 0, which makes the result 0 whatever the list's size field
        // says. With 8 slots a size of 3 gives 3, a size of 12 gives 8 and a negative size gives
        // 0, so loops up to this count stay inside the item array.
        MonoArray* array = GetArray();
        const size_t length = array != nullptr ? GetScriptingArrayLength(array) : 0;
        if (count == nullptr)
            return length;
        return *count < 0 ? 0 : (size_t(*count) < length ? size_t(*count) : length);
    }
    // Puts the array in its field and, for a list, sets the size with it: the two have to change
    // together, since the size decides how many slots count as elements. Callers pass an element
    // count no larger than the array's length.
    void Store(MonoArray* array, size_t elements) const
    {
        SetScriptFieldObject(owner, field, array);
        if (count != nullptr)
            *count = int32_t(elements);
    }
};

bool IsListClass(MonoClass* klass)
{
    // The name alone would also match a script's own generic class called List, so the class must
    // come from the core library too; the code below relies on that library's private field names.
    return klass != nullptr && std::strcmp(mono_class_get_name(klass), "List`1") == 0 &&
           mono_class_get_image(klass) == mono_get_corlib();
}

// Reduces both field kinds to one shape, so that the transfer functions below need not know
// whether they fill an array or a list. On false, out may be partly filled and must not be used.
bool ResolveScriptArrayField(int typeKind, MonoType* fieldType, MonoClassField* field, MonoObject* owner,
                             ScriptArrayField& out)
{
    MonoType* arrayType = fieldType;
    out.owner = owner;
    out.field = field;
    if (typeKind == kScriptingTypeGenericInst)
    {
        MonoClass* listClass = mono_class_from_mono_type(fieldType);
        if (!IsListClass(listClass))
            return false;
        // The list is worked on through its private fields: _items holds the managed array and
        // _size the number of slots in use. If the runtime's List<T> lacks either one, the field
        // is left out of the transfer.
        MonoClassField* items = mono_class_get_field_from_name(listClass, "_items");
        MonoClassField* size = mono_class_get_field_from_name(listClass, "_size");
        if (items == nullptr || size == nullptr)
            return false;
        // A null list is replaced by a constructed one, so that there is an item array to read or
        // fill. It is not yet in the owner's field; TransferScriptArray stores it once the
        // dispatch is done. Without an owner, as when only types are described, no list is made.
        MonoObject* list = GetScriptFieldObject(owner, field);
        if (list == nullptr && owner != nullptr)
            list = NewScriptObjectConstructed(listClass);
        out.listOwner = owner;
        out.listField = field;
        out.list = list;
        // From here on the list takes the owner's place and _items the field's place, so GetArray
        // and Store act on the item array.
        out.owner = list;
        out.field = items;
        // For a reference class Mono's field offset counts from the start of the object, header
        // included, so it is added to the object pointer as it is.
        out.count = list != nullptr ? reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + mono_field_get_offset(size))
                                    : nullptr;
        // The type of _items in the closed generic class is T[] with T filled in, so the element
        // class can be taken from it just as from a plain array field.
        arrayType = mono_field_get_type(items);
        if (mono_type_get_type(arrayType) != kScriptingTypeSZArray)
            return false;
    }
    out.elementClass = mono_type_get_class(arrayType);
    if (out.elementClass == nullptr)
        return false;
    out.elementKind = mono_type_get_type(mono_class_get_type(out.elementClass));
    return true;
}

MonoArray* NewScriptArray(MonoClass* elementClass, size_t count)
{
    // The runtime clears a new array, so reference elements start out null and have to be created
    // or stored by the caller.
    return mono_array_new(mono_domain_get(), elementClass, count);
}

// Whether a new managed array must take `count` elements: always for the streamed readers,
// for the others when there is none or the element count changes.
template<class TransferFunction>
bool NeedsNewArray(MonoArray* current, size_t count, const ScriptArrayField& a)
{
    if constexpr (IsStreamedRead<TransferFunction>())
        return true;
    // The comparison is with the elements in use, not the array's length: a list with 3 of 8 slots
    // in use keeps its item array when 3 elements are read and gets a new array of 5 when 5 are
    // read. A null array gets a new one even for 0 elements, so the field then holds an empty
    // array.
    return current == nullptr || a.GetCount() != count;
}

// Transfers the buffer as the engine's vector; false when a streamed read met a bad count
// or ran past the data, so the field keeps its value.
template<class Container, class TransferFunction>
bool TransferScriptBuffer(Container& buffer, const char* name, int flags, TransferFunction& transfer)
{
    if constexpr (IsStreamedRead<TransferFunction>())
    {
        // The streamed formats carry no names or flags, so the vector is read directly, and the
        // result can be checked before anything reaches the managed field.
        const bool read = transfer.ReadArray(buffer);
        // One-byte elements can end off the stream's alignment, so the reader is moved on to the
        // next boundary before the following field is read.
        if (sizeof(typename Container::value_type) == 1)
            transfer.Align();
        return read && !transfer.GetCachedReader().IsOutOfBounds();
    }
    else
    {
        transfer.Transfer(buffer, name, flags);
        return true;
    }
}

// ---------------------------------------------------------------- arrays of plain values
template<class T>
using ScriptArrayBuffer = std::vector<T, stl_allocator<T, kMemMonoId, 16> >;

// Whether the stored elements are their memory, so that the streamed readers read them
// straight into the new managed array (32-bit words swapped one by one in swapped data).
template<class T>
constexpr bool IsStoredAsMemory()
{
    return SerializeTraits<T>::IsBasicType() || StoredRecordLayout<T>::kBlock;
}

template<class T, bool kSwap>
void ReadStoredElements(const ScriptArrayField& a, int count, StreamedBinaryRead<kSwap>& transfer)
{
    CachedReader& cache = transfer.GetCachedReader();
    const size_t bytes = size_t(count) * sizeof(T);
    // The elements are read into a fresh array that nothing else refers to yet. The array in the
    // field stays as it was until the read is known to have succeeded.
    MonoArray* array = a.owner != nullptr ? NewScriptArray(a.elementClass, size_t(count)) : nullptr;
    if (array == nullptr)
    {
        cache.Skip(int(bytes));
        return;
    }
    unsigned char* elements = GetScriptingArrayData<unsigned char>(array);
    if (bytes != 0)
        cache.Read(elements, bytes);
    // Swapping goes by 32-bit word and not by element, which suits structs made of 4-byte members:
    // two Vector3f are 24 bytes, hence 6 swaps. Single bytes, and types whose layout record asks
    // to keep their byte order, are left as read.
    if constexpr (kSwap && sizeof(T) > 1 && !StoredRecordLayout<T>::kKeepByteOrder)
        for (size_t i = 0; i < bytes; i += 4)
        {
            uint32_t word;
            // Copying through a local word avoids accessing the byte buffer through a pointer of
            // another type.
            std::memcpy(&word, elements + i, 4);
            SwapEndianBytes(word);
            std::memcpy(elements + i, &word, 4);
        }
    if (sizeof(T) == 1)
        transfer.Align();
    // Only a read that stayed within the data is stored; otherwise the new array is dropped and
    // the field and the list's size keep their earlier values.
    if (!cache.IsOutOfBounds())
        a.Store(array, size_t(count));
}

// Elements of T stored in the managed array exactly as in memory (int, float, byte and
// the math types, whose managed layouts equal the native ones).
template<class T, class TransferFunction>
void TransferPlainArray(const ScriptArrayField& a, const char* name, int flags, TransferFunction& transfer)
{
    // Plain values hold no object references, so remapping has nothing to visit here.
    if constexpr (IsRemap<TransferFunction>())
        return;
    else if constexpr (IsStreamedRead<TransferFunction>() && IsStoredAsMemory<T>())
    {
        // The swap loop in ReadStoredElements steps by 4 bytes; a size such as 6 would make it run
        // past the end of an odd-length array.
        static_assert(sizeof(T) == 1 || sizeof(T) % 4 == 0, "bytes or 32-bit words");
        if (mono_class_array_element_size(a.elementClass) != int(sizeof(T)))
            return;
        // The count is checked against the bytes left, using the smallest stored size of an
        // element, and a negative result means it was refused. This comes before the byte size is
        // computed and the array made, so a bad count cannot ask for a huge allocation.
        const int count = transfer.ReadElementCount(SerializeTraits<T>::MinimumStoredSize());
        if (count >= 0)
            ReadStoredElements<T>(a, count, transfer);
    }
    else
    {
        // The copies below move whole blocks of T, so a managed element of another size would be
        // read or written past its end; such a field is left alone.
        if (mono_class_array_element_size(a.elementClass) != int(sizeof(T)))
            return;
        MonoArray* array = a.GetArray();
        ScriptArrayBuffer<T> buffer;
        // The safe reader also starts from the current elements, so if the transfer leaves the
        // buffer untouched, the same values are written back. The streamed readers replace the
        // whole content and the type tree needs no values, so neither fills the buffer.
        if constexpr (!IsStreamedRead<TransferFunction>() && !IsProxyTransfer<TransferFunction>())
        {
            buffer.resize(a.GetCount());
            if (!buffer.empty())
                std::memcpy(buffer.data(), GetScriptingArrayData<T>(array), buffer.size() * sizeof(T));
        }
        const bool read = TransferScriptBuffer(buffer, name, flags, transfer);
        if constexpr (IsReadingTransfer<TransferFunction>())
        {
            if (!read || a.owner == nullptr)
                return;
            if (NeedsNewArray<TransferFunction>(array, buffer.size(), a))
                array = NewScriptArray(a.elementClass, buffer.size());
            if (array == nullptr)
                return;
            // When a list's item array is reused, only the slots in use are overwritten; spare
            // slots behind them keep what they held.
            if (!buffer.empty())
                std::memcpy(GetScriptingArrayData<T>(array), buffer.data(), buffer.size() * sizeof(T));
            a.Store(array, buffer.size());
        }
    }
}

// ---------------------------------------------------------------- arrays of strings
template<class TransferFunction>
void TransferStringArray(const ScriptArrayField& a, const char* name, TransferFunction& transfer)
{
    if constexpr (IsRemap<TransferFunction>())
        return;
    else
    {
        MonoArray* array = a.GetArray();
        ScriptArrayBuffer<EngineString> buffer;
        if constexpr (!IsStreamedRead<TransferFunction>() && !IsProxyTransfer<TransferFunction>())
        {
            // The strings are converted to native copies, so the engine's own vector transfer can
            // handle them. As with plain values, the safe reader is given the current strings to
            // start from.
            const size_t count = a.GetCount();
            buffer.reserve(count);
            for (size_t i = 0; i < count; ++i)
                buffer.push_back(ScriptingStringToCpp(GetScriptingArrayData<MonoString*>(array)[i]));
        }
        const bool read = TransferScriptBuffer(buffer, name, kScriptFieldMetaFlags, transfer);
        if constexpr (IsReadingTransfer<TransferFunction>())
        {
            if (!read || a.owner == nullptr)
                return;
            if (NeedsNewArray<TransferFunction>(array, buffer.size(), a))
                array = NewScriptArray(mono_get_string_class(), buffer.size());
            if (array == nullptr)
                return;
            MonoString** elements = GetScriptingArrayData<MonoString*>(array);
            // A new managed string is made for each element, even when the array is reused.
            // References are stored through the helper and not by a raw copy, because the garbage
            // collector may need to be told of them.
            for (size_t i = 0; i < buffer.size(); ++i)
                StoreScriptingArrayReference(array, &elements[i], reinterpret_cast<MonoObject*>(CppStringToScripting(buffer[i])));
            a.Store(array, buffer.size());
        }
    }
}

// ---------------------------------------------------------------- arrays of references
template<class TransferFunction>
void TransferReferenceArray(const ScriptArrayField& a, const char* name, TransferFunction& transfer)
{
    MonoArray* array = a.GetArray();
    if constexpr (IsProxyTransfer<TransferFunction>())
    {
        // The element node carries the element class's name; the buffer's trait would say "PPtr<$>".
        const EngineString typeName = BuildScriptPPtrTypeName(a.elementClass);
        // The nodes are built by hand in the shape of a vector: the field, an "Array" with its
        // size, and one "data" element that stands for them all. Each Begin needs its End in
        // reverse order, or later fields would end up as children of this one.
        transfer.BeginTransfer(name, "vector", nullptr, kScriptFieldMetaFlags);
        int size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, 0);
        ScriptPPtr element;
        transfer.TransferWithTypeString(element, "data", typeName.c_str());
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
        (void)array;
    }
    else
    {
        ScriptArrayBuffer<ScriptPPtr> buffer;
        // Each managed reference is reduced to an instance ID, and the transfer then writes,
        // replaces or remaps the IDs in the buffer. The streamed readers get an empty buffer, as
        // they take all IDs from the data.
        if constexpr (!IsStreamedRead<TransferFunction>())
        {
            buffer.resize(a.GetCount());
            for (size_t i = 0; i < buffer.size(); ++i)
                buffer[i].instanceID = GetScriptingObjectInstanceID(GetScriptingArrayData<MonoObject*>(array)[i]);
        }
        const bool read = TransferScriptBuffer(buffer, name, kScriptFieldMetaFlags, transfer);
        // The array is written back only when the transfer says it is reading references. A write,
        // or a remap that merely looks at the IDs, therefore ends here with the managed array
        // unchanged.
        if (!read || !transfer.IsReadingPPtr() || a.owner == nullptr)
            return;
        if (NeedsNewArray<TransferFunction>(array, buffer.size(), a))
            array = NewScriptArray(a.elementClass, buffer.size());
        if (array == nullptr)
            return;
        MonoObject** elements = GetScriptingArrayData<MonoObject*>(array);
        // Every ID is turned back into a managed object for the element class, with the transfer's
        // flags passed along. In a remap the count has not changed, so an existing array is
        // updated in place.
        for (size_t i = 0; i < buffer.size(); ++i)
            StoreScriptingArrayReference(array, &elements[i], ScriptReferenceForInstanceID(buffer[i].instanceID, transfer.GetFlags(), a.elementClass));
        a.Store(array, buffer.size());
    }
}

// ---------------------------------------------------------------- arrays of RectOffset and GUIStyle
// The native record of an element: the record its first field points at (null when it has none).
RectOffset* NativeOfElement(MonoObject* object, RectOffset*)
{
    return static_cast<RectOffset*>(ScriptingObjectNativePtr(object));
}
// The unnamed pointer parameter only picks the overload for the template's Native type; callers
// pass a typed null and it is not read.
GUIStyle* NativeOfElement(MonoObject* object, GUIStyle*)
{
    return static_cast<GUIStyle*>(ScriptingObjectNativePtr(object));
}

// Elements copied into a buffer of native records (a null element gives a default one),
// transferred as the engine's vector and copied back into the elements when reading, and
// for GUIStyle when remapping writes back (missing elements made first).
template<class Native, class TransferFunction>
void TransferNativeRecordArray(const ScriptArrayField& a, const char* name, TransferFunction& transfer)
{
    if constexpr (IsRemap<TransferFunction>() && std::is_same<Native, RectOffset>::value)
        return;  // no references inside
    else
    {
        MonoArray* array = a.GetArray();
        ScriptArrayBuffer<Native> buffer;
        if constexpr (!IsStreamedRead<TransferFunction>() && !IsProxyTransfer<TransferFunction>())
        {
            // Starting from default records lets null elements, and elements without a native
            // record, be transferred like any other, since the stored vector has no way to mark a
            // missing one.
            buffer.resize(a.GetCount());
            for (size_t i = 0; i < buffer.size(); ++i)
                if (MonoObject* element = GetScriptingArrayData<MonoObject*>(array)[i])
                    if (Native* native = NativeOfElement(element, static_cast<Native*>(nullptr)))
                        buffer[i] = *native;
        }
        const bool read = TransferScriptBuffer(buffer, name, kScriptFieldMetaFlags, transfer);
        // Reading copies back if the buffer was read whole. Remapping does so only if the transfer
        // is writing references, as a style may contain some that were replaced in the buffer.
        // Writing and describing types never copy back.
        bool copyBack = false;
        if constexpr (IsReadingTransfer<TransferFunction>())
            copyBack = read;
        else if constexpr (IsRemap<TransferFunction>())
            copyBack = transfer.IsReadingPPtr();
        if (!copyBack || a.owner == nullptr)
            return;
        if (NeedsNewArray<TransferFunction>(array, buffer.size(), a))
            array = NewScriptArray(a.elementClass, buffer.size());
        if (array == nullptr)
            return;
        MonoObject** elements = GetScriptingArrayData<MonoObject*>(array);
        for (size_t i = 0; i < buffer.size(); ++i)
        {
            // In a reused array the existing objects are kept and their native records
            // overwritten, so other holders of the same object see the new values. If two slots
            // hold one object, the later slot's value stays. In a new array every slot is null and
            // gets a constructed object.
            MonoObject* element = elements[i];
            if (element == nullptr)
            {
                element = NewScriptObjectConstructed(a.elementClass);
                StoreScriptingArrayReference(array, &elements[i], element);
            }
            // The value goes into the record that the element already points at; the pointer
            // itself is not replaced, so the managed object keeps its own native record.
            if (Native* native = element != nullptr ? NativeOfElement(element, static_cast<Native*>(nullptr)) : nullptr)
                *native = buffer[i];
        }
        a.Store(array, buffer.size());
    }
}

// ---------------------------------------------------------------- arrays of script objects
struct ScriptObjectArray
{
    ScriptArrayField field;
    const CommonScriptingClasses* classes = nullptr;
    // The nesting depth of the elements, one more than that of the class holding the array.
    int depth = 0;

    ScriptTransferState ElementState(MonoObject* element) const
    {
        ScriptTransferState state;
        state.instance = element;
        state.klass = field.elementClass;
        // The attribute is looked up on the element class itself; the setting of the class that
        // holds the array is not passed down.
        state.allowPrivate = HasSerializePrivateVariables(field.elementClass);
        state.classes = classes;
        state.depth = depth;
        return state;
    }
    // Element i, created (constructor run) and stored first when null.
    MonoObject* EnsureElement(size_t i) const
    {
        // The index must be below GetCount, which is 0 for a null array, so loops bounded by it
        // never reach this line without an array.
        MonoArray* array = field.GetArray();
        MonoObject** elements = GetScriptingArrayData<MonoObject*>(array);
        if (elements[i] == nullptr)
            StoreScriptingArrayReference(array, &elements[i], NewScriptObjectConstructed(field.elementClass));
        return elements[i];
    }
};

// Gives the array `count` elements: an array keeps one of that length, a list keeps its
// item array while it is long enough and the list does not shrink.
void ResizeScriptObjectArray(const ScriptObjectArray& record, size_t count)
{
    const ScriptArrayField& a = record.field;
    MonoArray* array = a.GetArray();
    const size_t length = array != nullptr ? GetScriptingArrayLength(array) : 0;
    // Unlike NeedsNewArray, this applies to the streamed readers too, so elements that are already
    // there are kept and read into. For a list with 3 of 8 slots in use, a count of 5 only sets
    // the size to 5, while a count of 2 brings a new array of 2 null slots.
    if (a.count == nullptr)
    {
        if (array != nullptr && length == count)
            return;
    }
    else if (array != nullptr && length >= count && count >= size_t(*a.count < 0 ? 0 : *a.count))
    {
        *a.count = int32_t(count);
        return;
    }
    // The old elements are not carried over; EnsureElement creates new ones as the walk reaches
    // them. If no array could be made, nothing is stored, which callers notice by comparing
    // GetCount with the count they asked for.
    MonoArray* resized = NewScriptArray(a.elementClass, count);
    if (resized != nullptr)
        a.Store(resized, count);
}

template<class TransferFunction>
void WalkElement(const ScriptObjectArray& record, MonoObject* element, TransferFunction& transfer)
{
    TransferScriptFields(record.ElementState(element), transfer);
}

template<class TransferFunction>
void TransferScriptObjectArray(const ScriptObjectArray& record, const char* name, TransferFunction& transfer)
{
    const ScriptArrayField& a = record.field;
    const char* className = mono_class_get_name(a.elementClass);
    if constexpr (IsProxyTransfer<TransferFunction>())
    {
        transfer.BeginTransfer(name, className, nullptr, kScriptFieldMetaFlags);
        int size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, 0);
        transfer.BeginTransfer("data", "Generic Mono", nullptr, 0);
        // One element is walked without an instance, just to list its fields. A class holding an
        // array of itself would repeat this endlessly; the depth test in DispatchScriptArray is
        // what ends it.
        WalkElement(record, nullptr, transfer);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same<TransferFunction, StreamedBinaryWrite<false> >::value)
    {
        // The count goes first and the elements follow with no names or null marks. Null elements
        // are therefore created before they are walked, so that each one writes its fields and the
        // number of elements matches the count. Without an owner a count of 0 is written.
        const size_t count = a.owner != nullptr ? a.GetCount() : 0;
        int stored = int(count);
        transfer.TransferBasicData(stored);
        for (size_t i = 0; i < count; ++i)
            WalkElement(record, record.EnsureElement(i), transfer);
    }
    else if constexpr (IsStreamedRead<TransferFunction>())
    {
        // Each stored element takes at least its count of nothing; a count beyond the bytes
        // left (one byte per element at least) is refused before any array is made.
        const int count = transfer.ReadElementCount(1);
        if (count < 0 || a.owner == nullptr)
            return;
        ResizeScriptObjectArray(record, size_t(count));
        // If the resize failed, the array may be shorter than the count, and EnsureElement would
        // index past its end.
        if (a.GetCount() != size_t(count))
            return;
        for (int i = 0; i < count; ++i)
            WalkElement(record, record.EnsureElement(size_t(i)), transfer);
    }
    else if constexpr (IsRemap<TransferFunction>())
    {
        // The flag is in force for all element walks and has to be popped again on the way out, or
        // it would also apply to the fields that follow.
        transfer.PushMetaFlag(kScriptFieldMetaFlags);
        const size_t count = a.owner != nullptr ? a.GetCount() : 0;
        for (size_t i = 0; i < count; ++i)
            WalkElement(record, record.EnsureElement(i), transfer);
        transfer.PopMetaFlag();
    }
    else
    {
        ConversionFunction* converter = nullptr;
        // A result of 0 means nothing was opened, so this returns without EndTransfer. Any other
        // result has to be closed, but only a positive one is read; a negative one leaves the
        // array as it is.
        const int found = transfer.BeginTransfer(name, className, &converter);
        if (found == 0)
            return;
        if (found > 0 && a.owner != nullptr)
        {
            // The current count goes in and BeginArrayTransfer replaces it with the stored one,
            // which then sizes the managed array.
            int size = int(a.GetCount());
            if (transfer.BeginArrayTransfer("Array", "Array", size))
            {
                ResizeScriptObjectArray(record, size_t(size));
                if (size != 0 && a.GetCount() == size_t(size))
                {
                    for (int i = 0; i < size; ++i)
                    {
                        // The element is made before its stored data is looked up, so a slot whose
                        // data is not found still holds a constructed object and not null.
                        MonoObject* element = record.EnsureElement(size_t(i));
                        ConversionFunction* elementConverter = nullptr;
                        const int result = transfer.BeginTransfer("data", "Generic Mono", &elementConverter);
                        // As with the array itself, a result of 0 opened nothing, so EndTransfer
                        // must be skipped for this element.
                        if (result == 0)
                            continue;
                        if (result > 0)
                            WalkElement(record, element, transfer);
                        transfer.EndTransfer();
                    }
                }
                transfer.EndArrayTransfer();
            }
        }
        transfer.EndTransfer();
    }
}

// ---------------------------------------------------------------- dispatch by element
template<class TransferFunction>
void DispatchScriptArray(const ScriptArrayField& a, const char* name, const ScriptTransferState& state,
                         TransferFunction& transfer, int metaFlags)
{
    const CommonScriptingClasses& c = *state.classes;
    MonoClass* e = a.elementClass;
    // Kinds that identify their element type fully are settled first. The rest is compared by
    // class, from the particular to the general: RectOffset and GUIStyle must come before the
    // tests for references and nested script classes. An element that matches no branch, such as a
    // struct that is neither listed nor an enumeration, is not transferred.
    switch (a.elementKind)
    {
    case kScriptingTypeI4: TransferPlainArray<ScriptInt>(a, name, metaFlags, transfer); return;
    case kScriptingTypeR4: TransferPlainArray<float>(a, name, metaFlags, transfer); return;
    case kScriptingTypeU1: TransferPlainArray<unsigned char>(a, name, metaFlags, transfer); return;
    case kScriptingTypeString: TransferStringArray(a, name, transfer); return;
    default: break;
    }
    if (e == c.vector3) TransferPlainArray<Vector3f>(a, name, metaFlags, transfer);
    else if (e == c.vector2) TransferPlainArray<Vector2f>(a, name, metaFlags, transfer);
    else if (e == c.vector4) TransferPlainArray<Vector4f>(a, name, metaFlags, transfer);
    else if (e == c.quaternion) TransferPlainArray<Quaternionf>(a, name, metaFlags, transfer);
    else if (e == c.matrix4x4) TransferPlainArray<Matrix4x4f>(a, name, metaFlags, transfer);
    else if (e == c.color) TransferPlainArray<ColorRGBAf>(a, name, metaFlags, transfer);
    else if (e == c.color32) TransferPlainArray<PackedColor32>(a, name, metaFlags, transfer);
    else if (e == c.rect) TransferPlainArray<Rectf>(a, name, metaFlags, transfer);
    else if (e == c.layerMask) TransferPlainArray<BitField>(a, name, metaFlags, transfer);
    else if (a.elementKind == kScriptingTypeBoolean)
        TransferPlainArray<unsigned char>(a, name, metaFlags | kScriptBoolFieldFlag, transfer);
    else if (e == c.rectOffset)
        TransferNativeRecordArray<RectOffset>(a, name, transfer);
    else if (e == c.guiStyle)
        TransferNativeRecordArray<GUIStyle>(a, name, transfer);
    else if (a.elementKind == kScriptingTypeValueType && mono_class_is_enum(e))
    {
        // An enumeration array has the same memory as an array of its underlying integer, so it is
        // transferred as bytes or ints. With another underlying type an error is logged and the
        // field stays as it is.
        const int base = ScriptEnumBaseKind(e);
        if (base == kScriptingTypeU1)
            TransferPlainArray<unsigned char>(a, name, metaFlags, transfer);
        else if (base == kScriptingTypeI4)
            TransferPlainArray<ScriptInt>(a, name, metaFlags, transfer);
        else
            DebugStringToFile(Format("Unsupported enum type: %s", name), 0, "Runtime/Mono/MonoBehaviourSerialization_Array",
                              535, kError);
    }
    else if (a.elementKind == kScriptingTypeClass && ClassIDOfScriptingClass(e) >= 0)
        TransferReferenceArray(a, name, transfer);
    else if (a.elementKind == kScriptingTypeClass && state.depth <= kScriptMaxNestingDepth && IsSerializableScriptClass(e))
    {
        // The limit is tested on the class holding the array: at depth 7 its elements are still
        // walked, at depth 8, but an array of script objects inside them fails the test and is
        // passed over.
        ScriptObjectArray record;
        record.field = a;
        record.classes = state.classes;
        record.depth = state.depth + 1;
        TransferScriptObjectArray(record, name, transfer);
    }
}
}

template<class TransferFunction>
void TransferScriptArray(MonoObject* owner, MonoClassField* field, const char* name, const ScriptTransferState& state,
                         TransferFunction& transfer, MonoType* fieldType, int typeKind, int metaFlags)
{
    ScriptArrayField a;
    // A generic field that is not a List<T>, or one whose element class cannot be found, is passed
    // over without changing the owner.
    if (!ResolveScriptArrayField(typeKind, fieldType, field, owner, a))
        return;
    DispatchScriptArray(a, name, state, transfer, metaFlags);
    // A null list field holds a list after any transfer.
    if (a.list != nullptr && a.listOwner != nullptr)
        SetScriptFieldObject(a.listOwner, a.listField, a.list);
}

#define INSTANTIATE_ARRAY(T)                                                                                       \
    template void TransferScriptArray<T>(MonoObject*, MonoClassField*, const char*, const ScriptTransferState&, T&, \
                                         MonoType*, int, int);
// The template's body is in a .cpp file, so each transfer type used elsewhere has to be
// instantiated here; one left out of the macro's list would fail at link time.
INSTANTIATE_SCRIPT_TRANSFER(INSTANTIATE_ARRAY)
#undef INSTANTIATE_ARRAY
