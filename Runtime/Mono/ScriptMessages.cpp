#include "Runtime/Mono/ScriptMessages.h"

#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
typedef std::vector<int, stl_allocator<int, kMemUtilityTempId> > InstanceIDList;

// The instance IDs of the children's game objects, taken before any handler runs.
void ChildGameObjectIDs(Vorna::GameObject& gameObject, InstanceIDList& out)
{
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (Vorna::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            out.push_back(child->GetInstanceID());
}

Vorna::GameObject* GameObjectOfID(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->IsDerivedFrom(CLASS_GameObject) ? static_cast<Vorna::GameObject*>(object)
                                                                          : nullptr;
}
}

bool SendScriptMessage(Vorna::GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    if (methodName == nullptr || !gameObject.IsActive())
        return false;
    // Handlers may change the component list: walk a copy of the behaviours' IDs.
    InstanceIDList behaviours;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == CLASS_MonoBehaviour)
            if (Vorna::Component* component = gameObject.GetComponentPtrAtIndex(i))
                behaviours.push_back(component->GetInstanceID());

    const int gameObjectID = gameObject.GetInstanceID();
    bool found = false;
    for (int instanceID : behaviours)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr || object->GetClassID() != CLASS_MonoBehaviour)
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*object);
        if (behaviour.GetGameObjectPtr() != &gameObject)
            continue;
        ScriptingMethod* method = behaviour.FindMethod(methodName);
        if (method == nullptr)
            continue;
        found = true;
        behaviour.CallMethodOrCoroutine(method, argument);
        if (Object::IDToPointer(gameObjectID) == nullptr)
            return true;
    }
    return found;
}

bool BroadcastScriptMessage(Vorna::GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    const int gameObjectID = gameObject.GetInstanceID();
    bool found = SendScriptMessage(gameObject, methodName, argument);
    Vorna::GameObject* alive = GameObjectOfID(gameObjectID);
    if (alive == nullptr)
        return found;
    InstanceIDList children;
    ChildGameObjectIDs(*alive, children);
    for (int childID : children)
        if (Vorna::GameObject* child = GameObjectOfID(childID))
            found |= BroadcastScriptMessage(*child, methodName, argument);
    return found;
}

bool SendScriptMessageUpwards(Vorna::GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    bool found = false;
    Vorna::GameObject* current = &gameObject;
    while (current != nullptr)
    {
        const int currentID = current->GetInstanceID();
        found |= SendScriptMessage(*current, methodName, argument);
        // The handler may have destroyed or re-parented it: continue from what is there now.
        current = GameObjectOfID(currentID);
        Transform* transform = current != nullptr ? current->QueryComponent<Transform>() : nullptr;
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return found;
}
