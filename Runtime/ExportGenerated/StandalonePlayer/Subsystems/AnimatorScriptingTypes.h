#pragma once
// The managed records of the Animator's internal calls in their managed layout: the weight mask
// of target matching and one clip state (the clip's managed object and its weight).
#include "Runtime/Math/Vector3.h"
#include "PlatformDependent/Win/MonoFunctions.h"

struct MatchTargetWeightMask
{
    Vector3f positionXYZWeight;
    float rotationWeight;
};

struct ScriptingAnimationInfo
{
    MonoObject* clip;
    float weight;
};
