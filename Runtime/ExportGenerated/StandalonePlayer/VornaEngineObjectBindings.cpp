// The bodies of VornaEngine.Object's internal calls.
#include "VornaEngineObjectBindings.gen.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Mono/FindAllObjectsOfType.h"
#include "Runtime/Mono/ScriptObjectDestruction.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// The native object of a required reference; raises before anything is changed.
Object& RequiredObject(MonoObject* wrapper)
{
    Object* object = ScriptingObjectToObject<Object>(wrapper);
    if (object == nullptr)
        RaiseNullExceptionObject(wrapper);
    return *object;
}
}

mono_byte Object_CompareBaseObjectsInternal(MonoObject* lhs, MonoObject* rhs)
{
    return CompareScriptingObjects(lhs, rhs) ? 1 : 0;
}

Object* Object_Internal_CloneSingle(MonoObject* data)
{
    return CloneSingleObject(RequiredObject(data));
}

Object* Object_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* data, const Vector3f& pos, const Quaternionf& rot)
{
    return InstantiateSingleObject(RequiredObject(data), pos, rot);
}

void Object_Destroy(Object* obj, float t)
{
    DestroyObjectFromScript(obj, t);
}

void Object_DestroyObject(Object* obj, float t)
{
    DestroyObjectFromScript(obj, t);
}

// The flag that would allow destroying assets is accepted and not used.
void Object_DestroyImmediate(Object* obj, mono_byte)
{
    DestroyObjectImmediate(obj, false);
}

MonoArray* Object_FindObjectsOfType(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindSceneObjects);
}

MonoArray* Object_FindSceneObjectsOfType(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindSceneObjects);
}

MonoArray* Object_FindObjectsOfTypeIncludingAssets(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindObjectsIncludingAssets);
}

EngineString Object_get_name(Object& self)
{
    return self.GetName();
}

void Object_set_name(Object& self, ICallString value)
{
    self.SetName(value.AsUTF8().c_str());
}

void Object_DontDestroyOnLoad(Object* target)
{
    if (target != nullptr)
        AddToKeepList(*target);
}

int32_t Object_get_hideFlags(Object& self)
{
    return self.GetHideFlags();
}

void Object_set_hideFlags(Object& self, int32_t value)
{
    self.SetHideFlags(value);
}

EngineString Object_ToString(Object* obj)
{
    return GetObjectDescription(obj);
}
