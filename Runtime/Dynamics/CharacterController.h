#pragma once
// CharacterController (class 143): moves its game object as an upright capsule that stops at
// obstacles, climbs steps up to m_StepOffset and slopes up to m_SlopeLimit, without a Rigidbody.
// It owns one kit capsule controller of the process's controller manager; the controller's actor
// shape is the collider's shape. Each collision of a move reaches the game object as
// "OnControllerColliderHit". Main thread.
#include "Platform/PhysX/NxControllerManager.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Math/Vector3.h"

struct MonoObject;
struct AnimatorMoveRecord;
class CharacterController;

// A collision of a kit move, queued by the shared hit report until the move has returned.
struct ControllerHitRecord
{
    Collider* collider;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength;
};

// Builds the managed ControllerColliderHit of a record (installed by the physics bindings; null
// leaves the message without a managed argument).
typedef MonoObject* (*ControllerHitToScriptingFunction)(CharacterController& controller, const ControllerHitRecord& hit);
void SetControllerHitToScripting(ControllerHitToScriptingFunction convert);

// The process's controller manager, from physics start-up to physics clean-up (no-ops without an SDK).
void CreateControllerManager();
void ReleaseControllerManager();
NxControllerManager* GetControllerManager();

class CharacterController : public Collider
{
    REGISTER_DERIVED_CLASS(CharacterController, Collider)
public:
    // CollisionFlags as the kit returns them.
    enum { kCollidedSides = 1, kCollidedAbove = 2, kCollidedBelow = 4 };

    CharacterController(MemLabelId label, ObjectCreationMode mode);
    // Releases the kit controller.
    ~CharacterController() override;

    static void InitializeClass();
    void Reset() override;
    // Radius and height from the game object's local bounds (0.5 and 2 without bounds).
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Version 2: the component, "m_Height", "m_Radius", "m_SlopeLimit", "m_StepOffset", "m_SkinWidth",
    // "m_MinMoveDistance", "m_Center"; version-1 data keeps a slope limit of at most 45.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    AABB GetBounds() override;
    // (Re)creates the kit controller at the Transform; the argument is not used.
    void Create(const Rigidbody* excluded) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int mask) override;

    // The kit radius and cylinder height under the Transform's lossy scale (both at least 0.00001).
    void ComputeScaledCapsule(float& radius, float& height) const;
    // Moves by displacement and delivers the move's hits; the collision flags, 0 without a kit controller.
    int Move(const Vector3f& displacement);
    // Moves by speed (x and z; y unused) for one frame under gravity; whether the move ended grounded.
    bool SimpleMove(const Vector3f& speed);
    bool IsGrounded() const { return (m_CollisionFlags & kCollidedBelow) != 0; }
    // The root motion of an animator on the game object (kAnimatorMoveBuiltin).
    void ApplyRootMotion(AnimatorMoveRecord& data);

    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float limit);
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    int GetCollisionFlags() const { return m_CollisionFlags; }
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    NxController* GetController() const { return m_Controller; }

private:
    // The kit controller's new radius and height from ComputeScaledCapsule.
    void HandKitCapsule();

    NxController* m_Controller;
    float m_MinMoveDistance;
    float m_SkinWidth;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_Height;
    float m_Radius;
    Vector3f m_Center;
    bool m_DetectCollisions;
    float m_VerticalSpeed;
    Vector3f m_Velocity;
    Vector3f m_LastSimpleVelocity;
    int m_CollisionFlags;
};

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    Vorna::Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit");
    transfer.Transfer(m_StepOffset, "m_StepOffset");
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
    if (transfer.IsVersionSmallerOrEqual(1) && m_SlopeLimit > 45.0f)
        m_SlopeLimit = 45.0f;
}
