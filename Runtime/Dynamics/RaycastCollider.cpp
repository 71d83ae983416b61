/*
 * Keeps a kit capsule in step with a length, a centre and the object's transform. Two values are
 * derived: the height from GetScaledLength and the world pose from GetShapePose. Create builds the
 * shape from a descriptor, and the setters, loading and transform changes then update the live
 * shape. Without a shape the setters only store their values, which the next Create picks up.
 */
#include "Runtime/Dynamics/RaycastCollider.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Dynamics/ColliderLimits.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(RaycastCollider)
INSTANTIATE_TEMPLATE_TRANSFER(RaycastCollider)

namespace
{
const float kTriggerRadius = 0.05f;
const float kRayRadius = 0.00001f;

// The half turn about x with pi / 2 taken as a float, so that w is almost, not exactly, 0.
Quaternionf HalfTurnAboutX()
{
    // The sine rounds to 1 as a float, while the cosine is about -0.00000004.
    const double halfAngle = double(1.5707963705062866f);
    return Quaternionf(float(std::sin(halfAngle)), 0.0f, 0.0f, float(std::cos(halfAngle)));
}

// Gives null when the collider has no game object or the object has no Transform; callers must
// handle both.
Transform* TransformOfCollider(const Collider& collider)
{
    Vorna::GameObject* go = collider.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr;
}
}

RaycastCollider::RaycastCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(0.0f, 0.0f, 0.0f), m_Length(1.0f)
{
}

void RaycastCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Length = 1.0f;
}

void RaycastCollider::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
    {
        m_Length = bounds.GetExtent().y;
        // The kit's isCapsule returns null for other shape types; it is used unchecked because
        // Create makes only capsules.
        if (m_Shape != nullptr)
            m_Shape->isCapsule()->setHeight(GetScaledLength());
        SetCenter(bounds.GetCenter());
        return;
    }
    m_Length = 1.0f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    if (m_Shape != nullptr)
    {
        m_Shape->isCapsule()->setHeight(GetScaledLength());
        TransformChanged(3);
    }
}

void RaycastCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        m_Shape->isCapsule()->setHeight(GetScaledLength());
        // The centre may be the stored one already: the pose is set whatever it was.
        TransformChanged(3);
    }
    Super::AwakeFromLoad(mode);
}

// Length 2 under a y scale of -1.5 gives 3, so mirrored objects and negative lengths still have a
// positive height. A length or scale of 0 gives kMinimumSize, and a missing transform counts as
// scale 1.
float RaycastCollider::GetScaledLength() const
{
    Transform* transform = TransformOfCollider(*this);
    const float sy = transform != nullptr ? transform->GetWorldScaleLossy().y : 1.0f;
    return std::max(std::fabs(m_Length * sy), kMinimumSize);
}

void RaycastCollider::GetShapePose(const Transform& transform, Vector3f& position, Quaternionf& rotation) const
{
    // TransformPoint applies the scale, so the plain length is used; the scaled one would count it
    // twice. With centre (0, 0, 0) and length 2 the local point is (0, -1, 0), the middle of a
    // capsule reaching from 0 down to -2.
    position = transform.TransformPoint(Vector3f(m_Center.x, m_Center.y - m_Length / 2.0f, m_Center.z));
    rotation = transform.GetRotation() * HalfTurnAboutX();
}

void RaycastCollider::Create(const Rigidbody* excluded)
{
    // An existing shape is removed first, so Create can also be used to rebuild.
    if (m_Shape != nullptr)
        Cleanup();
    NxCapsuleShapeDesc desc;
    InitShapeDescriptor(desc);
    // The radius is chosen only here, from the trigger state at creation; later updates change
    // height and pose.
    desc.radius = GetIsTrigger() ? kTriggerRadius : kRayRadius;
    desc.height = GetScaledLength();
    desc.flags = NX_SWEPT_SHAPE;
    FinalizeCreate(desc, true, excluded);
}

void RaycastCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    // Recorded before the height changes, while the shape still has its old size.
    RecordStaticModify();
    m_Shape->isCapsule()->setHeight(GetScaledLength());
}

// Expresses the world pose from GetShapePose in the body's space, for a shape attached to a body
// elsewhere in the hierarchy; the result tells whether that worked.
bool RaycastCollider::GetRelativeToParentMatrix(Transform& colliderTransform, Transform& bodyTransform, NxMat34& pose)
{
    Vector3f position;
    Quaternionf rotation;
    GetShapePose(colliderTransform, position, rotation);
    return RelativePoseToBody(position, rotation, bodyTransform, pose, GetInstanceID());
}

void RaycastCollider::FetchPoseFromTransform()
{
    Transform* transform = TransformOfCollider(*this);
    if (m_Shape == nullptr || transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    GetShapePose(*transform, position, rotation);
    // Moves the whole actor that owns the shape, not the shape inside it.
    m_Shape->getActor().setGlobalPose(NxMat34(ToNx(rotation), ToNx(position)));
}

void RaycastCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    if (m_Shape == nullptr)
        return;
    // The pose is renewed for every kind of change, the height only when the scale bit is set.
    PlaceShapeAtTransform();
    if (mask & Transform::kScaleChanged)
        ScaleChanged();
}

void RaycastCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(3);
}

void RaycastCollider::SetLength(float length)
{
    if (length == m_Length)
        return;
    m_Length = length;
    if (m_Shape == nullptr)
        return;
    m_Shape->isCapsule()->setHeight(GetScaledLength());
    // The pose hangs half a length below the centre: it moves with the length.
    TransformChanged(3);
}
