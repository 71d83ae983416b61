#pragma once
// The data-folder tool's "locomotionController" filler: a RuntimeAnimatorController (or an
// AnimatorController) takes the constant of MakeLocomotionControllerDesc in its arena, its ID
// names as m_TOS and m_ControllerSize its exact size. m_AnimationClips stays as it is: the
// description adds one clip per leaf ("add m_AnimationClips <label>") in the order that
// BuiltController::clips gives.
#include <string>

class Object;
class RuntimeAnimatorController;
struct ControllerDesc;

bool FillLocomotionController(Object& object, std::string& error);

// "swayController": one layer "Base Layer" whose machine has the looping states "Idle" (the
// default, playing the clip "SampleIdle") and "Move" (playing "SampleMove"), a transition of 0.25
// from Idle to Move while the bool parameter "Go" is set, and the float parameter "Speed"
// (default 1). The description adds the two clips to m_AnimationClips, Idle's first.
bool FillSwayController(Object& object, std::string& error);

// "blendTreeController": one layer "Base Layer" whose one looping state "Blend" plays a 1D blend
// by the float parameter "Blend" (default 0) of the clips "SampleIdle" (threshold 0) and
// "SampleMove" (threshold 1). The description adds the two clips to m_AnimationClips, Idle's first.
bool FillBlendTreeController(Object& object, std::string& error);

// "humanoidStepController": one layer "Base Layer" (with its IK pass, passing the whole body) whose
// one state "Step" plays the clip "HumanoidStep" once, without IK on the feet. The description
// adds the clip.
bool FillHumanoidStepController(Object& object, std::string& error);

// The controller's constant, m_TOS and m_ControllerSize made anew from the description; false
// with error set when it cannot be built.
bool BuildControllerInto(RuntimeAnimatorController& controller, const ControllerDesc& desc, std::string& error);
