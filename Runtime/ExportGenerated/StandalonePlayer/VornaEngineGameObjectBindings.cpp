// The bodies of VornaEngine.GameObject's internal calls: creation, the searches, component
// lookups and additions, layer, tag, activity and the script messages.
#include "VornaEngineGameObjectBindings.gen.h"
#include <vector>
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponentQueries.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Scripting/ScriptingAnimationServices.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// A managed array of the class holding the wrapper of each object (null stays null).
template<class T, class Allocator>
MonoArray* VectorToScriptingObjectArray(const std::vector<T*, Allocator>& objects, MonoClass* klass)
{
    MonoArray* array = mono_array_new(mono_domain_get(), klass, objects.size());
    MonoObject** elements = GetScriptingArrayData<MonoObject*>(array);
    for (size_t i = 0; i < objects.size(); ++i)
        StoreScriptingArrayReference(array, &elements[i], ObjectToScriptingObjectImpl2(objects[i]));
    return array;
}

// The result vector every FindGameObjectsWithTag reuses (its capacity kept).
std::vector<Vorna::GameObject*>& TaggedResults()
{
    static std::vector<Vorna::GameObject*> results;
    return results;
}

// A failed addition is logged, naming the game object, and answers null.
Vorna::Component* LogFailedAddition(Vorna::Component* added, const EngineString& error, Vorna::GameObject& go)
{
    if (added == nullptr && !error.empty())
        DebugStringToFile(error, 0, __FILE__, __LINE__, kLog, go.GetInstanceID());
    return added;
}

void SetActiveState(Vorna::GameObject& self, bool value)
{
    if (value)
        self.Activate();
    else
        self.Deactivate(Vorna::kNormalDeactivate);
}
}

Vorna::GameObject* GameObject_CreatePrimitive(int32_t type)
{
    return CreatePrimitive(type);
}

Vorna::Component* GameObject_GetComponent(Vorna::GameObject& self, MonoReflectionType* type)
{
    return ScriptingObjectToObject<Vorna::Component>(GetComponentFromScript(self, type));
}

Vorna::Component* GameObject_GetComponentByName(Vorna::GameObject& self, ICallString type)
{
    return ScriptingObjectToObject<Vorna::Component>(GetComponentByName(self, type.AsUTF8().c_str()));
}

// The player keeps no static flags: they read false and writes are dropped.
mono_byte GameObject_get_isStatic(Vorna::GameObject&) { return 0; }
void GameObject_set_isStatic(Vorna::GameObject&, mono_byte) {}
mono_byte GameObject_get_isStaticBatchable(Vorna::GameObject&) { return 0; }

MonoArray* GameObject_GetComponentsInternal(Vorna::GameObject& self, MonoReflectionType* type,
                                            mono_byte useSearchTypeAsArrayReturnType, mono_byte recursive,
                                            mono_byte includeInactive)
{
    return GetComponentsFromScript(self, type, useSearchTypeAsArrayReturnType != 0, recursive != 0, includeInactive != 0);
}

Transform* GameObject_get_transform(Vorna::GameObject& self) { return self.QueryComponentExactType<Transform>(); }

// Shortcut properties: null when the game object has no such component (always for classes
// whose subsystem is not part of this player).
Vorna::Component* GameObject_get_rigidbody(Vorna::GameObject& self) { return self.QueryComponentImplementation(CLASS_Rigidbody); }
Vorna::Component* GameObject_get_camera(Vorna::GameObject& self) { return self.QueryComponentExactTypeImplementation(CLASS_Camera); }
Vorna::Component* GameObject_get_light(Vorna::GameObject& self) { return self.QueryComponentExactTypeImplementation(CLASS_Light); }
Vorna::Component* GameObject_get_animation(Vorna::GameObject& self) { return self.QueryComponentExactTypeImplementation(CLASS_Animation); }
Vorna::Component* GameObject_get_constantForce(Vorna::GameObject& self) { return self.QueryComponentImplementation(CLASS_ConstantForce); }
Vorna::Component* GameObject_get_renderer(Vorna::GameObject& self) { return self.QueryComponentImplementation(CLASS_Renderer); }
Vorna::Component* GameObject_get_audio(Vorna::GameObject& self) { return self.QueryComponentImplementation(CLASS_AudioSource); }
Vorna::Component* GameObject_get_guiText(Vorna::GameObject& self) { return self.QueryComponentImplementation(CLASS_GUIText); }
Vorna::Component* GameObject_get_networkView(Vorna::GameObject& self) { return self.QueryComponentImplementation(CLASS_NetworkView); }
Vorna::Component* GameObject_get_guiElement(Vorna::GameObject& self) { return self.QueryComponentImplementation(CLASS_GUIElement); }
Vorna::Component* GameObject_get_guiTexture(Vorna::GameObject& self) { return self.QueryComponentImplementation(CLASS_GUITexture); }
Vorna::Component* GameObject_get_collider(Vorna::GameObject& self) { return self.QueryComponentImplementation(CLASS_Collider); }
Vorna::Component* GameObject_get_hingeJoint(Vorna::GameObject& self) { return self.QueryComponentImplementation(CLASS_HingeJoint); }
Vorna::Component* GameObject_get_particleEmitter(Vorna::GameObject& self) { return self.QueryComponentImplementation(CLASS_ParticleEmitter); }
Vorna::Component* GameObject_get_particleSystem(Vorna::GameObject& self) { return self.QueryComponentImplementation(CLASS_ParticleSystem); }

int32_t GameObject_get_layer(Vorna::GameObject& self) { return self.GetLayer(); }
// Layers outside 0..31 are refused (logged) by the game object itself.
void GameObject_set_layer(Vorna::GameObject& self, int32_t value) { self.SetLayer(value); }

mono_byte GameObject_get_active(Vorna::GameObject& self) { return self.IsActive() ? 1 : 0; }
void GameObject_set_active(Vorna::GameObject& self, mono_byte value) { SetActiveState(self, value != 0); }
void GameObject_SetActive(Vorna::GameObject& self, mono_byte value) { SetActiveState(self, value != 0); }
mono_byte GameObject_get_activeSelf(Vorna::GameObject& self) { return self.IsSelfActive() ? 1 : 0; }
mono_byte GameObject_get_activeInHierarchy(Vorna::GameObject& self) { return self.IsActive() ? 1 : 0; }
void GameObject_SetActiveRecursively(Vorna::GameObject& self, mono_byte state) { self.SetActiveRecursively(state != 0); }

EngineString GameObject_get_tag(Vorna::GameObject& self)
{
    const EngineString& name = TagToString(self.GetTag());
    if (name.empty())
        RaiseEngineException("GameObject has undefined tag!");
    return name;
}

void GameObject_set_tag(Vorna::GameObject& self, ICallString value)
{
    self.SetTag(uint32_t(ScriptingStringToTag(value.str)));
}

mono_byte GameObject_CompareTag(Vorna::GameObject& self, ICallString tag)
{
    return self.GetTag() == uint32_t(ScriptingStringToTag(tag.str)) ? 1 : 0;
}

Vorna::GameObject* GameObject_FindGameObjectWithTag(ICallString tag)
{
    return FindGameObjectWithTag(uint32_t(ScriptingStringToTag(tag.str)));
}

MonoArray* GameObject_FindGameObjectsWithTag(ICallString tag)
{
    const uint32_t number = uint32_t(ScriptingStringToTag(tag.str));
    std::vector<Vorna::GameObject*>& results = TaggedResults();
    results.clear();
    FindGameObjectsWithTag(number, results);
    return VectorToScriptingObjectArray(results,
                                        GetScriptingManager().ClassIDToScriptingClass(Vorna::GameObject::GetClassIDStatic()));
}

// The options have no effect on delivery; a message without receiver is not reported.
void GameObject_SendMessageUpwards(Vorna::GameObject& self, ICallString methodName, MonoObject* value, int32_t)
{
    SendScriptMessageUpwards(self, methodName.AsUTF8().c_str(), value);
}

void GameObject_SendMessage(Vorna::GameObject& self, ICallString methodName, MonoObject* value, int32_t)
{
    SendScriptMessage(self, methodName.AsUTF8().c_str(), value);
}

void GameObject_BroadcastMessage(Vorna::GameObject& self, ICallString methodName, MonoObject* value, int32_t)
{
    BroadcastScriptMessage(self, methodName.AsUTF8().c_str(), value);
}

Vorna::Component* GameObject_AddComponent(Vorna::GameObject& self, ICallString className)
{
    EngineString error;
    return LogFailedAddition(AddComponentByName(self, className.AsUTF8().c_str(), &error), error, self);
}

// An engine component class by its class ID, any other class as the script of that class.
Vorna::Component* GameObject_Internal_AddComponentWithType(Vorna::GameObject& self, MonoReflectionType* componentType)
{
    EngineString error;
    MonoClass* klass = ScriptingClassFromSystemType(componentType);
    if (klass == nullptr)
        return nullptr;
    const int classID = GetScriptingManager().ScriptingClassToClassID(klass);
    Vorna::Component* added = nullptr;
    if (classID >= 0 && IsEngineComponentClass(klass))
        added = AddComponentWithChecks(self, classID, nullptr, &error);
    else if (MonoScript* script = FindMonoScriptForClass(klass))
        added = AddComponentWithChecks(self, CLASS_MonoBehaviour, script, &error);
    else
        error = Format("Can't add component because class '%s' doesn't exist!", mono_class_get_name(klass));
    return LogFailedAddition(added, error, self);
}

void GameObject_Internal_CreateGameObject(MonoObject* mono, ICallString name)
{
    const EngineString text = name.IsNull() ? EngineString("New Game Object") : name.AsUTF8();
    Vorna::GameObject& go = CreateGameObject(text.c_str(), {"Transform"});
    if (mono != nullptr)
        ConnectScriptingWrapper(mono, &go);
}

// A null, dead or wrongly typed clip raises before self is looked at.
void GameObject_SampleAnimation(MonoObject* self, NamedObject* animation, float time)
{
    if (animation == nullptr || !animation->IsDerivedFrom(CLASS_AnimationClip))
        RaiseNullExceptionObject(nullptr);
    Vorna::GameObject* go = ScriptingObjectToObject<Vorna::GameObject>(self);
    if (go == nullptr)
        RaiseNullExceptionObject(self);
    const ScriptingAnimationServices& animations = GetScriptingAnimationServices();
    if (animations.sampleAnimation == nullptr)
        return;
    const int wrapMode = animations.getClipWrapMode != nullptr ? animations.getClipWrapMode(*animation) : 0;
    animations.sampleAnimation(*go, *animation, time, wrapMode);
}

void GameObject_PlayAnimation(MonoObject*, MonoObject*)
{
    ErrorString("gameObject.PlayAnimation(); is not supported anymore. Use animation.Play();");
}

void GameObject_StopAnimation(MonoObject*)
{
    ErrorString("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
}

Vorna::GameObject* GameObject_Find(ICallString name)
{
    Transform* found = FindActiveTransformWithPath(name.AsUTF8().c_str());
    return found != nullptr ? found->GetGameObjectPtr() : nullptr;
}
