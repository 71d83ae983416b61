#pragma once
// IntermediateRenderer: draws one sub-mesh of a mesh with one material at a fixed matrix for one
// frame, without a game object (script mesh draws, terrain). Queued on a camera or on the scene,
// which delete their queues after rendering. Blocks come from the pool "IntermediateRenderer";
// property blocks go back to a spare list when their renderer goes and serve the next renderers
// with their storage (main thread).
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/SceneRendererSlot.h"
#include "Runtime/Filters/Mesh/MeshUserNodes.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Utilities/dynamic_array.h"

class IntermediateRenderer;
class Mesh;

// A camera's or the scene's one-frame renderers (label kMemDynamicArray); they own the entries.
typedef dynamic_array<IntermediateRenderer*> IntermediateRenderers;

class IntermediateRenderer : public BaseRenderer
{
public:
    // Local bounds are the mesh's (zero without a mesh). A layer outside 0..31 becomes 0; with a
    // mesh, a sub-mesh outside 0..count-1 becomes 0. The placement is computed here, once.
    IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material, int layer, bool castShadows,
                         bool receiveShadows, int subMesh);
    // As above with explicit local bounds (terrain patches).
    IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, PPtr<Material> material,
                         int layer, bool castShadows, bool receiveShadows, int subMesh);
    ~IntermediateRenderer() override;

    // Blocks of the "IntermediateRenderer" pool (kMemPoolAlloc).
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Draws the stored sub-mesh (not the index given) with the property block, if any. Nothing
    // without a mesh.
    void Render(int subMeshIndex, const ShaderChannelBindings& channels) override;
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return m_Material; }
    virtual UInt32 GetLayerMask() const { return 1u << m_Layer; }

    // The mesh is being destroyed: draw nothing from now on.
    void OnMeshDeleted() { m_Mesh = nullptr; }

    // Copies the block into the renderer's own (a spare one when there is one) and applies it
    // to this renderer's draws.
    void SetPropertyBlock(const MaterialPropertyBlock& block);

    Mesh* GetMesh() const { return m_Mesh; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }
    const SceneRendererSlot& GetSceneSlot() const { return m_SceneSlot; }

private:
    // The node in the mesh's list of intermediate users; reaches back to its renderer.
    class MeshLink : public IntermediateMeshUser
    {
    public:
        explicit MeshLink(IntermediateRenderer* owner) : m_Owner(owner) {}
        void OnMeshDeleted() override { m_Owner->OnMeshDeleted(); }

    private:
        IntermediateRenderer* m_Owner;
    };

    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, int layer, bool castShadows,
                    bool receiveShadows, int subMesh);

    SceneRendererSlot m_SceneSlot;
    MeshLink m_MeshLink;
    PPtr<Material> m_Material;
    Mesh* m_Mesh;
    // Owned; back to the spares with the renderer.
    MaterialPropertyBlock* m_Properties;
    int m_Layer;
    int m_SubMeshIndex;
};

// Appends renderer (owned from then on), doubling the capacity when full.
void AddIntermediateRenderer(IntermediateRenderers& renderers, IntermediateRenderer* renderer);
// Deletes the renderers from index keepCount on and shrinks the array to keepCount; with
// keepCount at or above the size it does nothing.
void ClearIntermediateRenderers(IntermediateRenderers& renderers, size_t keepCount = 0);

// The pool, for tests and benchmarks: blocks handed out and not yet returned.
size_t GetIntermediateRendererPoolLiveCount();
// Property blocks waiting for the next renderers.
size_t GetIntermediateRendererSparePropertyBlockCount();
