#pragma once
// MeshRenderer (class 23, renderer type 1): draws the Mesh its MeshFilter hands over, one sub-mesh per
// material. It keeps a direct pointer to the mesh and a node in the mesh's user list to hear of edits;
// under a non-uniform scale it draws a private pre-scaled copy. RenderMultiple draws a run of instances
// that share a material pass, merged into static or dynamic batches where the rules allow. Main thread.
#include "Runtime/Filters/Mesh/MeshUserNodes.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/Matrix4x4.h"

class Mesh;
struct BatchInstanceData;
struct SubMesh;

class MeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(MeshRenderer, Renderer)
public:
    enum
    {
        kDynamicBatchingVertexLimit = 300,
        kDynamicBatchingChannelVertexLimit = 900,
        kBatchVertexLimit = 65535,
        kBatchIndexLimit = 32000,
    };

    MeshRenderer(MemLabelId label, ObjectCreationMode mode);
    // Frees the scaled copy and leaves the mesh's user list.
    ~MeshRenderer() override;

    // Only the Renderer fields are stored.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    // The four mesh and transform message handlers.
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Leaves like every renderer, then frees the scaled copy.
    void Deactivate(Vorna::DeactivateOperation operation) override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // Resolves m_Mesh; on a change drops static batching, marks the copy and bounds dirty and moves
    // the user-list node to the new mesh.
    void UpdateCachedMesh();
    // The shared mesh, or its pre-scaled copy while the render transform has a non-uniform scale
    // (never for a statically batched renderer); null without a mesh.
    Mesh* GetMeshUsedForRendering();
    // The scaled copy, or null (tests).
    Mesh* GetScaledMesh() const;

    // ---- renderer interface
    void Render(int subsetIndex, const ShaderChannelBindings& channels) override;
    void UpdateLocalAABB() override;
    // 0 unless statically batched; then the instance ID of the combined mesh the batch shares.
    int GetStaticBatchIndex() const override;

    // Draws a run of mesh-renderer instances (the renderer batcher's mesh entry): static and dynamic
    // batches where the rules allow, every other instance singly; members the device refuses are
    // drawn singly after their batch.
    static void RenderMultiple(const BatchInstanceData* instances, size_t count, const ShaderChannelBindings& channels);

    // ---- message handlers
    void OnTransformChanged(int changeMask);
    void OnDidModifyBounds();
    void OnDidDeleteMesh() { m_CachedMesh = nullptr; }
    void OnDidModifyMesh();

private:
    struct ScaledMeshData
    {
        Matrix4x4f scaleMatrix;
        Mesh* mesh;
    };
    void FreeScaledMesh();

    MeshUserNode m_MeshNode;
    Mesh* m_CachedMesh;
    PPtr<Mesh> m_Mesh;
    ScaledMeshData* m_ScaledMesh;
    bool m_ScaledMeshDirty;
    bool m_MeshWasModified;
};

// The number of set bits.
int BitsInMask(UInt32 mask);
// The sub-mesh at min(index, count - 1), sub-mesh 0 below that; null for a mesh without sub-meshes.
const SubMesh* GetClampedSubMesh(const Mesh& mesh, int index);
// True for an uncompressed mesh with index data of at most 300 vertices and 900 channel-vertices.
bool CanUseDynamicBatching(const Mesh& mesh, UInt32 channelMask, UInt32 vertexCount);

// The renderer batcher's renderer type, direct draw and mesh-renderer batch entry.
void InstallMeshRendererBatcherServices();

// Registers class 23 (MeshRenderer), class 33 (MeshFilter), class 137 (SkinnedMeshRenderer), class 120
// (LineRenderer) and class 96 (TrailRenderer); Renderer's registration goes first.
void RegisterMeshRendererClasses();
