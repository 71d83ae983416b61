#pragma once
// MeshCollider (class 64): a shape made from a Mesh, either its convex hull or the triangle
// mesh itself. Unscaled colliders share the mesh's cooked kit mesh; a collider whose Transform
// carries a scale cooks its own copy with the scale baked in and releases it in Cleanup.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Filters/Mesh/MeshUserNodes.h"

class Mesh;

class MeshCollider : public Collider
{
    REGISTER_DERIVED_CLASS(MeshCollider, Collider)
public:
    MeshCollider(MemLabelId label, ObjectCreationMode mode);
    // Leaves the mesh's user list.
    ~MeshCollider() override;

    // Registers the kDidDeleteMesh handler (Cleanup).
    static void InitializeClass();
    // Takes the MeshFilter's mesh when none is set; both flags become false.
    void Reset() override;
    // Rebuilds when the live shape's kind, smooth-sphere flag or mesh differs from the fields.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Version 2: the collider's fields, "m_SmoothSphereCollisions", "m_Convex", alignment, "m_Mesh".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create(const Rigidbody* excluded) override;
    void ScaleChanged() override { Create(nullptr); }
    // Releases the shape and, unless it is the mesh's shared one, the kit mesh.
    void Cleanup() override;
    // Builds the shape again from the kit mesh it holds (the body looked up anew, no cooking).
    void ReCreate() override;
    void TransformChanged(int mask) override;

    // The mesh when the stored ID resolves to a Mesh; any other object counts as none.
    Mesh* GetSharedMesh() const;
    // The stored reference, not resolved.
    PPtr<Mesh> GetSharedMeshReference() const { return m_Mesh; }
    // Stores the ID as given (scripts pass any object's).
    void SetSharedMesh(PPtr<Mesh> mesh);
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    void SetSmoothSphereCollisions(bool smooth);
    bool UsesSharedKitMesh() const { return m_SharedMesh; }

private:
    void CreateShape(void* kitMesh, bool convex, const Rigidbody* excluded);

    bool m_SmoothSphereCollisions;
    bool m_Convex;
    bool m_SharedMesh;
    PPtr<Mesh> m_Mesh;
    int m_MeshInUse;
    MeshUserNode m_MeshNode;
};

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}
