/*
 * Lists animators for the per-frame and the fixed-step update and runs the two halves of each
 * update over them. An animator stores its own position in each list, so removal needs no search:
 * the last entry fills the gap and its stored index follows. One shared manager holds the lists,
 * and the static step functions look it up, copy the chosen list and hand the copy to
 * Animator::UpdateAvatars.
 */
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
AnimatorManager* s_AnimatorManager = nullptr;
}

AnimatorManager::AnimatorManager() : m_FrameList(kMemDynamicArray), m_FixedList(kMemDynamicArray) {}

void AnimatorManager::AddAnimator(Animator& animator)
{
    Vorna::GameObject* go = animator.GetGameObjectPtr();
    if (!animator.GetEnabled() || go == nullptr || !go->IsActive() || !animator.HasAvatarAndController())
        return;
    // A listed animator stays in its list even if GetAnimatePhysics has changed since, so moving
    // it to the other list takes a RemoveAnimator first.
    if (animator.IsInManagerList())
        return;
    if (animator.GetAnimatePhysics())
    {
        // The size before the push is the slot the push fills, so the index must be stored first.
        animator.SetFixedListIndex(int(m_FixedList.size()));
        m_FixedList.push_back(&animator);
    }
    else
    {
        animator.SetFrameListIndex(int(m_FrameList.size()));
        m_FrameList.push_back(&animator);
    }
}

void AnimatorManager::RemoveAnimator(Animator& animator)
{
    int index = animator.GetFrameListIndex();
    if (index != -1)
    {
        RemoveAt(m_FrameList, index, false);
        // Must follow RemoveAt, which leaves -1 in index: when the animator is itself the last
        // entry, RemoveAt has just given it its old position again.
        animator.SetFrameListIndex(index);
    }
    index = animator.GetFixedListIndex();
    if (index != -1)
    {
        RemoveAt(m_FixedList, index, true);
        animator.SetFixedListIndex(index);
    }
}

// Moves the last element into the slot, fixes its index and sets index to -1.
void AnimatorManager::RemoveAt(AnimatorList& list, int& index, bool fixedList)
{
    if (index < 0 || size_t(index) >= list.size())
    {
        index = -1;
        return;
    }
    // With A, B, C and index 0, C is copied to slot 0 and told index 0, then the last slot is
    // popped, leaving C, B. The order of the list is therefore not kept.
    Animator* moved = list.back();
    list[size_t(index)] = moved;
    if (fixedList)
        moved->SetFixedListIndex(index);
    else
        moved->SetFrameListIndex(index);
    list.pop_back();
    index = -1;
}

AnimatorManager* GetAnimatorManagerPtr() { return s_AnimatorManager; }

void CreateAnimatorManager()
{
    if (s_AnimatorManager == nullptr)
        s_AnimatorManager = VORNA_NEW(AnimatorManager, MemLabelId(kMemAnimationId))();
}

void DestroyAnimatorManager()
{
    VORNA_DELETE(s_AnimatorManager, MemLabelId(kMemAnimationId));
    s_AnimatorManager = nullptr;
}

namespace
{
// The list is copied first: scripts run by the update may list or unlist animators.
void UpdateList(bool fixedList, float deltaTime, bool firstHalf)
{
    AnimatorManager* manager = GetAnimatorManagerPtr();
    if (manager == nullptr || deltaTime == 0.0f)
        return;
    const AnimatorManager::AnimatorList& list = fixedList ? manager->GetFixedList() : manager->GetFrameList();
    if (list.empty())
        return;
    AnimatorManager::AnimatorList animators(kMemAnimationTemp);
    animators.assign(list.begin(), list.end());
    Animator::UpdateAvatars(animators.data(), int(animators.size()), deltaTime, firstHalf, !firstHalf);
}
}  // namespace

void AnimatorManager::FixedFKStep(float fixedDeltaTime) { UpdateList(true, fixedDeltaTime, true); }
void AnimatorManager::FixedWriteStep(float fixedDeltaTime) { UpdateList(true, fixedDeltaTime, false); }
void AnimatorManager::FKStep(float deltaTime) { UpdateList(false, deltaTime, true); }
void AnimatorManager::WriteStep(float deltaTime) { UpdateList(false, deltaTime, false); }
