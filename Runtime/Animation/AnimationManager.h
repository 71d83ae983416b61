#pragma once
// AnimationManager (class 71, manager slot 8): steps every registered legacy Animation component,
// the per-frame list once a frame and the fixed-step list in every fixed step, in the order the
// components were added. Owns neither the components nor their nodes. Main thread only.
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Utilities/LinkedList.h"

class Animation;

// A component's link in one of the manager's lists.
struct AnimationManagerNode : public ListNode
{
    Animation* owner = nullptr;
};

class AnimationManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(AnimationManager, GlobalGameManager)
public:
    AnimationManager(MemLabelId label, ObjectCreationMode mode);
    ~AnimationManager() override;

    // Unlinks the node from wherever it is and inserts it at the head of the list.
    void AddToFrameList(AnimationManagerNode& node) { m_FrameList.push_front(node); }
    void AddToFixedList(AnimationManagerNode& node) { m_FixedList.push_front(node); }

    // The fixed-step list inside a fixed step, else the per-frame list, at the TimeManager's
    // current time; earliest added first. A component added during the pass waits for the next
    // one; one removed (or removing itself) during the pass is not disturbed.
    void Update();

    // The components of both lists (the profiler's animation count).
    int CountComponents() const;

private:
    List m_FrameList;
    List m_FixedList;
};

// The manager of context slot 8; null while none (or a placeholder) is loaded.
AnimationManager* GetAnimationManagerPtr();
// Replaces the placeholder of class 71 (before RegisterAllClasses).
void RegisterAnimationManagerClass();
// Fills the frame loop's legacy animation step with the manager's update.
void InstallAnimationPlayerLoopServices();
