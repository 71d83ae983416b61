/*
 * Keeps a physics capsule in step with a serialized radius, height, direction and centre and with
 * the Transform. Dimensions and pose travel separately: GetGlobalExtents turns radius and total
 * height into a scaled radius and cylinder length, and GetWorldPose combines direction, centre and
 * Transform. Create, the scale and transform callbacks and the setters all draw on these two.
 * Setters for radius, height and centre only store the value while no shape exists.
 */
#include "Runtime/Dynamics/CapsuleCollider.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Dynamics/ColliderLimits.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Graphics/ComponentTransform.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(CapsuleCollider)
INSTANTIATE_TEMPLATE_TRANSFER(CapsuleCollider)

namespace
{
// Four triangles join the lower tip 0 to the ring 1..4, eight form the sides between that ring and
// 5..8, and four close the upper tip 9. The order of the points in CreateCCDSkeleton must match.
const NxU32 kDoublePyramidTriangles[16 * 3] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2,
                                               2, 6, 7, 2, 7, 3, 3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1,
                                               9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8};

// Builds a float from its exact bit pattern, so the angles do not depend on how a decimal literal
// is rounded.
float FloatFromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The turn that lays the kit capsule (along its local Y) along the collider's direction.
Quaternionf DirectionTurn(int direction)
{
    // A quaternion holds the sine and cosine of half the turn, which is why each angle is
    // multiplied by 0.5. This turn carries +Y to -X; the sign does not matter, since a capsule is
    // the same from both ends.
    if (direction == 0)
    {
        const float half = FloatFromBits(0x3FC90FDBu) * 0.5f;  // pi/2 about Z
        return Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half));
    }
    if (direction == 2)
    {
        const float quarterPi = FloatFromBits(0x3FC90FDBu) * 0.5f;  // pi/2 about X
        return Quaternionf(std::sin(quarterPi), 0.0f, 0.0f, std::cos(quarterPi));
    }
    // Direction 1 and every value other than 0 and 2 end here. Half a turn about X maps Y to -Y,
    // so the capsule stays on the Y axis.
    const float half = FloatFromBits(0x40490FDBu) * 0.5f;  // pi about X
    return Quaternionf(std::sin(half), 0.0f, 0.0f, std::cos(half));
}
}

CapsuleCollider::CapsuleCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.5f), m_Height(1.0f), m_Direction(1), m_Center(0.0f, 0.0f, 0.0f)
{
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CapsuleCollider::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
    {
        const Vector3f& e = bounds.GetExtent();
        // The wider of the two horizontal half sizes becomes the radius, and the height is the
        // full y size: extents (0.5, 1, 0.3) give radius 0.5 and height 2.
        m_Radius = std::max(e.x, e.z);
        m_Height = e.y * 2.0f;
        m_Center = bounds.GetCenter();
        return;
    }
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CapsuleCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        // SetCenter returns early when given the stored centre, so this call is what renews the
        // pose after loading.
        TransformChanged(kOwnShapeChanged);
    }
    Super::AwakeFromLoad(mode);
}

void CapsuleCollider::GetGlobalExtents(float& radius, float& cylinderHeight) const
{
    Transform* transform = TransformOf(*this);
    const Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    // Radius 0.5 and height 3 under scale (1, 2, -2) give r0 = 0.5 * 2 = 1, a total height of 6
    // and a cylinder of 6 - 2 = 4. When the two caps use up the whole height, as with radius 0.5
    // and height 1 unscaled, the cylinder is held at kMinimumSize rather than reaching zero or
    // below.
    const float r0 = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    radius = std::max(r0, kMinimumSize);
    const float height = std::max(std::fabs(m_Height * s.y), kMinimumSize);
    cylinderHeight = std::max(height - 2.0f * r0, kMinimumSize);
}

NxMat34 CapsuleCollider::GetWorldPose() const
{
    Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return NxMat34(ToNx(DirectionTurn(m_Direction)), ToNx(m_Center));
    // The direction turn is on the right, so it acts first, in the collider's local space, before
    // the object's rotation. The centre is a local point and goes through the full transform.
    return NxMat34(ToNx(transform->GetRotation() * DirectionTurn(m_Direction)), ToNx(transform->TransformPoint(m_Center)));
}

AABB CapsuleCollider::GetBounds()
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    float radius, cylinderHeight;
    GetGlobalExtents(radius, cylinderHeight);
    const NxMat34 pose = GetWorldPose();
    // The box around both cylinder ends, grown by the radius, encloses the capsule at any
    // rotation. Upright at the origin with radius 1 and cylinder 4, the ends are (0, 2, 0) and (0,
    // -2, 0), giving extents (1, 3, 1).
    const Vector3f a = FromNx(pose.transform(NxVec3(0.0f, cylinderHeight * 0.5f, 0.0f)));
    const Vector3f b = FromNx(pose.transform(NxVec3(0.0f, -cylinderHeight * 0.5f, 0.0f)));
    const Vector3f lo = min(a, b) - Vector3f(radius, radius, radius);
    const Vector3f hi = max(a, b) + Vector3f(radius, radius, radius);
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

void CapsuleCollider::Create(const Rigidbody* excluded)
{
    Cleanup();
    NxCapsuleShapeDesc desc;
    InitShapeDescriptor(desc);
    // The descriptor's height is the cylinder part without the caps, not m_Height.
    GetGlobalExtents(desc.radius, desc.height);
    FinalizeCreate(desc, true, excluded);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    float radius, cylinderHeight;
    GetGlobalExtents(radius, cylinderHeight);
    m_Shape->isCapsule()->setRadius(radius);
    m_Shape->isCapsule()->setHeight(cylinderHeight);
}

bool CapsuleCollider::GetRelativeToParentMatrix(Transform&, Transform& bodyTransform, NxMat34& pose)
{
    // The collider's Transform parameter is unnamed because GetWorldPose looks the Transform up
    // itself.
    const NxMat34 world = GetWorldPose();
    return RelativePoseToBody(FromNx(world.t), FromNx(world.q), bodyTransform, pose, GetInstanceID());
}

void CapsuleCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    UpdateShapePose(mask);
}

void CapsuleCollider::FetchPoseFromTransform()
{
    if (m_Shape != nullptr)
        m_Shape->getActor().setGlobalPose(GetWorldPose());
}

NxCCDSkeleton* CapsuleCollider::CreateCCDSkeleton(float scale)
{
    float radius, cylinderHeight;
    GetGlobalExtents(radius, cylinderHeight);
    const float a = radius * scale, b = cylinderHeight * scale;
    const NxVec3 points[10] = {NxVec3(0, -(a + b), 0), NxVec3(-a, -b, 0), NxVec3(0, -b, -a), NxVec3(a, -b, 0),
                               NxVec3(0, -b, a),       NxVec3(-a, b, 0),  NxVec3(0, b, -a),  NxVec3(a, b, 0),
                               NxVec3(0, b, a),        NxVec3(0, a + b, 0)};
    return CreateSkeleton(points, 10, kDoublePyramidTriangles, 16);
}

void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    RecordStaticModify();
    // The cylinder height depends on the radius: both are set again.
    ScaleChanged();
    UpdateRigidbodyMass();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    RecordStaticModify();
    // The radius is computed only because GetGlobalExtents returns both values; it does not depend
    // on the height, so just the cylinder is set.
    float radius, cylinderHeight;
    GetGlobalExtents(radius, cylinderHeight);
    m_Shape->isCapsule()->setHeight(cylinderHeight);
    UpdateRigidbodyMass();
}

void CapsuleCollider::SetDirection(int direction)
{
    // The direction enters only through GetWorldPose, so the pose is renewed and the dimensions
    // are left alone.
    m_Direction = direction;
    RecordStaticModify();
    TransformChanged(kOwnShapeChanged);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    // Must be stored before TransformChanged, since the pose is computed from m_Center.
    m_Center = center;
    if (m_Shape == nullptr)
        return;
    RecordStaticModify();
    TransformChanged(int(0x80000003u));
}
