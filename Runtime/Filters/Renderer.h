#pragma once
// Renderer (class 25, abstract): the component behind everything drawn from a GameObject. A
// Vorna::Component followed by a BaseRenderer part; derived renderers add their geometry, Render
// and UpdateLocalAABB. It keeps its slot in the scene (VornaScene) in step with its enabled and
// visible flags and its GameObject's activity through RendererUpdateList, owns its material list,
// the static-batching subset indices and its property block, and sends OnBecameVisible and
// OnBecameInvisible when the scene tells it. Main thread only.
//
// Sections of Renderer.cpp: class set-up; scene registration; visibility; materials; placement;
// properties; bounds of a GameObject.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Utilities/LinkedList.h"

class LODGroup;
class Material;
class MaterialPropertyBlock;
class Transform;
namespace Vorna { class GameObject; }

class Renderer : public Vorna::Component, public BaseRenderer
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Renderer, Component)
public:
    typedef std::vector<PPtr<Material>, stl_allocator<PPtr<Material>, kMemRendererId> > MaterialArray;
    typedef std::vector<UInt32, stl_allocator<UInt32, kMemRendererId> > IndexArray;

    Renderer(UInt8 rendererType, MemLabelId label, ObjectCreationMode mode);
    // Frees the property block, leaves the LOD group and the update list. Leave the scene first
    // (Deactivate).
    ~Renderer() override;

    // The common renderer fields after the component's (no version; one alignment after
    // "m_UseLightProbes").
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The class's message handlers (kTransformChanged, kLayerChanged) for every derived renderer.
    static void InitializeClass();
    // Makes the identity Transform that places statically batched renderers without a root.
    static void PostInitializeClass();
    static void CleanupClass();
    // Null outside the class's initialised life.
    static Transform* GetIdentityTransform();

    // The BaseRenderer part of a Renderer as a Renderer; null for any other kind of renderer.
    static Renderer* FromBaseRenderer(BaseRenderer* renderer);

    // ---- component operations
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The component's check, then subset indices resized to the material count.
    void CheckConsistency() override;
    // One material.
    void SmartReset() override;
    void SupportedMessagesDidChange(int mask) override;
    // Leaves the scene (BecameInvisible when it was seen) and the update list.
    void Deactivate(Vorna::DeactivateOperation operation) override;
    // Recomputes the local AABB of the placement record.
    virtual void UpdateLocalAABB() = 0;
    // Joins the scene (and refreshes the slot) when enabled, visible and active, else leaves it.
    virtual void UpdateSceneRegistration();

    // ---- BaseRenderer part
    void UpdateTransformInfo() override;
    // Sets the visible-in-scene flag, invokes event 0, then sends "OnBecameVisible".
    void BecameVisible() override;
    // Clears the flag, sends "OnBecameInvisible", then invokes event 1.
    void BecameInvisible() override;
    int GetLayer() const override;
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    // A stored reference to an object of another class reads as no material.
    PPtr<Material> GetMaterial(int index) const override;
    // A slot past a stored subset list shorter than the materials draws its own sub-mesh.
    int GetSubsetIndex(int index) const override
    {
        return size_t(index) < m_SubsetIndices.size() ? int(m_SubsetIndices[size_t(index)]) : index;
    }

    // ---- scene registration
    bool GetEnabled() const { return m_Enabled; }
    // Stores the flag, then SetVisible(current visible flag).
    void SetEnabled(bool enabled);
    bool GetVisible() const { return m_Visible; }
    // Stores the flag; queues a renderer that belongs in the scene and has no slot, takes one that
    // does not belong out of the scene at once.
    void SetVisible(bool visible);
    // Refreshes the slot: bounds, OnWillRenderObject wish, layer, LOD group.
    void UpdateSceneNode();
    void UpdateLODGroupInfo();
    // Links the renderer at the end of RendererUpdateList or unlinks it.
    void SetRendererListMembership(bool member);
    bool IsInRendererUpdateList() const { return m_UpdateListNode.IsInList(); }
    int GetSceneHandle() const { return m_SceneHandle; }
    // The scene moved the slot.
    void SetSceneHandle(int handle) { m_SceneHandle = handle; }
    bool HasSceneHandle() const { return m_SceneHandle != -1; }
    // Geometry changed: bounds dirty, slot refresh queued.
    void BoundsChanged();
    // Transform changed: transform and bounds dirty, slot refresh queued.
    void TransformChanged();
    void LayerChanged();

    // ---- materials and static batching
    const MaterialArray& GetMaterialArray() const { return m_Materials; }
    const IndexArray& GetSubsetIndices() const { return m_SubsetIndices; }
    // False and "Material index out of range" for an index outside the list; nothing written.
    bool SetMaterial(PPtr<Material> material, int index);
    // Exactly count entries (new ones null); nothing when the count is the current one.
    void SetMaterialCount(int count);
    // The renderer's own copy of material index (growing the list to index + 1); null and "Material
    // index out of range" for a negative index.
    Material* GetInstantiatedMaterial(int index, bool quiet);
    // False and "Material index out of range" for a material index outside the list.
    bool SetSubsetIndex(int materialIndex, int subsetIndex);
    void ClearSubsetIndices();
    void SetMaterialsAndSubsetIndices(const MaterialArray& materials, const IndexArray& subsetIndices);
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }

    // ---- placement
    // The GameObject's Transform, or for a statically batched renderer its root (the identity
    // Transform when the root is gone).
    Transform& GetRenderTransform() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrix() const;

    // ---- lighting
    void SetLightmapTilingOffset(const Vector4f& st);
    bool GetUseLightProbes() const { return m_UseLightProbes; }
    void SetUseLightProbes(bool use) { m_UseLightProbes = use; }
    PPtr<Transform> GetLightProbeAnchor() const { return m_LightProbeAnchor; }
    void SetLightProbeAnchor(PPtr<Transform> anchor) { m_LightProbeAnchor = anchor; }
    int GetLastLightProbeTetIndex() const { return m_LastLightProbeTetIndex; }
    void SetLastLightProbeTetIndex(int index) { m_LastLightProbeTetIndex = index; }
    // The anchor's position, else the record's (or the renderer's) world bounds centre; (0, 0, 0)
    // for non-finite bounds.
    Vector3f GetLightProbeInterpolationPosition(const RendererTransformRecord* record);

    // ---- per-renderer properties
    // Made empty on first use.
    MaterialPropertyBlock& GetPropertyBlock();
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    void ClearPropertyBlock();

    // The LOD group that claimed this renderer (set by the group; not owned).
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }

    // The update list's node, reaching back to its renderer.
    class UpdateListNode : public ListNode
    {
    public:
        explicit UpdateListNode(Renderer* owner) : m_Owner(owner) {}
        Renderer* GetOwner() const { return m_Owner; }

    private:
        Renderer* m_Owner;
    };

private:
    bool BelongsInScene() const;
    // Leaves the scene; BecameInvisible when it was seen.
    void RemoveFromScene();
    void SetSceneSlotDirty();
    void SyncSubsetIndices();
    void ResizeMaterials(size_t count);

    int m_SceneHandle;
    UpdateListNode m_UpdateListNode;
    MaterialArray m_Materials;
    IndexArray m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    LODGroup* m_LODGroup;
    bool m_Enabled;
    bool m_Visible;
    bool m_UseLightProbes;
    PPtr<Transform> m_LightProbeAnchor;
    int m_LastLightProbeTetIndex;
};

// Every queued renderer re-evaluates its scene registration, last queued first, after the
// particle jobs that may still change renderer bounds have finished. The player loop runs it
// once a frame before the cameras render.
void UpdateAllRenderers();
// What UpdateAllRenderers waits for first; the player installs the particle systems' wait.
// Null: nothing to wait for.
typedef void (*RendererUpdateWaitFunction)();
void SetRendererUpdateWaitFunction(RendererUpdateWaitFunction function);
// The renderers waiting for UpdateAllRenderers, in queue order (tests).
size_t GetRendererUpdateListSize();

// Bounds of the GameObject's visible renderer (enabled or not) in its own / in world space; false
// and a zero box without one.
bool CalculateLocalAABB(Vorna::GameObject& gameObject, AABB* result);
bool CalculateWorldAABB(Vorna::GameObject& gameObject, AABB* result);

// Registers class 25 (Renderer) and class 17 (Pipeline).
void RegisterRendererClasses();

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 1);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", 1);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", 1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
    transfer.Transfer(m_UseLightProbes, "m_UseLightProbes");
    transfer.Align();
    transfer.Transfer(m_LightProbeAnchor, "m_LightProbeAnchor");
}
