/*
 * Keeps a radius and center in local units and mirrors them into a kit sphere shape. Create builds
 * the shape from the scaled radius; after that, size changes go straight to the shape, while
 * center changes travel through the transform path as part of its pose. Without a shape the
 * setters only store, and Create picks the radius up later. GetScaledRadius is the common source
 * for the shape, the bounds and the CCD skeleton, so the three agree on size.
 */
#include "Runtime/Dynamics/SphereCollider.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Dynamics/ColliderLimits.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(SphereCollider)
INSTANTIATE_TEMPLATE_TRANSFER(SphereCollider)

namespace
{
// Indices into the six points of CreateCCDSkeleton: the first four triangles share point 0 at the
// bottom, the last four share point 5 at the top. Reordering the points breaks the faces.
const NxU32 kOctahedronTriangles[8 * 3] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
}

SphereCollider::SphereCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.5f), m_Center(0.0f, 0.0f, 0.0f)
{
}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void SphereCollider::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
    {
        const Vector3f& e = bounds.GetExtent();
        // The largest half-extent: 1, 2 and 0.5 give a radius of 2. The sphere reaches the box's
        // farthest faces, though not necessarily its corners.
        m_Radius = std::max(e.x, std::max(e.y, e.z));
        m_Center = bounds.GetCenter();
        return;
    }
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void SphereCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Super::AwakeFromLoad(mode);
}

float SphereCollider::GetScaledRadius() const
{
    Transform* transform = GetGameObjectPtr() ? GetGameObject().QueryComponentExactType<Transform>() : nullptr;
    const Vector3f s = Abs(transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f));
    // A radius of 0.5 under a scale of (1, -3, 2) gives 1.5. The lower limit keeps a zero radius
    // or scale from producing an empty sphere.
    return std::max(std::fabs(m_Radius * std::max(s.x, std::max(s.y, s.z))), kMinimumSize);
}

AABB SphereCollider::GetBounds()
{
    Transform* transform = GetGameObjectPtr() ? GetGameObject().QueryComponentExactType<Transform>() : nullptr;
    if (m_Shape == nullptr || transform == nullptr)
        return Collider::GetBounds();
    const float r = GetScaledRadius();
    // Only the center goes through the transform, as r already contains the scale.
    return AABB(transform->TransformPoint(m_Center), Vector3f(r, r, r));
}

void SphereCollider::Create(const Rigidbody* excluded)
{
    Cleanup();
    NxSphereShapeDesc desc;
    InitShapeDescriptor(desc);
    desc.radius = GetScaledRadius();
    FinalizeCreate(desc, true, excluded);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->isSphere()->setRadius(GetScaledRadius());
}

bool SphereCollider::GetRelativeToParentMatrix(Transform& colliderTransform, Transform& bodyTransform, NxMat34& pose)
{
    return GetRelativeToParentMatrixWithCenter(colliderTransform, bodyTransform, m_Center, pose);
}

void SphereCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    UpdateShapePose(mask);
}

void SphereCollider::FetchPoseFromTransform() { FetchPoseFromTransformWithCenter(m_Center); }

NxCCDSkeleton* SphereCollider::CreateCCDSkeleton(float scale)
{
    const float r = GetScaledRadius() * scale;
    const NxVec3 points[6] = {NxVec3(0, -r, 0), NxVec3(-r, 0, 0), NxVec3(0, 0, -r),
                              NxVec3(r, 0, 0),  NxVec3(0, 0, r),  NxVec3(0, r, 0)};
    return CreateSkeleton(points, 6, kOctahedronTriangles, 8);
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    RecordStaticModify();
    m_Shape->isSphere()->setRadius(GetScaledRadius());
    // The sphere's volume has changed, so the body's mass properties have to follow.
    UpdateRigidbodyMass();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (m_Shape == nullptr)
        return;
    RecordStaticModify();
    // The center is part of the shape's pose, so it is applied by placing the shape again.
    TransformChanged(int(0x80000003u));
}
