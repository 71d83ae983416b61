#include "Runtime/Scripting/ScriptingArrays.h"

#include <sys/mman.h>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
const uintptr_t kHugePageBytes = 2 * 1024 * 1024;
}

MonoArray* NewScriptingArrayForFill(MonoClass* elementClass, size_t count, size_t elementBytes)
{
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, count);
    if (array == nullptr || elementBytes == 0 || count < kHugePageBytes / elementBytes)
        return array;
    // Only spans the elements fill entirely; a kernel without huge pages ignores the advice.
    const uintptr_t data = reinterpret_cast<uintptr_t>(GetScriptingArrayData<char>(array));
    const uintptr_t begin = (data + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const uintptr_t end = (data + count * elementBytes) & ~(kHugePageBytes - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    return array;
}

MonoArray* CreateScriptingArrayFromBytes(const void* data, size_t count, MonoClass* elementClass)
{
    MonoArray* array = NewScriptingArrayForFill(elementClass, data != nullptr ? count : 0, 1);
    if (array != nullptr && data != nullptr && count != 0)
        std::memcpy(GetScriptingArrayData<char>(array), data, count);
    return array;
}

template<class T>
MonoArray* CreateScriptingArrayStride(const void* data, size_t count, MonoClass* elementClass, size_t strideBytes)
{
    MonoArray* array = NewScriptingArrayForFill(elementClass, data != nullptr ? count : 0, sizeof(T));
    if (array == nullptr || data == nullptr)
        return array;
    T* elements = GetScriptingArrayData<T>(array);
    const char* source = static_cast<const char*>(data);
    if (strideBytes == sizeof(T))
    {
        std::memcpy(elements, source, count * sizeof(T));
        return array;
    }
    for (size_t i = 0; i < count; ++i)
        std::memcpy(&elements[i], source + i * strideBytes, sizeof(T));
    return array;
}

template MonoArray* CreateScriptingArrayStride<Vector2f>(const void*, size_t, MonoClass*, size_t);
template MonoArray* CreateScriptingArrayStride<Vector3f>(const void*, size_t, MonoClass*, size_t);
template MonoArray* CreateScriptingArrayStride<Vector4f>(const void*, size_t, MonoClass*, size_t);

MonoArray* PPtrArrayToScriptingObjectArray(const dynamic_array<int>& instanceIDs, int classID)
{
    MonoClass* klass = GetScriptingManager().ClassIDToScriptingClass(classID);
    if (klass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, instanceIDs.size());
    if (array == nullptr)
        return nullptr;
    MonoObject** elements = GetScriptingArrayData<MonoObject*>(array);
    for (size_t i = 0; i < instanceIDs.size(); ++i)
        StoreScriptingArrayReference(array, &elements[i], ObjectToScriptingObjectImpl2(PPtrToObject(instanceIDs[i])));
    return array;
}
