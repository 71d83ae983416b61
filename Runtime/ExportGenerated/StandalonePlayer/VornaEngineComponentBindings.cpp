// The bodies of VornaEngine.Component's internal calls: each goes through the component's
// game object, which most of them require.
#include "VornaEngineComponentBindings.gen.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Mono/ScriptComponentQueries.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// The attached game object; raises when the component has none.
Vorna::GameObject& GetComponentGameObjectChecked(Vorna::Component& self)
{
    Vorna::GameObject* go = self.GetGameObjectPtr();
    if (go == nullptr)
        RaiseEngineException("The component is not attached to any game object!");
    return *go;
}

enum ShortcutMatch { kExactClass, kClassOrDerived };

// A shortcut property: the game object's component of the class; null when it has none
// (always for classes whose subsystem is not part of this player).
Vorna::Component* Shortcut(Vorna::Component& self, int classID, ShortcutMatch match)
{
    Vorna::GameObject& go = GetComponentGameObjectChecked(self);
    return match == kExactClass ? go.QueryComponentExactTypeImplementation(classID) : go.QueryComponentImplementation(classID);
}
}

Transform* Component_InternalGetTransform(Vorna::Component& self)
{
    return GetComponentGameObjectChecked(self).QueryComponentExactType<Transform>();
}

Vorna::Component* Component_get_rigidbody(Vorna::Component& self) { return Shortcut(self, CLASS_Rigidbody, kClassOrDerived); }
Vorna::Component* Component_get_camera(Vorna::Component& self) { return Shortcut(self, CLASS_Camera, kExactClass); }
Vorna::Component* Component_get_light(Vorna::Component& self) { return Shortcut(self, CLASS_Light, kExactClass); }
Vorna::Component* Component_get_animation(Vorna::Component& self) { return Shortcut(self, CLASS_Animation, kExactClass); }
Vorna::Component* Component_get_constantForce(Vorna::Component& self) { return Shortcut(self, CLASS_ConstantForce, kClassOrDerived); }
Vorna::Component* Component_get_renderer(Vorna::Component& self) { return Shortcut(self, CLASS_Renderer, kClassOrDerived); }
Vorna::Component* Component_get_audio(Vorna::Component& self) { return Shortcut(self, CLASS_AudioSource, kClassOrDerived); }
Vorna::Component* Component_get_guiText(Vorna::Component& self) { return Shortcut(self, CLASS_GUIText, kClassOrDerived); }
Vorna::Component* Component_get_networkView(Vorna::Component& self) { return Shortcut(self, CLASS_NetworkView, kClassOrDerived); }
Vorna::Component* Component_get_guiElement(Vorna::Component& self) { return Shortcut(self, CLASS_GUIElement, kClassOrDerived); }
Vorna::Component* Component_get_guiTexture(Vorna::Component& self) { return Shortcut(self, CLASS_GUITexture, kClassOrDerived); }
Vorna::Component* Component_get_collider(Vorna::Component& self) { return Shortcut(self, CLASS_Collider, kClassOrDerived); }
Vorna::Component* Component_get_hingeJoint(Vorna::Component& self) { return Shortcut(self, CLASS_HingeJoint, kClassOrDerived); }
Vorna::Component* Component_get_particleEmitter(Vorna::Component& self) { return Shortcut(self, CLASS_ParticleEmitter, kClassOrDerived); }
Vorna::Component* Component_get_particleSystem(Vorna::Component& self) { return Shortcut(self, CLASS_ParticleSystem, kClassOrDerived); }

Vorna::GameObject* Component_InternalGetGameObject(Vorna::Component& self)
{
    return self.GetGameObjectPtr();
}

Vorna::Component* Component_GetComponent(Vorna::Component& self, MonoReflectionType* type)
{
    MonoObject* found = GetComponentFromScript(GetComponentGameObjectChecked(self), type);
    return ScriptingObjectToObject<Vorna::Component>(found);
}

MonoArray* Component_GetComponents(Vorna::Component& self, MonoReflectionType* type)
{
    return GetComponentsFromScript(GetComponentGameObjectChecked(self), type, false, false, true);
}

MonoArray* Component_GetComponentsWithCorrectReturnType(Vorna::Component& self, MonoReflectionType* type)
{
    return GetComponentsFromScript(GetComponentGameObjectChecked(self), type, true, false, true);
}

mono_byte Component_get_active(Vorna::Component& self)
{
    const Vorna::GameObject* go = self.GetGameObjectPtr();
    return go != nullptr && go->IsActive() ? 1 : 0;
}

void Component_set_active(Vorna::Component& self, mono_byte value)
{
    Vorna::GameObject& go = GetComponentGameObjectChecked(self);
    if (value != 0)
        go.Activate();
    else
        go.Deactivate(Vorna::kNormalDeactivate);
}

EngineString Component_get_tag(Vorna::Component& self)
{
    const EngineString& name = TagToString(GetComponentGameObjectChecked(self).GetTag());
    if (name.empty())
        RaiseEngineException("GameObject has undefined tag!");
    return name;
}

// The name is converted before the attachment is tested.
void Component_set_tag(Vorna::Component& self, ICallString value)
{
    const int tag = ScriptingStringToTag(value.str);
    GetComponentGameObjectChecked(self).SetTag(uint32_t(tag));
}

// The attachment is tested before the name is converted.
mono_byte Component_CompareTag(Vorna::Component& self, ICallString tag)
{
    Vorna::GameObject& go = GetComponentGameObjectChecked(self);
    return go.GetTag() == uint32_t(ScriptingStringToTag(tag.str)) ? 1 : 0;
}

// The game object is looked up before the name's text exists: a raise skips destructors.
// The options have no effect on delivery.
void Component_SendMessageUpwards(Vorna::Component& self, ICallString methodName, MonoObject* value, int32_t)
{
    Vorna::GameObject& go = GetComponentGameObjectChecked(self);
    SendScriptMessageUpwards(go, methodName.AsUTF8().c_str(), value);
}

void Component_SendMessage(Vorna::Component& self, ICallString methodName, MonoObject* value, int32_t)
{
    Vorna::GameObject& go = GetComponentGameObjectChecked(self);
    SendScriptMessage(go, methodName.AsUTF8().c_str(), value);
}

void Component_BroadcastMessage(Vorna::Component& self, ICallString methodName, MonoObject* value, int32_t)
{
    Vorna::GameObject& go = GetComponentGameObjectChecked(self);
    BroadcastScriptMessage(go, methodName.AsUTF8().c_str(), value);
}
