#pragma once
// The wheel shape: a ray from the shape's pose down its local -y axis over the suspension
// travel plus the radius finds the ground. The suspension pushes the actor up with its spring
// and damper; two tire functions turn the slip along the wheel's forward (local z, turned by
// the steer angle about local y) and sideways (local x) directions into forces at the
// contact; motor and brake torques turn the axle. Wheels collide with nothing else and are
// met by no scene query. Values are set by the engine every frame; the step uses them. The
// suspension spring is the joints' spring description (NxJoint.h).
#include "Platform/PhysX/NxJoint.h"
#include "Platform/PhysX/NxShape.h"

// A tire force over slip: rising to the extremum, falling to the asymptote, flat beyond it;
// the value times the stiffness factor is the force.
struct NxTireFunctionDesc
{
    NxReal extremumSlip = 1.0f;
    NxReal extremumValue = 0.02f;
    NxReal asymptoteSlip = 2.0f;
    NxReal asymptoteValue = 0.01f;
    NxReal stiffnessFactor = 1000000.0f;

    // Finite members, slips and values not below 0, the extremum's slip below the asymptote's.
    bool isValid() const;
    // The curve at the slip's size, before the stiffness factor: v x t(2 - t) up to the extremum
    // (t the slip over the extremum's), a smooth step down to the asymptote, flat beyond it.
    NxReal hermiteEval(NxReal slip) const;
};

enum NxWheelShapeFlags
{
    NX_WF_WHEEL_AXIS_CONTACT_NORMAL = 1 << 0,
    NX_WF_INPUT_LAT_SLIPVELOCITY = 1 << 1,  // sideways slip is the sideways speed (not its angle)
    NX_WF_INPUT_LNG_SLIPVELOCITY = 1 << 2,  // forward slip is the speed difference (not its ratio)
    NX_WF_UNSCALED_SPRING_BEHAVIOR = 1 << 3,
    NX_WF_AXLE_SPEED_OVERRIDE = 1 << 4,
    NX_WF_EMULATE_LEGACY_WHEEL = 1 << 5,
    NX_WF_CLAMPED_FRICTION = 1 << 6
};

struct NxWheelShapeDesc : NxShapeDesc
{
    NxReal radius = 1.0f;
    NxReal suspensionTravel = 1.0f;
    NxSpringDesc suspension;  // spring, damper, target value (0 fully extended .. 1 compressed)
    NxTireFunctionDesc longitudalTireForceFunction;
    NxTireFunctionDesc lateralTireForceFunction;
    NxReal inverseWheelMass = 1.0f;
    NxU32 wheelFlags = 0;  // NxWheelShapeFlags
    NxReal motorTorque = 0.0f;
    NxReal brakeTorque = 0.0f;
    NxReal steerAngle = 0.0f;  // radians
    void* wheelContactModify = nullptr;

    NxWheelShapeDesc() : NxShapeDesc(NX_SHAPE_WHEEL) {}
    // Finite positive radius, finite travel and torques not below 0, a valid suspension and
    // tire functions, a finite positive inverse mass and a finite steer angle.
    bool isWheelValid() const;
};

// What the last step found under the wheel.
struct NxWheelContactData
{
    NxVec3 contactPoint;
    NxVec3 contactNormal;
    NxVec3 longitudalDirection;
    NxVec3 lateralDirection;
    NxReal contactForce = 0.0f;  // the suspension's push
    NxReal longitudalSlip = 0.0f;
    NxReal lateralSlip = 0.0f;
    NxReal longitudalImpulse = 0.0f;
    NxReal lateralImpulse = 0.0f;
    NxMaterialIndex otherShapeMaterialIndex = 0;
    NxReal contactPosition = 0.0f;  // distance from the wheel's pose to the wheel's centre on the ground
};

class NxWheelShape : public NxShape
{
public:
    // Each setter refuses, with a kit error, values the descriptor check refuses.
    void setRadius(NxReal radius);
    NxReal getRadius() const;
    void setSuspensionTravel(NxReal travel);
    NxReal getSuspensionTravel() const;
    void setSuspension(const NxSpringDesc& spring);
    NxSpringDesc getSuspension() const;
    void setLongitudalTireForceFunction(const NxTireFunctionDesc& function);
    NxTireFunctionDesc getLongitudalTireForceFunction() const;
    void setLateralTireForceFunction(const NxTireFunctionDesc& function);
    NxTireFunctionDesc getLateralTireForceFunction() const;
    void setInverseWheelMass(NxReal inverseMass);
    NxReal getInverseWheelMass() const;
    void setWheelFlags(NxU32 flags);
    NxU32 getWheelFlags() const;
    void setMotorTorque(NxReal torque);
    NxReal getMotorTorque() const;
    void setBrakeTorque(NxReal torque);
    NxReal getBrakeTorque() const;
    void setSteerAngle(NxReal angle);
    NxReal getSteerAngle() const;
    // Radians per second; positive rolls the wheel forward.
    void setAxleSpeed(NxReal speed);
    NxReal getAxleSpeed() const;
    // The ground shape the last step found (null in the air, or when that shape is gone), with its contact.
    NxShape* getContact(NxWheelContactData& data) const;

    // Kit-internal: the state the back end reads and writes.
    NxWheelShape(NxActor* actor, const NxWheelShapeDesc& desc);
    const NxWheelShapeDesc& WheelDesc() const { return m_Wheel; }
    NxReal m_AxleSpeed = 0.0f;
    NxShape* m_ContactShape = nullptr;
    NxWheelContactData m_Contact;
    NxReal m_LastCompression = -1.0f;  // below 0: no contact in the last step

private:
    bool Apply(const NxWheelShapeDesc& desc, const char* call);
    NxWheelShapeDesc m_Wheel;
};
