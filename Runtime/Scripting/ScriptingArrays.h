#pragma once
// Arrays of the rendering and physics internal calls: native data to new managed arrays and
// managed arrays of records back to native vectors. Every new array is made in the current
// domain; elements start at the runtime's own data offset (ScriptingObjectLayout.h).
#include <cstddef>
#include <cstring>
#include "PlatformDependent/Win/MonoFunctions.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Utilities/dynamic_array.h"

// A new array of `count` elements of elementBytes each, which the caller fills at once. The
// runtime gives a large array fresh pages, whose first writes fault one 4 KB page at a time;
// the whole 2 MB spans inside its elements are offered to the kernel as huge pages first (a
// hint: the contents stay as the runtime made them).
MonoArray* NewScriptingArrayForFill(MonoClass* elementClass, size_t count, size_t elementBytes);

// A new array of `count` elements of elementClass whose first `count` bytes are copied from
// data (byte results); null data gives an empty array, never null.
MonoArray* CreateScriptingArrayFromBytes(const void* data, size_t count, MonoClass* elementClass);

// A new array of `count` vectors, element i copied from data + i * strideBytes (vertex
// channels interleaved with others; a stride of one element copies one block); null data
// gives an empty array, never null. Instantiated for Vector2f, Vector3f and Vector4f.
template<class T>
MonoArray* CreateScriptingArrayStride(const void* data, size_t count, MonoClass* elementClass, size_t strideBytes);

// A new array of the managed class registered for classID, element i the wrapper of the
// object of instanceIDs[i] (null for 0 and for an ID that names no object).
MonoArray* PPtrArrayToScriptingObjectArray(const dynamic_array<int>& instanceIDs, int classID);

// A new array of klass with one new instance per record, each filled by
// convert(const Record&, MonoObject* instance).
template<class Record, class Converter>
MonoArray* VectorToScriptingClassArray(const Record* records, size_t count, MonoClass* klass, Converter convert)
{
    MonoArray* array = mono_array_new(mono_domain_get(), klass, count);
    if (array == nullptr)
        return nullptr;
    MonoObject** elements = GetScriptingArrayData<MonoObject*>(array);
    for (size_t i = 0; i < count; ++i)
    {
        MonoObject* instance = mono_object_new(mono_domain_get(), klass);
        if (instance == nullptr)
            return nullptr;
        convert(records[i], instance);
        StoreScriptingArrayReference(array, &elements[i], instance);
    }
    return array;
}

// Clears `out`; for a non-null array resizes it to the array's count and fills record i by
// convert(MonoObject* element, Record&). A null element raises NullReferenceException
// "(null)" before `out` is touched, so pass an empty local vector or a long-lived one (a
// raise runs no destructor). Raises: call only from a binding's outer frame.
template<class Vector, class Converter>
void ScriptingClassArrayToVector(MonoArray* array, Vector& out, Converter convert)
{
    const size_t count = array != nullptr ? GetScriptingArrayLength(array) : 0;
    MonoObject** elements = count != 0 ? GetScriptingArrayData<MonoObject*>(array) : nullptr;
    for (size_t i = 0; i < count; ++i)
        if (elements[i] == nullptr)
            RaiseNullException("(null)");
    out.clear();
    out.resize(count);
    for (size_t i = 0; i < count; ++i)
        convert(elements[i], out[i]);
}
