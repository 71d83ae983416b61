#include "Runtime/Mono/ScriptComponentQueries.h"

#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// What one query asks of a component entry: a class ID, or (class ID -1) a script class.
struct ComponentMatch
{
    int classID;
    MonoClass* scriptClass;

    bool Accepts(const Vorna::GameObject& gameObject, int index) const
    {
        const int entryClassID = gameObject.GetComponentClassIDAtIndex(index);
        if (scriptClass == nullptr)
        {
            if (classID == CLASS_Transform || classID == CLASS_Camera || classID == CLASS_Animation)
                return entryClassID == classID;
            return Object::IsDerivedFromClassID(entryClassID, classID);
        }
        if (entryClassID != CLASS_MonoBehaviour)
            return false;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(index));
        MonoClass* klass = behaviour != nullptr ? behaviour->GetClass() : nullptr;
        return klass != nullptr && (klass == scriptClass || mono_class_is_subclass_of(klass, scriptClass, 0));
    }
};

// Appends the matches (only the first when out is null); the first match, or null.
Vorna::Component* Collect(Vorna::GameObject& gameObject, bool includeInactive, const ComponentMatch& match,
                          ScriptComponentList* out)
{
    if (!includeInactive && !gameObject.IsActive())
        return nullptr;
    Vorna::Component* first = nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!match.Accepts(gameObject, i))
            continue;
        Vorna::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (first == nullptr)
            first = component;
        if (out == nullptr)
            break;
        out->push_back(component);
    }
    return first;
}

bool CollectRecursive(Vorna::GameObject& gameObject, bool includeInactive, const ComponentMatch& match,
                      ScriptComponentList& out)
{
    bool found = Collect(gameObject, includeInactive, match, &out) != nullptr;
    if (Transform* transform = gameObject.QueryComponent<Transform>())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (Vorna::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                found |= CollectRecursive(*child, includeInactive, match, out);
    return found;
}

// The query of a managed class: its exact engine class, else the script class.
ComponentMatch MatchOfClass(MonoClass* klass)
{
    const int classID = GetScriptingManager().ScriptingClassToClassID(klass);
    return classID != -1 ? ComponentMatch{ classID, nullptr } : ComponentMatch{ -1, klass };
}
}

bool GetComponentsOfClassID(Vorna::GameObject& gameObject, bool includeInactive, int classID, ScriptComponentList& out)
{
    return Collect(gameObject, includeInactive, ComponentMatch{ classID, nullptr }, &out) != nullptr;
}

bool GetComponentsOfScriptClass(Vorna::GameObject& gameObject, bool includeInactive, MonoClass* klass,
                                ScriptComponentList& out)
{
    return klass != nullptr && Collect(gameObject, includeInactive, ComponentMatch{ -1, klass }, &out) != nullptr;
}

bool GetComponentsOfClassIDRecursive(Vorna::GameObject& gameObject, bool includeInactive, int classID,
                                     ScriptComponentList& out)
{
    return CollectRecursive(gameObject, includeInactive, ComponentMatch{ classID, nullptr }, out);
}

bool GetComponentsOfScriptClassRecursive(Vorna::GameObject& gameObject, bool includeInactive, MonoClass* klass,
                                         ScriptComponentList& out)
{
    return klass != nullptr && CollectRecursive(gameObject, includeInactive, ComponentMatch{ -1, klass }, out);
}

Vorna::Component* GetFirstComponentOfClassID(Vorna::GameObject& gameObject, bool includeInactive, int classID)
{
    return Collect(gameObject, includeInactive, ComponentMatch{ classID, nullptr }, nullptr);
}

Vorna::Component* GetFirstComponentOfScriptClass(Vorna::GameObject& gameObject, bool includeInactive, MonoClass* klass)
{
    return klass != nullptr ? Collect(gameObject, includeInactive, ComponentMatch{ -1, klass }, nullptr) : nullptr;
}

MonoArray* GetComponentsFromScript(Vorna::GameObject& gameObject, MonoReflectionType* type, bool typed, bool recursive,
                                   bool includeInactive)
{
    MonoClass* klass = ScriptingClassFromSystemType(type);
    MonoClass* elementClass = typed ? klass : GetCommonScriptingClasses().component;
    if (klass == nullptr || elementClass == nullptr)
        return nullptr;
    const ComponentMatch match = MatchOfClass(klass);
    ScriptComponentList found;
    if (recursive)
        CollectRecursive(gameObject, includeInactive, match, found);
    else
        Collect(gameObject, includeInactive, match, &found);
    std::vector<Object*, stl_allocator<Object*, kMemUtilityTempId> > objects(found.begin(), found.end());
    return ObjectArrayToScriptingArray(objects.data(), objects.size(), elementClass);
}

MonoObject* GetComponentFromScript(Vorna::GameObject& gameObject, MonoReflectionType* type)
{
    MonoClass* klass = ScriptingClassFromSystemType(type);
    if (klass == nullptr)
        return nullptr;
    return ObjectToScriptingObjectImpl2(Collect(gameObject, true, MatchOfClass(klass), nullptr));
}

MonoObject* GetComponentByName(Vorna::GameObject& gameObject, const char* name)
{
    if (name == nullptr)
        return nullptr;
    const int classID = Object::StringToClassID(name);
    if (classID != -1 && Object::IsDerivedFromClassID(classID, CLASS_Component))
        return ObjectToScriptingObjectImpl2(GetFirstComponentOfClassID(gameObject, true, classID));
    MonoScript* script = FindMonoScriptByClassName(name);
    MonoClass* klass = script != nullptr ? script->GetClass() : nullptr;
    return klass != nullptr ? ObjectToScriptingObjectImpl2(GetFirstComponentOfScriptClass(gameObject, true, klass))
                            : nullptr;
}
