/*
 * Keeps one kit joint in step with the component's fields. Loading while active or setting a
 * connected body leads to the subclass's Create, whose descriptor passes through SetupJointDesc:
 * it readies the actors, decides whether the present kit joint can stay and, for a new one, has
 * SetupLocalFrames write the joint's frame for both bodies. That frame comes from
 * CalculateWorldFrame, which works from Transforms, so the actors must stand at their Transforms'
 * poses first. Deactivation and destruction release the kit joint.
 */
#include "Runtime/Dynamics/Joint.h"
#include "Platform/PhysX/NxActor.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_ABSTRACT_CLASS(Joint)
INSTANTIATE_TEMPLATE_TRANSFER(Joint)

namespace
{
Transform* TransformOfObject(const Vorna::Component& component)
{
    Vorna::GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr;
}

// The body made ready for a joint: in the main scene, at its Transform's pose.
NxActor* ReadyActor(Rigidbody& body)
{
    // The joint's frames are computed from Transforms, so an actor left at an older pose would
    // start with its anchor away from the computed point.
    body.Create(true);
    body.FetchPoseFromTransform();
    return body.GetActor();
}
}

Joint::Joint(MemLabelId label, ObjectCreationMode mode)
    : Vorna::Component(label, mode),
      m_Joint(nullptr),
      m_Anchor(0.0f, 0.0f, 0.0f),
      m_Axis(1.0f, 0.0f, 0.0f),
      m_DidSetupAxes(false),
      m_FramesComputed(false),
      m_BreakForce(std::numeric_limits<float>::infinity()),
      m_BreakTorque(std::numeric_limits<float>::infinity())
{
}

Joint::~Joint() { ReleaseKitJoint(); }

void Joint::ReleaseKitJoint()
{
    if (m_Joint == nullptr)
        return;
    // The kit joint went with its scene when the scene is gone or another one replaced it.
    NxScene* scene = GetDynamicsScene();
    if (scene != nullptr && &m_Joint->getScene() == scene)
        scene->releaseJoint(*m_Joint);
    m_Joint = nullptr;
}

void Joint::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Vorna::GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActive())
        Create();
    else
        ReleaseKitJoint();
}

void Joint::Deactivate(Vorna::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    ReleaseKitJoint();
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    Vorna::GameObject* go = GetGameObjectPtr();
    Rigidbody* connected = GetConnectedRigidbody();
    // The own body as connected body would put one actor in both slots of the descriptor; with the
    // reference cleared the joint holds to the world instead.
    if (go != nullptr && connected != nullptr && connected == go->QueryComponent<Rigidbody>())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::Reset()
{
    Super::Reset();
    AABB bounds;
    // Bounds with center y 0.5 and extent y 1 give the anchor (0, 1.5, 0); x and z stay 0 even
    // when the bounds are off center.
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
        m_Anchor = Vector3f(0.0f, bounds.GetCenter().y + bounds.GetExtent().y, 0.0f);
    else
        m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

bool Joint::IsActiveWithJoint() const
{
    Vorna::GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActive() && m_Joint != nullptr;
}

Rigidbody* Joint::GetConnectedRigidbody() const { return CheckedPPtrCast<Rigidbody>(m_ConnectedBody); }

void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    if (m_ConnectedBody != body)
        m_ConnectedBody = body;
    Vorna::GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActive())
        Create();
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    if (m_Joint != nullptr)
        m_Joint->setBreakable(FiniteBreakLimit(m_BreakForce), m_BreakTorque);
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_Joint != nullptr)
        m_Joint->setBreakable(m_BreakForce, FiniteBreakLimit(m_BreakTorque));
}

void Joint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    axis = m_Axis;
    // The limit is on the squared length: (0.001, 0, 0) gives 0.000001 and is replaced, while
    // (0.01, 0, 0) gives 0.0001 and is kept. m_Axis itself does not change.
    if (SqrMagnitude(axis) < 0.00001f)
        axis = Vector3f(1.0f, 0.0f, 0.0f);
    Transform* transform = TransformOfObject(*this);
    anchor = transform != nullptr ? transform->TransformPoint(m_Anchor) : m_Anchor;
    // The cross product is perpendicular to the axis: anchor (0, 1, 0) with axis (1, 0, 0) gives
    // (0, 0, 1). It is zero for an anchor at the origin or along the axis, which leaves the normal
    // to OrthoNormalize.
    normal = Cross(-m_Anchor, axis);
    OrthoNormalize(&axis, &normal);
    if (transform != nullptr)
    {
        axis = transform->TransformDirection(axis);
        normal = transform->TransformDirection(normal);
    }
}

void Joint::SetupLocalFrames(NxJointDesc& desc, int flags)
{
    Vector3f anchor, axis, normal;
    CalculateWorldFrame(anchor, axis, normal);
    // A frame relative to a Transform (rotation only, no scale), or the world's.
    auto write = [&](int slot, const Transform* frame) {
        Vector3f localAnchor = anchor, localAxis = axis, localNormal = normal;
        if (frame != nullptr)
        {
            // The anchor keeps its world distance: under an unrotated Transform at (2, 0, 0) with
            // scale 2, the anchor (0, 1, 0) is (2, 2, 0) in the world and (0, 2, 0) here.
            localAnchor = frame->InverseTransformDirection(anchor - frame->GetPosition());
            localAxis = frame->InverseTransformDirection(axis);
            localNormal = frame->InverseTransformDirection(normal);
        }
        // Members that are not selected keep what the descriptor held; ReloadFrames relies on this
        // when it saves the live joint and recomputes a part of it.
        if (flags & kFrameAxes)
        {
            desc.localAxis[slot] = ToNx(localAxis);
            desc.localNormal[slot] = ToNx(localNormal);
        }
        if (flags & kFrameAnchors)
            desc.localAnchor[slot] = ToNx(localAnchor);
    };
    write(0, TransformOfObject(*this));
    // A connected body whose game object is inactive holds nothing: its frame is the world's,
    // as the kit joint then holds the own body to the world.
    Rigidbody* connected = GetConnectedRigidbody();
    // SetupJointDesc picks the other actor by the same test. If the two differed, a null actor
    // could be paired with a frame relative to a body.
    write(1, connected != nullptr && connected->IsActive() ? TransformOfObject(*connected) : nullptr);
}

bool Joint::SetupJointDesc(NxJointDesc& desc, bool swapBodies)
{
    desc.maxForce = FiniteBreakLimit(m_BreakForce);
    desc.maxTorque = FiniteBreakLimit(m_BreakTorque);
    desc.userData = this;
    Vorna::GameObject* go = GetGameObjectPtr();
    Rigidbody* own = go != nullptr ? go->QueryComponent<Rigidbody>() : nullptr;
    if (own == nullptr)
    {
        ReleaseKitJoint();
        return false;
    }
    const int ownSlot = swapBodies ? 1 : 0;
    NxActor* ownActor = ReadyActor(*own);
    const bool ownChanged = desc.actor[ownSlot] != ownActor;
    desc.actor[ownSlot] = ownActor;

    Rigidbody* connected = GetConnectedRigidbody();
    NxActor* otherActor = nullptr;
    if (connected != nullptr && connected->IsActive())
        otherActor = ReadyActor(*connected);
    const bool otherChanged = desc.actor[1 - ownSlot] != otherActor;
    desc.actor[1 - ownSlot] = otherActor;

    // A kit joint whose actors are not these (or that lost one) cannot be reloaded.
    if (m_Joint != nullptr)
    {
        NxActor* current[2] = {nullptr, nullptr};
        m_Joint->getActors(&current[0], &current[1]);
        if (ownChanged || otherChanged || current[0] != desc.actor[0] || current[1] != desc.actor[1] ||
            m_Joint->getState() != NX_JS_SIMULATING)
            ReleaseKitJoint();
    }
    // Tested after the release above, so a joint about to be made anew gets new frames. A kept
    // joint retains the descriptor's frames: recomputing them from bodies that have moved since
    // would make their present poses the new rest relation.
    m_FramesComputed = !m_DidSetupAxes || m_Joint == nullptr;
    if (m_FramesComputed)
    {
        SetupLocalFrames(desc, kFrameAll);
        m_DidSetupAxes = true;
    }
    return true;
}
