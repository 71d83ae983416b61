#pragma once
// InteractiveCloth (class 160): a free cloth simulated in world space in the main physics scene.
// It collides with colliders (two-way when a response is set), can be pressurized, can tear into
// the room its buffers keep, and can be attached to colliders. A ClothRenderer draws it. Main thread.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Dynamics/DeformableMesh.h"

class Collider;

// A collider the cloth is attached to at creation.
struct ClothAttachment
{
    PPtr<Collider> m_Collider;
    bool m_TwoWayInteraction = false;
    bool m_Tearable = false;

    static const char* GetTypeString() { return "ClothAttachment"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Collider, "m_Collider");
        transfer.Transfer(m_TwoWayInteraction, "m_TwoWayInteraction");
        transfer.Transfer(m_Tearable, "m_Tearable");
        transfer.Align();
    }
};

class InteractiveCloth : public Cloth
{
    REGISTER_DERIVED_CLASS(InteractiveCloth, Cloth)
public:
    typedef std::vector<ClothAttachment, stl_allocator<ClothAttachment, kMemPhysicsId> > AttachmentArray;

    InteractiveCloth(MemLabelId label, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // The torn test, then Cloth's take-over.
    void ProcessMeshForRenderer() override;
    // Suspended: asleep, static and collision-free; resumed: both flags cleared.
    void SuspendSimulation() override;
    void ResumeSimulation() override;
    // Builds the kit cloth from m_Mesh in world space (doubled room when it can tear).
    void Create() override;

    // Cloth's fields, then "m_Mesh", the seven floats, "m_AttachedColliders".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---- parameters (clamped with the rule's message, as Cloth's)
    float GetFriction() const { return m_Friction; }
    void SetFriction(float value);
    float GetDensity() const { return m_Density; }
    // A density the kit cloth does not have rebuilds it.
    void SetDensity(float value);
    float GetPressure() const { return m_Pressure; }
    // A torn cloth keeps the kit's pressure off.
    void SetPressure(float value);
    float GetCollisionResponse() const { return m_CollisionResponse; }
    void SetCollisionResponse(float value);
    float GetTearFactor() const { return m_TearFactor; }
    // The kit gets value + 1; switching tearability on or off rebuilds the kit cloth.
    void SetTearFactor(float value);
    float GetAttachmentTearFactor() const { return m_AttachmentTearFactor; }
    void SetAttachmentTearFactor(float value);
    float GetAttachmentResponse() const { return m_AttachmentResponse; }
    void SetAttachmentResponse(float value);
    bool GetIsTorn() const { return m_Torn; }

    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    // Nothing for the mesh in use; else stores it and rebuilds.
    void SetMesh(PPtr<Mesh> mesh);
    AttachmentArray& GetAttachedColliders() { return m_AttachedColliders; }

    // Nothing without a kit cloth, except SetMesh and the getters.
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, float radius, int mode);
    // Nothing for a null collider or one without a shape; not added to m_AttachedColliders.
    void AttachToCollider(Collider* collider, bool tearable, bool twoWayInteraction);
    void DetachFromCollider(Collider* collider);

private:
    void TornTest();

    PPtr<Mesh> m_Mesh;
    float m_Friction;
    float m_Density;
    float m_Pressure;
    float m_CollisionResponse;
    float m_AttachmentTearFactor;
    float m_AttachmentResponse;
    float m_TearFactor;
    AttachmentArray m_AttachedColliders;
    bool m_Torn;
    int m_MeshInUse;
    BehaviourListNode m_FixedUpdateNode;
};

template<class TransferFunction>
void InteractiveCloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Pressure, "m_Pressure");
    transfer.Transfer(m_CollisionResponse, "m_CollisionResponse");
    transfer.Transfer(m_AttachmentTearFactor, "m_AttachmentTearFactor");
    transfer.Transfer(m_AttachmentResponse, "m_AttachmentResponse");
    transfer.Transfer(m_TearFactor, "m_TearFactor");
    transfer.Transfer(m_AttachedColliders, "m_AttachedColliders");
}
