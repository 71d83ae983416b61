/*
 * Mirrors wheel, suspension and tire settings into a kit wheel shape, which Create builds only
 * when a Rigidbody is found. Most setters skip equal values, store the new one, pass it to a live
 * shape and wake the body. Motor torque, brake torque and steering angle are different: they live
 * only in the shape, so they are lost without one and read back as 0. Speed and ground contact are
 * likewise read from the shape on demand.
 */
#include "Runtime/Dynamics/WheelCollider.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Dynamics/ColliderLimits.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(WheelCollider)
INSTANTIATE_TEMPLATE_TRANSFER(WheelCollider)

namespace
{
// Keeps the inverse mass finite: the smallest mass gives 1 / 0.00001 = 100000.
const float kMinimumWheelMass = 0.00001f;
const float kWheelWakeCounter = 0.39999998f;  // bits 0x3ECCCCCC
const float kRadiansPerTurn = 6.2831854820251465f;
// The scene's second extra material: friction switched off, the tires make their own.
const NxMaterialIndex kWheelMaterialIndex = 2;
const char* const kRequiresRigidbody = "WheelCollider requires an attached Rigidbody to function.";

// The tire force peaks at 20000 at a slip of 1, then falls to 10000 at a slip of 2 and stays
// there.
WheelFrictionCurve ResetCurve()
{
    WheelFrictionCurve curve;
    curve.extremumSlip = 1.0f;
    curve.extremumValue = 20000.0f;
    curve.asymptoteSlip = 2.0f;
    curve.asymptoteValue = 10000.0f;
    curve.stiffnessFactor = 1.0f;
    return curve;
}

NxSpringDesc ToKit(const JointSpring& spring)
{
    NxSpringDesc desc;
    desc.spring = spring.spring;
    desc.damper = spring.damper;
    desc.targetValue = spring.targetPosition;
    return desc;
}
}

NxTireFunctionDesc WheelFrictionCurve::ToKit() const
{
    NxTireFunctionDesc desc;
    desc.extremumSlip = extremumSlip;
    desc.extremumValue = extremumValue;
    desc.asymptoteSlip = asymptoteSlip;
    desc.asymptoteValue = asymptoteValue;
    desc.stiffnessFactor = stiffnessFactor;
    return desc;
}

WheelCollider::WheelCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(0.0f, 0.0f, 0.0f), m_Radius(1.0f), m_SuspensionDistance(0.1f), m_Mass(1.0f)
{
}

void WheelCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_SuspensionSpring = JointSpring();
    m_SuspensionSpring.spring = 1.0f;
    m_ForwardFriction = m_SidewaysFriction = ResetCurve();
    m_Radius = 1.0f;
    m_SuspensionDistance = 0.1f;
    m_Mass = 1.0f;
}

void WheelCollider::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
    {
        // The setters are used rather than the fields so that a live wheel shape follows at once.
        SetCenter(bounds.GetCenter());
        // Half the height of the bounds is the radius, and a tenth of that the suspension travel:
        // bounds 0.8 high give 0.4 and 0.04.
        SetRadius(bounds.GetExtent().y);
        SetSuspensionDistance(0.1f * bounds.GetExtent().y);
    }
    else
    {
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
        SetRadius(1.0f);
        SetSuspensionDistance(0.1f);
    }
    SetForwardFriction(ResetCurve());
    SetSidewaysFriction(ResetCurve());
}

void WheelCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The stored values may have changed under a live shape: the setters' "when different"
    // test would skip them, so every value goes to the kit here.
    if (m_Shape != nullptr)
        ApplyAllToShape();
    Super::AwakeFromLoad(mode);
}

void WheelCollider::ApplyAllToShape()
{
    NxWheelShape* wheel = Wheel();
    if (wheel == nullptr)
        return;
    TransformChanged(3);
    wheel->setRadius(GetScaledRadius());
    wheel->setSuspensionTravel(GetScaledSuspensionDistance());
    wheel->setSuspension(ToKit(m_SuspensionSpring));
    wheel->setLongitudalTireForceFunction(m_ForwardFriction.ToKit());
    wheel->setLateralTireForceFunction(m_SidewaysFriction.ToKit());
    // m_Mass can be written without passing through SetMass, as Reset does, so the lower limit is
    // applied again before dividing.
    wheel->setInverseWheelMass(1.0f / std::max(m_Mass, kMinimumWheelMass));
    WakeUp();
}

float WheelCollider::GetScaledRadius() const
{
    Transform* transform = GetGameObjectPtr() ? GetGameObject().QueryComponentExactType<Transform>() : nullptr;
    const float sy = transform != nullptr ? transform->GetWorldScaleLossy().y : 1.0f;
    // Only the y scale counts: a radius of 0.5 under a scale of (2, -3, 1) gives 1.5. The limit
    // keeps a zero radius or scale from reaching the kit.
    return std::max(std::fabs(m_Radius * sy), kMinimumSize);
}

float WheelCollider::GetScaledSuspensionDistance() const
{
    Transform* transform = GetGameObjectPtr() ? GetGameObject().QueryComponentExactType<Transform>() : nullptr;
    const float sy = transform != nullptr ? transform->GetWorldScaleLossy().y : 1.0f;
    return std::max(std::fabs(m_SuspensionDistance * sy), kMinimumSize);
}

void WheelCollider::WakeUp() const
{
    // Only a dynamic actor can sleep. Without the wake-up, a resting vehicle would not react to a
    // changed wheel until something else woke it.
    if (m_Shape != nullptr && m_Shape->getActor().isDynamic())
        m_Shape->getActor().wakeUp(kWheelWakeCounter);
}

void WheelCollider::Create(const Rigidbody* excluded)
{
    if (m_Shape != nullptr)
        Cleanup();
    NxWheelShapeDesc desc;
    InitShapeDescriptor(desc);
    desc.materialIndex = kWheelMaterialIndex;
    desc.radius = GetScaledRadius();
    desc.suspensionTravel = GetScaledSuspensionDistance();
    desc.suspension = ToKit(m_SuspensionSpring);
    desc.longitudalTireForceFunction = m_ForwardFriction.ToKit();
    desc.lateralTireForceFunction = m_SidewaysFriction.ToKit();
    desc.inverseWheelMass = 1.0f / std::max(m_Mass, kMinimumWheelMass);
    // Makes the slip fed into both friction curves a velocity, instead of the kit's usual slip
    // angle and slip ratio.
    desc.wheelFlags = NX_WF_INPUT_LAT_SLIPVELOCITY | NX_WF_INPUT_LNG_SLIPVELOCITY;
    // The class keeps no copy of these three, so a rebuilt wheel starts without drive, brake or
    // steering and callers have to set them again.
    desc.motorTorque = desc.brakeTorque = desc.steerAngle = 0.0f;
    desc.wheelContactModify = nullptr;
    SetIsTrigger(false);
    // Without a body the method stops with m_Shape still null, so the setters go on storing values
    // but nothing is simulated.
    if (FindNewAttachedRigidbody(excluded) == nullptr)
    {
        ErrorStringObject(kRequiresRigidbody, GetInstanceID());
        return;
    }
    FinalizeCreate(desc, false, excluded);
}

void WheelCollider::ScaleChanged()
{
    NxWheelShape* wheel = Wheel();
    if (wheel == nullptr)
        return;
    // Radius and suspension travel are the two values that depend on the transform's scale, so the
    // rest need not be sent again.
    wheel->setRadius(GetScaledRadius());
    wheel->setSuspensionTravel(GetScaledSuspensionDistance());
    WakeUp();
}

bool WheelCollider::GetRelativeToParentMatrix(Transform& colliderTransform, Transform& bodyTransform, NxMat34& pose)
{
    return GetRelativeToParentMatrixWithCenter(colliderTransform, bodyTransform, m_Center, pose);
}

void WheelCollider::FetchPoseFromTransform() { FetchPoseFromTransformWithCenter(m_Center); }

void WheelCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    if (m_Shape == nullptr)
        return;
    PlaceShapeAtTransform();
    // Moving or turning leaves the sizes alone, so they are recomputed only when the mask reports
    // a scale change.
    if (mask & Transform::kScaleChanged)
        ScaleChanged();
    WakeUp();
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (m_Shape == nullptr)
        return;
    // The center has no setter of its own on the shape; it takes effect when the shape is placed
    // again.
    TransformChanged(3);
    WakeUp();
}

void WheelCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    // Stored before the shape is updated, because GetScaledRadius reads the field.
    m_Radius = radius;
    NxWheelShape* wheel = Wheel();
    if (wheel == nullptr)
        return;
    RecordStaticModify();
    wheel->setRadius(GetScaledRadius());
    WakeUp();
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (distance == m_SuspensionDistance)
        return;
    m_SuspensionDistance = distance;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setSuspensionTravel(GetScaledSuspensionDistance());
        WakeUp();
    }
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    if (spring == m_SuspensionSpring)
        return;
    m_SuspensionSpring = spring;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setSuspension(ToKit(m_SuspensionSpring));
        WakeUp();
    }
}

void WheelCollider::SetMass(float mass)
{
    if (mass == m_Mass)
        return;
    // The stored mass is already limited, so the division below needs no check: a mass of 20 gives
    // 0.05, and a mass of 0 gives 100000.
    m_Mass = std::max(mass, kMinimumWheelMass);
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setInverseWheelMass(1.0f / m_Mass);
        WakeUp();
    }
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    if (curve == m_ForwardFriction)
        return;
    m_ForwardFriction = curve;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setLongitudalTireForceFunction(m_ForwardFriction.ToKit());
        WakeUp();
    }
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (curve == m_SidewaysFriction)
        return;
    m_SidewaysFriction = curve;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setLateralTireForceFunction(m_SidewaysFriction.ToKit());
        WakeUp();
    }
}

void WheelCollider::SetMotorTorque(float torque)
{
    // Nothing is stored, so a torque set while there is no shape is dropped.
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setMotorTorque(torque);
        WakeUp();
    }
}

float WheelCollider::GetMotorTorque() const
{
    NxWheelShape* wheel = Wheel();
    return wheel != nullptr ? wheel->getMotorTorque() : 0.0f;
}

void WheelCollider::SetBrakeTorque(float torque)
{
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setBrakeTorque(torque);
        WakeUp();
    }
}

float WheelCollider::GetBrakeTorque() const
{
    NxWheelShape* wheel = Wheel();
    return wheel != nullptr ? wheel->getBrakeTorque() : 0.0f;
}

void WheelCollider::SetSteerAngle(float degrees)
{
    if (NxWheelShape* wheel = Wheel())
    {
        // Callers use degrees and the kit radians: 90 goes in as about 1.571, and GetSteerAngle
        // converts it back.
        wheel->setSteerAngle(JointDeg2Rad(degrees));
        WakeUp();
    }
}

float WheelCollider::GetSteerAngle() const
{
    NxWheelShape* wheel = Wheel();
    return wheel != nullptr ? JointRad2Deg(wheel->getSteerAngle()) : 0.0f;
}

float WheelCollider::GetRpm() const
{
    NxWheelShape* wheel = Wheel();
    // Radians per second to turns per minute: an axle speed of 62.83 is 10 turns per second, or
    // 600 rpm.
    return wheel != nullptr ? wheel->getAxleSpeed() / kRadiansPerTurn * 60.0f : 0.0f;
}

bool WheelCollider::IsGrounded() const
{
    NxWheelShape* wheel = Wheel();
    NxWheelContactData contact;
    // The kit returns the touched shape, or null while the wheel is in the air; the contact data
    // itself is not needed here.
    return wheel != nullptr && wheel->getContact(contact) != nullptr;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    NxWheelShape* wheel = Wheel();
    if (wheel == nullptr)
        return false;
    NxWheelContactData contact;
    NxShape* ground = wheel->getContact(contact);
    // On both false returns hit is left as the caller passed it, so its fields count only after
    // true.
    if (ground == nullptr)
        return false;
    hit.point = FromNx(contact.contactPoint);
    hit.normal = FromNx(contact.contactNormal);
    hit.forwardDir = FromNx(contact.longitudalDirection);
    hit.sidewaysDir = FromNx(contact.lateralDirection);
    hit.force = contact.contactForce;
    hit.forwardSlip = contact.longitudalSlip;
    hit.sidewaysSlip = contact.lateralSlip;
    // The cast relies on userData of the touched shape holding its Collider; hit.collider is null
    // if it holds nothing.
    hit.collider = static_cast<Collider*>(ground->userData);
    return true;
}
