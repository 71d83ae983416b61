#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Vorna
{
IMPLEMENT_CLASS(Component)

Component::Component(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

GameObject* Component::GetGameObjectPtr() const { return m_GameObject; }
int Component::GetGameObjectInstanceID() const { return m_GameObject.GetInstanceID(); }

void Component::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* go = m_GameObject;
    if (go == nullptr || (mode & kDidLoadFromDisk) == 0)
        return;
    // The game object's list is repaired before a component that awakes ahead of it (a rigid
    // body) looks up its neighbours through the list's class IDs.
    go->RepairLoadedComponentList();
    // A loaded component can name a game object whose stored list lost it (the list could not
    // be read): half linked, it would reach the frame through a game object that does not know
    // it, often one without a transform. It stays free instead.
    if (!go->ListsComponentInstanceID(GetInstanceID()))
    {
        EngineString text("Component (");
        text += GetClassName();
        text += ") is not listed by its game object. Detaching it!";
        ErrorStringObject(text, go->GetInstanceID());
        m_GameObject.SetPointer(nullptr);
    }
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* go = m_GameObject;
    if (go == nullptr || go->GetComponentIndex(this) != -1)
        return;
    // A game object has one transform: a second one naming it (a damaged file) would join two
    // hierarchies into a loop. It stays without a game object instead.
    if (IsDerivedFrom(CLASS_Transform) && go->QueryComponentExactTypeImplementation(CLASS_Transform) != nullptr)
    {
        ErrorStringObject("CheckConsistency: GameObject already has a Transform. Detaching the Transform that names it.",
                          go->GetInstanceID());
        m_GameObject.SetPointer(nullptr);
        return;
    }
    EngineString text("CheckConsistency: GameObject does not reference component ");
    text += GetClassName();
    text += ". Fixing.";
    ErrorStringObject(text, go->GetInstanceID());
    GameObject::AddComponentInternal(*go, *this);
}

const char* Component::GetName() const
{
    GameObject* go = m_GameObject;
    return go != nullptr ? go->GetName() : GetClassName().c_str();
}

void Component::SetName(const char* name)
{
    if (GameObject* go = m_GameObject)
        go->SetName(name);
}

bool Component::IsActive() const
{
    GameObject* go = m_GameObject;
    return go != nullptr && go->IsActive();
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* go = m_GameObject)
        go->SendMessageAny(message, data);
}
}
