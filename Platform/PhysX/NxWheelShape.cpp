/*
 * Keeps a wheel's settings and evaluates its tire curve over slip. A setter for a described value
 * copies the whole description, changes one member and passes it to Apply, which stores it only if
 * the entire result is valid, so a refused value leaves the wheel unchanged. Axle speed and ground
 * contact live outside the description and have checks of their own.
 */
#include "Platform/PhysX/NxWheelShape.h"
#include <cmath>
#include "Platform/PhysX/NxActor.h"

// The strict comparison of the two slips keeps the divisor in hermiteEval's falling part above
// zero. The extremum's slip itself may be 0.
bool NxTireFunctionDesc::isValid() const
{
    return KitFiniteNonNegative(extremumSlip) && KitFiniteNonNegative(extremumValue) &&
           KitFiniteNonNegative(asymptoteSlip) && KitFiniteNonNegative(asymptoteValue) &&
           KitFiniteNonNegative(stiffnessFactor) && extremumSlip < asymptoteSlip;
}

NxReal NxTireFunctionDesc::hermiteEval(NxReal slip) const
{
    // Slips of -0.5 and 0.5 give the same value, so the result carries no direction.
    const NxReal s = std::fabs(slip);
    if (s <= extremumSlip)
    {
        // An extremum at slip 0 would divide 0 by 0, so the curve starts at its peak there. With
        // the default values, slip 0.5 gives t = 0.5 and 0.02 x 0.5 x 1.5 = 0.015.
        const NxReal t = extremumSlip > 0.0f ? s / extremumSlip : 1.0f;
        return extremumValue * t * (2.0f - t);
    }
    if (s < asymptoteSlip)
    {
        // With the defaults, slip 1.5 gives t = 0.5, halfway down: 0.02 - 0.01 x 0.5 = 0.015. The
        // smooth step is level at both ends, so it meets the rising part and the flat part without
        // a kink.
        const NxReal t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        return extremumValue + (asymptoteValue - extremumValue) * t * t * (3.0f - 2.0f * t);
    }
    return asymptoteValue;
}

// Motor torque and steer angle may be negative, brake torque may not. The suspension's target only
// has to be finite, and the wheel flags and the base description are not looked at here.
bool NxWheelShapeDesc::isWheelValid() const
{
    return KitFinitePositive(radius) && KitFiniteNonNegative(suspensionTravel) &&
           KitFiniteNonNegative(suspension.spring) && KitFiniteNonNegative(suspension.damper) &&
           std::isfinite(suspension.targetValue) && longitudalTireForceFunction.isValid() && lateralTireForceFunction.isValid() &&
           KitFinitePositive(inverseWheelMass) && std::isfinite(motorTorque) && KitFiniteNonNegative(brakeTorque) && std::isfinite(steerAngle);
}

// The description is stored unchecked, so it must already be valid: Apply tests all of it, and one
// bad member would make later setters of other members fail too.
NxWheelShape::NxWheelShape(NxActor* actor, const NxWheelShapeDesc& desc) : NxShape(actor, desc), m_Wheel(desc)
{
    m_Dimensions = NxVec3(desc.radius, 0.0f, 0.0f);
}

bool NxWheelShape::Apply(const NxWheelShapeDesc& desc, const char* call)
{
    if (!desc.isWheelValid())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxWheelShape::%s: value is invalid", call);
        return false;
    }
    m_Wheel = desc;
    // The base class holds the radius as well, in the x of its dimensions; both copies have to
    // change together.
    m_Dimensions.x = desc.radius;
    return true;
}

// The member argument names the description's field, while format and the arguments after it
// describe the value for the record. Recording comes before the check, so refused calls are
// recorded too.
#define NX_WHEEL_SETTER(Name, member, Type, format, ...)                  \
    void NxWheelShape::Name(Type value)                                    \
    {                                                                      \
        NX_CHECK_LIVE();                                                   \
        NX_RECORD("NxWheelShape::" #Name "(%s, " format ")", getName() ? getName() : "", __VA_ARGS__); \
        NxWheelShapeDesc desc = m_Wheel;                                   \
        desc.member = value;                                               \
        Apply(desc, #Name);                                                \
    }

// The last arguments must say "value", because that is the parameter's name in the function the
// macro writes.
NX_WHEEL_SETTER(setSuspensionTravel, suspensionTravel, NxReal, "%.9g", value)
NX_WHEEL_SETTER(setSuspension, suspension, const NxSpringDesc&, "%.9g, %.9g, %.9g", value.spring, value.damper,
                value.targetValue)
NX_WHEEL_SETTER(setLongitudalTireForceFunction, longitudalTireForceFunction, const NxTireFunctionDesc&,
                "%.9g, %.9g, %.9g, %.9g, %.9g", value.extremumSlip, value.extremumValue, value.asymptoteSlip,
                value.asymptoteValue, value.stiffnessFactor)
NX_WHEEL_SETTER(setLateralTireForceFunction, lateralTireForceFunction, const NxTireFunctionDesc&,
                "%.9g, %.9g, %.9g, %.9g, %.9g", value.extremumSlip, value.extremumValue, value.asymptoteSlip,
                value.asymptoteValue, value.stiffnessFactor)
NX_WHEEL_SETTER(setInverseWheelMass, inverseWheelMass, NxReal, "%.9g", value)
NX_WHEEL_SETTER(setWheelFlags, wheelFlags, NxU32, "%u", unsigned(value))
NX_WHEEL_SETTER(setMotorTorque, motorTorque, NxReal, "%.9g", value)
NX_WHEEL_SETTER(setBrakeTorque, brakeTorque, NxReal, "%.9g", value)
NX_WHEEL_SETTER(setSteerAngle, steerAngle, NxReal, "%.9g", value)
#undef NX_WHEEL_SETTER

void NxWheelShape::setRadius(NxReal radius)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxWheelShape::setRadius(%s, %.9g)", getName() ? getName() : "", radius);
    NxWheelShapeDesc desc = m_Wheel;
    desc.radius = radius;
    // Unlike the macro's setters, this one tells the actor that its shape changed, and only once
    // the new radius has been accepted.
    if (Apply(desc, __func__))
        getActor().ShapeChanged();
}

NxReal NxWheelShape::getRadius() const { NX_CHECK_LIVE(0.0f); return m_Wheel.radius; }
NxReal NxWheelShape::getSuspensionTravel() const { NX_CHECK_LIVE(0.0f); return m_Wheel.suspensionTravel; }
NxSpringDesc NxWheelShape::getSuspension() const { NX_CHECK_LIVE(NxSpringDesc()); return m_Wheel.suspension; }
NxTireFunctionDesc NxWheelShape::getLongitudalTireForceFunction() const
{
    NX_CHECK_LIVE(NxTireFunctionDesc());
    return m_Wheel.longitudalTireForceFunction;
}
NxTireFunctionDesc NxWheelShape::getLateralTireForceFunction() const
{
    NX_CHECK_LIVE(NxTireFunctionDesc());
    return m_Wheel.lateralTireForceFunction;
}
NxReal NxWheelShape::getInverseWheelMass() const { NX_CHECK_LIVE(0.0f); return m_Wheel.inverseWheelMass; }
NxU32 NxWheelShape::getWheelFlags() const { NX_CHECK_LIVE(0u); return m_Wheel.wheelFlags; }
NxReal NxWheelShape::getMotorTorque() const { NX_CHECK_LIVE(0.0f); return m_Wheel.motorTorque; }
NxReal NxWheelShape::getBrakeTorque() const { NX_CHECK_LIVE(0.0f); return m_Wheel.brakeTorque; }
NxReal NxWheelShape::getSteerAngle() const { NX_CHECK_LIVE(0.0f); return m_Wheel.steerAngle; }

void NxWheelShape::setAxleSpeed(NxReal speed)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxWheelShape::setAxleSpeed(%s, %.9g)", getName() ? getName() : "", speed);
    // Apply never sees the axle speed, so it is checked here. Negative speeds pass; NaN and
    // infinity leave the old speed in place.
    if (!std::isfinite(speed))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxWheelShape::setAxleSpeed: value is invalid");
        return;
    }
    m_AxleSpeed = speed;
}

NxReal NxWheelShape::getAxleSpeed() const { NX_CHECK_LIVE(0.0f); return m_AxleSpeed; }

NxShape* NxWheelShape::getContact(NxWheelContactData& data) const
{
    NX_CHECK_LIVE(nullptr);
    KitContext* context = GetKitContext();
    // The shape may have been released since the step stored it, so the pointer is only handed to
    // IsLive and never followed here. When null is returned, the caller's data is left untouched.
    if (m_ContactShape == nullptr || context == nullptr || !context->IsLive(m_ContactShape))
        return nullptr;
    data = m_Contact;
    return m_ContactShape;
}
