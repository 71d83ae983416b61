#pragma once
// Rigidbody (class 54): makes its game object a simulated body. It owns one dynamic kit
// actor, to which the colliders of its game object and of children without a body of
// their own attach their shapes. The actor lives in the main scene while the game
// object is active and in the disabled scene otherwise (keeping its motion). Bodies in
// the main scene are filed in the manager's depth lists for the pose write-back.
// Main thread.
//
// Every operation that needs the actor checks for it: without one (no SDK, or a refused
// actor) getters answer the defaults below and setters store only the fields.
#include "Platform/PhysX/NxActor.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

class Collider;
class Rigidbody;
class Transform;
struct InterpolationNode;

// The node that files a body in one of the manager's depth lists.
class RigidbodyListNode : public ListNode
{
public:
    explicit RigidbodyListNode(Rigidbody* body) : m_Body(body) {}
    Rigidbody* GetBody() const { return m_Body; }

private:
    Rigidbody* m_Body;
};

class Rigidbody : public Vorna::Component
{
    REGISTER_DERIVED_CLASS(Rigidbody, Vorna::Component)
public:
    enum { kSerializedFieldMetaFlags = 2048, kConstraintsMetaFlags = 0x400001 };
    enum Constraints { kFreezePositionMask = 0x0E, kFreezeRotationMask = 0x70, kConstraintsMask = 0x7E };
    enum Interpolation { kNoInterpolation = 0, kInterpolate = 1, kExtrapolate = 2 };

    Rigidbody(MemLabelId label, ObjectCreationMode mode);
    // Releases the actor (without re-creating the colliders).
    ~Rigidbody() override;

    static void InitializeClass();
    void Reset() override;
    // A mass that is not above 1e-7 (NaN included) becomes 1e-7.
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Vorna::DeactivateOperation operation) override;
    void SupportedMessagesDidChange(int mask) override;

    // Version 2: "m_Mass", "m_Drag", "m_AngularDrag", "m_UseGravity" (2048), "m_IsKinematic",
    // "m_Interpolate", alignment, "m_Constraints" (0x400001), "m_CollisionDetection"; version 1
    // stores the bool "m_FreezeRotation" in place of the constraints.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---------------------------------------------------------------- actor
    // Creates the actor in the main or the disabled scene, keeping the dynamic state of an
    // existing one; nothing when it already lives there.
    void Create(bool inMainScene);
    // Cleans up the colliders on the actor, releases it, and re-creates them (excluding
    // this body) when asked; the body leaves its depth list either way.
    void ReleaseActor(bool recreateColliders);
    NxActor* GetActor() const { return m_Actor; }
    bool IsInMainScene() const { return m_InMainScene; }
    void FetchPoseFromTransform();
    // Mass, centre and inertia from the solid shapes while the automatic-mass flag is set.
    void UpdateMassDistribution();
    void UpdateSortingDepth();
    void UpdateInterpolationNode();
    InterpolationNode* GetInterpolationNode() const { return m_InterpolationNode; }
    RigidbodyListNode& GetDepthNode() { return m_DepthNode; }
    bool IsTransformDriven() const { return m_TransformDriven != 0; }

    // The kTransformChanged handler (mask bits 0x1 position, 0x2 rotation, 0x8 scale,
    // 0x10 moved by an animation that animates physics, 0x20 parent).
    void TransformChanged(int mask);
    void ApplyRootMotion(AnimatorMoveRecord& data);

    // ---------------------------------------------------------------- operations
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    float GetDrag() const;
    void SetDrag(float drag);
    float GetAngularDrag() const;
    void SetAngularDrag(float drag);
    float GetMass() const;
    void SetMass(float mass);
    void SetDensity(float density);
    bool GetUseGravity() const;
    void SetUseGravity(bool use);
    bool GetIsKinematic() const;
    void SetIsKinematic(bool kinematic);
    int GetConstraints() const;
    void SetConstraints(int constraints);
    bool GetFreezeRotation() const;
    void SetFreezeRotation(bool freeze);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int mode);
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int mode);

    // Force modes are the kit's (0 force, 1 impulse, 2 velocity change, 5 acceleration, ...).
    // A kinematic body ignores all of them.
    void AddForce(const Vector3f& force, int mode);
    void AddRelativeForce(const Vector3f& force, int mode);
    void AddTorque(const Vector3f& torque, int mode);
    void AddRelativeTorque(const Vector3f& torque, int mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode);
    // The body's shapes moved by direction x distance (no layer mask; its own shapes are not
    // met): the first hit, or every hit up to 128 in a vector the next call refills.
    bool SweepTest(const Vector3f& direction, float distance, RaycastHit& hit);
    const RaycastHits& SweepTestAll(const Vector3f& direction, float distance);
    // The closest point of the shapes' world boxes to position and its squared distance.
    Vector3f ClosestPointOnBounds(const Vector3f& position, float& sqrDistance) const;
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    Vector3f GetRelativePointVelocity(const Vector3f& localPoint) const;
    Vector3f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector3f& center);
    Vector3f GetWorldCenterOfMass() const;
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensor(const Vector3f& inertia);
    Quaternionf GetInertiaTensorRotation() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    bool GetDetectCollisions() const;
    void SetDetectCollisions(bool detect);
    bool GetUseConeFriction() const;
    void SetUseConeFriction(bool use);
    Vector3f GetPosition() const;
    void SetPosition(const Vector3f& position);
    Quaternionf GetRotation() const;
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    void Sleep();
    bool IsSleeping() const;
    void WakeUp();
    int GetSolverIterationCount() const;
    void SetSolverIterationCount(int count);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float velocity);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float velocity);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float velocity);

    bool HasAutomaticMass() const { return m_AutomaticMass; }
    float GetStoredMass() const { return m_Mass; }

private:
    void ApplyGravityFlag();
    void ApplyConstraints(int constraints);
    void SetTransformDriven(bool driven) { m_TransformDriven = driven ? 1u : 0u; }
    void SkipInterpolation();
    // Collects the colliders of the actor's shapes into out (first count entries).
    int CollectColliders(Collider** out, int capacity) const;

    RigidbodyListNode m_DepthNode;
    NxActor* m_Actor;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_InMainScene;
    bool m_AutomaticMass;
    bool m_UseGravity;
    bool m_IsKinematic;
    int m_Constraints;
    int m_CollisionDetection;
    int m_AppliedCollisionDetection;
    uint8_t m_Interpolate;
    uint32_t m_TransformDriven;
    InterpolationNode* m_InterpolationNode;
};

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", int(kSerializedFieldMetaFlags));
    transfer.Transfer(m_Drag, "m_Drag", int(kSerializedFieldMetaFlags));
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", int(kSerializedFieldMetaFlags));
    transfer.Transfer(m_UseGravity, "m_UseGravity", int(kSerializedFieldMetaFlags));
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    if (transfer.IsOldVersion(1))
    {
        bool freezeRotation = false;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        m_Constraints = freezeRotation ? int(kFreezeRotationMask) : 0;
    }
    else
    {
        transfer.Transfer(m_Constraints, "m_Constraints", int(kConstraintsMetaFlags));
    }
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}
