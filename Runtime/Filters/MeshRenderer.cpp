/*
 * Draws one mesh per renderer and keeps its bounds and an optional pre-scaled copy up to date. A
 * mesh arrives through SetSharedMesh or loading, and UpdateCachedMesh then resolves it and moves
 * the user-list node. Messages about transform and mesh edits mostly just set dirty flags. The
 * work behind the scaled copy waits until GetMeshUsedForRendering is next called, by Render or by
 * the batching code. A non-empty list of subset indices means the cached mesh is a combined static
 * mesh, which changes how bounds and scaling are handled.
 */
#include "Runtime/Filters/MeshRenderer.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawable.h"
#include "Runtime/Filters/LineRenderer.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Filters/TrailRenderer.h"
#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(MeshRenderer)

namespace
{
// Smallest difference of a scale-matrix element that rebuilds the scaled copy.
const float kScaleEpsilon = 0.00001f;
// The transform-changed mask bit of a scale change.
const int kScaleChanged = 8;
// Mode of the scaled copy's AwakeFromLoad (a mesh made at run time).
const AwakeFromLoadMode kScaledMeshAwakeMode = AwakeFromLoadMode(4);

MeshRenderer* MeshRendererOf(void* receiver)
{
    // The void pointer is read as a Component pointer first and only then cast down. A direct cast
    // from void to MeshRenderer would skip any address adjustment between the two types.
    return static_cast<MeshRenderer*>(static_cast<Vorna::Component*>(receiver));
}
void OnTransformChangedMessage(void* receiver, int, MessageData& data)
{
    MeshRendererOf(receiver)->OnTransformChanged(data.GetInt());
}
void OnDidModifyBoundsMessage(void* receiver, int, MessageData&) { MeshRendererOf(receiver)->OnDidModifyBounds(); }
void OnDidDeleteMeshMessage(void* receiver, int, MessageData&) { MeshRendererOf(receiver)->OnDidDeleteMesh(); }
void OnDidModifyMeshMessage(void* receiver, int, MessageData&) { MeshRendererOf(receiver)->OnDidModifyMesh(); }

bool SameScaleMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // The negated comparison makes a NaN element count as different, so it can never pass as a
    // match. A difference of 0.000005 is ignored, while 0.00002 rebuilds the copy.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.GetPtr()[i] - b.GetPtr()[i]) < kScaleEpsilon))
            return false;
    return true;
}
}  // namespace

// ---------------------------------------------------------------- class set-up

MeshRenderer::MeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(1, label, mode), m_MeshNode(this), m_CachedMesh(nullptr), m_ScaledMesh(nullptr), m_ScaledMeshDirty(true),
      m_MeshWasModified(false)
{
}

MeshRenderer::~MeshRenderer()
{
    FreeScaledMesh();
    m_MeshNode.RemoveFromList();
}

namespace
{
// Unloading follows the materials and the light-probe anchor; the static batch root does not keep
// anything alive.
void VisitMeshRendererForUnloading(Object& object, GarbageCollectMarker& marker)
{
    const MeshRenderer& renderer = static_cast<const MeshRenderer&>(object);
    for (const PPtr<Material>& material : renderer.GetMaterialArray())
        marker.MarkInstanceID(material.GetInstanceID());
    marker.MarkInstanceID(renderer.GetLightProbeAnchor().GetInstanceID());
}
}

void MeshRenderer::InitializeClass()
{
    SetGarbageCollectVisit(ClassID(MeshRenderer), &VisitMeshRendererForUnloading);
    Vorna::GameObject::RegisterMessageHandler(ClassID(MeshRenderer), kTransformChanged, &OnTransformChangedMessage,
                                              kIntMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(ClassID(MeshRenderer), kDidModifyBounds, &OnDidModifyBoundsMessage,
                                              kNoMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(ClassID(MeshRenderer), kDidDeleteMesh, &OnDidDeleteMeshMessage,
                                              kNoMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(ClassID(MeshRenderer), kDidModifyMesh, &OnDidModifyMeshMessage,
                                              kNoMessageParameter);
}

void MeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Renderer::AwakeFromLoad(mode);
    // Transfer does not store m_Mesh, so this resolves only a reference the filter has already
    // handed over. If there is none yet, the filter's own sync supplies it later.
    UpdateCachedMesh();
}

void MeshRenderer::Deactivate(Vorna::DeactivateOperation operation)
{
    Renderer::Deactivate(operation);
    FreeScaledMesh();
}

// ---------------------------------------------------------------- mesh

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = CheckedPPtrCast<Mesh>(m_Mesh);
    // The comparison uses resolved pointers, not references, so setting the same mesh again costs
    // nothing and keeps the subset indices.
    if (mesh == m_CachedMesh)
        return;
    // Subset indices refer to the previous combined mesh and mean nothing for another one. With no
    // previous mesh they are kept, because the first mesh after loading is the one they were
    // stored for.
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    m_ScaledMeshDirty = true;
    m_MeshWasModified = true;
    // The new pointer is in place before the bounds are invalidated, so a recalculation reads the
    // new mesh and not the old one.
    m_CachedMesh = mesh;
    SetTransformDirty();
    BoundsChanged();
    // The node sits in one mesh's user list at a time, so it leaves the old list before joining
    // the new one. With a null mesh it stays unlinked and hears of no edits.
    m_MeshNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshNode);
}

Mesh* MeshRenderer::GetScaledMesh() const { return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh : nullptr; }

void MeshRenderer::FreeScaledMesh()
{
    if (m_ScaledMesh == nullptr)
        return;
    // The mesh goes first because the only pointer to it lives in the struct deleted next.
    DestroySingleObject(m_ScaledMesh->mesh);
    VORNA_DELETE(m_ScaledMesh, kMemRenderer);
    m_ScaledMesh = nullptr;
}

Mesh* MeshRenderer::GetMeshUsedForRendering()
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return nullptr;
    // Nothing is recalculated while the flag is clear. A statically batched renderer also leaves
    // here, with its dirty flag still set, so the check runs once the subset indices are gone.
    if (!m_ScaledMeshDirty || !GetSubsetIndices().empty())
        return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh : mesh;

    m_ScaledMeshDirty = false;
    Matrix4x4f matrix;
    Matrix4x4f scaleMatrix;
    float scale = 1.0f;
    const int type = int(GetRenderTransform().CalculateTransformMatrixDisableNonUniformScale(matrix, scaleMatrix, scale));
    // A uniform scale can stay in the world matrix, so it needs no copy. A mesh without vertex
    // data in memory cannot be transformed on the CPU and is drawn as it is.
    if ((type & kNonUniformScaleTransform) == 0 || mesh->GetVertexData().GetDataPtr() == nullptr)
    {
        FreeScaledMesh();
        m_MeshWasModified = false;
        return mesh;
    }
    // A scale message does not prove that the scale differs. Going from (1,2,1) to (1,3,1) and
    // back between two draws sets the dirty flag, yet the matrix matches and the copy is reused.
    // An edited mesh must be copied again even when the matrix matches.
    if (m_ScaledMesh != nullptr && !m_MeshWasModified && SameScaleMatrix(m_ScaledMesh->scaleMatrix, scaleMatrix))
        return m_ScaledMesh->mesh;

    PROFILER_AUTO(gMeshRendererComputeScaledMesh, this);
    if (m_ScaledMesh == nullptr)
    {
        Mesh* copy = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
        if (copy == nullptr)
            return mesh;
        copy->Reset();
        copy->AwakeFromLoad(kScaledMeshAwakeMode);
        copy->SetHideFlags(13);
        m_ScaledMesh = VORNA_NEW(ScaledMeshData, kMemRenderer)();
        m_ScaledMesh->mesh = copy;
    }
    m_MeshWasModified = false;
    // The matrix is kept with the copy as the reference for the next comparison, so both must be
    // updated together.
    m_ScaledMesh->scaleMatrix = scaleMatrix;
    m_ScaledMesh->mesh->CopyTransformed(*mesh, scaleMatrix);
    return m_ScaledMesh->mesh;
}

// ---------------------------------------------------------------- renderer interface

void MeshRenderer::Render(int subsetIndex, const ShaderChannelBindings& channels)
{
    PROFILER_AUTO(gMeshRendererRender, this);
    Mesh* mesh = GetMeshUsedForRendering();
    if (mesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    MeshDrawable drawable(*mesh);
    DrawUtil::DrawMesh(channels, drawable, subsetIndex);
}

void MeshRenderer::UpdateLocalAABB()
{
    AABB& box = m_TransformInfo.localAABB;
    const Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
    {
        box = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    // Without subset indices the whole mesh belongs to this renderer. With them, the mesh also
    // holds other renderers' geometry, so only the sub-meshes of this renderer's materials may
    // count towards the box.
    if (GetSubsetIndices().empty())
    {
        box = mesh->GetBounds();
        return;
    }
    const int subMeshCount = int(mesh->GetSubMeshCount());
    if (subMeshCount == 0)
    {
        box = mesh->GetBounds();
        return;
    }
    // A stored subset index past the combined mesh's sub-meshes reads the last one.
    const auto subMeshBox = [&](int material) -> const AABB& {
        // With 4 sub-meshes, a stored index of 6 reads sub-mesh 3 and an index of -1 reads
        // sub-mesh 0.
        const int index = std::min(GetSubsetIndex(material), subMeshCount - 1);
        return mesh->GetSubMesh(UInt32(std::max(index, 0))).localAABB;
    };
    const int materials = GetMaterialCount();
    if (materials <= 1)
    {
        box = subMeshBox(0);
        return;
    }
    MinMaxBounds bounds;
    for (int i = 0; i < materials; ++i)
        bounds.Encapsulate(subMeshBox(i));
    box = AABB(bounds);
}

int MeshRenderer::GetStaticBatchIndex() const
{
    // Zero is the "not batched" key that RenderMultiple tests for. Renderers sharing one combined
    // mesh return the same ID and can therefore join one run.
    if (GetSubsetIndices().empty() || m_CachedMesh == nullptr)
        return 0;
    return m_CachedMesh->GetInstanceID();
}

// ---------------------------------------------------------------- message handlers

void MeshRenderer::OnTransformChanged(int changeMask)
{
    // A mask of 12 contains bit 8 and marks the copy for a check, while a mask of 4 leaves it
    // alone. The base class is told in both cases.
    if (changeMask & kScaleChanged)
        m_ScaledMeshDirty = true;
    TransformChanged();
}

void MeshRenderer::OnDidModifyBounds()
{
    SetTransformDirty();
    BoundsChanged();
}

void MeshRenderer::OnDidModifyMesh()
{
    m_ScaledMeshDirty = true;
    // The dirty flag alone is not enough here: the scale matrix has not changed, so
    // GetMeshUsedForRendering would reuse a copy made from the old vertices.
    m_MeshWasModified = true;
    SetTransformDirty();
    BoundsChanged();
}

// ---------------------------------------------------------------- registration

void RegisterMeshRendererClasses()
{
    RegisterRendererClasses();
    SetClassRegistrationWithTransferSlots<MeshRenderer>(&MeshRenderer::InitializeClass);
    RegisterMeshFilterClass();
    RegisterSkinnedMeshRendererClass();
    RegisterLineRendererClass();
    RegisterTrailRendererClass();
}
