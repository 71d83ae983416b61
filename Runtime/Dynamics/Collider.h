#pragma once
// Collider (class 56, abstract): the base of every collision shape component. It owns at
// most one kit shape, on the actor of the nearest active Rigidbody at or above its game
// object or, without one, on a static actor of its own in the main scene. Subclasses build
// the shape descriptor; FinalizeCreate places the shape. The shape's user data is the
// collider; a static actor made here has no user data, so a shape whose actor has user
// data sits on a body. Main thread. Operations without a shape act on the fields only.
#include "Platform/PhysX/NxActor.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Geometry/AABB.h"

class PhysicMaterial;
class Rigidbody;
class Transform;
class NxCCDSkeleton;
struct Ray;
struct RaycastHit;

class Collider : public Vorna::Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Collider, Vorna::Component)
public:
    enum { kSerializedFieldMetaFlags = 2048, kEnabledMetaFlags = 257 };
    // kTransformChanged bit the colliders use for a change of their own centre or direction.
    enum { kOwnShapeChanged = int(0x80000000u) };

    Collider(MemLabelId label, ObjectCreationMode mode);
    // Runs Cleanup.
    ~Collider() override;

    static void InitializeClass();
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(Vorna::DeactivateOperation operation) override;

    // "m_Material" (2048), "m_IsTrigger" (2048), "m_Enabled" (257), alignment.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // "m_Enabled" (257) alone, then alignment: for colliders that store neither material nor trigger flag.
    template<class TransferFunction>
    void TransferEnabledOnly(TransferFunction& transfer);

    // ---------------------------------------------------------------- slots, in order
    virtual void SetEnabled(bool enabled);
    // No shape: the Transform's position with extent 0; else the shape's world bounds.
    virtual AABB GetBounds();
    // Releases an existing shape, builds the descriptor and calls FinalizeCreate.
    virtual void Create(const Rigidbody* excluded) = 0;
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    virtual void ReCreate();
    // The collider's pose relative to the body (no scale); false, with "Invalid parameter
    // because it was infinity or nan.", when it is not finite.
    virtual bool GetRelativeToParentMatrix(Transform& colliderTransform, Transform& bodyTransform, NxMat34& pose);
    virtual void TransformChanged(int mask);
    virtual void FetchPoseFromTransform();
    virtual NxCCDSkeleton* CreateCCDSkeleton(float scale);

    // ---------------------------------------------------------------- non-virtual
    // Places the descriptor's shape: on the nearest active body (not excluded) or on a new
    // static actor. Logs the documents' messages on an invalid descriptor or a refused actor.
    void FinalizeCreate(NxShapeDesc& desc, bool assignMaterial, const Rigidbody* excluded);
    // The body the shape sits on (the actor's user data), null for a static shape or none.
    Rigidbody* GetRigidbody() const;
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* excluded) const;
    // Creates the shape on demand while the game object is active and the collider enabled.
    NxShape* GetShape();
    NxShape* GetShapeIfExists() const { return m_Shape; }
    void CreateIfActive(const Rigidbody* excluded);
    bool GetEnabled() const { return m_Enabled; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    // The material when the stored ID resolves to a PhysicMaterial; any other object counts as none.
    PhysicMaterial* GetMaterial() const;
    // The stored reference, not resolved.
    PPtr<PhysicMaterial> GetMaterialReference() const { return m_Material; }
    // Stores the ID as given (scripts pass any object's).
    void SetMaterial(PPtr<PhysicMaterial> material);
    int GetMaterialIndex() const;
    void UpdateRigidbodyMass();
    Vector3f ClosestPointOnBounds(const Vector3f& position, float& sqrDistance);
    // This collider's shape alone; false without a shape.
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit);
    bool GetRelativeToParentMatrixWithCenter(Transform& colliderTransform, Transform& bodyTransform,
                                             const Vector3f& center, NxMat34& pose);
    void FetchPoseFromTransformWithCenter(const Vector3f& center);

    // Message handlers.
    void OnLayerChanged();
    void OnForceRecreateCollider();

protected:
    // Whether the game object is active and the collider enabled.
    bool ShouldHaveShape() const;
    // The kit defaults of a new shape descriptor that every primitive starts from.
    static void InitShapeDescriptor(NxShapeDesc& desc);
    // Profiler marker of the setters when the shape is static.
    void RecordStaticModify() const;
    // What the primitives do after the base's TransformChanged: move the shape on its body
    // (recomputing the mass when needed) or its static actor, then follow a scale change.
    void UpdateShapePose(int mask);
    // The shape to the Transform's pose: its local pose on the body, or its static actor moved.
    // True when the shape sits on a body.
    bool PlaceShapeAtTransform();
    // A CCD skeleton through the SDK from points and triangles (three indices each); null without an SDK.
    static NxCCDSkeleton* CreateSkeleton(const NxVec3* points, NxU32 pointCount, const NxU32* triangles,
                                         NxU32 triangleCount);

    NxShape* m_Shape;

private:
    PPtr<PhysicMaterial> m_Material;
    bool m_IsTrigger;
    bool m_Enabled;
};

// Logs "Invalid parameter because it was infinity or nan." (the physics subsystem's text).
void LogInvalidPhysicsParameter(int instanceID);
// The rigid pose of a world position and rotation relative to the body's Transform;
// false (logged) when not finite.
bool RelativePoseToBody(const Vector3f& position, const Quaternionf& rotation, Transform& bodyTransform, NxMat34& pose,
                        int instanceID);

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material", int(kSerializedFieldMetaFlags));
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", int(kSerializedFieldMetaFlags));
    transfer.Transfer(m_Enabled, "m_Enabled", int(kEnabledMetaFlags));
    transfer.Align();
}

template<class TransferFunction>
void Collider::TransferEnabledOnly(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled", int(kEnabledMetaFlags));
    transfer.Align();
}
