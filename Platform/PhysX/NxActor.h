#pragma once
// Actors: static ones (no body) and dynamic ones (a body with mass, velocities and
// the kit's sleep state). An actor owns its shapes. Sleep follows a wake counter: a
// body whose velocities stay below its sleep velocities for the counter's time
// (0.4 s by default) goes to sleep; contacts with moving bodies, forces and pose
// changes wake it.
#include "Platform/PhysX/KitContext.h"
#include "Platform/PhysX/NxShape.h"

class NxScene;

enum NxBodyFlag
{
    NX_BF_DISABLE_GRAVITY = 1 << 0,
    NX_BF_FROZEN_POS_X = 1 << 1,
    NX_BF_FROZEN_POS_Y = 1 << 2,
    NX_BF_FROZEN_POS_Z = 1 << 3,
    NX_BF_FROZEN_ROT_X = 1 << 4,
    NX_BF_FROZEN_ROT_Y = 1 << 5,
    NX_BF_FROZEN_ROT_Z = 1 << 6,
    NX_BF_FROZEN_POS = NX_BF_FROZEN_POS_X | NX_BF_FROZEN_POS_Y | NX_BF_FROZEN_POS_Z,
    NX_BF_FROZEN_ROT = NX_BF_FROZEN_ROT_X | NX_BF_FROZEN_ROT_Y | NX_BF_FROZEN_ROT_Z,
    NX_BF_KINEMATIC = 1 << 7,
    NX_BF_VISUALIZATION = 1 << 8
};

enum NxActorFlag
{
    NX_AF_DISABLE_COLLISION = 1 << 0,
    NX_AF_DISABLE_RESPONSE = 1 << 1,
    NX_AF_LOCK_COM = 1 << 2,
    NX_AF_FLUID_DISABLE_COLLISION = 1 << 3,
    NX_AF_CONTACT_MODIFICATION = 1 << 4,
    NX_AF_FORCE_CONE_FRICTION = 1 << 5,
    NX_AF_USER_ACTOR_PAIR_FILTERING = 1 << 6
};

enum NxForceMode
{
    NX_FORCE = 0,                   // mass x distance / time^2, applied over the next step
    NX_IMPULSE = 1,                 // mass x distance / time, at once
    NX_VELOCITY_CHANGE = 2,         // distance / time, at once, mass ignored
    NX_SMOOTH_IMPULSE = 3,          // an impulse spread over the next step
    NX_SMOOTH_VELOCITY_CHANGE = 4,  // a velocity change spread over the next step
    NX_ACCELERATION = 5             // distance / time^2 over the next step, mass ignored
};

// The body part of a dynamic actor's descriptor.
struct NxBodyDesc
{
    NxMat34 massLocalPose;
    NxVec3 massSpaceInertia;   // all zero: computed from the shapes
    NxReal mass = 0.0f;        // 0: computed from the shapes
    NxVec3 linearVelocity;
    NxVec3 angularVelocity;
    NxReal wakeUpCounter = 0.4f;
    NxReal linearDamping = 0.0f;
    NxReal angularDamping = 0.05f;
    NxReal maxAngularVelocity = -1.0f;  // below 0: the SDK's value
    NxReal CCDMotionThreshold = 0.0f;
    NxU32 flags = NX_BF_VISUALIZATION;
    NxReal sleepLinearVelocity = -1.0f;   // below 0: the SDK's value
    NxReal sleepAngularVelocity = -1.0f;
    NxU32 solverIterationCount = 4;
};

struct NxActorDesc
{
    NxMat34 globalPose;
    const NxBodyDesc* body = nullptr;  // null: a static actor
    NxReal density = 0.0f;             // above 0: the body's mass from the shapes' volumes
    NxU32 flags = 0;
    NxActorGroup group = 0;
    NxU32 contactReportFlags = 0;
    void* userData = nullptr;
    const char* name = nullptr;
    KitVector<NxShapeDesc*> shapes;

    // Valid shapes, a finite pose, and for a body: finite values, a positive mass or
    // density (or shapes with mass) and finite non-negative damping.
    bool isValid() const;
};

class NxActor
{
public:
    NxScene& getScene() const { return *m_Scene; }
    bool isDynamic() const { return m_IsDynamic; }
    NxU32 getNbShapes() const;
    NxShape* const* getShapes() const;
    // Null, with a kit error, for an invalid descriptor.
    NxShape* createShape(const NxShapeDesc& desc);
    void releaseShape(NxShape& shape);

    void setGlobalPose(const NxMat34& pose);
    void setGlobalPosition(const NxVec3& position);
    void setGlobalOrientationQuat(const NxQuat& rotation);
    NxMat34 getGlobalPose() const;
    NxVec3 getGlobalPosition() const;
    NxQuat getGlobalOrientationQuat() const;
    // Kinematic bodies: the pose they reach at the end of the next step.
    void moveGlobalPose(const NxMat34& pose);

    void setLinearVelocity(const NxVec3& velocity);
    NxVec3 getLinearVelocity() const;
    void setAngularVelocity(const NxVec3& velocity);
    NxVec3 getAngularVelocity() const;
    NxVec3 getPointVelocity(const NxVec3& worldPoint) const;
    void addForce(const NxVec3& force, NxForceMode mode = NX_FORCE, bool wakeup = true);
    void addTorque(const NxVec3& torque, NxForceMode mode = NX_FORCE, bool wakeup = true);
    void addForceAtPos(const NxVec3& force, const NxVec3& worldPosition, NxForceMode mode = NX_FORCE, bool wakeup = true);

    void setMass(NxReal mass);
    NxReal getMass() const;
    void setMassSpaceInertiaTensor(const NxVec3& inertia);
    NxVec3 getMassSpaceInertiaTensor() const;
    void setCMassOffsetLocalPosition(const NxVec3& offset);
    NxVec3 getCMassLocalPosition() const;
    NxVec3 getCMassGlobalPosition() const;
    // Mass, centre and inertia from the solid shapes (triggers have no mass): density > 0 uses
    // it with the volumes, else totalMass > 0 is spread by volume. False, with a kit error, otherwise.
    bool updateMassFromShapes(NxReal density, NxReal totalMass);

    void wakeUp(NxReal wakeCounterValue = 0.4f);
    void putToSleep();
    bool isSleeping() const;
    NxReal getWakeUpCounter() const;
    void setSleepLinearVelocity(NxReal threshold);
    NxReal getSleepLinearVelocity() const;
    void setSleepAngularVelocity(NxReal threshold);
    NxReal getSleepAngularVelocity() const;

    void raiseBodyFlag(NxBodyFlag flag);
    void clearBodyFlag(NxBodyFlag flag);
    bool readBodyFlag(NxBodyFlag flag) const;
    void raiseActorFlag(NxActorFlag flag);
    void clearActorFlag(NxActorFlag flag);
    bool readActorFlag(NxActorFlag flag) const;
    void setGroup(NxActorGroup group);
    NxActorGroup getGroup() const;
    void setSolverIterationCount(NxU32 count);
    NxU32 getSolverIterationCount() const;
    void setLinearDamping(NxReal damping);
    NxReal getLinearDamping() const;
    void setAngularDamping(NxReal damping);
    NxReal getAngularDamping() const;
    void setMaxAngularVelocity(NxReal velocity);
    NxReal getMaxAngularVelocity() const;
    void setCCDMotionThreshold(NxReal threshold);
    NxReal getCCDMotionThreshold() const;
    // The actor's shapes moved by motion, as NxScene::linearCapsuleSweep; the actor's own
    // shapes are not met, collision groups do not apply.
    NxU32 linearSweep(const NxVec3& motion, NxU32 flags, void* userData, NxU32 nbShapes, NxSweepQueryHit* hits);
    void setContactReportFlags(NxU32 flags);
    NxU32 getContactReportFlags() const;
    const char* getName() const { return m_Name; }

    void* userData = nullptr;

    // Kit-internal: the state the back ends read and write.
    NxActor(NxScene* scene, const NxActorDesc& desc);
    ~NxActor();
    void ShapeChanged();
    void DestroyShapes();
    NxMat34 m_Pose;             // the actor's frame
    NxMat34 m_MassLocalPose;    // centre of mass and principal axes in the actor's frame
    NxVec3 m_Inertia;           // about the principal axes
    NxReal m_Mass = 0.0f;
    NxVec3 m_LinearVelocity, m_AngularVelocity;
    NxVec3 m_Force, m_Torque;   // accumulated for the next step (NX_FORCE units)
    NxMat34 m_KinematicTarget;
    bool m_HasKinematicTarget = false;
    NxReal m_WakeCounter = 0.4f;
    bool m_Sleeping = false;
    NxU32 m_BodyFlags = 0;
    NxU32 m_ActorFlags = 0;
    NxActorGroup m_Group = 0;
    NxU32 m_SolverIterations = 4;
    NxReal m_LinearDamping = 0.0f, m_AngularDamping = 0.05f;
    NxReal m_MaxAngularVelocity = -1.0f;
    NxReal m_CCDMotionThreshold = 0.0f;
    NxReal m_SleepLinearVelocity = -1.0f, m_SleepAngularVelocity = -1.0f;
    NxU32 m_ContactReportFlags = 0;
    KitVector<NxShape*> m_Shapes;
    void* m_BackendData = nullptr;
    // The character controller that owns this actor (null for every other actor): controllers'
    // moves pass through one another's actors.
    void* m_Controller = nullptr;

private:
    bool CheckBody(const char* call) const;
    void Changed(int what);
    NxVec3 ToVelocityChange(const NxVec3& value, NxForceMode mode, bool& isForce) const;
    NxScene* m_Scene;
    bool m_IsDynamic;
    const char* m_Name;
};
