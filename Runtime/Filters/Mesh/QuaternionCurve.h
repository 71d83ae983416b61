#pragma once
// QuaternionCurve: the rotation curve of an animation clip, in the least form its
// compression needs: the curve's path, its keys in ascending time and its two wrap modes.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/dynamic_array.h"

struct QuaternionKey
{
    float time = 0;
    Quaternionf value;
    Quaternionf inSlope = Quaternionf(0, 0, 0, 0);
    Quaternionf outSlope = Quaternionf(0, 0, 0, 0);
};

struct QuaternionCurve
{
    EngineString path;
    dynamic_array<QuaternionKey> keys = dynamic_array<QuaternionKey>(kMemAnimation);
    int preInfinity = 0;
    int postInfinity = 0;
};
