#pragma once
// Joint (class 57, abstract): ties the Rigidbody of its game object to a connected body, or
// to the world, through one kit joint in the main scene. The base owns the anchor and axis
// (in the own Transform's space), the break limits, the two local frames of the kit's
// descriptor, the descriptor's actors and limits and the kit joint's life cycle; each
// subclass chooses the kit joint's kind and fills its own part. A joint whose game object
// has no Rigidbody makes no kit joint. Main thread.
#include <limits>
#include "Platform/PhysX/NxJoint.h"
#include "Platform/PhysX/NxScene.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/JointTypes.h"
#include "Runtime/Math/Vector3.h"

class Rigidbody;
NxScene* GetDynamicsScene();

class Joint : public Vorna::Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Joint, Vorna::Component)
public:
    // SetupLocalFrames selections.
    enum { kFrameAxes = 1, kFrameAnchors = 2, kFrameAll = 3 };

    Joint(MemLabelId label, ObjectCreationMode mode);
    // Releases the kit joint.
    ~Joint() override;

    // Creates the kit joint while the game object is active, else releases it.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // A connected body that is the own game object's Rigidbody is cleared.
    void CheckConsistency() override;
    // The anchor at the top of the local bounds ((0, 0, 0) without bounds), axis (1, 0, 0).
    void Reset() override;
    void Deactivate(Vorna::DeactivateOperation operation) override;

    // "m_ConnectedBody", "m_Anchor", "m_Axis"; the subclass's fields follow, then TransferBreakLimits.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---------------------------------------------------------------- slots, in order
    virtual void SetAxis(const Vector3f& axis) = 0;
    virtual void SetAnchor(const Vector3f& anchor) = 0;
    // World anchor, axis and normal of the joint's frame.
    virtual void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal);
    // Builds the subclass's descriptor and creates or reloads the kit joint.
    virtual void Create() = 0;

    // ---------------------------------------------------------------- non-virtual
    void SetConnectedBody(PPtr<Rigidbody> body);
    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    // The connected body when it resolves to a Rigidbody; any other object counts as none.
    Rigidbody* GetConnectedRigidbody() const;
    void SetBreakForce(float force);
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakTorque(float torque);
    float GetBreakTorque() const { return m_BreakTorque; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetAxis() const { return m_Axis; }
    NxJoint* GetKitJoint() const { return m_Joint; }
    // The kit broke the joint and releases it itself (the joint-break notify).
    void KitJointBroken() { m_Joint = nullptr; }

    // Fills the selected members of both frames (slot 0 the own body's, slot 1 the
    // connected body's, or world values without one).
    void SetupLocalFrames(NxJointDesc& desc, int flags);
    // Break limits, user data and the two actors (the own body in slot 1 when swapBodies);
    // releases the kit joint when an actor changed; fills the frames for a new kit joint.
    // False (nothing to create) without an own Rigidbody.
    bool SetupJointDesc(NxJointDesc& desc, bool swapBodies);

protected:
    bool IsActiveWithJoint() const;
    void ReleaseKitJoint();
    // The kit joint's current description, when it simulates.
    template<class Desc>
    void ReadSimulatingDesc(Desc& desc) const;
    // Steps 4 and 5 of every creation: SetupJointDesc, then load into the kit joint or make a new one.
    template<class Desc>
    void FinishCreate(Desc& desc, bool swapBodies);
    // The setter pattern of the axes and anchors: the kit joint's description with only the
    // selected frame members recomputed.
    template<class Desc>
    void ReloadFrames(int flags);
    template<class TransferFunction>
    void TransferBreakLimits(TransferFunction& transfer);

    NxJoint* m_Joint;
    Vector3f m_Anchor;
    Vector3f m_Axis;
    bool m_DidSetupAxes;
    // Whether the last SetupJointDesc computed the frames (rather than keeping the kit joint's).
    bool m_FramesComputed;
    float m_BreakForce;
    float m_BreakTorque;
    PPtr<Rigidbody> m_ConnectedBody;
};

// The kit joint of the descriptor's kind, null when the handle is of another kind.
inline NxRevoluteJoint* KitJointOfKind(NxJoint* joint, const NxRevoluteJointDesc*)
{
    return joint != nullptr ? joint->isRevoluteJoint() : nullptr;
}
inline NxD6Joint* KitJointOfKind(NxJoint* joint, const NxD6JointDesc*)
{
    return joint != nullptr ? joint->isD6Joint() : nullptr;
}

template<class TransferFunction>
void Joint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Axis, "m_Axis");
}

template<class TransferFunction>
void Joint::TransferBreakLimits(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
}

template<class Desc>
void Joint::ReadSimulatingDesc(Desc& desc) const
{
    if (auto* kit = KitJointOfKind(m_Joint, &desc))
        if (kit->getState() == NX_JS_SIMULATING)
            kit->saveToDesc(desc);
}

template<class Desc>
void Joint::FinishCreate(Desc& desc, bool swapBodies)
{
    if (!SetupJointDesc(desc, swapBodies))
        return;
    if (auto* kit = KitJointOfKind(m_Joint, &desc))
    {
        kit->loadFromDesc(desc);
        return;
    }
    ReleaseKitJoint();
    if (NxScene* scene = GetDynamicsScene())
        m_Joint = scene->createJoint(desc);
}

template<class Desc>
void Joint::ReloadFrames(int flags)
{
    if (!IsActiveWithJoint())
        return;
    auto* kit = KitJointOfKind(m_Joint, static_cast<const Desc*>(nullptr));
    if (kit == nullptr)
        return;
    Desc desc;
    kit->saveToDesc(desc);
    SetupLocalFrames(desc, flags);
    kit->loadFromDesc(desc);
}
