#pragma once
// A script stand-in for the Animator's update tests: a behaviour (reported as the script class)
// that declares OnAnimatorMove, OnAnimatorIK and transform-change handling as it is told, counts
// what it receives and runs optional hooks.
#include <functional>
#include <vector>
#include "Tests/BaseClasses/SceneTestSupport.h"

class AnimatorTestScript : public TestBehaviour
{
public:
    AnimatorTestScript(MemLabelId label, ObjectCreationMode mode) : TestBehaviour(label, mode) {}
    uint32_t CalculateSupportedMessages() override { return supported; }

    uint32_t supported = 0;
    int animatorMoves = 0;
    std::vector<int> ikLayers;
    int transformChanges = 0;
    std::function<void()> onAnimatorMove;
    std::function<void(int)> onAnimatorIK;
};

// A script on the game object declaring the supported-message bits (Vorna::SupportedMessages).
AnimatorTestScript& AddAnimatorTestScript(Vorna::GameObject& go, uint32_t supported);
// The script class's handlers of kAnimatorMove, kAnimatorIK and kTransformChanged (environment set-up).
void RegisterAnimatorTestScriptHandlers();
