/*
 * Keeps a set of serialized body settings in step with one physics kit actor, and moves that actor
 * between two scenes as the game object is switched on and off. AwakeFromLoad drives this: it
 * creates or moves the actor, pushes the fields to it, takes the pose from the Transform and files
 * the body by depth, in that order. While an actor exists it holds the live mass, drag, gravity,
 * kinematic and constraint values, so their getters read it and their setters write both sides.
 * Transform messages place the body through TransformChanged, direct calls through SetPosition and
 * its relatives, and m_TransformDriven tells the two apart for kinematic bodies.
 */
#include "Runtime/Dynamics/Rigidbody.h"
// Sections: construction and class start-up; actor creation and release; mass; load,
// activation and reset; Transform changes; operations; forces; root motion.
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/ComponentTransform.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(Rigidbody)
INSTANTIATE_TEMPLATE_TRANSFER(Rigidbody)

namespace
{
// Given to fresh actors, to WakeUp and to gravity being switched on, so a body gets the same time
// awake by each of these routes.
const float kWakeCounter = 0.4f;
const float kMinimumRigidbodyMass = 1e-7f;
// The kit's default body flags (visualization and the energy sleep test).
const NxU32 kDefaultBodyFlags = 0x900;
const MemLabelId kRigidbodyLabel = MemLabelId(kMemPhysicsId);
const MemLabelId kPhysicsTempLabel = MemLabelId(kMemPhysicsTempId);
// Scratch arrays below this many bytes live on the stack.
const size_t kStackScratchBytes = 2000;

// Maps the messages the game object handles to an actor group. Stay is tested first, so a mask
// with both kinds of handler gives 2, not 1.
NxActorGroup ActorGroupForMessages(int mask)
{
    if (mask & Vorna::kHasCollisionStay)
        return 2;
    if (mask & Vorna::kHasCollisionEnterExit)
        return 1;
    return 0;
}

void OnRigidbodyTransformChangedMessage(void* receiver, int, MessageData& data)
{
    // The void pointer must first go back to Component, the type it is taken to have been passed
    // as. A direct cast to Rigidbody would skip any pointer adjustment between the two classes.
    static_cast<Rigidbody*>(static_cast<Vorna::Component*>(receiver))->TransformChanged(data.GetInt());
}

void OnAnimatorMoveBuiltinMessage(void* receiver, int, MessageData& data)
{
    // A message without a record is ignored. ApplyRootMotion writes to the record, so the sender
    // can see that the motion was consumed.
    if (AnimatorMoveRecord* record = static_cast<AnimatorMoveRecord*>(data.GetPointer()))
        static_cast<Rigidbody*>(static_cast<Vorna::Component*>(receiver))->ApplyRootMotion(*record);
}
}

// ---------------------------------------------------------------- construction

Rigidbody::Rigidbody(MemLabelId label, ObjectCreationMode mode)
    : Vorna::Component(label, mode), m_DepthNode(this), m_Actor(nullptr), m_Mass(1.0f), m_Drag(0.0f),
      m_AngularDrag(0.05f), m_InMainScene(false), m_AutomaticMass(true), m_UseGravity(true), m_IsKinematic(false),
      m_Constraints(0), m_CollisionDetection(0), m_AppliedCollisionDetection(0), m_Interpolate(0), m_TransformDriven(0),
      m_InterpolationNode(nullptr)
{
}

Rigidbody::~Rigidbody()
{
    // With false the colliders are cleaned up but not attached to another body. The call also
    // frees the interpolation node, because m_Actor is already null when the node is re-evaluated.
    ReleaseActor(false);
}

void Rigidbody::InitializeClass()
{
    Vorna::GameObject::RegisterMessageHandler(ClassID(Rigidbody), kTransformChanged, &OnRigidbodyTransformChangedMessage,
                                              kIntMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(ClassID(Rigidbody), kAnimatorMoveBuiltin, &OnAnimatorMoveBuiltinMessage,
                                              kAnimatorMoveBuiltinMessageParameter);
}

// ---------------------------------------------------------------- actor

void Rigidbody::Create(bool inMainScene)
{
    if (m_Actor != nullptr && m_InMainScene == inMainScene)
        return;
    // The scene is looked up before the old actor is touched, so when there is none the body keeps
    // the actor it has.
    NxScene* scene = inMainScene ? GetDynamicsScene() : GetDisabledDynamicsScene();
    if (scene == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();

    NxBodyDesc body;
    body.wakeUpCounter = kWakeCounter;
    // Negative limits ask the kit for its own defaults, here and for the sleep velocities below.
    body.maxAngularVelocity = -1.0f;
    body.CCDMotionThreshold = 0.0f;
    body.sleepLinearVelocity = body.sleepAngularVelocity = -1.0f;
    body.solverIterationCount = NxU32(manager != nullptr ? manager->GetSolverIterationCount() : 6);
    NxActorDesc desc;
    // An existing actor is the source of truth when changing scenes, not the fields. Values that
    // have no field, such as sleep velocities, the solver count or the collision flag, would
    // otherwise be lost with every deactivation.
    if (m_Actor != nullptr)
    {
        // The whole dynamic state moves to the new actor, velocities and sleep included.
        NxActor& old = *m_Actor;
        body.massLocalPose = old.m_MassLocalPose;
        body.massSpaceInertia = old.getMassSpaceInertiaTensor();
        body.mass = old.getMass();
        body.linearVelocity = old.getLinearVelocity();
        body.angularVelocity = old.getAngularVelocity();
        body.wakeUpCounter = old.getWakeUpCounter();
        body.linearDamping = old.getLinearDamping();
        body.angularDamping = old.getAngularDamping();
        body.maxAngularVelocity = old.getMaxAngularVelocity();
        body.CCDMotionThreshold = old.getCCDMotionThreshold();
        body.flags = old.m_BodyFlags;
        body.sleepLinearVelocity = old.getSleepLinearVelocity();
        body.sleepAngularVelocity = old.getSleepAngularVelocity();
        body.solverIterationCount = old.getSolverIterationCount();
        desc.globalPose = old.getGlobalPose();
        desc.flags = old.m_ActorFlags;
        // Must come after the last read of old, which dangles from here on. The colliders are
        // re-created without this body, so the new actor starts with no shapes and gets them when
        // its colliders are built again.
        ReleaseActor(true);
    }
    else
    {
        // A unit inertia stands in until UpdateMassDistribution finds solid shapes to compute one
        // from.
        body.massSpaceInertia = NxVec3(1.0f, 1.0f, 1.0f);
        body.mass = m_Mass;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        // The constraint bits are the kit's frozen-axis flags themselves, so they are merged
        // without translation. For example 0x70 freezes the three rotation axes.
        body.flags = kDefaultBodyFlags | (m_UseGravity ? 0u : NxU32(NX_BF_DISABLE_GRAVITY)) |
                     (m_IsKinematic ? NxU32(NX_BF_KINEMATIC) : 0u) | NxU32(m_Constraints & kConstraintsMask);
    }
    desc.body = &body;
    // Zero density tells the kit to take mass and inertia from the body description instead of
    // deriving them from shapes.
    desc.density = 0.0f;
    desc.userData = this;
    m_Actor = scene->createActor(desc);
    if (m_Actor == nullptr)
        return;
    m_InMainScene = inMainScene;
    // The group belongs to the actor and is not among the values copied above, so it is set again
    // from the object's current handlers. This needs m_Actor to be assigned already.
    if (inMainScene)
        if (Vorna::GameObject* go = GetGameObjectPtr())
            SupportedMessagesDidChange(int(go->GetSupportedMessages()));
    UpdateInterpolationNode();
}

// Requires an actor. Shapes without a collider in userData are skipped, so the result can be
// smaller than the shape count.
int Rigidbody::CollectColliders(Collider** out, int capacity) const
{
    int count = 0;
    NxShape* const* shapes = m_Actor->getShapes();
    for (NxU32 i = 0; i < m_Actor->getNbShapes() && count < capacity; ++i)
        if (Collider* collider = static_cast<Collider*>(shapes[i]->userData))
            out[count++] = collider;
    return count;
}

void Rigidbody::ReleaseActor(bool recreateColliders)
{
    if (m_Actor != nullptr)
    {
        // The colliders are copied out first because cleaning them up changes the actor's shape
        // array, which must not be walked at the same time.
        const size_t shapeCount = m_Actor->getNbShapes();
        const size_t bytes = shapeCount * sizeof(Collider*);
        // With 8-byte pointers this holds 250 entries. The test below is strict, so 249 shapes
        // (1992 bytes) use the stack and 250 shapes (2000 bytes) go to the heap.
        Collider* stackScratch[kStackScratchBytes / sizeof(Collider*)];
        Collider** colliders = bytes < kStackScratchBytes
                                   ? stackScratch
                                   : static_cast<Collider**>(VORNA_MALLOC(kPhysicsTempLabel, bytes));
        const int count = CollectColliders(colliders, int(shapeCount));
        for (int i = 0; i < count; ++i)
            colliders[i]->Cleanup();
        NxActor* actor = m_Actor;
        // Cleared before the release and before colliders are re-created, so code that asks this
        // body for its actor meanwhile gets null and not a dying one.
        m_Actor = nullptr;
        actor->getScene().releaseActor(*actor);
        // Passing this tells each collider which body to leave out when it looks for one to attach
        // to.
        if (recreateColliders)
            for (int i = 0; i < count; ++i)
                colliders[i]->CreateIfActive(this);
        if (colliders != stackScratch)
            VORNA_FREE(kPhysicsTempLabel, colliders);
        // With m_Actor null the node is no longer wanted, so this call deletes it. Create makes a
        // new one if the body still interpolates.
        UpdateInterpolationNode();
        // No shapes are left that were built under an older mode, so the stored mode counts as
        // applied and needs no rebuild.
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    // Outside the block so that a body without an actor leaves its list too.
    m_DepthNode.RemoveFromList();
}

void Rigidbody::SupportedMessagesDidChange(int mask)
{
    if (m_Actor != nullptr)
        m_Actor->setGroup(ActorGroupForMessages(mask));
}

// Creates or deletes the node so that one exists exactly while interpolation is on and the actor
// is in the main scene. It does nothing when the state already fits, so it can be called after any
// change to those conditions.
void Rigidbody::UpdateInterpolationNode()
{
    const bool wanted = m_Interpolate != kNoInterpolation && m_Actor != nullptr && m_InMainScene;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (wanted && m_InterpolationNode == nullptr && manager != nullptr)
    {
        m_InterpolationNode = VORNA_NEW(InterpolationNode, kRigidbodyLabel)();
        m_InterpolationNode->body = this;
        // A new node starts in the same state SkipInterpolation leaves behind after a teleport.
        m_InterpolationNode->skip = 1;
        manager->GetInterpolatedBodies().push_back(*m_InterpolationNode);
    }
    else if (!wanted && m_InterpolationNode != nullptr)
    {
        VORNA_DELETE(m_InterpolationNode, kRigidbodyLabel);
        m_InterpolationNode = nullptr;
    }
}

void Rigidbody::SkipInterpolation()
{
    if (m_InterpolationNode != nullptr)
        m_InterpolationNode->skip = 1;
}

// Refiles the body under its Transform's ancestor count. It is removed first, so a body that no
// longer qualifies, for instance one in the disabled scene, ends up in no list.
void Rigidbody::UpdateSortingDepth()
{
    m_DepthNode.RemoveFromList();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    Transform* transform = TransformOf(*this);
    if (m_Actor != nullptr && m_InMainScene && manager != nullptr && transform != nullptr)
        manager->SetRigidbodyDepth(CountTransformAncestors(*transform), m_DepthNode);
}

void Rigidbody::FetchPoseFromTransform()
{
    Transform* transform = TransformOf(*this);
    if (m_Actor == nullptr || transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    const NxMat34 pose(ToNx(rotation), ToNx(position));
    m_Actor->setGlobalPose(pose);
    // A kinematic body also has a move target. Setting it to the same pose keeps target and pose
    // in agreement, and the flag records that the Transform placed the body.
    if (m_IsKinematic)
    {
        m_Actor->moveGlobalPose(pose);
        SetTransformDriven(true);
    }
}

// ---------------------------------------------------------------- mass

void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr || !m_AutomaticMass)
        return;
    NxShape* const* shapes = m_Actor->getShapes();
    // Looks only for the first solid shape. One is enough, since updateMassFromShapes then covers
    // the whole actor; triggers and raycast colliders do not count as solid.
    for (NxU32 i = 0; i < m_Actor->getNbShapes(); ++i)
    {
        Collider* collider = static_cast<Collider*>(shapes[i]->userData);
        const bool trigger = (shapes[i]->getFlags() & NX_TRIGGER_ENABLE) != 0;
        if (trigger || (collider != nullptr && collider->IsDerivedFrom(CLASS_RaycastCollider)))
            continue;
        // Zero density with a total mass keeps the mass at m_Mass and lets the shapes decide only
        // centre and inertia.
        m_Actor->updateMassFromShapes(0.0f, m_Mass);
        return;
    }
    // Without solid shapes there is no volume to derive anything from, so the centre goes to the
    // actor's origin and the inertia to one on each axis.
    m_Actor->setMass(m_Mass);
    m_Actor->setCMassOffsetLocalPosition(NxVec3(0, 0, 0));
    m_Actor->setMassSpaceInertiaTensor(NxVec3(1, 1, 1));
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // The negated comparison is what catches NaN: m_Mass <= kMinimumRigidbodyMass would be false
    // for it and let it through.
    if (!(m_Mass > kMinimumRigidbodyMass))
        m_Mass = kMinimumRigidbodyMass;
}

// ---------------------------------------------------------------- load, activation, reset

void Rigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Vorna::GameObject* go = GetGameObjectPtr();
    const bool active = go != nullptr && go->IsActive();
    // Comes first because the steps below need the actor. An inactive object still gets one, in
    // the disabled scene.
    Create(active);
    // Create either leaves an actor in place or carries over its old dynamic state, so fields
    // edited since then have not reached it. They are pushed one by one here.
    if ((mode & kDidLoadFromDisk) == 0 && m_Actor != nullptr)
    {
        if (m_IsKinematic)
            m_Actor->raiseBodyFlag(NX_BF_KINEMATIC);
        else
            m_Actor->clearBodyFlag(NX_BF_KINEMATIC);
        UpdateInterpolationNode();
        SetTransformDriven(false);
        if (m_AutomaticMass)
            UpdateMassDistribution();
        else
            m_Actor->setMass(m_Mass);
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        ApplyGravityFlag();
        // Compares against the applied mode, so the colliders are rebuilt only if the loaded value
        // differs from the one their shapes were made with.
        SetCollisionDetectionMode(m_CollisionDetection);
        ApplyConstraints(m_Constraints);
    }
    UpdateInterpolationNode();
    // An inactive body keeps the pose its actor had; the Transform is read again on activation.
    if (active)
        FetchPoseFromTransform();
    if (!m_IsKinematic)
        SetTransformDriven(false);
    // Moving to the main scene gave the body an actor without shapes. The broadcast makes the
    // colliders on this object and below it build theirs again, now that the actor exists.
    if ((mode & kActivateAwakeFromLoad) != 0)
        if (Transform* transform = TransformOf(*this))
        {
            MessageData data;
            transform->BroadcastMessageAny(kForceRecreateCollider, data);
        }
    UpdateSortingDepth();
}

void Rigidbody::Deactivate(Vorna::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // When the object is about to be destroyed the move is pointless, as the destructor releases
    // the actor anyway. Otherwise the actor waits in the disabled scene with its motion.
    if (operation != Vorna::kWillDestroyGameObjectDeactivate)
        Create(false);
    m_DepthNode.RemoveFromList();
}

// Restores the constructor's defaults, on the fields alone or on the actor as well. The
// automatic-mass flag is left as it is, so a body with a custom centre or inertia only gets its
// mass back.
void Rigidbody::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    if (m_Actor == nullptr)
    {
        m_Constraints = 0;
        m_CollisionDetection = m_AppliedCollisionDetection = 0;
        m_AngularDrag = 0.05f;
        m_Interpolate = 0;
        m_Drag = 0.0f;
        m_UseGravity = true;
        m_IsKinematic = false;
        return;
    }
    if (m_AutomaticMass)
        UpdateMassDistribution();
    else
        m_Actor->setMass(1.0f);
    m_AngularDrag = 0.05f;
    m_Actor->setAngularDamping(m_AngularDrag);
    m_Drag = 0.0f;
    m_Actor->setLinearDamping(m_Drag);
    ApplyConstraints(0);
    m_Actor->clearBodyFlag(NX_BF_KINEMATIC);
    m_IsKinematic = false;
    UpdateInterpolationNode();
    SetTransformDriven(false);
    m_UseGravity = true;
    ApplyGravityFlag();
    SetCollisionDetectionMode(0);
    m_Interpolate = 0;
    // Needed a second time: only now is m_Interpolate zero, which is what makes the node go away.
    UpdateInterpolationNode();
}

void Rigidbody::ApplyGravityFlag()
{
    if (m_Actor == nullptr)
        return;
    if (m_UseGravity)
    {
        m_Actor->clearBodyFlag(NX_BF_DISABLE_GRAVITY);
        // A sleeping body is not simulated and would hang in the air after gravity comes back.
        // Switching gravity off needs no such wake-up.
        m_Actor->wakeUp(kWakeCounter);
    }
    else
    {
        m_Actor->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    }
}

void Rigidbody::ApplyConstraints(int constraints)
{
    // Bits outside 0x7E are dropped, so a stray value cannot reach other body flags such as
    // kinematic.
    m_Constraints = constraints & kConstraintsMask;
    if (m_Actor == nullptr)
        return;
    // The loops step through six neighbouring bits, 0x02 to 0x40. All are cleared before the
    // wanted ones are raised, so axes that were frozen earlier are freed.
    for (NxU32 bit = NX_BF_FROZEN_POS_X; bit <= NX_BF_FROZEN_ROT_Z; bit <<= 1)
        m_Actor->clearBodyFlag(NxBodyFlag(bit));
    for (NxU32 bit = NX_BF_FROZEN_POS_X; bit <= NX_BF_FROZEN_ROT_Z; bit <<= 1)
        if (NxU32(m_Constraints) & bit)
            m_Actor->raiseBodyFlag(NxBodyFlag(bit));
}

// ---------------------------------------------------------------- Transform changes

void Rigidbody::TransformChanged(int mask)
{
    if (m_Actor == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool writingBack = manager != nullptr && !manager->GetPhysicsTransformMessages();
    // While physics writes poses to Transforms, the message for an awake dynamic body only echoes
    // its own result, and feeding it back would disturb the simulation. Kinematic and sleeping
    // bodies still follow, for example when a parent moved them.
    if (writingBack && !m_IsKinematic && !m_Actor->isSleeping())
        return;
    Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    // Decides which parts of the pose to take. Mask 0x3 or 0x8 takes both, 0x2 only the rotation,
    // 0x1 only the position, and 0x20 alone changes nothing.
    const bool full = ((mask & Transform::kPositionChanged) && (mask & Transform::kRotationChanged)) ||
                      (mask & Transform::kScaleChanged);
    const bool rotationOnly = !full && (mask & Transform::kRotationChanged);
    const bool positionOnly = !full && !rotationOnly && (mask & Transform::kPositionChanged);
    if (!full && !rotationOnly && !positionOnly)
        return;
    const NxMat34 current = m_Actor->getGlobalPose();
    // The part that did not change comes from the actor, so a pure move does not overwrite the
    // simulated rotation with the Transform's copy.
    NxMat34 pose(full || rotationOnly ? ToNx(rotation) : current.q, full || positionOnly ? ToNx(position) : current.t);
    const bool byPhysicsAnimation = (mask & 0x10) != 0;
    if (m_IsKinematic)
    {
        // A move by physics animation sets only the target, so the body travels there during the
        // step and can push others. Any other move teleports it first.
        if (!byPhysicsAnimation)
            m_Actor->setGlobalPose(pose);
        m_Actor->moveGlobalPose(pose);
        SetTransformDriven(true);
    }
    else
    {
        m_Actor->setGlobalPose(pose);
        // A teleport is a jump, not motion to be smoothed between two steps.
        SkipInterpolation();
    }
}

// ---------------------------------------------------------------- operations

Vector3f Rigidbody::GetVelocity() const { return m_Actor ? FromNx(m_Actor->getLinearVelocity()) : Vector3f(); }
void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor)
        m_Actor->setLinearVelocity(ToNx(velocity));
}
Vector3f Rigidbody::GetAngularVelocity() const { return m_Actor ? FromNx(m_Actor->getAngularVelocity()) : Vector3f(); }
void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor)
        m_Actor->setAngularVelocity(ToNx(velocity));
}

// The actor's value wins while there is one; the field is what gets saved and what a first actor
// starts from. The getters for angular drag, mass, gravity and the kinematic state follow the same
// pattern.
float Rigidbody::GetDrag() const { return m_Actor ? m_Actor->getLinearDamping() : m_Drag; }
void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor)
        m_Actor->setLinearDamping(drag);
}
float Rigidbody::GetAngularDrag() const { return m_Actor ? m_Actor->getAngularDamping() : m_AngularDrag; }
void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor)
        m_Actor->setAngularDamping(drag);
}

float Rigidbody::GetMass() const { return m_Actor ? m_Actor->getMass() : m_Mass; }
void Rigidbody::SetMass(float mass)
{
    m_Mass = mass;
    if (m_Actor == nullptr)
        return;
    // With automatic mass the inertia is recomputed to suit the new mass. After a custom centre or
    // inertia only the mass changes.
    if (m_AutomaticMass)
        UpdateMassDistribution();
    else
        m_Actor->setMass(mass);
}

// The reverse of UpdateMassDistribution: the density is given and the total mass follows from the
// shapes. m_Mass stays as it was, so GetStoredMass can differ from GetMass afterwards.
void Rigidbody::SetDensity(float density)
{
    if (m_Actor)
        m_Actor->updateMassFromShapes(density, 0.0f);
}

bool Rigidbody::GetUseGravity() const { return m_Actor ? !m_Actor->readBodyFlag(NX_BF_DISABLE_GRAVITY) : m_UseGravity; }
void Rigidbody::SetUseGravity(bool use)
{
    m_UseGravity = use;
    ApplyGravityFlag();
}

bool Rigidbody::GetIsKinematic() const { return m_Actor ? m_Actor->readBodyFlag(NX_BF_KINEMATIC) : m_IsKinematic; }
void Rigidbody::SetIsKinematic(bool kinematic)
{
    if (m_Actor)
    {
        if (kinematic)
            m_Actor->raiseBodyFlag(NX_BF_KINEMATIC);
        else
            m_Actor->clearBodyFlag(NX_BF_KINEMATIC);
    }
    m_IsKinematic = kinematic;
    UpdateInterpolationNode();
    // The last placement by the Transform no longer counts once the kind of body has changed.
    SetTransformDriven(false);
}

int Rigidbody::GetConstraints() const
{
    if (m_Actor == nullptr)
        return m_Constraints;
    int constraints = 0;
    for (NxU32 bit = NX_BF_FROZEN_POS_X; bit <= NX_BF_FROZEN_ROT_Z; bit <<= 1)
        if (m_Actor->readBodyFlag(NxBodyFlag(bit)))
            constraints |= int(bit);
    return constraints;
}
void Rigidbody::SetConstraints(int constraints) { ApplyConstraints(constraints); }

// True only when all three rotation axes are frozen; one or two are not enough.
bool Rigidbody::GetFreezeRotation() const { return (GetConstraints() & kFreezeRotationMask) == kFreezeRotationMask; }
void Rigidbody::SetFreezeRotation(bool freeze)
{
    // Position bits survive and rotation bits are replaced as a group. From 0x12, freezing gives
    // 0x02 | 0x70 = 0x72 and unfreezing gives 0x02, so a single frozen rotation axis is lost too.
    ApplyConstraints((GetConstraints() & kFreezePositionMask) | (freeze ? int(kFreezeRotationMask) : 0));
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    if (mode == m_AppliedCollisionDetection)
        return;
    // Stored before the colliders are rebuilt, so a collider that asks this body for its mode
    // already gets the new one.
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    const size_t shapeCount = m_Actor->getNbShapes();
    Collider* stackScratch[kStackScratchBytes / sizeof(Collider*)];
    Collider** colliders = shapeCount * sizeof(Collider*) < kStackScratchBytes
                               ? stackScratch
                               : static_cast<Collider**>(VORNA_MALLOC(kPhysicsTempLabel, shapeCount * sizeof(Collider*)));
    // ReCreate replaces shapes on this actor, so the loop runs over a copy of the colliders and
    // not over the live shape array.
    const int count = CollectColliders(colliders, int(shapeCount));
    for (int i = 0; i < count; ++i)
        colliders[i]->ReCreate();
    if (colliders != stackScratch)
        VORNA_FREE(kPhysicsTempLabel, colliders);
}

void Rigidbody::SetInterpolation(int mode)
{
    m_Interpolate = uint8_t(mode);
    UpdateInterpolationNode();
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    return m_Actor ? FromNx(m_Actor->getPointVelocity(ToNx(worldPoint))) : Vector3f();
}
Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& localPoint) const
{
    if (m_Actor == nullptr)
        return Vector3f();
    // The kit expects a world point, so the local one goes through the actor's full pose, position
    // included.
    return FromNx(m_Actor->getPointVelocity(m_Actor->getGlobalPose().transform(ToNx(localPoint))));
}

Vector3f Rigidbody::GetCenterOfMass() const { return m_Actor ? FromNx(m_Actor->getCMassLocalPosition()) : Vector3f(); }
void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    // Turned off so that later calls of UpdateMassDistribution do not overwrite the chosen centre.
    // The inertia setters below do the same, and no method here turns it on again.
    m_AutomaticMass = false;
    if (m_Actor)
        m_Actor->setCMassOffsetLocalPosition(ToNx(center));
}
Vector3f Rigidbody::GetWorldCenterOfMass() const { return m_Actor ? FromNx(m_Actor->getCMassGlobalPosition()) : Vector3f(); }
Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor ? FromNx(m_Actor->getMassSpaceInertiaTensor()) : Vector3f(1.0f, 1.0f, 1.0f);
}
void Rigidbody::SetInertiaTensor(const Vector3f& inertia)
{
    m_AutomaticMass = false;
    if (m_Actor)
        m_Actor->setMassSpaceInertiaTensor(ToNx(inertia));
}
Quaternionf Rigidbody::GetInertiaTensorRotation() const { return m_Actor ? FromNx(m_Actor->m_MassLocalPose.q) : Quaternionf(); }
void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_AutomaticMass = false;
    if (m_Actor)
    {
        m_Actor->m_MassLocalPose.q = ToNx(NormalizeSafe(rotation));
        // The rotation is written straight into the actor's field, past its setters, so the actor
        // has to be told that its mass frame changed.
        m_Actor->ShapeChanged();
    }
}

bool Rigidbody::GetDetectCollisions() const { return m_Actor ? !m_Actor->readActorFlag(NX_AF_DISABLE_COLLISION) : true; }
// This state lives in the actor alone. It survives a scene change because Create copies the actor
// flags, but a call without an actor leaves no trace.
void Rigidbody::SetDetectCollisions(bool detect)
{
    if (m_Actor == nullptr)
        return;
    if (detect)
        m_Actor->clearActorFlag(NX_AF_DISABLE_COLLISION);
    else
        m_Actor->raiseActorFlag(NX_AF_DISABLE_COLLISION);
}
bool Rigidbody::GetUseConeFriction() const { return m_Actor ? m_Actor->readActorFlag(NX_AF_FORCE_CONE_FRICTION) : false; }
void Rigidbody::SetUseConeFriction(bool use)
{
    if (m_Actor == nullptr)
        return;
    if (use)
        m_Actor->raiseActorFlag(NX_AF_FORCE_CONE_FRICTION);
    else
        m_Actor->clearActorFlag(NX_AF_FORCE_CONE_FRICTION);
}

Vector3f Rigidbody::GetPosition() const { return m_Actor ? FromNx(m_Actor->getGlobalPosition()) : Vector3f(); }
Quaternionf Rigidbody::GetRotation() const { return m_Actor ? FromNx(m_Actor->getGlobalOrientationQuat()) : Quaternionf(); }

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    if (!m_IsKinematic)
    {
        SkipInterpolation();
        m_Actor->setGlobalPosition(ToNx(position));
        return;
    }
    m_Actor->setGlobalPosition(ToNx(position));
    // Brings the move target to the new position, so the next step does not carry the body off to
    // an earlier one.
    m_Actor->moveGlobalPose(m_Actor->getGlobalPose());
    SetTransformDriven(false);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (!m_IsKinematic)
    {
        SkipInterpolation();
        m_Actor->setGlobalOrientationQuat(ToNx(rotation));
        return;
    }
    m_Actor->setGlobalOrientationQuat(ToNx(rotation));
    m_Actor->moveGlobalPose(m_Actor->getGlobalPose());
    SetTransformDriven(false);
}

// A kinematic body gets a target that keeps its present orientation. A dynamic one is placed at
// once but, unlike with SetPosition, its interpolation is not skipped.
void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        m_Actor->moveGlobalPose(NxMat34(m_Actor->getGlobalOrientationQuat(), ToNx(position)));
        SetTransformDriven(false);
    }
    else
    {
        m_Actor->setGlobalPosition(ToNx(position));
    }
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        m_Actor->moveGlobalPose(NxMat34(ToNx(rotation), m_Actor->getGlobalPosition()));
        SetTransformDriven(false);
    }
    else
    {
        m_Actor->setGlobalOrientationQuat(ToNx(rotation));
    }
}

void Rigidbody::Sleep()
{
    if (m_Actor)
        m_Actor->putToSleep();
}
bool Rigidbody::IsSleeping() const { return m_Actor ? m_Actor->isSleeping() : false; }
void Rigidbody::WakeUp()
{
    if (m_Actor)
        m_Actor->wakeUp(kWakeCounter);
}

int Rigidbody::GetSolverIterationCount() const { return m_Actor ? int(m_Actor->getSolverIterationCount()) : 0; }
void Rigidbody::SetSolverIterationCount(int count)
{
    // At least one iteration is kept. The check has to precede the cast, since -1 would turn into
    // 4294967295.
    if (m_Actor)
        m_Actor->setSolverIterationCount(NxU32(count < 1 ? 1 : count));
}
float Rigidbody::GetSleepVelocity() const { return m_Actor ? m_Actor->getSleepLinearVelocity() : 0.0f; }
void Rigidbody::SetSleepVelocity(float velocity)
{
    if (m_Actor)
        m_Actor->setSleepLinearVelocity(velocity);
}
float Rigidbody::GetSleepAngularVelocity() const { return m_Actor ? m_Actor->getSleepAngularVelocity() : 0.0f; }
void Rigidbody::SetSleepAngularVelocity(float velocity)
{
    if (m_Actor)
        m_Actor->setSleepAngularVelocity(velocity);
}
float Rigidbody::GetMaxAngularVelocity() const { return m_Actor ? m_Actor->getMaxAngularVelocity() : 0.0f; }
void Rigidbody::SetMaxAngularVelocity(float velocity)
{
    if (m_Actor)
        m_Actor->setMaxAngularVelocity(velocity);
}

// ---------------------------------------------------------------- forces

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // The last argument wakes a sleeping body, which would otherwise ignore the push.
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->addForce(ToNx(force), NxForceMode(mode), true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    // Only the orientation is applied, because a force is a direction and must not be shifted by
    // the body's position.
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->addForce(m_Actor->getGlobalOrientationQuat().rotate(ToNx(force)), NxForceMode(mode), true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->addTorque(ToNx(torque), NxForceMode(mode), true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->addTorque(m_Actor->getGlobalOrientationQuat().rotate(ToNx(torque)), NxForceMode(mode), true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->addForceAtPos(ToNx(force), ToNx(position), NxForceMode(mode), true);
}

Vector3f Rigidbody::ClosestPointOnBounds(const Vector3f& position, float& sqrDistance) const
{
    if (m_Actor == nullptr)
    {
        sqrDistance = 0.0f;
        return position;
    }
    // A body without shapes has no boxes, so its centre of mass serves as the closest point.
    if (m_Actor->getNbShapes() == 0)
    {
        const Vector3f center = FromNx(m_Actor->getCMassGlobalPosition());
        sqrDistance = SqrMagnitude(center - position);
        return center;
    }
    sqrDistance = std::numeric_limits<float>::infinity();
    Vector3f best = position;
    NxShape* const* shapes = m_Actor->getShapes();
    for (NxU32 i = 0; i < m_Actor->getNbShapes(); ++i)
    {
        NxBounds3 bounds;
        shapes[i]->getWorldBounds(bounds);
        const Vector3f lo = FromNx(bounds.min), hi = FromNx(bounds.max);
        // Clamps the point to the box axis by axis. For a box from 0 to 2 on each axis, (3, 1, 1)
        // becomes (2, 1, 1) at squared distance 1; a point inside stays put and gives 0.
        const Vector3f point(std::min(std::max(position.x, lo.x), hi.x), std::min(std::max(position.y, lo.y), hi.y),
                             std::min(std::max(position.z, lo.z), hi.z));
        const float d = SqrMagnitude(point - position);
        // The strict comparison keeps the earlier shape when two are equally near.
        if (d < sqrDistance)
        {
            sqrDistance = d;
            best = point;
        }
    }
    return best;
}

void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode)
{
    if (m_Actor == nullptr || m_IsKinematic)
        return;
    // The push is aimed from a point lowered by upwardsModifier, which tilts it upwards. The
    // falloff still uses the distance from the true position, hence the two queries below.
    const Vector3f p = position - Vector3f(0.0f, upwardsModifier, 0.0f);
    float s = 0.0f;
    Vector3f c;
    if (upwardsModifier != 0.0f)
    {
        ClosestPointOnBounds(position, s);
        float unused = 0.0f;
        c = ClosestPointOnBounds(p, unused);
    }
    else
    {
        c = ClosestPointOnBounds(position, s);
    }
    // s is squared, so the root comes first. With radius 10 and s = 25 the factor is 1 - 5/10 =
    // 0.5, and at or beyond the radius it is 0. A radius near zero or below means no falloff,
    // which also avoids the division.
    const float falloff = radius > 0.00001f ? 1.0f - std::min(std::sqrt(s) / radius, 1.0f) : 1.0f;
    Vector3f direction = c - p;
    const float length = Magnitude(direction);
    // If the origin lies inside a box, the closest point is the origin itself and there is no
    // direction, so the push goes straight up.
    direction = length > 0.00001f ? direction / length : Vector3f(0.0f, 1.0f, 0.0f);
    m_Actor->addForceAtPos(ToNx(direction * (falloff * force)), ToNx(c), NxForceMode(mode), true);
}

// ---------------------------------------------------------------- root motion

void Rigidbody::ApplyRootMotion(AnimatorMoveRecord& data)
{
    // didApply lets one receiver consume the motion, so it is not added twice.
    if (m_Actor == nullptr || data.didApply)
        return;
    if (m_IsKinematic)
    {
        SetPosition(FromNx(m_Actor->getGlobalPosition()) + data.deltaPosition);
        SetRotation(data.targetRotation);
    }
    else
    {
        const Quaternionf q = FromNx(m_Actor->getGlobalOrientationQuat());
        // Turns the step's movement into a velocity: 0.1 units at an inverse delta time of 50 is 5
        // units per second. Both velocities go into the body's own frame so that y below is the
        // body's up axis.
        const Vector3f wanted = RotateVectorByQuat(Conjugate(q), data.deltaPosition * GetTimeManager().GetInvDeltaTime());
        const Vector3f current = RotateVectorByQuat(Conjugate(q), FromNx(m_Actor->getLinearVelocity()));
        const float w = data.gravityWeight;
        // The weight blends only the vertical part. With w = 0.25, a wanted 4 and a current -2
        // give 0.75 * 4 + 0.25 * -2 = 2.5; at w = 1 the simulated fall is kept whole.
        const Vector3f mixed(wanted.x, (1.0f - w) * wanted.y + w * current.y, wanted.z);
        if (GetUseGravity())
            if (PhysicsManager* manager = GetPhysicsManagerPtr())
                AddForce(manager->GetGravity() * -(1.0f - w), NX_FORCE);
        // Rotated back with the same q that was read above, before MoveRotation changes the
        // actor's orientation.
        m_Actor->setLinearVelocity(ToNx(RotateVectorByQuat(q, mixed)));
        MoveRotation(data.targetRotation);
    }
    data.didApply = true;
}
