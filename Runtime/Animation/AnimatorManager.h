#pragma once
// AnimatorManager: the process's two lists of animators the player loop updates, the frame list
// (m_AnimatePhysics false) and the fixed list. An animator's list index equals its position in
// its list. Made by the Animator's class initialisation and freed by its clean-up. Main thread only.
#include "Runtime/Utilities/dynamic_array.h"

class Animator;

class AnimatorManager
{
public:
    typedef dynamic_array<Animator*> AnimatorList;

    AnimatorManager();

    // Lists an enabled animator of an active game object that has an avatar and a controller,
    // in the list its m_AnimatePhysics names; one already listed stays where it is.
    void AddAnimator(Animator& animator);
    // Swap-removes the animator from each list it is in.
    void RemoveAnimator(Animator& animator);

    // Player-loop steps: the first and second half of the fixed list's update with the fixed
    // step's delta time, and of the frame list's with the frame's; each only with a manager, a
    // non-empty list and a non-zero delta time.
    static void FixedFKStep(float fixedDeltaTime);
    static void FixedWriteStep(float fixedDeltaTime);
    static void FKStep(float deltaTime);
    static void WriteStep(float deltaTime);

    const AnimatorList& GetFrameList() const { return m_FrameList; }
    const AnimatorList& GetFixedList() const { return m_FixedList; }

private:
    static void RemoveAt(AnimatorList& list, int& index, bool fixedList);

    AnimatorList m_FrameList;
    AnimatorList m_FixedList;
};

// Null before the Animator's class initialisation and after its clean-up.
AnimatorManager* GetAnimatorManagerPtr();
void CreateAnimatorManager();
void DestroyAnimatorManager();
