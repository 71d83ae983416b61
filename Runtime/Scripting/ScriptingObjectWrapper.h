#pragma once
// Managed wrappers of engine objects and the conversions every internal call uses:
// wrapper words, object <-> wrapper, comparison, casts to native classes, arrays. The
// wrapper holds the instance ID (word 2) and the cached native pointer (word 3); the
// native object holds the wrapper through a GC handle.
#include "PlatformDependent/Win/MonoFunctions.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"

class Behaviour;
namespace Vorna { class GameObject; }

// Words 3 and 2 of a wrapper; reads of null give null and 0.
inline Object* GetScriptingObjectCachedPtr(MonoObject* wrapper)
{
    return wrapper != nullptr
               ? *reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectCachedPtrOffset)
               : nullptr;
}
inline void SetScriptingObjectCachedPtr(MonoObject* wrapper, Object* object)
{
    *reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectCachedPtrOffset) = object;
}
inline int GetScriptingObjectInstanceID(MonoObject* wrapper)
{
    return wrapper != nullptr
               ? *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(wrapper) + kScriptingObjectInstanceIDOffset)
               : 0;
}
inline void SetScriptingObjectInstanceID(MonoObject* wrapper, int instanceID)
{
    *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(wrapper) + kScriptingObjectInstanceIDOffset) = instanceID;
}

// The wrapper of an object: its cached one; null for null, for a script behaviour
// without instance and for a class without wrapper class; else a new bound wrapper.
MonoObject* ObjectToScriptingObjectImpl2(Object* object);
// Binds the wrapper to the object under the object-creation lock; when the object
// already has a wrapper that one is returned and the new one dropped.
MonoObject* ConnectScriptingWrapper(MonoObject* wrapper, Object* object);
// The wrapper of the object of an ID (loaded from its file when needed); null when none.
MonoObject* InstanceIDToScriptingObject(int instanceID);
// The same from the loading thread (flag set): the ID is looked up under the
// object-creation lock, else read by the persistent manager on this thread.
MonoObject* InstanceIDToScriptingObjectThreaded(int instanceID, bool onLoadingThread);
// The wrapper of a native support object that is not an engine Object, kept through the
// pinned GC handle in *handle: the live target, else a new instance of the class whose
// first field holds `holder`.
MonoObject* GetOrCreateScriptingWrapper(uint32_t* handle, void* holder, MonoClass* klass);

// Null: a null reference, or a wrapper whose pointer is null and whose ID names no
// object. Two nulls are equal; otherwise equal when the IDs are.
bool CompareScriptingObjects(MonoObject* a, MonoObject* b);

// ScriptingObjectToObjectOfClass for a wrapper without a cached pointer: its instance ID
// resolved, loading from a file when needed.
Object* ScriptingObjectToObjectOfClassByInstanceID(MonoObject* wrapper, int classID);
// The wrapper's native object (cached pointer, else its instance ID resolved, loading
// from a file when needed) when it derives from classID; null otherwise. The cached
// pointer's case is inline: every internal call on an object takes it.
inline Object* ScriptingObjectToObjectOfClass(MonoObject* wrapper, int classID)
{
    Object* object = GetScriptingObjectCachedPtr(wrapper);
    if (object == nullptr)
        return wrapper != nullptr ? ScriptingObjectToObjectOfClassByInstanceID(wrapper, classID) : nullptr;
    return object->IsDerivedFrom(classID) ? object : nullptr;
}
template<class T>
T* ScriptingObjectToObject(MonoObject* wrapper)
{
    return static_cast<T*>(ScriptingObjectToObjectOfClass(wrapper, T::GetClassIDStatic()));
}
// The wrapper's native object of class T, as ScriptingObjectToObject resolves it; a null
// wrapper or no such object raises System.NullReferenceException with an empty message.
// Raises: call only from a binding's outer frame.
template<class T>
T& GetNativeObjectOrThrow(MonoObject* wrapper)
{
    T* object = ScriptingObjectToObject<T>(wrapper);
    if (object == nullptr)
        RaiseNullExceptionObject(wrapper);
    return *object;
}
Behaviour* CastPPtrToBehaviour(MonoObject* wrapper);
Vorna::GameObject* CastPPtrToGameObject(MonoObject* wrapper);

// The class lives in the engine image and is not a script behaviour class.
bool IsEngineComponentClass(MonoClass* klass);
// A boxed boolean whose value is not zero.
bool IsBoxedTrue(MonoObject* object);

// Element counts: 0 for null / no null test.
size_t GetScriptingArraySize(MonoArray* array);
MonoArray* NewScriptingArray2D(MonoClass* elementClass, size_t length0, size_t length1);
MonoArray* NewScriptingArray3D(MonoClass* elementClass, size_t length0, size_t length1, size_t length2);
// A managed array of the class, element i the wrapper of object i (null stays null).
MonoArray* ObjectArrayToScriptingArray(Object* const* objects, size_t count, MonoClass* klass);

// The GC-handle services of Object (pinned handles for wrappers); installed at start-up.
void InstallObjectScriptingServices();
