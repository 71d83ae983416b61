#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"

IMPLEMENT_ABSTRACT_CLASS(Behaviour)

namespace
{
enum { kUpdateList, kFixedUpdateList, kLateUpdateList, kPostLateUpdateList, kListCount };
BehaviourUpdateList* s_Lists[kListCount] = {};
}

// A behaviour made by code (an added component) starts enabled; a loaded one reads its flag.
Behaviour::Behaviour(MemLabelId label, ObjectCreationMode mode) : Vorna::Component(label, mode), m_Enabled(1), m_IsAdded(0) {}

void Behaviour::SetEnabled(bool enabled)
{
    if (enabled == (m_Enabled != 0))
        return;
    m_Enabled = enabled;
    Vorna::GameObject* go = GetGameObjectPtr();
    UpdateEnabledState(go != nullptr && go->IsActive());
}

void Behaviour::UpdateEnabledState(bool active)
{
    const bool target = active && m_Enabled;
    if (target == (m_IsAdded != 0))
        return;
    m_IsAdded = target;
    if (target)
        AddToManager();
    else
        RemoveFromManager();
}

void Behaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Vorna::GameObject* go = GetGameObjectPtr();
    UpdateEnabledState(go != nullptr && go->IsActive());
}

void Behaviour::Deactivate(Vorna::DeactivateOperation)
{
    if (!m_IsAdded)
        return;
    m_IsAdded = false;
    RemoveFromManager();
}

void Behaviour::InitializeClass()
{
    s_Lists[kUpdateList] = VORNA_NEW(BehaviourUpdateList, kMemBaseObject)(&Behaviour::Update);
    s_Lists[kFixedUpdateList] = VORNA_NEW(BehaviourUpdateList, kMemBaseObject)(&Behaviour::FixedUpdate);
    s_Lists[kLateUpdateList] = VORNA_NEW(BehaviourUpdateList, kMemBaseObject)(&Behaviour::LateUpdate);
    s_Lists[kPostLateUpdateList] = VORNA_NEW(BehaviourUpdateList, kMemBaseObject)(&Behaviour::Update);
}

void Behaviour::CleanupClass()
{
    for (BehaviourUpdateList*& list : s_Lists)
    {
        VORNA_DELETE(list, kMemBaseObject);
        list = nullptr;
    }
}

BehaviourUpdateList& GetBehaviourManager() { return *s_Lists[kUpdateList]; }
BehaviourUpdateList& GetFixedBehaviourManager() { return *s_Lists[kFixedUpdateList]; }
BehaviourUpdateList& GetLateBehaviourManager() { return *s_Lists[kLateUpdateList]; }
BehaviourUpdateList& GetPostLateUpdateBehaviourManager() { return *s_Lists[kPostLateUpdateList]; }
