// Sections: helpers / construction and life cycle / setters / getters /
// cached matrix / hierarchy / notification / path search.
#include "Runtime/Graphics/Transform.h"
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/LogAssert.h"

// Keeps a tree of local positions, rotations and scales, and derives world values by walking up
// through m_Father. Setters convert world input to local values, store them and call
// SendTransformChanged, which drops the cached matrix and carries the change down to the children.
// CalculateTransformMatrix refills that cache on demand from the nearest ancestor whose matrix is
// still valid. m_InternalTransformType sums up m_LocalScale and decides how matrices are built, so
// it has to follow a scale change. Links are held on both sides, parent and child, and the upward
// walks end only at a null father, so a cycle must not survive loading or SetParent.
IMPLEMENT_CLASS(Transform)

namespace
{
// Tolerance for calling scale axes equal to each other or to 1: a scale of 1.00005 on the three
// axes counts as no scale.
const float kScaleEpsilon = 0.0001f;
// Shared by three tests: scales too small to invert, values close enough to an integer to snap,
// and the squared length of a rotation axis. Changing it moves all three.
const float kInverseScaleEpsilon = 0.00001f;
const float kDegToRad = 0.01745329238474369f;
const float kRadToDeg = 57.2957763671875f;
// Collected per CalculateTransformMatrix before the iterative form takes over.
const int kMaxCollectedAncestors = 30;

// The type of a chain: OR of the types, the mirror bit as parity; non-uniform wins over uniform.
int CombineTransformType(int parentType, int localType)
{
    // The mirror bit is kept out of the OR because two mirrors cancel: parent 6 and local 6 give 2
    // here and 0 from the XOR below, so the chain is non-uniform but not mirrored.
    int type = (parentType | localType) & ~kOddNegativeScaleTransform;
    type |= (parentType ^ localType) & kOddNegativeScaleTransform;
    // Uniform under non-uniform gives 1 | 2 = 3, which is reduced to 2 so that the two scale bits
    // are not set together.
    if (type & kNonUniformScaleTransform)
        type &= ~kUniformScaleTransform;
    return type;
}

// A collapsed axis gives 0 instead of a huge or infinite factor, so inverse transforms stay
// finite; 0.5 gives 2, and 0.000001 gives 0.
float SafeInverse(float v) { return std::fabs(v) <= kInverseScaleEpsilon ? 0.0f : 1.0f / v; }
Vector3f SafeInverseScale(const Vector3f& s) { return Vector3f(SafeInverse(s.x), SafeInverse(s.y), SafeInverse(s.z)); }

float FiniteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

float SnapToInteger(float v)
{
    const float a = std::fabs(v);
    // From 2^24 upwards a float has no fractional part, so there is nothing to snap; infinities
    // leave here too.
    if (a >= 16777216.0f)
        return v;
    if (a < 1.1920928955078125e-7f)
        return 0.0f;
    const float r = std::floor(a + 0.5f);
    // Rounding was done on the magnitude, so the sign is put back from v.
    return std::fabs(a - r) < kInverseScaleEpsilon ? std::copysign(r, v) : v;
}

// The axis must have unit length, or the result is not a unit quaternion; the angle is in radians.
// A quarter turn about z gives roughly (0, 0, 0.7071, 0.7071).
Quaternionf AxisAngleQuaternion(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}
}

// ---------------------------------------------------------------- construction and life cycle

Transform::Transform(MemLabelId label, ObjectCreationMode mode)
    : Vorna::Component(label, mode), m_LocalRotation(0.0f, 0.0f, 0.0f, 0.0f), m_LocalPosition(Vector3f::zero),
      m_LocalScale(Vector3f::zero), m_CachedTransformType(0), m_HasCachedTransformMatrix(0), m_HasChanged(0),
      m_InternalTransformType(0), m_SupportsTransformChanged(0)
{
}

// Does no unlinking of its own; RemoveFromParent and ClearChildrenParentPointer are the separate
// calls that detach a transform from its neighbours.
Transform::~Transform() {}

// The constructor leaves a zero quaternion and zero scale, which is no usable pose; this gives the
// identity pose. Parent and children are kept.
void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    RecalculateTransformType();
    // The flags are also set by hand because SendTransformChanged is skipped when there is no game
    // object yet.
    m_HasCachedTransformMatrix = false;
    m_HasChanged = true;
    if (GetGameObjectPtr() != nullptr)
        SendTransformChanged(kAllChanged);
}

void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A damaged stored layout can leave children that could not be read (null entries) or a
    // parent that does not list this transform; every walk of the hierarchy assumes both links.
    if ((mode & kDidLoadFromDisk) != 0)
        RepairHierarchyLinks();
    // Drops the matrices of the whole subtree, since the descendants' cached world matrices were
    // built from the values that have just been replaced.
    SetCacheDirty();
    // After a disk load no message is sent, and the scale type was already derived in Transfer
    // while reading. In the other modes both are done here.
    if ((mode & kDidLoadFromDisk) == 0)
    {
        RecalculateTransformType();
        SendTransformChanged(kPositionRotationScale);
    }
}

// Detaches this transform only if it lies on the loop itself. With this -> A -> B -> A the two
// walkers meet at A or B, this is not found on the loop, and the link stays; A or B cuts the loop
// when its own turn comes.
void Transform::BreakParentCycle()
{
    // Father links come from files: walk up with two speeds; when they meet, the
    // chain loops. Only a member of the loop breaks it, at its own link.
    const Transform* slow = this;
    const Transform* fast = this;
    for (;;)
    {
        // Null is tested after each of the two hops: reaching a root proves that the chain has no
        // loop.
        fast = fast->m_Father;
        if (fast == nullptr)
            return;
        fast = fast->m_Father;
        if (fast == nullptr)
            return;
        slow = slow->m_Father;
        // Compared only after both have moved, because they start on the same node. A transform
        // that is its own father meets here in the first round.
        if (slow == fast)
            break;
    }
    const Transform* member = slow;
    // Goes once round the loop from the meeting point, looking for this transform.
    do
    {
        if (member == this)
        {
            ErrorStringObject("Transform parent chain forms a cycle. Detaching the transform from its parent.",
                              GetInstanceID());
            // The father's list entry goes first, while m_Father still says whose list it is in.
            if (Transform* father = m_Father)
                father->ClearChild(this);
            m_Father.SetPointer(nullptr);
            return;
        }
        member = member->m_Father;
    } while (member != slow);
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();
    // Not-finite components are zeroed before normalising, since one NaN would enter the length
    // and through it spoil the other components.
    for (int i = 0; i < 4; ++i)
        m_LocalRotation[i] = FiniteOrZero(m_LocalRotation[i]);
    m_LocalPosition = Vector3f(FiniteOrZero(m_LocalPosition.x), FiniteOrZero(m_LocalPosition.y), FiniteOrZero(m_LocalPosition.z));
    m_LocalScale = Vector3f(FiniteOrZero(m_LocalScale.x), FiniteOrZero(m_LocalScale.y), FiniteOrZero(m_LocalScale.z));
    m_LocalRotation = NormalizeSafe(m_LocalRotation);
    RepairHierarchyLinks();
}

void Transform::RepairHierarchyLinks()
{
    // Runs first so that a link cut here is already null below, and the transform is not added
    // back to that father's children.
    BreakParentCycle();
    if (Transform* father = m_Father)
        if (father->Find(this) == father->m_Children.end())
            father->m_Children.push_back(ImmediatePtr<Transform>(this));

    // The index advances only when the entry is kept, because erasing moves the next one into the
    // same slot: in [A, null, B] B moves to index 1 and is examined next.
    for (size_t i = 0; i < m_Children.size();)
    {
        const int childID = m_Children[i].GetInstanceID();
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + long(i));
        }
        else if (static_cast<Transform*>(child->m_Father) != this)
        {
            ErrorStringObject("CheckConsistency: Transform child has another parent", childID);
            m_Children.erase(m_Children.begin() + long(i));
        }
        else
        {
            ++i;
        }
    }
}

// Keeps the answer as a flag so that SendTransformChanged can test it inline without asking the
// game object at each change.
void Transform::SupportedMessagesDidChange(int mask) { m_SupportsTransformChanged = (mask & Vorna::kTransformChangedMessage) != 0; }

uint32_t Transform::CalculateSupportedMessages()
{
    Vorna::GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->WillHandleMessage(kTransformChanged) ? uint32_t(Vorna::kTransformChangedMessage) : 0u;
}

// Must run whenever m_LocalScale is written, because matrix building and InverseTransformPoint
// trust the type and leave the scale out when it says there is none.
void Transform::RecalculateTransformType()
{
    const Vector3f& s = m_LocalScale;
    int type;
    // Equal axes: (2, 2, 2) is uniform and so is (0, 0, 0), but (-1, -1, -1) mirrors and is filed
    // as non-uniform plus the mirror bit, which is used only with that type.
    if (std::fabs(s.x - s.y) < kScaleEpsilon && std::fabs(s.y - s.z) < kScaleEpsilon)
    {
        if (std::fabs(s.x - 1.0f) < kScaleEpsilon)
            type = kNoScaleTransform;
        else
            type = s.x < 0.0f ? (kNonUniformScaleTransform | kOddNegativeScaleTransform) : kUniformScaleTransform;
    }
    else
    {
        // The sign of the product tells whether an odd number of axes is negative: (-1, 1, 1)
        // gives -1 and mirrors, while (-1, -1, 1) gives 1 and is a plain non-uniform scale.
        type = s.x * s.y * s.z < 0.0f ? (kNonUniformScaleTransform | kOddNegativeScaleTransform) : kNonUniformScaleTransform;
    }
    m_InternalTransformType = uint8_t(type);
}

// ---------------------------------------------------------------- setters

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

// Stores the quaternion without normalising it; the world getters use Conjugate as the inverse,
// which holds only for unit length. SetLocalRotationSafe is for input that may have drifted.
void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalRotationSafe(const Quaternionf& rotation) { SetLocalRotation(NormalizeSafe(rotation)); }

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    // The type has to be current before the notification, since a receiver may ask for the matrix
    // at once.
    RecalculateTransformType();
    SendTransformChanged(kPositionRotationScale);
}

void Transform::SetLocalPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    m_LocalPosition = position;
    m_LocalRotation = rotation;
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalRotation = NormalizeSafe(rotation);
    m_LocalPosition = position;
    m_LocalScale = scale;
    RecalculateTransformType();
    SendTransformChanged(kPositionRotationScale);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotation(NormalizeSafe(EulerToQuaternion(degrees * kDegToRad)));
}

// The angles may differ from those given to SetLocalEulerAngles, because several triples describe
// the same rotation.
Vector3f Transform::GetLocalEulerAngles() const { return QuaternionToEuler(NormalizeSafe(m_LocalRotation)) * kRadToDeg; }

void Transform::SetLocalScaleWithoutNotification(const Vector3f& scale)
{
    m_LocalScale = scale;
    // No message goes out, but the type still has to match the new scale for the next matrix that
    // is built.
    RecalculateTransformType();
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    Transform* parent = m_Father;
    if (parent != nullptr)
    {
        m_LocalPosition = parent->InverseTransformPoint(position);
        // Takes the parent's world rotation off from the left: under a parent turned 90 degrees
        // about y, a world turn of 120 degrees about y is stored as 30.
        m_LocalRotation = Conjugate(parent->GetRotation()) * rotation;
    }
    else
    {
        m_LocalPosition = position;
        m_LocalRotation = rotation;
    }
}

void Transform::SetPositionAndRotationSafeWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationWithoutNotification(position, rotation);
    // Normalised after the conversion, so length errors picked up from the chain of parent
    // rotations are removed as well.
    m_LocalRotation = NormalizeSafe(m_LocalRotation);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    Transform* parent = m_Father;
    m_LocalRotation = parent != nullptr ? Conjugate(parent->GetRotation()) * rotation : rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetRotationSafe(const Quaternionf& rotation)
{
    Transform* parent = m_Father;
    m_LocalRotation = NormalizeSafe(parent != nullptr ? Conjugate(parent->GetRotation()) * rotation : rotation);
    SendTransformChanged(kRotationChanged);
}

// Both values are stored before the single notification, so receivers get one message with both
// bits and do not see a half-applied move.
void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationWithoutNotification(position, rotation);
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

void Transform::SetPositionAndRotationSafe(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationSafeWithoutNotification(position, rotation);
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

// Solves for the local scale under the current parent and local rotation, so the rotation has to
// be set beforehand.
void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale)
{
    // With the scale at one, the matrix read next holds just the parent chain and the local
    // rotation. Its inverse times the target leaves the wanted local scale: under a parent scale
    // of 2 a target of 6 gives 0.5 * 6 = 3.
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverse = GetWorldRotationAndScale();
    inverse.Invert();
    inverse *= worldRotationAndScale;
    // Only the diagonal fits into a scale vector; any skew in the target is lost.
    m_LocalScale = Vector3f(inverse.Get(0, 0), inverse.Get(1, 1), inverse.Get(2, 2));
    RecalculateTransformType();
    SendTransformChanged(kPositionRotationScale);
}

// Moves the transform so that the point at localOffset lands on position. At x = 10 with scale 2,
// offset 1 lies at 12; for a target of 20 the new position is 10 + 20 - 12 = 18, which puts the
// offset point at 20.
void Transform::SetPositionWithLocalOffset(const Vector3f& position, const Vector3f& localOffset)
{
    SetPosition(TransformPointWithLocalOffset(position, localOffset));
}

// The axis is brought into this transform's own frame and the turn is multiplied on the right,
// which equals turning about the world axis on the left of the world rotation. The axis must have
// unit length, as rotating it does not change its length.
void Transform::RotateAround(const Vector3f& worldAxis, float angle)
{
    const Vector3f localAxis = InverseTransformDirection(worldAxis);
    m_LocalRotation = NormalizeSafe(m_LocalRotation * AxisAngleQuaternion(localAxis, angle));
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateAroundSafe(const Vector3f& worldAxis, float angle)
{
    const Vector3f localAxis = InverseTransformDirection(worldAxis);
    // The test is on the squared length, so axes shorter than about 0.003 are ignored, without a
    // change or a message, before Normalize would divide by that length.
    if (SqrMagnitude(localAxis) <= kInverseScaleEpsilon)
        return;
    m_LocalRotation = NormalizeSafe(m_LocalRotation * AxisAngleQuaternion(Normalize(localAxis), angle));
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateAroundLocal(const Vector3f& localAxis, float angle)
{
    // Multiplied on the left, so the axis is read in the space that the local rotation is
    // expressed in, the parent's, and not in the turned frame of this transform.
    m_LocalRotation = NormalizeSafe(AxisAngleQuaternion(localAxis, angle) * m_LocalRotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateAroundLocalSafe(const Vector3f& localAxis, float angle)
{
    if (SqrMagnitude(localAxis) <= kInverseScaleEpsilon)
        return;
    RotateAroundLocal(Normalize(localAxis), angle);
}

// ---------------------------------------------------------------- getters

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f p = point;
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        p = RotateVectorByQuat(t->m_LocalRotation, Scale(t->m_LocalScale, p)) + t->m_LocalPosition;
    return p;
}

Quaternionf Transform::GetRotation() const
{
    Quaternionf q = m_LocalRotation;
    // Ancestors multiply on the left because their rotation is applied after the child's; scales,
    // mirrors included, are ignored.
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        q = t->m_LocalRotation * q;
    return q;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    GetPositionAndRotationWithTransformType(position, rotation);
}

TransformType Transform::GetPositionAndRotationWithTransformType(Vector3f& position, Quaternionf& rotation) const
{
    // Starts from the local position itself: a transform's own rotation and scale do not move its
    // origin, only those of its ancestors do.
    Vector3f p = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    int type = m_InternalTransformType;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
    {
        p = RotateVectorByQuat(t->m_LocalRotation, Scale(t->m_LocalScale, p)) + t->m_LocalPosition;
        q = t->m_LocalRotation * q;
        type = CombineTransformType(t->m_InternalTransformType, type);
    }
    position = p;
    rotation = q;
    return TransformType(type);
}

// Recurses to the root and multiplies rotation times scale per level. A rotated child under a
// non-uniformly scaled parent gives a skewed matrix, which is why the result is a full 3x3 matrix.
Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f local;
    QuaternionToMatrix3x3(m_LocalRotation, local);
    Matrix3x3f scale;
    scale.SetScale(m_LocalScale);
    local *= scale;
    Transform* parent = m_Father;
    if (parent == nullptr)
        return local;
    Matrix3x3f world = parent->GetWorldRotationAndScale();
    world *= local;
    return world;
}

// Removes the world rotation from the left, leaving scale and any skew in the transform's own
// axes.
Matrix3x3f Transform::GetWorldScale() const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix3x3(Conjugate(GetRotation()), inverseRotation);
    inverseRotation *= GetWorldRotationAndScale();
    return inverseRotation;
}

// Keeps the diagonal only, so the result is exact just while the chain produces no skew.
Vector3f Transform::GetWorldScaleLossy() const
{
    const Matrix3x3f m = GetWorldScale();
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

// Undoes TransformPoint from the root downwards: the parent's part first, then position, rotation
// and scale here. The 22 of the example there goes back to (22 - 1) / 3 = 7 and (7 - 5) / 2 = 1.
// On an axis scaled to zero the result is 0.
Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    Transform* parent = m_Father;
    const Vector3f p = parent != nullptr ? parent->InverseTransformPoint(point) : point;
    Vector3f local = RotateVectorByQuat(Conjugate(m_LocalRotation), p - m_LocalPosition);
    if (m_InternalTransformType != kNoScaleTransform)
        local = Scale(local, SafeInverseScale(m_LocalScale));
    return local;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const { return RotateVectorByQuat(GetRotation(), direction); }

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

Vector3f Transform::TransformPointWithLocalOffset(const Vector3f& point, const Vector3f& localOffset) const
{
    return GetPosition() + point - TransformPoint(localOffset);
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f m;
    CalculateTransformMatrix(m);
    return m;
}

// Only the matrix axes are free of scale; the translation still includes the effect of the
// ancestors' scales on the position.
Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f p;
    Quaternionf q;
    GetPositionAndRotation(p, q);
    Matrix4x4f m;
    m.SetTR(p, q);
    return m;
}

// Computed by recursion on each call and not cached. The product is inverse scale, inverse
// rotation and translation, then the parent's inverse, the reverse of the order in which the
// forward matrix applies them.
Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f m;
    m.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_InternalTransformType != kNoScaleTransform)
    {
        Matrix4x4f scale;
        scale.SetScale(SafeInverseScale(m_LocalScale));
        scale *= m;
        m = scale;
    }
    if (Transform* parent = m_Father)
        m *= parent->GetWorldToLocalMatrix();
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f p;
    Quaternionf q;
    GetPositionAndRotation(p, q);
    Matrix4x4f m;
    m.SetTRInverse(p, q);
    return m;
}

// ---------------------------------------------------------------- cached matrix

void Transform::ApplyLocalMatrix(Matrix4x4f& local) const
{
    // Goes by the stored type, not by the scale itself, so a type that lags behind m_LocalScale
    // would give a wrong matrix.
    if (m_InternalTransformType != kNoScaleTransform)
        local.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    else
        local.SetTR(m_LocalPosition, m_LocalRotation);
}

TransformType Transform::CalculateTransformMatrixIterative(Matrix4x4f& matrix) const
{
    if (m_HasCachedTransformMatrix)
    {
        matrix = m_CachedTransformMatrix;
        return TransformType(m_CachedTransformType);
    }
    ApplyLocalMatrix(matrix);
    int type = m_InternalTransformType;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
    {
        Matrix4x4f parent;
        if (t->m_HasCachedTransformMatrix)
        {
            parent = t->m_CachedTransformMatrix;
            type = CombineTransformType(t->m_CachedTransformType, type);
            parent *= matrix;
            matrix = parent;
            // A cached ancestor already holds its world matrix, so nothing above it needs to be
            // visited.
            break;
        }
        t->ApplyLocalMatrix(parent);
        type = CombineTransformType(t->m_InternalTransformType, type);
        parent *= matrix;
        matrix = parent;
    }
    // The cache members are mutable, so this const method writes to the object. The ancestors
    // passed on the way stay uncached, so a valid matrix may sit below stale parents.
    m_CachedTransformMatrix = matrix;
    m_CachedTransformType = uint8_t(type);
    m_HasCachedTransformMatrix = true;
    return TransformType(type);
}

// Collects the uncached part of the chain, then fills the caches from the top down, so siblings
// asked later find their parent ready.
TransformType Transform::CalculateTransformMatrix(Matrix4x4f& matrix) const
{
    if (!m_HasCachedTransformMatrix)
    {
        const Transform* chain[kMaxCollectedAncestors + 1];
        int count = 0;
        const Transform* t = this;
        // Holds this transform plus up to 30 ancestors. With 40 uncached levels 31 are collected,
        // and the 32nd becomes the base, computed in one loop over the 8 above it.
        while (t != nullptr && !t->m_HasCachedTransformMatrix && count <= kMaxCollectedAncestors)
        {
            chain[count++] = t;
            t = t->m_Father;
        }
        // t is now null (root reached), a cached ancestor, or the first one beyond the collected part.
        const Transform* base = t;
        if (base != nullptr && !base->m_HasCachedTransformMatrix)
        {
            Matrix4x4f unused;
            // Only the filled cache of base matters here; the loop below reads it from the object.
            base->CalculateTransformMatrixIterative(unused);
        }
        // Runs from the topmost collected transform down to this one, since each step multiplies
        // by the world matrix finished in the step before.
        for (int i = count - 1; i >= 0; --i)
        {
            const Transform* current = chain[i];
            Matrix4x4f local;
            current->ApplyLocalMatrix(local);
            if (base != nullptr)
            {
                Matrix4x4f world = base->m_CachedTransformMatrix;
                world *= local;
                current->m_CachedTransformMatrix = world;
                current->m_CachedTransformType =
                    uint8_t(CombineTransformType(base->m_CachedTransformType, current->m_InternalTransformType));
            }
            else
            {
                current->m_CachedTransformMatrix = local;
                current->m_CachedTransformType = uint8_t(CombineTransformType(0, current->m_InternalTransformType));
            }
            current->m_HasCachedTransformMatrix = true;
            base = current;
        }
    }
    // chain[0] is this transform and is handled last, so its cache is valid at this point.
    matrix = m_CachedTransformMatrix;
    return TransformType(m_CachedTransformType);
}

TransformType Transform::CalculateTransformMatrixDisableScale(Matrix4x4f& matrix) const
{
    Vector3f p;
    Quaternionf q;
    const TransformType type = GetPositionAndRotationWithTransformType(p, q);
    matrix.SetTR(p, q);
    return type;
}

TransformType Transform::CalculateTransformMatrixScaleDelta(Matrix4x4f& matrix) const
{
    Vector3f p;
    Quaternionf q;
    const TransformType type = GetPositionAndRotationWithTransformType(p, q);
    // The mirror bit comes only with the non-uniform bit, so testing the two scale bits is enough
    // to know that there is no scale to separate.
    if ((type & (kUniformScaleTransform | kNonUniformScaleTransform)) == 0)
    {
        matrix.SetIdentity();
        return type;
    }
    Matrix4x4f world;
    CalculateTransformMatrix(world);
    // The world matrix is the rigid part times the remainder, so multiplying the rigid inverse on
    // the left leaves scale and skew; clearing the last column keeps translation out of it.
    matrix.SetTRInverse(p, q);
    matrix *= world;
    matrix.Get(0, 3) = matrix.Get(1, 3) = matrix.Get(2, 3) = 0.0f;
    return type;
}

// Without non-uniform scale in the chain, matrix is the full world matrix, scaleMatrix is identity
// and uniformScale the product of the scales, such as 2 * 3 = 6. Otherwise matrix is rigid,
// scaleMatrix carries the scale and skew, and uniformScale is 1. The cache is neither read nor
// filled.
TransformType Transform::CalculateTransformMatrixDisableNonUniformScale(Matrix4x4f& matrix, Matrix4x4f& scaleMatrix,
                                                                        float& uniformScale) const
{
    Matrix4x4f full;
    ApplyLocalMatrix(full);
    int type = m_InternalTransformType;
    uniformScale = m_LocalScale.x;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
    {
        Matrix4x4f parent;
        t->ApplyLocalMatrix(parent);
        parent *= full;
        full = parent;
        type = CombineTransformType(t->m_InternalTransformType, type);
        uniformScale *= t->m_LocalScale.x;
    }
    if (type & kNonUniformScaleTransform)
    {
        Vector3f p;
        Quaternionf q;
        GetPositionAndRotation(p, q);
        matrix.SetTR(p, q);
        scaleMatrix.SetTRInverse(p, q);
        scaleMatrix *= full;
        scaleMatrix.Get(0, 3) = scaleMatrix.Get(1, 3) = scaleMatrix.Get(2, 3) = 0.0f;
        // The product gathered above used the x axis alone, which says nothing about a chain whose
        // axes differ; the scale is in scaleMatrix instead.
        uniformScale = 1.0f;
    }
    else
    {
        matrix = full;
        scaleMatrix.SetIdentity();
    }
    return TransformType(type);
}

// ---------------------------------------------------------------- hierarchy

Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (Transform* parent = t->m_Father)
        t = parent;
    return *t;
}

Transform::TransformComList::iterator Transform::Find(const Transform* child)
{
    for (TransformComList::iterator i = m_Children.begin(); i != m_Children.end(); ++i)
        if (static_cast<Transform*>(*i) == child)
            return i;
    return m_Children.end();
}

// All refusals come before the first write, so false means that the hierarchy is unchanged.
// Passing null makes the transform a root.
bool Transform::SetParent(Transform* newParent, int options)
{
    Vorna::GameObject* go = GetGameObjectPtr();
    Vorna::GameObject* newParentGO = newParent != nullptr ? newParent->GetGameObjectPtr() : nullptr;
    if ((go != nullptr && go->IsDestroying()) || (newParentGO != nullptr && newParentGO->IsDestroying()))
        return false;
    Transform* oldParent = m_Father;
    Vorna::GameObject* oldParentGO = oldParent != nullptr ? oldParent->GetGameObjectPtr() : nullptr;
    if ((oldParentGO != nullptr && oldParentGO->IsActivating()) || (newParentGO != nullptr && newParentGO->IsActivating()))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.", GetInstanceID());
        return false;
    }
    // Refuses itself or a descendant as the new parent, which would close a loop. A null parent
    // passes this test.
    if (IsChildOrSameTransform(newParent, this))
        return false;
    if ((options & kAllowParentingFromPrefab) == 0 && (IsPrefabParent() || (newParent != nullptr && newParent->IsPrefabParent())))
    {
        ErrorStringObject("Setting the parent of a transform which resides in a prefab is disabled to prevent data corruption.",
                          GetInstanceID());
        return false;
    }

    // World values have to be read before the links change, since the getters walk m_Father.
    const Vector3f worldPosition = GetPosition();
    const Quaternionf worldRotation = GetRotation();
    const Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();

    // Both sides of the link are updated before a message goes out. The child is appended last, so
    // setting the same parent again moves it to the end of the list.
    if (oldParent != nullptr)
    {
        TransformComList::iterator i = oldParent->Find(this);
        if (i != oldParent->m_Children.end())
            oldParent->m_Children.erase(i);
    }
    if (newParent != nullptr)
        newParent->m_Children.push_back(ImmediatePtr<Transform>(this));
    m_Father.SetPointer(newParent);

    if (options & kWorldPositionStays)
    {
        // Rotation comes before scale, because SetWorldRotationAndScale solves the scale against
        // the local rotation stored here. Each of the three setters sends its own message, and the
        // parenting bit follows separately.
        SetRotationSafe(worldRotation);
        SetPosition(worldPosition);
        SetWorldRotationAndScale(worldRotationAndScale);
        SendTransformChanged(kParentingChanged);
    }
    else
    {
        // The local values are kept, so the world values may all differ under the new parent and
        // the full mask is sent.
        SendTransformChanged(kAllChanged);
    }
    SetCacheDirty();
    return true;
}

// Removes the entry from the parent's list only; this transform's own m_Father stays set.
void Transform::RemoveFromParent()
{
    Transform* parent = m_Father;
    if (parent == nullptr)
        return;
    TransformComList& siblings = parent->m_Children;
    // The last child is popped without a search, which keeps removing many children from the back
    // cheap.
    if (!siblings.empty() && static_cast<Transform*>(siblings.back()) == this)
        siblings.pop_back();
    else
        parent->ClearChild(this);
}

void Transform::ClearChild(Transform* child)
{
    TransformComList::iterator i = Find(child);
    if (i != m_Children.end())
        m_Children.erase(i);
}

// The other half of detaching: children that name this transform as father become roots, while
// m_Children itself is left as it is.
void Transform::ClearChildrenParentPointer()
{
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        if (child != nullptr && static_cast<Transform*>(child->m_Father) == this)
            child->m_Father.SetPointer(nullptr);
    }
}

void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    SendMessageAny(message, data);
    // The size is read again each round, so a receiver that shortens the list does not make the
    // loop run past its end.
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (Transform* child = m_Children[i])
            child->BroadcastMessageAny(message, data);
}

// Snaps scale and position in place and sends no message; the rotation is not touched.
void Transform::MakeEditorValuesLookNice()
{
    m_LocalScale = Vector3f(SnapToInteger(m_LocalScale.x), SnapToInteger(m_LocalScale.y), SnapToInteger(m_LocalScale.z));
    m_LocalPosition =
        Vector3f(SnapToInteger(m_LocalPosition.x), SnapToInteger(m_LocalPosition.y), SnapToInteger(m_LocalPosition.z));
}

bool IsChildOrSameTransform(const Transform* a, const Transform* b)
{
    for (const Transform* t = a; t != nullptr; t = t->GetParent())
        if (t == b)
            return true;
    return false;
}

int CountTransformAncestors(const Transform& transform)
{
    int count = 0;
    for (const Transform* t = transform.GetParent(); t != nullptr; t = t->GetParent())
        ++count;
    return count;
}

// ---------------------------------------------------------------- notification

void Transform::SendTransformChangedToReceivers(int mask)
{
    // A parenting change has to reach the game object even when nobody takes the change message.
    if (m_SupportsTransformChanged || (mask & kParentingChanged))
    {
        if (Vorna::GameObject* go = GetGameObjectPtr())
        {
            if (m_SupportsTransformChanged)
            {
                MessageData data;
                data.SetInt(mask);
                go->SendMessageAny(kTransformChanged, data);
            }
            if (mask & kParentingChanged)
                go->TransformParentHasChanged();
        }
    }
    // The position bit is added for children because turning or scaling a parent moves them: a
    // mask of 2 arrives as 3. The parenting bit is passed on too, so descendants report it to
    // their own game objects.
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (Transform* child = m_Children[i])
            child->SendTransformChanged(mask | kPositionChanged);
}

bool Transform::MarkChangedWithoutReceivers()
{
    // Tested before the flags are written, so a transform that takes the message is left unmarked
    // for SendTransformChanged to handle.
    if (m_SupportsTransformChanged)
        return false;
    m_HasCachedTransformMatrix = false;
    m_HasChanged = true;
    return MarkChildrenChangedWithoutReceivers();
}

bool Transform::MarkChildrenChangedWithoutReceivers()
{
    // A child link still holding an instance ID would be resolved through the ID map: left to
    // SendTransformChanged, like a receiver.
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (!m_Children[i].IsResolved())
            return false;
        else if (Transform* child = m_Children[i])
            if (!child->MarkChangedWithoutReceivers())
                return false;
    return true;
}

// Walks the whole subtree and does not stop at a child that is already stale, because
// CalculateTransformMatrixIterative can leave a valid matrix below stale ancestors.
void Transform::SetCacheDirty()
{
    m_HasCachedTransformMatrix = false;
    m_HasChanged = true;
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (Transform* child = m_Children[i])
            child->SetCacheDirty();
}

// ---------------------------------------------------------------- path search

namespace
{
// Nested calls of the path search; deeper than this gives null.
const int kMaxPathRecursion = 2000;
// One depth counter for all path searches; it also counts the way through FindInActiveList back
// into the relative search.
int s_PathRecursion = 0;

// Lowers the counter in its destructor, so each of the many early returns of the search restores
// it.
struct PathRecursionScope
{
    PathRecursionScope() { ++s_PathRecursion; }
    ~PathRecursionScope() { --s_PathRecursion; }
};

// Looks for a root transform whose name starts the path and resolves the remainder below it. The
// first such root decides; later ones are not tried, even if the remainder leads nowhere.
Transform* FindInActiveList(const List& list, const char* path, bool& found)
{
    for (const ListNode* n = list.front(); n != list.end(); n = n->GetNext())
    {
        Vorna::GameObject* go = static_cast<const Vorna::GameObjectListNode*>(n)->GetOwner();
        const char* name = go->GetName();
        const size_t length = std::strlen(name);
        Transform* transform = go->QueryComponentExactType<Transform>();
        if (std::strncmp(path, name, length) != 0 || transform == nullptr || transform->GetParent() != nullptr)
            continue;
        // Set before the remainder is resolved, so that the caller can tell a matched root with a
        // null result from no match at all.
        found = true;
        const char* rest = path + length;
        if (*rest == '/')
            ++rest;
        Transform* result = *rest == 0 ? transform : FindRelativeTransformWithPath(*transform, rest);
        // Only the final transform is checked for being active.
        return result != nullptr && result->IsActive() ? result : nullptr;
    }
    return nullptr;
}
}

Transform* FindActiveTransformWithPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    if (*path == '/')
        ++path;
    Vorna::ActiveGameObjectLists& lists = Vorna::GameObject::GetActiveGameObjectLists();
    bool found = false;
    Transform* result = FindInActiveList(lists.tagged, path, found);
    // A root matched among the tagged objects settles the search even with a null result; the
    // untagged list is for paths without a match there.
    if (found)
        return result;
    return FindInActiveList(lists.untagged, path, found);
}

Transform* FindRelativeTransformWithPath(Transform& transform, const char* path)
{
    PathRecursionScope scope;
    if (s_PathRecursion > kMaxPathRecursion || path == nullptr)
        return nullptr;
    // An absolute path starts again from the root objects, and transform plays no part in it.
    if (path[0] == '/')
        return FindActiveTransformWithPath(path);
    if (path[0] == '.' && path[1] == '.')
    {
        // Climbs one level and goes on after the three characters: "../Arm/Hand" continues as
        // "Arm/Hand" from the parent. At a root there is no parent and the result is null.
        if (path[2] == '/')
        {
            Transform* parent = transform.GetParent();
            return parent != nullptr ? FindRelativeTransformWithPath(*parent, path + 3) : nullptr;
        }
        if (path[2] == 0)
            return transform.GetParent();
    }
    const char* slash = std::strchr(path, '/');
    const size_t length = slash != nullptr ? size_t(slash - path) : std::strlen(path);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform* child = transform.GetChildPtr(i);
        if (child == nullptr || child->GetGameObjectPtr() == nullptr)
            continue;
        const char* name = child->GetGameObjectPtr()->GetName();
        // Lengths are compared first, so "Arm" does not match a child named "Armature", and the
        // path segment needs no terminator.
        if (std::strlen(name) != length || std::memcmp(name, path, length) != 0)
            continue;
        // A trailing slash is accepted: "Arm/" gives the same child as "Arm".
        if (slash == nullptr || slash[1] == 0)
            return child;
        // When the rest is not found below this child, the loop goes on, so a later sibling of the
        // same name can still supply it.
        if (Transform* found = FindRelativeTransformWithPath(*child, slash + 1))
            return found;
    }
    return nullptr;
}
