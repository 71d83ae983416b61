/*
 * Turns key states, mouse movement or a joystick reading into one axis value per frame, and builds
 * the axis's display names. Update picks the source by type: keys move the stored value gradually,
 * so it depends on the previous frame, while mouse and joystick values are computed afresh.
 * Inversion is undone before that work and applied again after it, so stored values are in their
 * inverted form between frames.
 */
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/InputManager.h"

InputAxis::InputAxis() {}

InputAxis::InputAxis(const EngineString& name) : m_Name(name) {}

void InputAxis::ApplyGravity(float deltaTime)
{
    if (gravity == 0.0f)
        return;
    if (m_Value > 0.0f)
    {
        // The clamp stops the value at rest: 0.02 with gravity 3 and a frame of 0.016 s would
        // become -0.028 and is set to 0.
        m_Value -= gravity * deltaTime;
        if (m_Value < 0.0f)
            m_Value = 0.0f;
    }
    else if (m_Value < 0.0f)
    {
        m_Value += gravity * deltaTime;
        if (m_Value > 0.0f)
            m_Value = 0.0f;
    }
}

namespace
{
// A joystick reading after sensitivity through the dead zone: 0 inside it, then rising
// linearly to 1 at full deflection. A dead zone of 1 or more has no ramp left: a reading
// at its edge is full deflection (the ramp's formula would divide by zero).
float ApplyDeadZone(float s, float dead)
{
    if (s > 1.0f)
        return 1.0f;
    if (s < -1.0f)
        return -1.0f;
    // Past this test the ramp starts from 0, without a jump at the edge: with a dead zone of 0.19,
    // a reading of 0.595 gives 0.405 / 0.81 = 0.5.
    if (-dead < s && s < dead)
        return 0.0f;
    const float range = 1.0f - dead;
    if (!(range > 0.0f))
        return s > 0.0f ? 1.0f : s < 0.0f ? -1.0f : 0.0f;
    if (s > 0.0f)
        return (s - dead) / range;
    return -((-s - dead) / range);
}
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // The stored value of an inverted axis is negated; the rates work on the real one.
    if (invert)
        m_Value = -m_Value;

    switch (type)
    {
    case kKeyOrMouseButton:
    {
        const bool pos = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
        const bool neg = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
        // With both directions held no branch below runs: the raw value is 0 and m_Value stays
        // where it was.
        m_RawValue = 0.0f;
        if (pos && !neg)
        {
            // Snapping spends this frame on reaching 0; the rise begins with the next one.
            if (snap && m_Value < 0.0f)
                m_Value = 0.0f;
            else
                m_Value += sensitivity * deltaTime;
            // While still on the opposite side, gravity helps the return: -0.5 with both rates 3
            // and a frame of 0.1 s goes to -0.2, then to 0.1.
            if (m_Value < 0.0f)
                m_Value += gravity * deltaTime;
            if (m_Value >= 1.0f)
                m_Value = 1.0f;
            m_RawValue = 1.0f;
        }
        else if (neg && !pos)
        {
            if (snap && m_Value > 0.0f)
                m_Value = 0.0f;
            else
                m_Value -= sensitivity * deltaTime;
            if (m_Value > 0.0f)
                m_Value -= gravity * deltaTime;
            if (m_Value <= -1.0f)
                m_Value = -1.0f;
            m_RawValue = -1.0f;
        }
        else if (!pos && !neg)
            ApplyGravity(deltaTime);
        break;
    }
    case kMouseMovement:
    {
        const Vector3f& delta = input.GetMouseDelta();
        const float d = axis == 0 ? delta.x : axis == 1 ? delta.y : delta.z;
        m_RawValue = d;
        // No deltaTime here: the delta is already one frame's movement.
        m_Value = sensitivity * d;
        break;
    }
    case kJoystickAxis:
    {
        // The casts turn negative indices into huge ones, which GetJoystickAxis answers with 0. A
        // joyNum of 0 reads the row merged from all joysticks.
        const float v = input.GetJoystickAxis(unsigned(joyNum), unsigned(axis));
        m_RawValue = v;
        m_Value = ApplyDeadZone(v * sensitivity, dead);
        break;
    }
    default: break;
    }

    if (invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

EngineString InputAxis::GetDescriptiveName(bool negative) const
{
    if (negative)
    {
        if (!descriptiveNegativeName.empty())
            return descriptiveNegativeName;
        return (descriptiveName.empty() ? m_Name : descriptiveName) + " (-)";
    }
    if (!descriptiveName.empty())
    {
        // The plus sign appears only when a negative button exists and has no name of its own to
        // tell the two directions apart.
        if (negativeButton == 0 || !descriptiveNegativeName.empty())
            return descriptiveName;
        return descriptiveName + " (+)";
    }
    if (negativeButton == 0)
        return m_Name;
    return m_Name + " (+)";
}
