#pragma once
// The wheel's contact as scripts receive it: the native record's 15 floats, then the ground
// collider's managed wrapper in place of its native pointer.
#include "PlatformDependent/Win/MonoFunctions.h"
#include "Runtime/Math/Vector3.h"

struct ScriptingWheelHit
{
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force;
    float forwardSlip;
    float sidewaysSlip;
    MonoObject* collider;
};
