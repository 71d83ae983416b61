#pragma once
// The fixed graph constant names with their IDs (the CRC-32 of each name), and the float damper.
// Index 43 is "GravityWeight"; 92..101 are the transform curve attributes "PositionX" ..
// "ScaleZ". The table is built once on first use, from any thread.
#include <cstdint>

enum
{
    kGraphConstantNameCount = 102,
    kGraphConstantGravityWeight = 43,
    kGraphConstantPositionX = 92,
    kGraphConstantScaleZ = 101
};

// The ID of entry index (0 for an index outside the table).
uint32_t GraphConstantID(int index);
// The name of entry index, null outside the table.
const char* GraphConstantName(int index);
// The curve component code (the float index within a node's xform) of a transform attribute ID:
// PositionX..Z 0..2, QuaternionX..W 4..7, ScaleX..Z 8..10; -1 for any other ID.
int GraphConstantTransformComponent(uint32_t id);

// Moves a value toward a target with a damping time in seconds.
struct FloatDamper
{
    float m_DampTime = 0.0f;
    float m_Value = 0.0f;

    // With d = |deltaTime|: value += (target - value) * d / (dampTime + d), or the target itself
    // when the damping time is not above 0.
    void Update(float target, float deltaTime);
};
