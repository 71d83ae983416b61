/*
 * Deforms meshes by their bones, draws the result and keeps bounds that follow the bones. Visible,
 * enabled and active renderers sit in a shared list; UpdateAllSkinnedMeshes walks it, lets
 * PrepareSkin fill a job per renderer and hands the jobs to the graphics device. Pass 0 takes
 * renderers with cloth while the world plays and leaves the vertices in memory for the cloth and
 * for UploadSkinnedClothVertices; pass 1 takes the others and writes to their vertex buffers.
 * Render skins on the spot when the buffer is missing or stale, and BakeMesh uses the same
 * preparation to fill another mesh. m_CachedMesh is the resolved form of m_Mesh, and the work here
 * goes through it.
 */
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawable.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/RendererScratch.h"
#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SkinningJobData.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(SkinnedMeshRenderer)

namespace
{
// What a skinned vertex stream 0 is expected to hold. PrepareSkin reports a mesh with other
// channels in it.
const UInt32 kSkinnedStreamChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);
const char* const kBindPoseMismatch = "Number of bind poses doesn't match number of bones in skinned mesh.";

// Optional callbacks to the cloth and animation code. A null member means that the service is not
// installed, so each is tested before its call.
SkinnedMeshRendererServices s_SkinnedMeshRendererServices;

// The renderers to skin each frame (front insertion) and those prepared in the last pass.
List& GetSkinnedList()
{
    static List s_List;
    return s_List;
}
// Returned by reference so that the first pass can create the array and CleanupClass can free it.
// It is null before and after that, and it holds plain pointers that own nothing.
dynamic_array<SkinnedMeshRenderer*>*& PreparedRenderers()
{
    static dynamic_array<SkinnedMeshRenderer*>* s_Prepared = nullptr;
    return s_Prepared;
}

// Goes through Component for the same reason as RendererOf: that is the type the pointer had when
// it was passed.
SkinnedMeshRenderer* SkinnedOf(void* receiver)
{
    return static_cast<SkinnedMeshRenderer*>(static_cast<Vorna::Component*>(receiver));
}
void OnBecameVisibleMessage(void* r, int, MessageData&) { SkinnedOf(r)->OnBecameVisible(); }
void OnBecameInvisibleMessage(void* r, int, MessageData&) { SkinnedOf(r)->OnBecameInvisible(); }
void OnSkinnedDidDeleteMeshMessage(void* r, int, MessageData&) { SkinnedOf(r)->OnDidDeleteMesh(); }
void OnSkinnedDidModifyMeshMessage(void* r, int, MessageData&) { SkinnedOf(r)->OnDidModifyMesh(); }
void OnDidModifyMeshBlendShapeCountMessage(void* r, int, MessageData&) { SkinnedOf(r)->OnDidModifyMeshBlendShapeCount(); }

int CurrentBlendWeights()
{
    // Without a settings manager the value of a default-constructed quality setting applies.
    QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent().blendWeights : QualitySetting().blendWeights;
}

// The two opposite corners are enough, as the bounds are aligned to the same axes as the box.
void GrowByBox(MinMaxBounds& bounds, const AABB& box)
{
    bounds.Encapsulate(box.GetMin());
    bounds.Encapsulate(box.GetMax());
}

AABB ToAABB(const MinMaxBounds& bounds) { return AABB(bounds.GetCenter(), bounds.GetExtent()); }

// Bones per vertex the kernels know.
bool IsKnownBoneCount(int bones) { return bones == 1 || bones == 2 || bones == 4; }
}  // namespace

void SetSkinnedMeshRendererServices(const SkinnedMeshRendererServices& services) { s_SkinnedMeshRendererServices = services; }
const SkinnedMeshRendererServices& GetSkinnedMeshRendererServices() { return s_SkinnedMeshRendererServices; }

// ---------------------------------------------------------------- class set-up

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(2, label, mode), m_CachedMesh(nullptr), m_BlendShapeWeights(kMemRenderer),
      m_AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), m_Quality(0), m_UpdateWhenOffscreen(false), m_DirtyAABB(true),
      m_Visible(false), m_VBO(nullptr), m_SkinnedVertices(kMemRenderer), m_ChannelMask(0), m_SourceMeshDirty(false),
      m_NeedsImmediateSkin(false), m_Cloth(nullptr), m_MeshNode(this), m_SkinnedListNode(this)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // The buffer belongs to this renderer and came from the device, so it goes back through the
    // device.
    if (m_VBO != nullptr)
        GetGfxDevice().DeleteVBO(m_VBO);
    m_VBO = nullptr;
    m_MeshNode.RemoveFromList();
    m_SkinnedListNode.RemoveFromList();
    // Closes the gap in the prepared list, so that A, this, B becomes A, B. Without it
    // UploadSkinnedClothVertices could reach a destroyed renderer.
    if (dynamic_array<SkinnedMeshRenderer*>* prepared = PreparedRenderers())
        prepared->resize_uninitialized(size_t(std::remove(prepared->begin(), prepared->end(), this) - prepared->begin()));
}

void SkinnedMeshRenderer::InitializeClass()
{
    // Pairs two field names, so that data stored under one can fill the field known by the other.
    SafeBinaryRead::RegisterFieldNameConversion("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    SafeBinaryRead::RegisterFieldNameConversion("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    const int id = ClassID(SkinnedMeshRenderer);
    // These two close the loop with the base class: Renderer::BecameVisible and BecameInvisible
    // send the messages that arrive here.
    Vorna::GameObject::RegisterMessageHandler(id, kBecameVisible, &OnBecameVisibleMessage, kNoMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(id, kBecameInvisible, &OnBecameInvisibleMessage, kNoMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(id, kDidDeleteMesh, &OnSkinnedDidDeleteMeshMessage, kNoMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(id, kDidModifyMesh, &OnSkinnedDidModifyMeshMessage, kNoMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(id, kDidModifyMeshBlendShapeCount, &OnDidModifyMeshBlendShapeCountMessage,
                                              kNoMessageParameter);
}

void SkinnedMeshRenderer::CleanupClass()
{
    // Frees the array, not the renderers in it. The null afterwards makes the destructor of a
    // renderer that dies later skip the list.
    VORNA_DELETE(PreparedRenderers(), kMemRenderer);
    PreparedRenderers() = nullptr;
}

void SkinnedMeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Vorna::GameObject* go = GetGameObjectPtr();
    // A plain MeshRenderer on the same GameObject wins: its materials and subset indices replace
    // the ones loaded for this renderer.
    if (go != nullptr)
        if (MeshRenderer* plain = static_cast<MeshRenderer*>(go->QueryComponentExactTypeImplementation(ClassID(MeshRenderer))))
            SetMaterialsAndSubsetIndices(plain->GetMaterialArray(), plain->GetSubsetIndices());
    if ((int(mode) & 1) != 0 && m_LegacyAnimation.GetInstanceID() != 0 && s_SkinnedMeshRendererServices.setAnimationCullingType != nullptr)
        s_SkinnedMeshRendererServices.setAnimationCullingType(m_LegacyAnimation.GetInstanceID(), 1);
    Renderer::AwakeFromLoad(mode);
    UpdateCachedMesh();
    // A newly made renderer has not been seen yet, so it is not listed here; OnBecameVisible does
    // that.
    SetSkinnedListMembership(IsActive());
    TransformChanged();
    // UpdateCachedMesh returns early when the mesh pointer is unchanged, so the weights are fitted
    // to the blend shape count once more in any case.
    ResizeBlendShapeWeights();
}

void SkinnedMeshRenderer::Reset()
{
    Renderer::Reset();
    // Quality 0 stands for the bones-per-vertex value of the current quality settings; see
    // PrepareSkin.
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void SkinnedMeshRenderer::Deactivate(Vorna::DeactivateOperation operation)
{
    Renderer::Deactivate(operation);
    // The base call has left the scene and the update list. This list is separate, and a renderer
    // left in it would still be skinned.
    m_SkinnedListNode.RemoveFromList();
}

void SkinnedMeshRenderer::UpdateSceneRegistration()
{
    const bool active = IsActive();
    // In these cases the bounds depend on bones, a root or weights that can change without a
    // message to this GameObject, so the renderer asks to be visited again each frame.
    // UpdateAllRenderers has unlinked it before this call, which lets the request join the queue
    // for the next update.
    if (GetEnabled() && active && (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0 || HasBlendShapeWeights()))
    {
        SetRendererListMembership(true);
        TransformChanged();
    }
    // A change of the enabled flag reaches the skinning list here.
    SetSkinnedListMembership(active);
    // Comes last, so that the bounds it writes to the slot are computed after TransformChanged has
    // marked them dirty.
    Renderer::UpdateSceneRegistration();
}

// ---------------------------------------------------------------- mesh, bones and weights

void SkinnedMeshRenderer::SetMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = CheckedPPtrCast<Mesh>(m_Mesh);
    // With the same mesh the weights and the buffer stay as they are.
    if (mesh == m_CachedMesh)
        return;
    // Makes the next PrepareSkin copy the whole mesh into the vertex buffer, and makes Render skin
    // at once if it is called before that.
    m_SourceMeshDirty = true;
    m_CachedMesh = mesh;
    BoundsChanged();
    SetTransformDirty();
    // The node must leave the old mesh's list of users before it can join the new one. It also has
    // to happen when there is no new mesh.
    m_MeshNode.RemoveFromList();
    if (mesh == nullptr)
    {
        m_BlendShapeWeights.clear();
        return;
    }
    // One weight per blend shape of the new mesh.
    m_BlendShapeWeights.resize_initialized(mesh->GetBlendShapeCount());
    mesh->AddObjectUser(m_MeshNode);
}

void SkinnedMeshRenderer::ResizeBlendShapeWeights()
{
    Mesh* mesh = CheckedPPtrCast<Mesh>(m_Mesh);
    m_BlendShapeWeights.resize_initialized(mesh != nullptr ? mesh->GetBlendShapeCount() : 0);
}

// True as soon as the mesh has blend shapes, even while their weights are all 0, because the list
// is sized from the mesh.
bool SkinnedMeshRenderer::HasBlendShapeWeights() const { return !m_BlendShapeWeights.empty(); }

void SkinnedMeshRenderer::SetBones(const int* transformInstanceIDs, size_t count)
{
    // Stores references by instance ID without resolving them; GetBoneWorldMatrices looks the
    // Transforms up on each use. The order must be that of the mesh's bind poses, and PrepareSkin
    // refuses a list of another length.
    m_Bones.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_Bones[i].SetInstanceID(transformInstanceIDs[i]);
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    // Puts an active renderer in the queue once. While the flag is set and the renderer is
    // enabled, UpdateSceneRegistration then keeps it there.
    SetRendererListMembership(IsActive());
    BoundsChanged();
}

AABB SkinnedMeshRenderer::GetLocalAABB()
{
    // The refresh comes first in both cases, since UpdateTransformInfo also works out m_AABB while
    // that is still marked as unknown.
    if (IsTransformDirty() || IsBoundsDirty())
    {
        UpdateTransformInfo();
        ClearDirtyFlags();
    }
    return m_UpdateWhenOffscreen ? m_TransformInfo.localAABB : m_AABB;
}

void SkinnedMeshRenderer::SetLocalAABB(const AABB& box)
{
    m_AABB = box;
    // A box set from outside ends the automatic one: UpdateTransformInfo replaces m_AABB only
    // while this flag is up.
    m_DirtyAABB = false;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(UInt32 index, float weight)
{
    // The index is unsigned, so a caller's -1 arrives as 4294967295 and fails this test too; the
    // message prints it as -1 again.
    if (index >= m_BlendShapeWeights.size())
    {
        ErrorStringObject(Format("Array index (%d) is out of bounds (size=%zu)", int(index), m_BlendShapeWeights.size()).c_str(),
                          GetInstanceID());
        return;
    }
    m_BlendShapeWeights[index] = weight;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(UInt32 index) const
{
    return index < m_BlendShapeWeights.size() ? m_BlendShapeWeights[index] : 0.0f;
}

Transform& SkinnedMeshRenderer::GetActualRootBone()
{
    // A root bone that is unset, deleted or of another class gives the renderer's own placement.
    Transform* root = CheckedPPtrCast<Transform>(m_RootBone);
    return root != nullptr ? *root : GetRenderTransform();
}

// ---------------------------------------------------------------- visibility and lists

void SkinnedMeshRenderer::SetSkinnedListMembership(bool active)
{
    // The skinning list holds renderers that are seen, enabled and active, so unseen ones cost no
    // skinning.
    const bool member = m_Visible && GetEnabled() && active;
    if (member == m_SkinnedListNode.IsInList())
        return;
    if (member)
        GetSkinnedList().push_front(m_SkinnedListNode);
    else
        m_SkinnedListNode.RemoveFromList();
}

void SkinnedMeshRenderer::OnBecameVisible()
{
    m_Visible = true;
    // Bones, root or weights may have moved while the renderer was out of sight, so its placement
    // record is not trusted.
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0 || HasBlendShapeWeights())
        SetTransformDirty();
    SetSkinnedListMembership(IsActive());
    // This frame's skinning pass may already be over. The flag makes Render skin by itself, unless
    // PrepareSkin runs first and clears it.
    m_NeedsImmediateSkin = true;
    // The cloth is told only when its invisible count is not 0 and both callbacks are installed.
    if (m_Cloth != nullptr && s_SkinnedMeshRendererServices.clothInvisibleCount != nullptr && s_SkinnedMeshRendererServices.clothInvisibleCount(m_Cloth) != 0 &&
        s_SkinnedMeshRendererServices.clothBecameVisible != nullptr)
        s_SkinnedMeshRendererServices.clothBecameVisible(m_Cloth);
}

void SkinnedMeshRenderer::OnBecameInvisible()
{
    m_Visible = false;
    SetSkinnedListMembership(IsActive());
    if (m_Cloth != nullptr && s_SkinnedMeshRendererServices.clothBecameInvisible != nullptr)
        s_SkinnedMeshRendererServices.clothBecameInvisible(m_Cloth);
}

void SkinnedMeshRenderer::OnDidDeleteMesh()
{
    // Drops the pointer but keeps the m_Mesh reference, so a later UpdateCachedMesh can resolve it
    // again.
    m_CachedMesh = nullptr;
    m_BlendShapeWeights.clear();
}

void SkinnedMeshRenderer::OnDidModifyMeshBlendShapeCount() { ResizeBlendShapeWeights(); }

int SkinnedMeshRenderer::CountSkinnedMeshes()
{
    int count = 0;
    List& list = GetSkinnedList();
    for (ListNode* node = list.front(); node != list.end(); node = node->GetNext())
        ++count;
    return count;
}

// ---------------------------------------------------------------- bone matrices

bool SkinnedMeshRenderer::GetBoneWorldMatrices(Matrix4x4f* out, size_t count)
{
    // Becomes true once at least one bone is found. With three bones of which the middle one is
    // deleted, that one gets the identity matrix and the call still succeeds. With no bones, or
    // none that resolve, the result is false.
    bool resolved = false;
    for (size_t i = 0; i < count; ++i)
    {
        Transform* bone = i < m_Bones.size() ? CheckedPPtrCast<Transform>(m_Bones[i]) : nullptr;
        if (bone != nullptr)
        {
            out[i] = bone->GetLocalToWorldMatrix();
            resolved = true;
        }
        else
            out[i] = Matrix4x4f::identity;
    }
    return resolved;
}

bool SkinnedMeshRenderer::GetBoneMatricesRelativeTo(const Matrix4x4f& m, Matrix4x4f* out, size_t count)
{
    if (!GetBoneWorldMatrices(out, count))
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        // The product needs its own storage because out[i] is both an input and the place for the
        // result.
        Matrix4x4f product;
        MultiplyMatrices4x4(&m, &out[i], &product);
        out[i] = product;
    }
    return true;
}

bool SkinnedMeshRenderer::CalculateSkinMatrices(const Matrix4x4f& rootMatrix, Matrix4x4f* out, size_t count)
{
    RendererScratch<Matrix4x4f, 32> world(count, kMemSkinningTemp);
    // The scratch pointer is null when the byte size would overflow. A false result leaves out
    // untouched.
    if (world.Get() == nullptr || !GetBoneWorldMatrices(world.Get(), count))
        return false;
    const Mesh::MatrixContainer& bindPoses = m_CachedMesh->GetBindposes();
    // Each result is rootMatrix x bone x bind pose: it takes a vertex from the mesh's rest pose
    // into the bone's space, from there to the world, and then into the root's space. The cached
    // mesh and one bind pose per bone are preconditions that PrepareSkin has checked.
    MultiplyMatrixArrayWithBase4x4(&rootMatrix, world.Get(), bindPoses.data(), out, count);
    return true;
}

bool SkinnedMeshRenderer::CalculateBoneBasedBounds(const Matrix4x4f* boneMatrices, size_t count, MinMaxBounds& out)
{
    if (m_CachedMesh == nullptr)
        return false;
    const Mesh::BoneBoundsContainer& bounds = m_CachedMesh->GetCachedBonesBounds();
    // Box i belongs to matrix i, so the two counts must agree.
    if (bounds.size() != count || int(count) < m_CachedMesh->GetMaxBoneIndex())
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        // A box that is not valid has no extent to move, and adding it would spoil the total.
        if (!bounds[i].IsValid())
            continue;
        AABB moved;
        TransformAABB(AABB(bounds[i].GetCenter(), bounds[i].GetExtent()), boneMatrices[i], moved);
        // out is grown, not reset, so callers pass in fresh bounds.
        GrowByBox(out, moved);
    }
    return true;
}

bool SkinnedMeshRenderer::BoneBoundsRelativeTo(const Matrix4x4f& m, MinMaxBounds& out)
{
    const size_t count = m_Bones.size();
    RendererScratch<Matrix4x4f, 16> matrices(count, kMemSkinningTemp);
    // Fails for a renderer without bones as well, since GetBoneWorldMatrices then finds none.
    if (matrices.Get() == nullptr || !GetBoneMatricesRelativeTo(m, matrices.Get(), count))
        return false;
    return CalculateBoneBasedBounds(matrices.Get(), count, out);
}

bool SkinnedMeshRenderer::CalculateRootBoneBounds(MinMaxBounds& out)
{
    // Measured in the space of the actual root bone, the space in which m_AABB is stored and later
    // placed.
    return BoneBoundsRelativeTo(GetActualRootBone().GetWorldToLocalMatrix(), out);
}

void SkinnedMeshRenderer::ExpandBoundsByBlendShapes(MinMaxBounds& box) const
{
    if (m_CachedMesh == nullptr)
        return;
    const Mesh::BlendShapeContainer& shapes = m_CachedMesh->GetBlendShapes();
    // The smaller count, so that neither the shapes nor the weights are read past their end.
    const size_t n = std::min(shapes.size(), size_t(m_BlendShapeWeights.size()));
    Vector3f lo = box.GetMin(), hi = box.GetMax();
    for (size_t i = 0; i < n; ++i)
    {
        // Each shape moves the corners by its own delta times its weight. An upper x of 1 with a
        // delta of 0.2 and a weight of 0.5 becomes 1.1, and the next shape adds to that.
        lo += shapes[i].aabbMinDelta * m_BlendShapeWeights[i];
        hi += shapes[i].aabbMaxDelta * m_BlendShapeWeights[i];
    }
    box = MinMaxBounds(lo, hi);
}

// ---------------------------------------------------------------- preparing a job

bool SkinnedMeshRenderer::PrepareSkin(SkinningJobData& job, UInt32 channelMask, int options)
{
    PROFILER_AUTO(gMeshSkinningPrepare, this);
    // Lowered before the checks, so this flag does not make Render skin a second time after a pass
    // has dealt with the renderer.
    m_NeedsImmediateSkin = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return false;

    const int boneCount = int(m_Bones.size());
    // Without bones the job keeps a count of 0 and needs no matrices. With 20 bones the mesh must
    // have 20 bind poses and bone indices from 0 to 19.
    if (boneCount > 0)
    {
        // Indices below 0 would read before the bone matrices; the kernels trust what passes here.
        if (mesh->GetBindposes().size() != size_t(boneCount) || mesh->GetMaxBoneIndex() >= boneCount ||
            mesh->GetMinBoneIndex() < 0)
        {
            ErrorStringObject(kBindPoseMismatch, GetInstanceID());
            return false;
        }
    }
    job.boneCount = boneCount;
    // The renderer's own quality wins; 0 means the global setting. IsKnownBoneCount then admits 1,
    // 2 or 4.
    job.bonesPerVertex = m_Quality != 0 ? m_Quality : CurrentBlendWeights();
    job.vertexCount = int(mesh->GetVertexCount());
    if (boneCount > 0)
    {
        if (!IsKnownBoneCount(job.bonesPerVertex))
            return false;
        Transform& root = GetActualRootBone();
        Matrix4x4f rootMatrix;
        // The first form moves the root to the origin but keeps world rotation and scale in the
        // vertices. The second also takes out the root's rotation but leaves its scale in, which
        // fits the scale-free matrix UpdateTransformInfo records for a skinned mesh.
        if (options & kPrepareRootPositionOnly)
            rootMatrix.SetTranslate(-root.GetPosition());
        else
            rootMatrix = root.GetWorldToLocalMatrixNoScale();
        job.influences = mesh->GetBoneInfluences(job.bonesPerVertex);
        if (job.influences == nullptr)
            return false;
        // Allocated only after the checks above, so their early returns have nothing to free. The
        // one failure that can follow releases the memory itself.
        job.AllocateBones(boneCount);
        if (!CalculateSkinMatrices(rootMatrix, job.boneMatrices, size_t(boneCount)))
        {
            job.Release();
            return false;
        }
    }

    GfxDevice& device = GetGfxDevice();
    bool newBuffer = false;
    // Baking writes into a mesh and must leave the renderer's own vertex buffer alone.
    if (!(options & kPrepareBake))
    {
        // A buffer whose stream 0 is static is replaced, because skinning rewrites that stream
        // again and again. Indices do not change, so they are not dynamic.
        if (m_VBO != nullptr && m_VBO->GetVertexStreamMode(0) == kStreamModeStatic)
        {
            device.DeleteVBO(m_VBO);
            m_VBO = nullptr;
        }
        if (m_VBO == nullptr)
        {
            m_VBO = device.CreateVBO();
            m_VBO->SetVertexStreamMode(0, kStreamModeDynamic);
            m_VBO->SetIndicesDynamic(false);
            // The new buffer is empty. The job covers stream 0 only, so the flag forces the full
            // copy below.
            newBuffer = true;
        }
    }

    // Comes before the channels and the vertex data are read, as it may change both.
    mesh->EnsureColorChannel(channelMask);
    m_ChannelMask = mesh->GetAvailableChannels();
    const VertexData& data = mesh->GetVertexData();
    const StreamInfo& stream = data.GetStream(0);
    // Missing vertex data stays null instead of becoming a null pointer plus an offset. BakeMesh
    // tests for this.
    job.source = data.GetDataPtr() != nullptr ? data.GetDataPtr() + stream.offset : nullptr;
    job.sourceStride = job.destinationStride = int(stream.stride);
    // Extra channels are reported, but the job goes on.
    if (stream.channelMask & ~kSkinnedStreamChannels)
        ErrorStringObject(Format("Skinned mesh stream should contain only positions, normals and tangents. channelMask was %lx",
                                 (unsigned long)stream.channelMask).c_str(),
                          GetInstanceID());

    // The whole mesh is copied when the buffer is new, the mesh has changed or the device has lost
    // the contents. In other frames the skinned stream alone is rewritten.
    if (!(options & kPrepareBake) && (newBuffer || m_SourceMeshDirty || m_VBO->IsVertexBufferLost()))
    {
        m_VBO->SetReleaseCPUCopy(m_Cloth == nullptr);
        mesh->CopyToVBO(m_ChannelMask, m_VBO);
        m_SourceMeshDirty = false;
    }

    // Normals and tangents count only if they lie in stream 0, because the job has one source
    // pointer and one stride. An offset into another stream would address the wrong bytes.
    job.hasNormals = data.HasChannel(kShaderChannelNormal) && data.GetChannel(kShaderChannelNormal).stream == 0;
    job.normalOffset = job.hasNormals ? data.GetChannel(kShaderChannelNormal).offset : 0;
    job.hasTangents = data.HasChannel(kShaderChannelTangent) && data.GetChannel(kShaderChannelTangent).stream == 0;
    job.tangentOffset = job.hasTangents ? data.GetChannel(kShaderChannelTangent).offset : 0;

    if (options & kPrepareSkinnedVertices)
    {
        // Sized in bytes: 100 vertices with a stride of 40 need 4000. The contents are left unset
        // because skinning writes them.
        m_SkinnedVertices.resize_uninitialized(size_t(job.vertexCount) * size_t(job.destinationStride));
        job.destination = m_SkinnedVertices.data();
    }
    return true;
}

// ---------------------------------------------------------------- skinning passes

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(int pass)
{
    PROFILER_AUTO(gMeshSkinningUpdate, nullptr);
    const bool playing = IsWorldPlaying();
    // Pass 1 skins into vertex buffers. Pass 0 asks for a copy in memory and, while playing, for
    // vertices relative to the root's position alone.
    const int options = pass == 1 ? kPrepareNone : kPrepareSkinnedVertices | (playing ? kPrepareRootPositionOnly : 0);

    dynamic_array<SkinnedMeshRenderer*>*& prepared = PreparedRenderers();
    if (prepared == nullptr)
        prepared = VORNA_NEW(dynamic_array<SkinnedMeshRenderer*>, kMemRenderer)(kMemRenderer);
    // The list describes the latest pass only, so UploadSkinnedClothVertices has to run after pass
    // 0 and before pass 1 replaces the contents.
    prepared->clear();
    prepared->reserve(8);

    List& list = GetSkinnedList();
    // Counts the whole list, an upper limit for the jobs, since some renderers belong to the other
    // pass or are refused.
    size_t count = 0;
    for (ListNode* node = list.front(); node != list.end(); node = node->GetNext())
        ++count;
    RendererScratch<SkinningJobData> jobs(count, kMemSkinningTemp);
    if (jobs.Get() == nullptr)
        return;
    size_t preparedCount = 0;
    for (ListNode* node = list.front(); node != list.end(); node = node->GetNext())
    {
        SkinnedMeshRenderer* renderer = static_cast<SkinnedListNode*>(node)->GetOwner();
        // Cloth takes part only while the world plays. Otherwise its renderers are skinned in pass
        // 1 like the rest, and pass 0 finds nothing to do.
        const int rendererPass = renderer->m_Cloth != nullptr && playing ? 0 : 1;
        if (rendererPass != pass)
            continue;
        // The index moves on only after success, so the slot of a refused renderer is used again
        // and job i always matches prepared entry i.
        SkinningJobData* job = new (&jobs.Get()[preparedCount]) SkinningJobData();
        if (renderer->PrepareSkin(*job, renderer->m_ChannelMask, options))
        {
            prepared->push_back(renderer);
            ++preparedCount;
        }
    }

    if (preparedCount > 0)
    {
        GfxDevice& device = GetGfxDevice();
        // Taken before the jobs start and inserted after they end. The jobs read straight from the
        // mesh's vertex data, and the fence on the mesh marks how long that use lasts.
        const UInt32 fence = device.GetNextCPUFence();
        device.BeginSkinning(int(preparedCount));
        for (size_t i = 0; i < preparedCount; ++i)
        {
            SkinnedMeshRenderer* renderer = (*prepared)[i];
            renderer->m_CachedMesh->SetCpuFence(fence);
            // Without a buffer the result goes to job.destination, which PrepareSkin has pointed
            // at m_SkinnedVertices.
            device.SkinMesh(jobs.Get()[i], (options & kPrepareSkinnedVertices) ? nullptr : renderer->m_VBO);
        }
        {
            PROFILER_AUTO(gMeshSkinningWaitForSkinThreads, nullptr);
            // Must finish before the skinned vertices are read below.
            device.EndSkinning();
        }
        device.InsertCPUFence();
    }

    // The cloth gets pointers into m_SkinnedVertices, not copies. Each renderer in this pass has a
    // cloth, as the selection above requires it. Channels the mesh lacks are passed as null.
    if (pass == 0 && s_SkinnedMeshRendererServices.clothSetUpSkinnedBuffers != nullptr)
        for (size_t i = 0; i < preparedCount; ++i)
        {
            const SkinningJobData& job = jobs.Get()[i];
            const UInt8* positions = job.destination;
            s_SkinnedMeshRendererServices.clothSetUpSkinnedBuffers((*prepared)[i]->m_Cloth, positions,
                                                job.hasNormals ? positions + job.normalOffset : nullptr,
                                                job.hasTangents ? positions + job.tangentOffset : nullptr,
                                                job.destinationStride);
        }
}

void SkinnedMeshRenderer::UploadSkinnedClothVertices()
{
    dynamic_array<SkinnedMeshRenderer*>* prepared = PreparedRenderers();
    if (prepared == nullptr)
        return;
    for (SkinnedMeshRenderer* renderer : *prepared)
    {
        // Skips renderers without vertices in memory or without a buffer to receive them.
        if (renderer->m_SkinnedVertices.empty() || renderer->m_VBO == nullptr)
            continue;
        VertexStreamData mapped;
        if (!renderer->m_VBO->MapVertexStream(mapped, 0))
            continue;
        // The copy is limited to the smaller of the two sizes, so neither the mapped stream nor
        // the source is overrun.
        const size_t capacity = size_t(mapped.stride) * mapped.vertexCount;
        std::memcpy(mapped.buffer, renderer->m_SkinnedVertices.data(),
                    std::min(capacity, size_t(renderer->m_SkinnedVertices.size())));
        renderer->m_VBO->UnmapVertexStream(0);
    }
}

bool SkinnedMeshRenderer::SkinImmediate(UInt32 channelMask)
{
    PROFILER_AUTO(gMeshSkinningUpdateImmediate, this);
    GfxDevice& device = GetGfxDevice();
    SkinningJobData job;
    const UInt32 fence = device.GetNextCPUFence();
    device.BeginSkinning(1);
    // Options of 0 direct the result into the vertex buffer, which PrepareSkin creates if needed.
    const bool prepared = PrepareSkin(job, channelMask, 0);
    if (prepared)
    {
        m_CachedMesh->SetCpuFence(fence);
        device.SkinMesh(job, m_VBO);
    }
    // Runs even if preparation failed, because BeginSkinning has already been called and needs its
    // counterpart.
    device.EndSkinning();
    device.InsertCPUFence();
    return prepared;
}

// ---------------------------------------------------------------- drawing and bounds

void SkinnedMeshRenderer::Render(int subsetIndex, const ShaderChannelBindings& channels)
{
    PROFILER_AUTO(gMeshSkinningRender, this);
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return;
    // A mesh with neither bone weights nor blend shapes has nothing to deform and is refused with
    // an error.
    if (mesh->GetSkin().empty() && mesh->GetBlendShapeCount() == 0)
    {
        ErrorStringObject("SkinnedMeshRenderer requires a mesh with skinning or blendshape information.", GetInstanceID());
        return;
    }
    UInt32 mask = channels.GetSourceMask();
    // With a cloth, normals are asked for even if the shader does not read them.
    if (m_Cloth != nullptr)
        mask |= 1u << kShaderChannelNormal;
    // Any of these means that the buffer lacks current vertices. When the call succeeds it has
    // also created the buffer, so m_VBO can be dereferenced below.
    if (m_NeedsImmediateSkin || m_SourceMeshDirty || m_VBO == nullptr || m_VBO->IsVertexBufferLost())
        if (!SkinImmediate(mask))
            return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    MeshDrawable drawable(*mesh);
    DrawMeshSubset(*m_VBO, drawable, channels, subsetIndex);
}

void SkinnedMeshRenderer::UpdateTransformInfo()
{
    RendererTransformRecord& info = m_TransformInfo;
    Transform& root = GetActualRootBone();
    Vector3f p;
    Quaternionf q;
    int type = int(root.GetPositionAndRotationWithTransformType(p, q));
    // A renderer without a mesh counts as skinned here and so takes the scale-free branch.
    const bool hasSkin = m_CachedMesh == nullptr || !m_CachedMesh->GetSkin().empty();
    if (!hasSkin && type != kNoScaleTransform)
    {
        type = int(root.CalculateTransformMatrix(info.worldMatrix));
        const float* m = info.worldMatrix.GetPtr();
        // The length of the matrix's first axis serves as the scale: (0, 2, 0) gives 2 and so an
        // inverse scale of 0.5.
        const float scale = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        info.invScale = 1.0f / scale;
    }
    else
    {
        // Skinned vertices already carry the scale, so the matrix holds position and rotation
        // only. Of the transform type just the odd-negative bit is kept, which still tells that
        // the root is mirrored.
        type &= kOddNegativeScaleTransform;
        info.worldMatrix.SetTR(p, q);
        info.invScale = 1.0f;
    }
    info.transformType = type;

    // The box is rebuilt from the current bone positions. If the matrices or the bone boxes cannot
    // be had, the stored box below is used instead.
    if (m_UpdateWhenOffscreen && hasSkin && m_CachedMesh != nullptr)
    {
        MinMaxBounds bones;
        RendererScratch<Matrix4x4f, 16> world(m_Bones.size(), kMemSkinningTemp);
        if (world.Get() != nullptr && GetBoneWorldMatrices(world.Get(), m_Bones.size()) &&
            CalculateBoneBasedBounds(world.Get(), m_Bones.size(), bones))
        {
            info.worldAABB = ToAABB(bones);
            // Goes back by position and rotation alone, to match the matrix recorded above.
            InverseTransformAABB(info.worldAABB, p, q, info.localAABB);
            return;
        }
    }

    // The flag is lowered only once a box has been found. With bones that do not resolve yet, the
    // zero box is a stopgap and the next call tries again.
    if (m_DirtyAABB)
    {
        MinMaxBounds bounds;
        if (m_CachedMesh != nullptr && m_CachedMesh->GetSkin().empty())
        {
            m_AABB = m_CachedMesh->GetBounds();
            m_DirtyAABB = false;
        }
        else if (CalculateRootBoneBounds(bounds))
        {
            m_AABB = ToAABB(bounds);
            m_DirtyAABB = false;
        }
        else
            m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    }
    // Blend shapes widen a copy. Widening m_AABB itself would make it grow with every call.
    MinMaxBounds box(m_AABB);
    if (HasBlendShapeWeights())
        ExpandBoundsByBlendShapes(box);
    const AABB boxAABB = ToAABB(box);
    if (type == kNoScaleTransform)
    {
        info.localAABB = boxAABB;
        TransformAABBByPositionRotation(boxAABB, p, q, info.worldAABB);
    }
    else
    {
        // The world box needs the full matrix. For the local box the position and rotation are
        // taken out again, which leaves the scale: with a root scaled by 2, an extent of 1 becomes
        // 2.
        const Matrix4x4f full = root.GetLocalToWorldMatrix();
        TransformAABB(boxAABB, full, info.worldAABB);
        Matrix4x4f inverseTR;
        inverseTR.SetTRInverse(p, q);
        Matrix4x4f relative;
        MultiplyMatrices4x4(&inverseTR, &full, &relative);
        TransformAABB(boxAABB, relative, info.localAABB);
    }
}

// ---------------------------------------------------------------- baking

void SkinnedMeshRenderer::BakeMesh(Mesh& target)
{
    Mesh* source = m_CachedMesh;
    if (source == nullptr)
        return;
    const PPtr<Transform> savedRoot = m_RootBone;
    // With no root bone, GetActualRootBone returns the renderer's own placement, so the vertices
    // come out relative to that. The saved root is put back at the end, also when preparation
    // fails.
    m_RootBone = PPtr<Transform>();
    SkinningJobData job;
    if (PrepareSkin(job, source->GetAvailableChannels(), kPrepareBake) && &target != source)
    {
        // The target takes over the source's layout first, so the stride and offsets in the job
        // fit it as well.
        target.CopyForBaking(*source);
        VertexData& data = target.GetVertexData();
        if (data.GetDataPtr() != nullptr && job.source != nullptr)
        {
            job.destination = data.GetDataPtr() + data.GetStream(0).offset;
            // Works directly on the target's memory, without the device's skinning jobs, so the
            // vertices are complete on return.
            DeformSkinnedMesh(job);
        }
        target.SetChannelsDirty(target.GetAvailableChannels(), true);
        MinMaxBounds bounds;
        // Uses the same scale-free matrix as the vertices, so box and mesh agree. Without usable
        // bones the source's bounds are taken over.
        if (BoneBoundsRelativeTo(GetRenderTransform().GetWorldToLocalMatrixNoScale(), bounds))
            target.SetBounds(ToAABB(bounds));
        else
            target.SetBounds(source->GetBounds());
    }
    // No device takes over this job, so its bone matrices are freed here.
    job.Release();
    m_RootBone = savedRoot;
}

// ---------------------------------------------------------------- registration

namespace
{
// The player loop's service runs pass 1; its argument is ignored. Pass 0 and the cloth upload are
// not started from here.
void UpdateAllSkinnedMeshesForPlayerLoop(bool) { SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1); }
}  // namespace

void RegisterSkinnedMeshRendererClass()
{
    ClassRegistrationEntry entry;
    entry.classID = SkinnedMeshRenderer::GetClassIDStatic();
    entry.registerClass = &RegisterClassWithTransferSlots<SkinnedMeshRenderer>;
    entry.initializeClass = &SkinnedMeshRenderer::InitializeClass;
    entry.cleanupClass = &SkinnedMeshRenderer::CleanupClass;
    SetClassRegistration(entry);
    PlayerLoopMeshServices services;
    services.updateAllSkinnedMeshes = &UpdateAllSkinnedMeshesForPlayerLoop;
    SetPlayerLoopServices(services);
}

INSTANTIATE_TEMPLATE_TRANSFER(SkinnedMeshRenderer)
