/*
 * Connects native objects with their managed wrappers in both directions. Going out, the wrapper
 * cached on the object is returned, or a new one is made and joined to it under the object
 * creation lock. Coming back, a wrapper is resolved through its instance ID or by
 * ScriptingObjectToObjectOfClass, then checked against a class ID. The rest builds and measures
 * managed arrays and supplies the GC handle functions that Object uses.
 */
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoManager.h"

MonoObject* ObjectToScriptingObjectImpl2(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (MonoObject* cached = object->GetCachedScriptingObject())
        return cached;
    // A script behaviour's wrapper is its script instance; without one it has none.
    if (object->IsDerivedFrom(CLASS_MonoBehaviour))
        return nullptr;
    // When no wrapper can be made, null is returned and nothing is cached, so the next call tries
    // again.
    MonoObject* wrapper = CreateScriptingObjectFromClassID(object->GetClassID());
    return wrapper != nullptr ? ConnectScriptingWrapper(wrapper, object) : nullptr;
}

// Returns the wrapper that ends up connected, which need not be the one passed in, so callers must
// go on with the result.
MonoObject* ConnectScriptingWrapper(MonoObject* wrapper, Object* object)
{
    LockObjectCreation();
    // Read again under the lock, because the caller tested the cache and made its wrapper outside
    // it. If two threads each made one, the first to arrive connects its own; the second gets that
    // one back, and its own wrapper is not connected here.
    MonoObject* result = object->GetCachedScriptingObject();
    if (result == nullptr)
    {
        // Pointer and ID are written before the wrapper is cached, since
        // ObjectToScriptingObjectImpl2 reads the cache without this lock.
        SetScriptingObjectCachedPtr(wrapper, object);
        SetScriptingObjectInstanceID(wrapper, object->GetInstanceID());
        object->SetCachedScriptingObject(wrapper);
        result = wrapper;
    }
    UnlockObjectCreation();
    return result;
}

MonoObject* InstanceIDToScriptingObject(int instanceID)
{
    return instanceID != 0 ? ObjectToScriptingObjectImpl2(PPtrToObject(instanceID)) : nullptr;
}

MonoObject* InstanceIDToScriptingObjectThreaded(int instanceID, bool onLoadingThread)
{
    if (!onLoadingThread)
        return InstanceIDToScriptingObject(instanceID);
    // The loading thread must use the thread-safe look-up in place of PPtrToObject.
    return ObjectToScriptingObjectImpl2(InstanceIDToObjectThreadSafe(instanceID));
}

// The holder and class matter only when a wrapper is made; a live one is returned unchanged. The
// class must have a pointer-sized native pointer as its first field, because the holder is written
// there.
MonoObject* GetOrCreateScriptingWrapper(uint32_t* handle, void* holder, MonoClass* klass)
{
    if (*handle != 0)
    {
        if (MonoObject* live = mono_gchandle_get_target(*handle))
            return live;
        // The handle's target is gone, so the handle is released and zeroed before a new one is
        // made. If the allocation below fails, the caller is left with 0 and not with a freed
        // handle.
        mono_gchandle_free(*handle);
        *handle = 0;
    }
    // This only allocates; no managed constructor runs.
    MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
    if (wrapper == nullptr)
        return nullptr;
    *handle = mono_gchandle_new(wrapper, 1);
    // The first field sits right after the object header.
    *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize) = holder;
    return wrapper;
}

namespace
{
bool IsNullWrapper(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return true;
    if (GetScriptingObjectCachedPtr(wrapper) != nullptr)
        return false;
    // An empty cached pointer alone does not make a wrapper null: the ID may still lead to an
    // object. After a destroy, an ID such as 1234 finds nothing, and the wrapper counts as null.
    const int id = GetScriptingObjectInstanceID(wrapper);
    return id == 0 || PPtrToObject(id) == nullptr;
}
}

bool CompareScriptingObjects(MonoObject* a, MonoObject* b)
{
    const bool aNull = IsNullWrapper(a);
    const bool bNull = IsNullWrapper(b);
    // A null reference and the wrapper of a destroyed object are equal (true == true), while a
    // null and a live one are not.
    if (aNull || bNull)
        return aNull == bNull;
    // Compares IDs and not addresses, so two wrappers of the same object are equal.
    return GetScriptingObjectInstanceID(a) == GetScriptingObjectInstanceID(b);
}

// Goes by the ID and ignores the cached pointer, so it also works for a wrapper whose pointer is
// not set.
Object* ScriptingObjectToObjectOfClassByInstanceID(MonoObject* wrapper, int classID)
{
    const int id = GetScriptingObjectInstanceID(wrapper);
    Object* object = id != 0 ? PPtrToObject(id) : nullptr;
    return object != nullptr && object->IsDerivedFrom(classID) ? object : nullptr;
}

Behaviour* CastPPtrToBehaviour(MonoObject* wrapper)
{
    // The static cast relies on the class ID passed here matching the target type.
    return static_cast<Behaviour*>(ScriptingObjectToObjectOfClass(wrapper, CLASS_Behaviour));
}

Vorna::GameObject* CastPPtrToGameObject(MonoObject* wrapper)
{
    return static_cast<Vorna::GameObject*>(ScriptingObjectToObjectOfClass(wrapper, CLASS_GameObject));
}

bool IsEngineComponentClass(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* engine = manager != nullptr ? manager->GetAssemblyImage(MonoManager::kEngineAssembly) : nullptr;
    MonoClass* behaviour = GetCommonScriptingClasses().monoBehaviour;
    // Without a manager or a loaded engine image no class qualifies.
    if (klass == nullptr || engine == nullptr || mono_class_get_image(klass) != engine)
        return false;
    // True for an engine class that is neither monoBehaviour nor derived from it; nothing here
    // tests for a component base. While monoBehaviour is not known, every class of the engine
    // image passes.
    return behaviour == nullptr || (klass != behaviour && !mono_class_is_subclass_of(klass, behaviour, 0));
}

bool IsBoxedTrue(MonoObject* object)
{
    // The class test must come before the unboxing, which reads the payload as a single byte.
    return object != nullptr && mono_object_get_class(object) == mono_get_boolean_class() &&
           *static_cast<const mono_byte*>(mono_object_unbox(object)) != 0;
}

size_t GetScriptingArraySize(MonoArray* array)
{
    return array != nullptr ? GetScriptingArrayLength(array) : 0;
}

MonoArray* NewScriptingArray2D(MonoClass* elementClass, size_t length0, size_t length1)
{
    // The runtime reads one length per dimension, so the entries must match the rank given below.
    // Null lower bounds make each dimension start at 0.
    uintptr_t lengths[] = { length0, length1 };
    return mono_array_new_full(mono_domain_get(), mono_array_class_get(elementClass, 2), lengths, nullptr);
}

MonoArray* NewScriptingArray3D(MonoClass* elementClass, size_t length0, size_t length1, size_t length2)
{
    uintptr_t lengths[] = { length0, length1, length2 };
    return mono_array_new_full(mono_domain_get(), mono_array_class_get(elementClass, 3), lengths, nullptr);
}

MonoArray* ObjectArrayToScriptingArray(Object* const* objects, size_t count, MonoClass* klass)
{
    MonoArray* array = mono_array_new(mono_domain_get(), klass, count);
    if (array == nullptr)
        return nullptr;
    MonoObject** elements = GetScriptingArrayData<MonoObject*>(array);
    // A null object, or a script behaviour without an instance, leaves a null element, so
    // positions match the input.
    for (size_t i = 0; i < count; ++i)
        StoreScriptingArrayReference(array, &elements[i], ObjectToScriptingObjectImpl2(objects[i]));
    return array;
}

// ---- GC handles of Object

namespace
{
// Pinned: the object stays alive and at its address until the handle is freed.
uint32_t NewPinnedHandle(MonoObject* object) { return mono_gchandle_new(object, 1); }
// With track set, the handle keeps following an object that its finalizer brings back to life.
uint32_t NewWeakHandle(MonoObject* object, bool track) { return mono_gchandle_new_weakref(object, track ? 1 : 0); }
void FreeHandle(uint32_t handle) { mono_gchandle_free(handle); }
MonoObject* HandleTarget(uint32_t handle) { return mono_gchandle_get_target(handle); }
void SetCachedPtr(MonoObject* wrapper, Object* native)
{
    SetScriptingObjectCachedPtr(wrapper, native);
}
}

// Hands Object the runtime functions it needs as plain function pointers.
void InstallObjectScriptingServices()
{
    ObjectScriptingServices services;
    services.gcHandleNewPinned = &NewPinnedHandle;
    services.gcHandleNewWeak = &NewWeakHandle;
    services.gcHandleFree = &FreeHandle;
    services.gcHandleGetTarget = &HandleTarget;
    services.setScriptingObjectCachedPtr = &SetCachedPtr;
    SetObjectScriptingServices(services);
}
