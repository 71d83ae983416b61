#pragma once
// The records the input script calls fill for managed code, field for field as the managed
// value types lay them out (Touch, AccelerationEvent, LocationInfo).
#include <cstdint>
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

struct TouchRecord
{
    int32_t fingerId;
    Vector2f position;
    Vector2f positionDelta;
    float timeDelta;
    int32_t tapCount;
    int32_t phase;
};

struct AccelerationEventRecord
{
    Vector3f acceleration;
    float deltaTime;
};

struct LocationInfoRecord
{
    float latitude;
    float longitude;
    float altitude;
    float horizontalAccuracy;
    float verticalAccuracy;
    double timestamp;
};
