#pragma once
// SkinnedMeshRenderer (class 137, renderer type 2): draws its Mesh deformed by a list of bone
// Transforms parallel to the mesh's bind poses. Each frame every visible, enabled renderer on an
// active GameObject hands one skinning job to the device, which deforms the mesh into the
// renderer's own vertex buffer on the job scheduler; a renderer that just became visible skins
// at its draw. Bounds come from the bones (m_UpdateWhenOffscreen) or from m_AABB, the bind-pose
// box in the root's space, computed once. Main thread.
#include "Runtime/Filters/Mesh/MeshUserNodes.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;
class VBO;
struct SkinningJobData;

// The legacy Animation component, reached by its reference only.
class SkinnedAnimationReference
{
public:
    static const char* GetPPtrTypeString() { return "PPtr<Animation>"; }
};

// What skinned cloth and legacy animation do with a skinned renderer; null entries do nothing.
struct SkinnedMeshRendererServices
{
    // Part of Animation: the culling type of the Animation with this instance ID.
    void (*setAnimationCullingType)(int animationInstanceID, int cullingType) = nullptr;
    // Part of skinned cloth (the cloth pointer the cloth set with SetCloth).
    int (*clothInvisibleCount)(void* cloth) = nullptr;
    void (*clothBecameVisible)(void* cloth) = nullptr;
    void (*clothBecameInvisible)(void* cloth) = nullptr;
    void (*clothSetUpSkinnedBuffers)(void* cloth, const void* positions, const void* normals, const void* tangents,
                                     int stride) = nullptr;
};
void SetSkinnedMeshRendererServices(const SkinnedMeshRendererServices& services);
const SkinnedMeshRendererServices& GetSkinnedMeshRendererServices();

class SkinnedMeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(SkinnedMeshRenderer, Renderer)
public:
    enum
    {
        kPrepareBake = 1,             // the renderer's buffer is left alone
        kPrepareSkinnedVertices = 2,  // the job writes into m_SkinnedVertices
        kPrepareRootPositionOnly = 4, // bones relative to the root's position only
        kPrepareNone = 8
    };
    typedef std::vector<PPtr<Transform>, stl_allocator<PPtr<Transform>, kMemRendererId> > BoneArray;

    SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode);
    // Gives the buffer back to the device and leaves both lists.
    ~SkinnedMeshRenderer() override;

    // Version 2 after the Renderer fields; version 1 also read "m_DisableAnimationWhenOffscreen".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Message handlers and the renamed fields of older files.
    static void InitializeClass();
    // Frees the array of renderers prepared in the last pass.
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(Vorna::DeactivateOperation operation) override;
    void UpdateSceneRegistration() override;

    // ---- script-facing operations
    void SetMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void SetBones(const int* transformInstanceIDs, size_t count);
    const BoneArray& GetBones() const { return m_Bones; }
    void SetQuality(int quality) { m_Quality = quality; }
    int GetQuality() const { return m_Quality; }
    void SetUpdateWhenOffscreen(bool update);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetRootBone(PPtr<Transform> root) { m_RootBone = root; }
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    AABB GetLocalAABB();
    void SetLocalAABB(const AABB& box);
    bool GetDirtyAABB() const { return m_DirtyAABB; }
    // An index at or beyond the weight count logs "Array index (%d) is out of bounds (size=%zu)".
    void SetBlendShapeWeight(UInt32 index, float weight);
    float GetBlendShapeWeight(UInt32 index) const;
    UInt32 GetBlendShapeWeightCount() const { return UInt32(m_BlendShapeWeights.size()); }
    // The current pose into target; nothing without a mesh or when the skin cannot be prepared.
    void BakeMesh(Mesh& target);
    // m_RootBone, else the renderer's own Transform.
    Transform& GetActualRootBone();

    // ---- frame passes
    // Pass 1 (player loop) skins every renderer without cloth; pass 0 the cloth ones into CPU memory.
    static void UpdateAllSkinnedMeshes(int pass);
    // Copies the CPU-skinned vertices of the last pass into the renderers' buffers.
    static void UploadSkinnedClothVertices();
    static int CountSkinnedMeshes();

    // Fills a skinning job; false (nothing to skin) without a mesh, on mismatched bones, or when no
    // bone resolves. options: the kPrepare bits.
    bool PrepareSkin(SkinningJobData& job, UInt32 channelMask, int options);
    // Skins this renderer alone at once (at its draw).
    bool SkinImmediate(UInt32 channelMask);

    // ---- renderer interface
    void Render(int subsetIndex, const ShaderChannelBindings& channels) override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override {}
    int GetStaticBatchIndex() const override { return 0; }

    // ---- cloth and tests
    void SetCloth(void* cloth) { m_Cloth = cloth; }
    void* GetCloth() const { return m_Cloth; }
    VBO* GetVBO() const { return m_VBO; }
    const dynamic_array<UInt8>& GetSkinnedVertices() const { return m_SkinnedVertices; }
    bool IsInSkinnedList() const { return m_SkinnedListNode.IsInList(); }
    bool GetNeedsImmediateSkin() const { return m_NeedsImmediateSkin; }
    bool GetSourceMeshDirty() const { return m_SourceMeshDirty; }

    // ---- message handlers
    void OnBecameVisible();
    void OnBecameInvisible();
    void OnDidDeleteMesh();
    void OnDidModifyMesh() { m_SourceMeshDirty = true; }
    void OnDidModifyMeshBlendShapeCount();

    // A node of the mesh's user list or of the skinned list, reaching back to its renderer.
    class SkinnedListNode : public ListNode
    {
    public:
        explicit SkinnedListNode(SkinnedMeshRenderer* owner) : m_Owner(owner) {}
        SkinnedMeshRenderer* GetOwner() const { return m_Owner; }

    private:
        SkinnedMeshRenderer* m_Owner;
    };

private:
    void UpdateCachedMesh();
    void SetSkinnedListMembership(bool active);
    void ResizeBlendShapeWeights();
    bool HasBlendShapeWeights() const;
    // out[i] = bone i's local-to-world matrix (identity when it does not resolve); true when one resolved.
    bool GetBoneWorldMatrices(Matrix4x4f* out, size_t count);
    bool GetBoneMatricesRelativeTo(const Matrix4x4f& m, Matrix4x4f* out, size_t count);
    bool CalculateSkinMatrices(const Matrix4x4f& rootMatrix, Matrix4x4f* out, size_t count);
    bool CalculateBoneBasedBounds(const Matrix4x4f* boneMatrices, size_t count, MinMaxBounds& out);
    bool CalculateRootBoneBounds(MinMaxBounds& out);
    void ExpandBoundsByBlendShapes(MinMaxBounds& box) const;
    // Bone-based bounds with bone matrices relative to m (scratch on the stack when small).
    bool BoneBoundsRelativeTo(const Matrix4x4f& m, MinMaxBounds& out);

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh;
    BoneArray m_Bones;
    PPtr<Transform> m_RootBone;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB;
    int m_Quality;
    bool m_UpdateWhenOffscreen;
    bool m_DirtyAABB;
    bool m_Visible;
    VBO* m_VBO;
    dynamic_array<UInt8> m_SkinnedVertices;
    UInt32 m_ChannelMask;
    bool m_SourceMeshDirty;
    bool m_NeedsImmediateSkin;
    void* m_Cloth;
    MeshUserNode m_MeshNode;
    PPtr<SkinnedAnimationReference> m_LegacyAnimation;
    SkinnedListNode m_SkinnedListNode;
};

// Registers class 137 (after Renderer's registration).
void RegisterSkinnedMeshRendererClass();

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", 0x800);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", 0x800);
    if (transfer.IsOldVersion(1))
    {
        PPtr<SkinnedAnimationReference> animation;
        transfer.Transfer(animation, "m_DisableAnimationWhenOffscreen");
        if (!m_UpdateWhenOffscreen)
            m_LegacyAnimation = animation;
    }
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
    transfer.Align();
}
