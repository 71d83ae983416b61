// AnimationManager: the two lists and the update walk.
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopServices.h"

IMPLEMENT_CLASS(AnimationManager)

AnimationManager::AnimationManager(MemLabelId label, ObjectCreationMode mode) : Super(label, mode) {}

// The nodes belong to the components, so they are only unlinked here. Without this they would keep
// links into list heads that no longer exist.
AnimationManager::~AnimationManager()
{
    while (!m_FrameList.empty())
        m_FrameList.front()->RemoveFromList();
    while (!m_FixedList.empty())
        m_FixedList.front()->RemoveFromList();
}

// The whole list is moved into a local one and emptied from its back, each node going to the head
// of the real list. With A added before B the list reads B, A; A is stepped first, then B, and the
// list reads B, A again.
void AnimationManager::Update()
{
    TimeManager* timeManager = GetTimeManagerPtr();
    const double time = timeManager != nullptr ? timeManager->GetCurTime() : 0.0;
    List& list = timeManager != nullptr && timeManager->IsInsideFixedStep() ? m_FixedList : m_FrameList;
    List pass;
    pass.append(list);
    while (!pass.empty())
    {
        // Insertion is at the head: the earliest added node is at the far end.
        AnimationManagerNode& node = *static_cast<AnimationManagerNode*>(pass.back());
        // Relinking comes before the update because the component may unlink or destroy itself in
        // it; the node is not touched afterwards.
        list.push_front(node);
        node.owner->UpdateAnimation(time);
    }
}

// Nodes still waiting in Update's local list are in neither member list, so a count taken from
// inside a component's update leaves them out.
int AnimationManager::CountComponents() const
{
    int count = 0;
    for (const List* list : { &m_FrameList, &m_FixedList })
        for (const ListNode* node = list->front(); node != list->end(); node = node->GetNext())
            ++count;
    return count;
}

AnimationManager* GetAnimationManagerPtr()
{
    // The cast turns an object of another class in the slot into null.
    return dynamic_cast<AnimationManager*>(GetManagerFromContext(ManagerContext::kAnimationManager));
}

void RegisterAnimationManagerClass()
{
    ClassRegistrationEntry entry;
    entry.classID = AnimationManager::GetClassIDStatic();
    entry.registerClass = &AnimationManager::RegisterClass;
    SetClassRegistration(entry);
}

namespace
{
void UpdateAnimationManager()
{
    if (AnimationManager* manager = GetAnimationManagerPtr())
        manager->Update();
}
}  // namespace

void InstallAnimationPlayerLoopServices()
{
    // Starts from the services already installed, so members not assigned below keep their values
    // when the whole structure is written back. The four Animator steps are installed here too.
    PlayerLoopAnimationServices services = GetPlayerLoopServices().animation;
    services.animationManagerUpdate = &UpdateAnimationManager;
    services.physicsAnimatorsFirstHalf = &AnimatorManager::FixedFKStep;
    services.physicsAnimatorsSecondHalf = &AnimatorManager::FixedWriteStep;
    services.animatorsFirstHalf = &AnimatorManager::FKStep;
    services.animatorsSecondHalf = &AnimatorManager::WriteStep;
    SetPlayerLoopServices(services);
}
