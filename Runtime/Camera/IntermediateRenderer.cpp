/*
 * Places one sub-mesh with one material at a fixed matrix for drawing, and recycles the memory
 * this takes. Both constructors end in Initialize, which links the renderer to its mesh, works out
 * the world placement and fills the scene slot; Render later reads only stored state. A file-wide
 * pool supplies the objects and a spare list supplies their property blocks. Clearing a queue
 * deletes its renderers, which feeds both stores again.
 */
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawable.h"
#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
MemoryPool* s_Pool = nullptr;
size_t s_LiveCount = 0;
// Property blocks of deleted renderers, cleared with their capacity kept; made with the pool and
// emptied with it (a block returned after that is deleted).
dynamic_array<MaterialPropertyBlock*>* s_SpareBlocks = nullptr;

// Deletes the blocks before the array that holds them. The null left behind is what the destructor
// and SetPropertyBlock test before they use the list.
void DropSpareBlocks()
{
    if (s_SpareBlocks == nullptr)
        return;
    for (MaterialPropertyBlock* block : *s_SpareBlocks)
        VORNA_DELETE(block, kMemShader);
    VORNA_DELETE(s_SpareBlocks, kMemPoolAlloc);
    s_SpareBlocks = nullptr;
}

// Runs both as a start-up callback and from operator new, so each part is made only while its
// pointer is null and a repeated call changes nothing.
void CreatePool()
{
    if (s_Pool == nullptr)
        s_Pool = VORNA_NEW(MemoryPool, kMemPoolAlloc)(true, "IntermediateRenderer", int(sizeof(IntermediateRenderer)),
                                                     32 * 1024, kMemPoolAlloc);
    if (s_SpareBlocks == nullptr)
        s_SpareBlocks = VORNA_NEW(dynamic_array<MaterialPropertyBlock*>, kMemPoolAlloc)(kMemPoolAlloc);
}

void DestroyPool()
{
    DropSpareBlocks();
    if (s_Pool == nullptr)
        return;
    VORNA_DELETE(s_Pool, kMemPoolAlloc);
    // The null lets CreatePool build a new pool later and makes operator delete return early once
    // the pool is gone.
    s_Pool = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_PoolCallbacks(kRuntimeOrderIntermediateRenderer, &CreatePool, &DestroyPool);

const float kScaleEpsilon = 0.00001f;
}  // namespace

void* IntermediateRenderer::operator new(size_t size)
{
    CreatePool();  // a renderer made before the start-up registrations ran
    void* block = s_Pool->Allocate(size);
    // Only successful allocations are counted, which matches operator delete: it returns before
    // the decrement for a null block.
    if (block != nullptr)
        ++s_LiveCount;
    return block;
}

void IntermediateRenderer::operator delete(void* block)
{
    if (block == nullptr || s_Pool == nullptr)
        return;
    --s_LiveCount;
    s_Pool->Deallocate(block);
}

size_t GetIntermediateRendererPoolLiveCount() { return s_LiveCount; }

size_t GetIntermediateRendererSparePropertyBlockCount() { return s_SpareBlocks != nullptr ? s_SpareBlocks->size() : 0; }

IntermediateRenderer::IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material, int layer,
                                           bool castShadows, bool receiveShadows, int subMesh)
    : BaseRenderer(kRendererIntermediate), m_MeshLink(this), m_Material(material), m_Mesh(mesh), m_Properties(nullptr), m_Layer(0),
      m_SubMeshIndex(0)
{
    // The bounds are an argument of Initialize, so the missing mesh has to be handled here, before
    // the call.
    const AABB bounds = mesh != nullptr ? mesh->GetBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    Initialize(matrix, bounds, layer, castShadows, receiveShadows, subMesh);
}

IntermediateRenderer::IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                           PPtr<Material> material, int layer, bool castShadows,
                                           bool receiveShadows, int subMesh)
    : BaseRenderer(kRendererIntermediate), m_MeshLink(this), m_Material(material), m_Mesh(mesh), m_Properties(nullptr), m_Layer(0),
      m_SubMeshIndex(0)
{
    Initialize(matrix, localBounds, layer, castShadows, receiveShadows, subMesh);
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, int layer,
                                      bool castShadows, bool receiveShadows, int subMesh)
{
    // GetLayerMask shifts by this value, so it must stay in 0..31. Layer 31 gives the mask
    // 0x80000000; 32 or -1 becomes layer 0 with mask 1.
    m_Layer = layer >= 0 && layer <= 31 ? layer : 0;
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    m_SubMeshIndex = subMesh;
    if (m_Mesh != nullptr)
    {
        // Membership in the mesh's user list is how OnMeshDeleted reaches this renderer and clears
        // m_Mesh before Render could use a dead pointer.
        m_MeshLink.RemoveFromList();
        m_Mesh->AddIntermediateUser(m_MeshLink);
        // The negative test comes before the unsigned comparison. With three sub-meshes, 0 to 2
        // are kept while 3 and -1 become 0.
        if (subMesh < 0 || UInt32(subMesh) >= m_Mesh->GetSubMeshCount())
            m_SubMeshIndex = 0;
    }

    float scale = 1.0f;
    m_TransformInfo.worldMatrix = matrix;
    m_TransformInfo.transformType = ClassifyMatrixScale(matrix, scale, kScaleEpsilon);
    // A scale of 2 gives an inverse of 0.5.
    m_TransformInfo.invScale = 1.0f / scale;
    m_TransformInfo.localAABB = localBounds;
    TransformAABB(localBounds, matrix, m_TransformInfo.worldAABB);

    // The slot takes the corrected m_Layer, not the layer argument, so it agrees with
    // GetLayerMask.
    m_SceneSlot.renderer = this;
    m_SceneSlot.layer = m_Layer;
    m_SceneSlot.noMessages = 1;

    BecameVisible();
    // The placement is complete and UpdateTransformInfo is empty, so neither flag may ask for
    // another update.
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

IntermediateRenderer::~IntermediateRenderer()
{
    m_IsVisibleInScene = false;
    // Leaves the mesh's list so that a mesh destroyed later cannot call back into a deleted
    // renderer.
    m_MeshLink.RemoveFromList();
    if (m_Properties == nullptr)
        return;
    m_Properties->Clear();
    if (s_SpareBlocks != nullptr)
        s_SpareBlocks->push_back(m_Properties);
    else
        VORNA_DELETE(m_Properties, kMemShader);
}

void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    // A block is obtained once per renderer; later calls overwrite its contents. Spares are taken
    // from the back, so nothing has to be shifted.
    if (m_Properties == nullptr)
    {
        if (s_SpareBlocks != nullptr && !s_SpareBlocks->empty())
        {
            m_Properties = s_SpareBlocks->back();
            s_SpareBlocks->pop_back();
        }
        else
            m_Properties = VORNA_NEW(MaterialPropertyBlock, kMemShader)();
    }
    *m_Properties = block;
    m_CustomProperties = m_Properties;
}

void IntermediateRenderer::Render(int, const ShaderChannelBindings& channels)
{
    // The mesh can go away while the renderer is still queued; the link has then set m_Mesh to
    // null.
    if (m_Mesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    MeshDrawable drawable(*m_Mesh);
    DrawUtil::DrawMesh(channels, drawable, m_SubMeshIndex);
}

// The renderer must come from new and sit in one queue only, since ClearIntermediateRenderers
// deletes the entries it drops.
void AddIntermediateRenderer(IntermediateRenderers& renderers, IntermediateRenderer* renderer)
{
    renderers.push_back(renderer);
}

void ClearIntermediateRenderers(IntermediateRenderers& renderers, size_t keepCount)
{
    // Growing here would expose uninitialised entries that a later clear deletes.
    if (keepCount >= renderers.size())
        return;
    // The array holds plain pointers, so shrinking it frees no renderer and the deletes must come
    // first. Keeping 2 of 5 deletes entries 2, 3 and 4.
    for (size_t i = keepCount; i < renderers.size(); ++i)
        delete renderers[i];
    renderers.resize_uninitialized(keepCount);
}
