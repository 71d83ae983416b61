// The mesh collider: shared or privately cooked kit meshes, convex and triangle-mesh shapes,
// rebuilding on changes of the mesh, the flags or the scale.
#include "Runtime/Dynamics/MeshCollider.h"
#include "Platform/PhysX/NxTriangleMesh.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ComponentTransform.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(MeshCollider)
INSTANTIATE_TEMPLATE_TRANSFER(MeshCollider)

namespace
{
void OnDidDeleteMesh(void* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(static_cast<Vorna::Component*>(receiver))->Cleanup();
}

// The shape must be a triangle mesh or a convex mesh, the two kinds CreateShape makes. The flag is
// read from the live shape so that AwakeFromLoad can compare it with the field.
bool ShapeSmoothSphere(NxShape& shape)
{
    if (NxTriangleMeshShape* mesh = shape.isTriangleMesh())
    {
        NxTriangleMeshShapeDesc desc;
        mesh->saveToDesc(desc);
        return (desc.meshFlags & NX_MESH_SMOOTH_SPHERE_COLLISIONS) != 0;
    }
    NxConvexShapeDesc desc;
    shape.isConvexMesh()->saveToDesc(desc);
    return (desc.meshFlags & NX_MESH_SMOOTH_SPHERE_COLLISIONS) != 0;
}
}  // namespace

MeshCollider::MeshCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_SmoothSphereCollisions(false), m_Convex(false), m_SharedMesh(false), m_MeshInUse(0),
      m_MeshNode(this)
{
}

// The node is part of this object, so it has to leave the mesh's list before its memory goes.
MeshCollider::~MeshCollider() { m_MeshNode.RemoveFromList(); }

namespace
{
void VisitMeshColliderForUnloading(Object& object, GarbageCollectMarker& marker)
{
    const MeshCollider& collider = static_cast<const MeshCollider&>(object);
    marker.MarkInstanceID(collider.GetMaterialReference().GetInstanceID());
    marker.MarkInstanceID(collider.GetSharedMeshReference().GetInstanceID());
}
}

void MeshCollider::InitializeClass()
{
    SetGarbageCollectVisit(ClassID(MeshCollider), &VisitMeshColliderForUnloading);
    Vorna::GameObject::RegisterMessageHandler(ClassID(MeshCollider), kDidDeleteMesh, &OnDidDeleteMesh, 0);
}

void MeshCollider::Reset()
{
    Super::Reset();
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}

void MeshCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Loading may have changed the fields under a live shape. Each test reads the present state,
    // so once a Create has brought the shape in line, the later tests find no difference and do
    // not build it again.
    if (m_Shape != nullptr && (m_Shape->isConvexMesh() != nullptr) != m_Convex)
        Create(nullptr);
    if (m_Shape != nullptr && ShapeSmoothSphere(*m_Shape) != m_SmoothSphereCollisions)
        Create(nullptr);
    // This test also covers a collider without a shape. m_MeshInUse is 0 after a reference failed
    // to resolve to a Mesh, so a nonzero reference of that sort is tried again at the next load.
    if (m_Mesh.GetInstanceID() != m_MeshInUse && IsActive())
        Create(nullptr);
    Super::AwakeFromLoad(mode);
}

Mesh* MeshCollider::GetSharedMesh() const { return CheckedPPtrCast<Mesh>(m_Mesh); }

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    const int id = mesh.GetInstanceID();
    if (id == m_MeshInUse)
        return;
    m_Mesh = mesh;
    if (IsActive())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    if (m_Shape != nullptr)
        Create(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    if (m_Shape != nullptr)
        Create(nullptr);
}

void MeshCollider::Create(const Rigidbody* excluded)
{
    // Has to come before m_SharedMesh changes below, because Cleanup reads it to tell whether the
    // old kit mesh is the collider's own. With the new value it could release the mesh's shared
    // copy or leave a private one unreleased.
    if (m_Shape != nullptr)
        Cleanup();
    // Another object's ID counts as no mesh.
    Mesh* mesh = GetSharedMesh();
    if (mesh == nullptr)
    {
        m_MeshInUse = 0;
        return;
    }
    // Recorded before the steps that can fail, so AwakeFromLoad does not try an empty or
    // uncookable mesh again while the reference stays the same.
    m_MeshInUse = mesh->GetInstanceID();
    if (mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return;
    Matrix4x4f scale;
    Transform* transform = TransformOf(*this);
    const int transformType = transform != nullptr ? int(transform->CalculateTransformMatrixScaleDelta(scale)) : 0;
    void* kitMesh;
    if (transformType != 0)
    {
        m_SharedMesh = false;
        kitMesh = CreatePhysicsMesh(*mesh, m_Convex, scale, transformType);
    }
    else
    {
        m_SharedMesh = true;
        kitMesh = m_Convex ? static_cast<void*>(GetSharedConvexMesh(*mesh)) : static_cast<void*>(GetSharedTriangleMesh(*mesh));
    }
    if (kitMesh == nullptr)
        return;
    mesh->AddObjectUser(m_MeshNode);
    CreateShape(kitMesh, m_Convex, excluded);
    // A refused shape leaves a private kit mesh without a user.
    if (m_Shape == nullptr && !m_SharedMesh)
    {
        if (NxPhysicsSDK* sdk = GetDynamicsSDK())
        {
            if (m_Convex)
                sdk->releaseConvexMesh(*static_cast<NxConvexMesh*>(kitMesh));
            else
                sdk->releaseTriangleMesh(*static_cast<NxTriangleMesh*>(kitMesh));
        }
        m_MeshNode.RemoveFromList();
    }
}

void MeshCollider::CreateShape(void* kitMesh, bool convex, const Rigidbody* excluded)
{
    const NxU32 meshFlags = m_SmoothSphereCollisions ? NxU32(NX_MESH_SMOOTH_SPHERE_COLLISIONS) : 0u;
    // The parameter, not m_Convex, decides the cast, as it must describe the kit mesh passed in:
    // ReCreate hands over the live shape's kind.
    if (convex)
    {
        NxConvexShapeDesc desc;
        InitShapeDescriptor(desc);
        desc.meshData = static_cast<NxConvexMesh*>(kitMesh);
        desc.meshFlags = meshFlags;
        FinalizeCreate(desc, true, excluded);
        return;
    }
    NxTriangleMeshShapeDesc desc;
    InitShapeDescriptor(desc);
    desc.meshData = static_cast<NxTriangleMesh*>(kitMesh);
    desc.meshFlags = meshFlags;
    FinalizeCreate(desc, true, excluded);
}

void MeshCollider::Cleanup()
{
    m_MeshNode.RemoveFromList();
    if (m_Shape == nullptr)
        return;
    // The kind, the kit mesh and the SDK are reached through the shape, so they are read before
    // Collider::Cleanup ends it. The kit mesh is released last because the shape uses it until
    // then.
    const bool convex = m_Shape->isConvexMesh() != nullptr;
    void* kitMesh = m_Shape->m_MeshData;
    NxPhysicsSDK& sdk = m_Shape->getActor().getScene().getPhysicsSDK();
    Collider::Cleanup();
    if (m_SharedMesh || kitMesh == nullptr)
        return;
    if (convex)
        sdk.releaseConvexMesh(*static_cast<NxConvexMesh*>(kitMesh));
    else
        sdk.releaseTriangleMesh(*static_cast<NxTriangleMesh*>(kitMesh));
}

void MeshCollider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    const bool convex = m_Shape->isConvexMesh() != nullptr;
    void* kitMesh = m_Shape->m_MeshData;
    // The base version is called on purpose: this class's Cleanup would also release a private kit
    // mesh, which the next line still needs, and leave the mesh's user list.
    Collider::Cleanup();
    CreateShape(kitMesh, convex, nullptr);
}

void MeshCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    // An active collider can lack a shape after a failed or refused build; a change of its
    // Transform gives it another try.
    if (m_Shape == nullptr)
    {
        if (IsActive())
            Create(nullptr);
        return;
    }
    if (Rigidbody* body = GetRigidbody())
    {
        Transform* colliderTransform = TransformOf(*this);
        Transform* bodyTransform = TransformOf(*body);
        NxMat34 pose;
        if (colliderTransform != nullptr && bodyTransform != nullptr &&
            GetRelativeToParentMatrix(*colliderTransform, *bodyTransform, pose))
            m_Shape->setLocalPose(pose);
        // A collider on the body's own object moves with the body, so a move alone does not alter
        // the mass distribution. One on another object can shift relative to the body, and a new
        // scale matters in both cases.
        if (body->GetGameObjectPtr() != GetGameObjectPtr() || (mask & Transform::kScaleChanged))
            UpdateRigidbodyMass();
        return;
    }
    {
        PROFILER_AUTO(gStaticColliderMoveExpensiveDelayedCost, this);
        FetchPoseFromTransform();
    }
    // A pose carries no scale, and the kit mesh is either the unscaled shared one or has the old
    // scale baked in, so a new scale needs a full Create.
    if (mask & Transform::kScaleChanged)
        ScaleChanged();
}
