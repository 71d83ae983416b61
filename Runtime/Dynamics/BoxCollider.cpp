/*
 * Keeps a physics box shape in step with a serialized size and centre and with the Transform's
 * scale. The size reaches the shape as half extents from GetGlobalExtents, while the centre
 * reaches it through the pose functions. Create builds the shape; until then the setters only
 * store their values. Once it exists, they also record the modification and update the shape.
 */
#include "Runtime/Dynamics/BoxCollider.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

namespace
{
// Marks the material the collider refers to, so that unloading unused assets keeps it.
void VisitBoxColliderForUnloading(Object& object, GarbageCollectMarker& marker)
{
    marker.MarkInstanceID(static_cast<const BoxCollider&>(object).GetMaterialReference().GetInstanceID());
}
}

void BoxCollider::InitializeClass()
{
    SetGarbageCollectVisit(ClassID(BoxCollider), &VisitBoxColliderForUnloading);
}

IMPLEMENT_CLASS(BoxCollider)
INSTANTIATE_TEMPLATE_TRANSFER(BoxCollider)

namespace
{
// Two triangles for each face, in the order +x, +y, +z, -x, -y, -z. The indices depend on the
// corner numbering in CreateCCDSkeleton, so the two must change together.
const NxU32 kBoxTriangles[12 * 3] = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                     4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
}

BoxCollider::BoxCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(0.0f, 0.0f, 0.0f), m_Size(1.0f, 1.0f, 1.0f)
{
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

void BoxCollider::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
    {
        // An AABB stores half sizes, so they are doubled: an extent of (1, 0.5, 2) gives a size of
        // (2, 1, 4).
        m_Size = bounds.GetExtent() * 2.0f;
        m_Center = bounds.GetCenter();
        return;
    }
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void BoxCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Super::AwakeFromLoad(mode);
}

Vector3f BoxCollider::GetGlobalExtents() const
{
    Transform* transform = GetGameObjectPtr() ? GetGameObject().QueryComponentExactType<Transform>() : nullptr;
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    // Abs keeps a mirrored object's extents positive: size (2, 1, 4) under scale (1, -3, 0.5)
    // gives (1, 1.5, 1).
    return Abs(Scale(scale, m_Size) * 0.5f);
}

void BoxCollider::Create(const Rigidbody* excluded)
{
    // Drops an existing shape first, so Create can also be used to rebuild.
    Cleanup();
    NxBoxShapeDesc desc;
    InitShapeDescriptor(desc);
    desc.dimensions = ToNx(GetGlobalExtents());
    FinalizeCreate(desc, true, excluded);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->isBox()->setDimensions(ToNx(GetGlobalExtents()));
}

bool BoxCollider::GetRelativeToParentMatrix(Transform& colliderTransform, Transform& bodyTransform, NxMat34& pose)
{
    return GetRelativeToParentMatrixWithCenter(colliderTransform, bodyTransform, m_Center, pose);
}

void BoxCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    UpdateShapePose(mask);
}

void BoxCollider::FetchPoseFromTransform() { FetchPoseFromTransformWithCenter(m_Center); }

NxCCDSkeleton* BoxCollider::CreateCCDSkeleton(float scale)
{
    const Vector3f e = GetGlobalExtents() * scale;
    NxVec3 points[8];
    // The bits of i choose the signs: bit 2 set means -x, bit 1 set +y, bit 0 set +z. Corner 5
    // (binary 101) is therefore (-x, -y, +z).
    for (int i = 0; i < 8; ++i)
        points[i] = NxVec3((i & 4) ? -e.x : e.x, (i & 2) ? e.y : -e.y, (i & 1) ? e.z : -e.z);
    return CreateSkeleton(points, 8, kBoxTriangles, 12);
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (m_Shape == nullptr)
        return;
    RecordStaticModify();
    TransformChanged(int(0x80000003u));
}

void BoxCollider::SetSize(const Vector3f& size)
{
    // An equal size is not skipped, because AwakeFromLoad passes m_Size itself to push it to the
    // shape.
    m_Size = size;
    if (m_Shape == nullptr)
        return;
    RecordStaticModify();
    m_Shape->isBox()->setDimensions(ToNx(GetGlobalExtents()));
    // The mass update follows the new dimensions so that it sees the resized shape.
    UpdateRigidbodyMass();
}
