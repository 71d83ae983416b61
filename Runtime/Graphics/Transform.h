#pragma once
// Transform: position, rotation and scale relative to the parent, and the tree
// of transforms. World values are computed by walking up the parents; the
// local-to-world matrix is cached per transform and rebuilt from the nearest
// valid ancestor. Changes invalidate the caches below and notify listeners
// ("OnTransformChanged"). Sections: construction / local and world setters /
// world getters / hierarchy / notification / serialized form. Main thread only.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

// The kind of scale a transform (or a chain of transforms) applies.
enum TransformType
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4  // mirrors; only together with 2
};

class Transform : public Vorna::Component
{
    REGISTER_DERIVED_CLASS(Transform, Vorna::Component)
public:
    typedef std::vector<ImmediatePtr<Transform>, stl_allocator<ImmediatePtr<Transform>, kMemTransformId> > TransformComList;

    // Change-mask bits.
    enum
    {
        kPositionChanged = 1,
        kRotationChanged = 2,
        kScaleChanged = 8,
        kParentingChanged = 0x20,
        kPositionRotationScale = kPositionChanged | kRotationChanged | kScaleChanged,
        kAllChanged = kPositionRotationScale | kParentingChanged
    };
    // SetParent options.
    enum
    {
        kWorldPositionStays = 1,
        kAllowParentingFromPrefab = 4
    };

    Transform(MemLabelId label, ObjectCreationMode mode);
    ~Transform() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Cleans not-finite values, breaks parent cycles, repairs the child links.
    void CheckConsistency() override;
    void SupportedMessagesDidChange(int mask) override;
    uint32_t CalculateSupportedMessages() override;

    // ------------------------------------------------ local values
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationSafe(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    void SetLocalEulerAngles(const Vector3f& degrees);
    Vector3f GetLocalEulerAngles() const;
    // Store only: no message, the cache is left as it is.
    void SetLocalPositionWithoutNotification(const Vector3f& position) { m_LocalPosition = position; }
    void SetLocalRotationWithoutNotification(const Quaternionf& rotation) { m_LocalRotation = rotation; }
    void SetLocalScaleWithoutNotification(const Vector3f& scale);
    void SetPositionWithoutNotification(const Vector3f& position)
    {
        Transform* parent = m_Father;
        m_LocalPosition = parent != nullptr ? parent->InverseTransformPoint(position) : position;
    }
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationSafeWithoutNotification(const Vector3f& position, const Quaternionf& rotation);

    // ------------------------------------------------ world setters (world space)
    void SetPosition(const Vector3f& position)
    {
        SetPositionWithoutNotification(position);
        SendTransformChanged(kPositionChanged);
    }
    void SetRotation(const Quaternionf& rotation);
    void SetRotationSafe(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationSafe(const Vector3f& position, const Quaternionf& rotation);
    void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);
    void SetPositionWithLocalOffset(const Vector3f& position, const Vector3f& localOffset);
    // Angles in radians; axis in world space (RotateAround) or local space (RotateAroundLocal).
    void RotateAround(const Vector3f& worldAxis, float angle);
    void RotateAroundSafe(const Vector3f& worldAxis, float angle);
    void RotateAroundLocal(const Vector3f& localAxis, float angle);
    void RotateAroundLocalSafe(const Vector3f& localAxis, float angle);

    // ------------------------------------------------ world getters
    Vector3f GetPosition() const
    {
        Transform* parent = m_Father;
        return parent != nullptr ? parent->TransformPoint(m_LocalPosition) : m_LocalPosition;
    }
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    TransformType GetPositionAndRotationWithTransformType(Vector3f& position, Quaternionf& rotation) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Matrix3x3f GetWorldScale() const;
    Vector3f GetWorldScaleLossy() const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    Vector3f TransformPointWithLocalOffset(const Vector3f& point, const Vector3f& localOffset) const;
    // The cached local-to-world matrix.
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    // The world matrix and the combined type, through the cache.
    TransformType CalculateTransformMatrix(Matrix4x4f& matrix) const;
    // The same in one loop upwards; caches only this transform's result.
    TransformType CalculateTransformMatrixIterative(Matrix4x4f& matrix) const;
    TransformType CalculateTransformMatrixDisableScale(Matrix4x4f& matrix) const;
    TransformType CalculateTransformMatrixScaleDelta(Matrix4x4f& matrix) const;
    TransformType CalculateTransformMatrixDisableNonUniformScale(Matrix4x4f& matrix, Matrix4x4f& scaleMatrix,
                                                                 float& uniformScale) const;
    TransformType GetInternalTransformType() const { return TransformType(m_InternalTransformType); }

    // ------------------------------------------------ hierarchy
    int GetChildrenCount() const { return int(m_Children.size()); }
    Transform* GetChildPtr(int i) const { return m_Children[size_t(i)]; }
    Transform& GetChild(int i) const { return *m_Children[size_t(i)]; }
    TransformComList& GetChildrenInternal() { return m_Children; }
    Transform* GetParent() const { return m_Father; }
    // Stores the parent link only (used while building copies; the caller keeps the child list).
    void SetParentInternal(Transform* father) { m_Father = father; }
    Transform& GetRoot();
    // The position of child in the children, or end() when absent.
    TransformComList::iterator Find(const Transform* child);
    // False (and no change) when refused: see the implementation for the cases.
    bool SetParent(Transform* newParent, int options = kWorldPositionStays);
    void RemoveFromParent();
    void ClearChild(Transform* child);
    void ClearChildrenParentPointer();
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);
    void MakeEditorValuesLookNice();
    bool GetChangedFlag() const { return m_HasChanged != 0; }
    void SetChangedFlag(bool changed) { m_HasChanged = changed; }

    // ------------------------------------------------ notification
    // Marks the cached matrix stale and the Transform changed; then, when it takes the change
    // message, the mask holds kParentingChanged or it has children, the out-of-line rest
    // (messages, parenting, the children). Inline: a script setting a leaf's position meets
    // only the flags.
    void SendTransformChanged(int mask)
    {
        m_HasCachedTransformMatrix = false;
        m_HasChanged = true;
        if (m_SupportsTransformChanged || (mask & kParentingChanged) || !m_Children.empty())
            SendTransformChangedToReceivers(mask);
    }
    // What SendTransformChanged does to this Transform and its descendants without sending any
    // message: true when none of them takes the change message; false at the first in preorder
    // that does (or whose child link is not yet resolved), with it and the nodes after it left
    // unmarked. Touches only the change flags, so a worker may run it while no one changes the tree.
    bool MarkChangedWithoutReceivers();
    // The same for the descendants only.
    bool MarkChildrenChangedWithoutReceivers();
    void SetCacheDirty();
    void RecalculateTransformType();

    // Serialized form (after the component's): "m_LocalRotation", "m_LocalPosition",
    // "m_LocalScale" (0x800), "m_Children" (0x10041) and "m_Father" (0x10001); the
    // last two are left out when copying objects.
    static bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void SendTransformChangedToReceivers(int mask);
    void ApplyLocalMatrix(Matrix4x4f& local) const;
    void BreakParentCycle();
    // The hierarchy steps of CheckConsistency: breaks a parent cycle, joins the parent's children
    // and drops children that cannot be loaded or name another parent.
    void RepairHierarchyLinks();

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    mutable Matrix4x4f m_CachedTransformMatrix;
    mutable uint8_t m_CachedTransformType;
    mutable uint8_t m_HasCachedTransformMatrix;
    mutable uint8_t m_HasChanged;
    uint8_t m_InternalTransformType;
    uint8_t m_SupportsTransformChanged;
    TransformComList m_Children;
    ImmediatePtr<Transform> m_Father;
};

// True when a is b or one of b's descendants; false for a null a.
bool IsChildOrSameTransform(const Transform* a, const Transform* b);
int CountTransformAncestors(const Transform& transform);
// Names separated by "/"; ".." is the parent; a leading "/" searches the root game objects.
Transform* FindRelativeTransformWithPath(Transform& transform, const char* path);
Transform* FindActiveTransformWithPath(const char* path);

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", int(kSceneSimpleMetaFlags));
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", int(kSceneSimpleMetaFlags));
    transfer.Transfer(m_LocalScale, "m_LocalScale", int(kSceneSimpleMetaFlags));
    if (transfer.IsReading())
        RecalculateTransformType();
    if ((transfer.GetFlags() & kSceneTransferCopyObject) == 0)
    {
        transfer.Transfer(m_Children, "m_Children", int(kSceneLinkMetaFlags));
        transfer.Transfer(m_Father, "m_Father", int(kSceneOwnerReferenceMetaFlags));
    }
}
