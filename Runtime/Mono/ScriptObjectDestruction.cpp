#include "Runtime/Mono/ScriptObjectDestruction.h"

#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
typedef std::vector<int, stl_allocator<int, kMemUtilityTempId> > InstanceIDList;
}

void DisableBehavioursOfGameObject(Vorna::GameObject& gameObject)
{
    InstanceIDList behaviours;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), CLASS_Behaviour))
            if (Vorna::Component* component = gameObject.GetComponentPtrAtIndex(i))
                behaviours.push_back(component->GetInstanceID());
    for (int instanceID : behaviours)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && object->IsDerivedFrom(CLASS_Behaviour))
            static_cast<Behaviour*>(object)->SetEnabled(false);
    }
}

void DestroyObjectFromScript(Object* object, float delaySeconds)
{
    if (!IsWorldPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\n"
                    "Also think twice if you really want to destroy something in edit mode. Since this will destroy "
                    "objects permanently.");
        return;
    }
    if (object != nullptr && !(delaySeconds > 0.0f))
    {
        const int instanceID = object->GetInstanceID();
        if (object->IsDerivedFrom(CLASS_Behaviour))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->IsDerivedFrom(CLASS_GameObject))
        {
            Vorna::GameObject& gameObject = static_cast<Vorna::GameObject&>(*object);
            InstanceIDList children;
            if (Transform* transform = gameObject.QueryComponent<Transform>())
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                    if (Vorna::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                        children.push_back(child->GetInstanceID());
            DisableBehavioursOfGameObject(gameObject);
            for (int childID : children)
            {
                Object* child = Object::IDToPointer(childID);
                if (child != nullptr && child->IsDerivedFrom(CLASS_GameObject))
                    DisableBehavioursOfGameObject(static_cast<Vorna::GameObject&>(*child));
            }
        }
        // An OnDisable handler may have destroyed the object already.
        object = Object::IDToPointer(instanceID);
        if (object == nullptr)
            return;
    }
    DestroyObjectDelayed(object, delaySeconds);
}

void UnloadAssetFromScript(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsDerivedFrom(CLASS_GameObject) || object->IsDerivedFrom(CLASS_Component))
    {
        ErrorString("UnloadAsset unloads assets only; a game object or component belongs to a scene and is kept.");
        return;
    }
    UnloadObjectWithInstanceID(object->GetInstanceID());
}
