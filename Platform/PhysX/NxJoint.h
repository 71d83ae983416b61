#pragma once
// Joints between two actors, or between an actor and the world (a null actor): the
// common descriptor, the revolute joint (one shared axis with limits, motor and spring)
// and the six-degree-of-freedom joint (each motion locked, limited or free); the distance
// joint is in NxDistanceJoint.h. A joint is
// made and released by its scene; its descriptor is kept whole, read back by saveToDesc
// and replaced by loadFromDesc. A joint breaks when the force or torque it carries in a
// step exceeds its maximum; the scene's user notify hears of it with the impulse.
#include "Platform/PhysX/NxFoundation.h"

class NxActor;
class NxScene;

enum NxJointType
{
    NX_JOINT_REVOLUTE = 1,
    NX_JOINT_DISTANCE = 6,
    NX_JOINT_D6 = 9
};

enum NxJointState
{
    NX_JS_UNBOUND = 0,
    NX_JS_SIMULATING = 1,
    NX_JS_BROKEN = 2
};

enum NxJointFlag
{
    NX_JF_COLLISION_ENABLED = 1 << 0,
    NX_JF_VISUALIZATION = 1 << 1
};

const NxReal kNxMaxReal = 3.4028235e38f;

// The part every joint descriptor shares. Slot 0 is the first actor's frame, slot 1 the
// second's (world coordinates for a null actor).
struct NxJointDesc
{
    NxJointType type;
    NxActor* actor[2] = {nullptr, nullptr};
    NxVec3 localNormal[2] = {NxVec3(1, 0, 0), NxVec3(1, 0, 0)};
    NxVec3 localAxis[2] = {NxVec3(0, 0, 1), NxVec3(0, 0, 1)};
    NxVec3 localAnchor[2];
    NxReal maxForce = kNxMaxReal;
    NxReal maxTorque = kNxMaxReal;
    NxReal solverExtrapolationFactor = 1.0f;
    NxU32 useAccelerationSpring = 0;
    void* userData = nullptr;
    const char* name = nullptr;
    NxU32 jointFlags = NX_JF_VISUALIZATION;

    explicit NxJointDesc(NxJointType kind) : type(kind) {}
    // Finite frames with non-zero axes and normals, positive (not NaN) break limits, two
    // different actors of which at least one is dynamic.
    bool isValid() const;
};

struct NxJointLimitDesc
{
    NxReal value = 0.0f;
    NxReal restitution = 0.0f;
    NxReal hardness = 1.0f;
};

struct NxJointLimitPairDesc
{
    NxJointLimitDesc low;
    NxJointLimitDesc high;
};

struct NxMotorDesc
{
    NxReal velTarget = kNxMaxReal;
    NxReal maxForce = 0.0f;
    NxU32 freeSpin = 0;
};

struct NxSpringDesc
{
    NxReal spring = 0.0f;
    NxReal damper = 0.0f;
    NxReal targetValue = 0.0f;
};

enum NxRevoluteJointFlag
{
    NX_RJF_LIMIT_ENABLED = 1 << 0,
    NX_RJF_MOTOR_ENABLED = 1 << 1,
    NX_RJF_SPRING_ENABLED = 1 << 2
};

// The revolute joint turns about localAxis; angles are measured from localNormal.
struct NxRevoluteJointDesc : NxJointDesc
{
    NxJointLimitPairDesc limit;
    NxMotorDesc motor;
    NxSpringDesc spring;
    NxReal projectionDistance = 1.0f;
    NxReal projectionAngle = 0.0872f;
    NxU32 flags = 0;
    NxU32 projectionMode = 0;

    NxRevoluteJointDesc() : NxJointDesc(NX_JOINT_REVOLUTE) {}
    // The common checks, finite limits with low not above high, a finite motor force not
    // below 0 and a velocity that is not NaN, a finite spring not below 0.
    bool isValid() const;
};

enum NxD6JointMotion
{
    NX_D6JOINT_MOTION_LOCKED = 0,
    NX_D6JOINT_MOTION_LIMITED = 1,
    NX_D6JOINT_MOTION_FREE = 2
};

struct NxJointLimitSoftDesc
{
    NxReal value = 0.0f;
    NxReal restitution = 0.0f;
    NxReal spring = 0.0f;
    NxReal damping = 0.0f;
};

struct NxJointLimitSoftPairDesc
{
    NxJointLimitSoftDesc low;
    NxJointLimitSoftDesc high;
};

// Flags of the six-degree-of-freedom joint: the slerp drive in place of the twist and swing drives.
enum NxD6JointFlag
{
    NX_D6JOINT_SLERP_DRIVE = 1 << 0
};

enum NxD6JointDriveType
{
    NX_D6JOINT_DRIVE_POSITION = 1 << 0,
    NX_D6JOINT_DRIVE_VELOCITY = 1 << 1
};

// driveType: NxD6JointDriveType bits. A position drive springs towards the drive position
// (or orientation) with spring and damping; a velocity drive pushes towards the drive
// velocity with at most forceLimit.
struct NxJointDriveDesc
{
    NxU32 driveType = 0;
    NxReal spring = 0.0f;
    NxReal damping = 0.0f;
    NxReal forceLimit = kNxMaxReal;
};

// The six-degree-of-freedom joint: x along localAxis, y along localNormal; twist turns
// about the axis, swing 1 about the normal, swing 2 about their cross product.
struct NxD6JointDesc : NxJointDesc
{
    NxU32 xMotion = NX_D6JOINT_MOTION_FREE;
    NxU32 yMotion = NX_D6JOINT_MOTION_FREE;
    NxU32 zMotion = NX_D6JOINT_MOTION_FREE;
    NxU32 swing1Motion = NX_D6JOINT_MOTION_FREE;
    NxU32 swing2Motion = NX_D6JOINT_MOTION_FREE;
    NxU32 twistMotion = NX_D6JOINT_MOTION_FREE;
    NxJointLimitSoftDesc linearLimit;
    NxJointLimitSoftDesc swing1Limit;
    NxJointLimitSoftDesc swing2Limit;
    NxJointLimitSoftPairDesc twistLimit;
    NxJointDriveDesc xDrive, yDrive, zDrive, swingDrive, twistDrive, slerpDrive;
    NxVec3 drivePosition;
    NxQuat driveOrientation;
    NxVec3 driveLinearVelocity;
    NxVec3 driveAngularVelocity;
    NxU32 projectionMode = 0;
    NxReal projectionDistance = 0.1f;
    NxReal projectionAngle = 0.0872f;
    NxReal gearRatio = 1.0f;
    NxU32 flags = 0;

    NxD6JointDesc() : NxJointDesc(NX_JOINT_D6) {}
    // The common checks, known motions, finite limits (twist low not above high, linear
    // and swing limits not below 0) and finite drives.
    bool isValid() const;
};

class NxRevoluteJoint;
class NxD6Joint;
class NxDistanceJoint;

class NxJoint
{
public:
    virtual ~NxJoint() {}
    NxJointType getType() const { return m_Type; }
    NxScene& getScene() const { return *m_Scene; }
    // Simulating while both actors live, unbound once one was released, broken once the kit broke it.
    NxJointState getState() const { return m_State; }
    void getActors(NxActor** actor1, NxActor** actor2) const;
    // Refused (the joint keeps its limits) unless both are positive and not NaN.
    void setBreakable(NxReal maxForce, NxReal maxTorque);
    void getBreakable(NxReal& maxForce, NxReal& maxTorque) const;
    NxRevoluteJoint* isRevoluteJoint();
    NxD6Joint* isD6Joint();
    NxDistanceJoint* isDistanceJoint();

    void* userData = nullptr;

    // Kit-internal.
    virtual NxJointDesc& Common() = 0;
    const NxJointDesc& Common() const { return const_cast<NxJoint*>(this)->Common(); }
    void MarkBroken() { m_State = NX_JS_BROKEN; }
    void MarkUnbound() { m_State = NX_JS_UNBOUND; }
    void* m_BackendData = nullptr;

protected:
    NxJoint(NxScene* scene, NxJointType type) : m_Scene(scene), m_Type(type) {}
    // Tells the back end that the descriptor changed.
    void Changed();

private:
    NxScene* m_Scene;
    NxJointType m_Type;
    NxJointState m_State = NX_JS_SIMULATING;
};

class NxRevoluteJoint : public NxJoint
{
public:
    // Refused with a kit error (the joint keeps its state) for an invalid descriptor.
    void loadFromDesc(const NxRevoluteJointDesc& desc);
    void saveToDesc(NxRevoluteJointDesc& desc) const { desc = m_Desc; }
    // Each setter refuses values the descriptor check refuses.
    void setLimits(const NxJointLimitPairDesc& pair);
    bool getLimits(NxJointLimitPairDesc& pair) const { pair = m_Desc.limit; return (m_Desc.flags & NX_RJF_LIMIT_ENABLED) != 0; }
    void setMotor(const NxMotorDesc& motor);
    bool getMotor(NxMotorDesc& motor) const { motor = m_Desc.motor; return (m_Desc.flags & NX_RJF_MOTOR_ENABLED) != 0; }
    void setSpring(const NxSpringDesc& spring);
    bool getSpring(NxSpringDesc& spring) const { spring = m_Desc.spring; return (m_Desc.flags & NX_RJF_SPRING_ENABLED) != 0; }
    void setFlags(NxU32 flags);
    NxU32 getFlags() const { return m_Desc.flags; }
    // The angle (radians) from the second frame's normal to the first's about the first
    // frame's axis, and the first actor's turning rate about it relative to the second's.
    NxReal getAngle() const;
    NxReal getVelocity() const;

    // Kit-internal.
    NxRevoluteJoint(NxScene* scene, const NxRevoluteJointDesc& desc) : NxJoint(scene, NX_JOINT_REVOLUTE), m_Desc(desc) {}
    NxJointDesc& Common() override { return m_Desc; }
    const NxRevoluteJointDesc& Desc() const { return m_Desc; }

private:
    bool Apply(const NxRevoluteJointDesc& desc, const char* call);
    NxRevoluteJointDesc m_Desc;
};

class NxD6Joint : public NxJoint
{
public:
    void loadFromDesc(const NxD6JointDesc& desc);
    void saveToDesc(NxD6JointDesc& desc) const { desc = m_Desc; }
    // The drive targets; each refuses values the descriptor check refuses.
    void setDrivePosition(const NxVec3& position);
    void setDriveOrientation(const NxQuat& orientation);
    void setDriveLinearVelocity(const NxVec3& velocity);
    void setDriveAngularVelocity(const NxVec3& velocity);

    // Kit-internal.
    NxD6Joint(NxScene* scene, const NxD6JointDesc& desc) : NxJoint(scene, NX_JOINT_D6), m_Desc(desc) {}
    NxJointDesc& Common() override { return m_Desc; }
    const NxD6JointDesc& Desc() const { return m_Desc; }

private:
    bool Apply(const NxD6JointDesc& desc, const char* call);
    template<class T>
    void SetMember(T NxD6JointDesc::*member, const T& value, const char* call);
    NxD6JointDesc m_Desc;
};
