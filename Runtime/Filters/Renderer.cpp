/*
 * Keeps a renderer's slot in the scene in step with its flags and its GameObject's activity, and
 * manages its materials, subset indices and placement record. Joining is deferred: activation or a
 * flag change links the renderer into one shared list, and UpdateAllRenderers later drains that
 * list and has the renderer add itself to the scene. Leaving is immediate, through
 * RemoveFromScene. Transform, geometry and layer changes do not move the renderer between the two
 * states; they set dirty flags and touch the slot if there is one. m_SceneHandle is -1 while there
 * is no slot, so code that uses the slot tests it first.
 */
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Filters/Pipeline.h"
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_ABSTRACT_CLASS(Renderer)

namespace
{
// RendererUpdateList: the renderers whose scene registration UpdateAllRenderers re-evaluates.
// Constant-initialized, so reaching it costs no initialization guard on the queueing path.
List s_RendererUpdateList;
List& GetRendererUpdateList() { return s_RendererUpdateList; }

// Stays null until PostInitializeClass has run, and again after CleanupClass. The instance ID is
// kept beside the pointer because the object can be deleted by others, after which only the ID can
// tell whether the pointer still names a live object.
Transform* s_IdentityTransform = nullptr;
int s_IdentityTransformID = 0;

const char* const kMaterialIndexOutOfRange = "Material index out of range";

// The receiver was passed as a Component pointer, so the cast goes back through Component first.
// Renderer has two bases, and a direct cast from void would skip any pointer adjustment between
// them.
Renderer* RendererOf(void* receiver) { return static_cast<Renderer*>(static_cast<Vorna::Component*>(receiver)); }
void OnRendererTransformChangedMessage(void* receiver, int, MessageData&) { RendererOf(receiver)->TransformChanged(); }
void OnLayerChangedMessage(void* receiver, int, MessageData&) { RendererOf(receiver)->LayerChanged(); }

// False as soon as one of the six numbers is infinite or not a number. The light probe position
// uses it to keep such values out of its result.
bool IsFiniteBox(const AABB& box)
{
    const float v[6] = {box.m_Center.x, box.m_Center.y, box.m_Center.z, box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    for (float f : v)
        if (!std::isfinite(f))
            return false;
    return true;
}
}  // namespace

// ---------------------------------------------------------------- class set-up

Renderer::Renderer(UInt8 rendererType, MemLabelId label, ObjectCreationMode mode)
    : Vorna::Component(label, mode), BaseRenderer(rendererType), m_SceneHandle(-1), m_UpdateListNode(this),
      m_LODGroup(nullptr), m_Enabled(true), m_Visible(true), m_UseLightProbes(false), m_LastLightProbeTetIndex(-1)
{
}

// Drops the slot directly instead of calling RemoveFromScene, so no invisible message or event
// goes out: the derived part is already gone when this body runs. GetScenePtr is tested because
// the scene itself may no longer exist.
Renderer::~Renderer()
{
    // Destroyed without leaving the scene first: its slot must not keep the pointer.
    if (m_SceneHandle != -1)
        if (VornaScene* scene = GetScenePtr())
            scene->RemoveRenderer(m_SceneHandle);
    ClearPropertyBlock();
    // The group holds a plain pointer to this renderer in its cache, which would dangle if it were
    // not taken out here.
    if (m_LODGroup != nullptr)
        m_LODGroup->RemoveFromCachedRenderers(this);
    m_LODGroup = nullptr;
    // The node is a member of this object. It must be out of whichever list holds it, the queue or
    // a running pass, before its memory goes.
    m_UpdateListNode.RemoveFromList();
}

void Renderer::InitializeClass()
{
    // The int that comes with the transform message is ignored by the handler: TransformChanged
    // marks both the transform and the bounds, whatever part of the transform changed.
    Vorna::GameObject::RegisterMessageHandler(ClassID(Renderer), kTransformChanged, &OnRendererTransformChangedMessage,
                                              kIntMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(ClassID(Renderer), kLayerChanged, &OnLayerChangedMessage,
                                              kNoMessageParameter);
}

void Renderer::PostInitializeClass()
{
    Transform* identity = static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault));
    // On failure the static pointer stays null, and GetRenderTransform then falls through to the
    // GameObject's own Transform.
    if (identity == nullptr)
        return;
    identity->SetHideFlags(13);
    identity->Reset();
    s_IdentityTransform = identity;
    s_IdentityTransformID = identity->GetInstanceID();
}

void Renderer::CleanupClass()
{
    Transform* identity = s_IdentityTransform;
    // Cleared before the object is destroyed, so GetIdentityTransform cannot hand it out during or
    // after the destruction.
    s_IdentityTransform = nullptr;
    // The engine's quit deletes every live object before the classes are cleaned up.
    if (identity != nullptr && Object::IDToPointer(s_IdentityTransformID) == identity)
        DestroySingleObject(identity);
}

Transform* Renderer::GetIdentityTransform() { return s_IdentityTransform; }

Renderer* Renderer::FromBaseRenderer(BaseRenderer* renderer)
{
    // Intermediate renderers share the BaseRenderer part but are not Renderer objects, so the type
    // tag has to be tested before the downcast, which would otherwise yield a pointer to something
    // that is not there.
    if (renderer == nullptr || renderer->GetRendererType() == kRendererIntermediate)
        return nullptr;
    return static_cast<Renderer*>(renderer);
}

// ---------------------------------------------------------------- component operations

void Renderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Vorna::Component::AwakeFromLoad(mode);
    // With bit 0 of the mode clear, the stored flag is applied again, which takes a renderer that
    // no longer belongs out of the scene at once.
    if ((int(mode) & 1) == 0)
        SetVisible(m_Visible);
    // Runs for both kinds of mode. An active renderer is queued even if it already has a slot, so
    // that the next UpdateAllRenderers refreshes its bounds and layer from the loaded values; an
    // inactive one is unlinked.
    SetRendererListMembership(IsActive());
}

void Renderer::CheckConsistency()
{
    Vorna::Component::CheckConsistency();
    SyncSubsetIndices();
}

void Renderer::SmartReset()
{
    Vorna::Component::SmartReset();
    // ResizeMaterials keeps the front of the list: three materials shrink to the first one, and an
    // empty list gets one null entry.
    if (m_Materials.size() != 1)
        SetMaterialCount(1);
}

void Renderer::SupportedMessagesDidChange(int)
{
    // The argument is not used; the current mask is read from the GameObject. Without a slot there
    // is nothing to write, as UpdateSceneNode reads the same bit when the renderer joins.
    if (m_SceneHandle == -1)
        return;
    Vorna::GameObject* go = GetGameObjectPtr();
    const UInt32 supported = go != nullptr ? go->GetSupportedMessages() : 0u;
    GetScene().GetRendererNode(m_SceneHandle).wantsWillRenderObject = (supported & Vorna::kHasOnWillRenderObject) ? 1 : 0;
}

void Renderer::Deactivate(Vorna::DeactivateOperation)
{
    if (m_SceneHandle != -1)
        RemoveFromScene();
    // Needed even when there was no slot: a renderer may be queued and not yet registered, and
    // UpdateAllRenderers would still call it.
    m_UpdateListNode.RemoveFromList();
}

// ---------------------------------------------------------------- scene registration

bool Renderer::BelongsInScene() const { return m_Enabled && m_Visible && IsActive(); }

// Requires a valid scene handle; the callers test it.
void Renderer::RemoveFromScene()
{
    // The flag is read before the slot is given up. BecameInvisible comes last, so its listeners
    // meet a renderer whose handle is already -1.
    const bool wasVisible = IsVisibleInScene();
    GetScene().RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (wasVisible)
        BecameInvisible();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Passing the unchanged visible flag only triggers the comparison with the scene. Enabling a
    // hidden renderer therefore changes nothing there.
    SetVisible(m_Visible);
}

void Renderer::SetVisible(bool visible)
{
    m_Visible = visible;
    const bool belongs = BelongsInScene();
    // Already in step. A renderer that is hidden while queued but without a slot also returns here
    // and keeps its place in the queue; UpdateSceneRegistration then finds that it does not belong
    // and adds nothing.
    if (belongs == (m_SceneHandle != -1))
        return;
    if (belongs)
    {
        // No slot is taken yet. The handle stays -1 until UpdateAllRenderers calls
        // UpdateSceneRegistration.
        SetRendererListMembership(true);
        return;
    }
    RemoveFromScene();
    m_UpdateListNode.RemoveFromList();
    InvokeEvent(1);
}

void Renderer::UpdateSceneRegistration()
{
    if (BelongsInScene())
    {
        // The handle must be stored before UpdateSceneNode runs, which returns at once on -1. A
        // renderer that already has a slot keeps it and is just refreshed.
        if (m_SceneHandle == -1)
            m_SceneHandle = GetScene().AddRenderer(this);
        UpdateSceneNode();
    }
    else if (m_SceneHandle != -1)
        RemoveFromScene();
}

void Renderer::UpdateSceneNode()
{
    if (m_SceneHandle == -1)
        return;
    VornaScene& scene = GetScene();
    AABB bounds;
    GetWorldAABB(bounds);
    scene.SetRendererAABB(m_SceneHandle, bounds);
    SceneRendererSlot& slot = scene.GetRendererNode(m_SceneHandle);
    // The slot now holds bounds computed a moment ago, so an earlier dirty mark is out of date.
    slot.boundsDirty = 0;
    Vorna::GameObject* go = GetGameObjectPtr();
    const UInt32 supported = go != nullptr ? go->GetSupportedMessages() : 0u;
    slot.wantsWillRenderObject = (supported & Vorna::kHasOnWillRenderObject) ? 1 : 0;
    slot.layer = GetLayer();
    UpdateLODGroupInfo();
}

void Renderer::UpdateLODGroupInfo()
{
    if (m_SceneHandle == -1)
        return;
    int index = 0;
    UInt32 mask = 0;
    // Without a group, index 0 and mask 0 are written all the same, which wipes what a former
    // group left in the slot.
    if (m_LODGroup != nullptr)
        m_LODGroup->GetLODGroupIndexAndMask(*this, &index, &mask);
    SceneRendererSlot& slot = GetScene().GetRendererNode(m_SceneHandle);
    slot.lodGroupIndex = index;
    slot.lodMask = mask;
}

void Renderer::SetRendererListMembership(bool member)
{
    // A renderer that is already queued keeps its position, and a linked node is never pushed a
    // second time.
    if (member == m_UpdateListNode.IsInList())
        return;
    if (member)
        GetRendererUpdateList().push_back(m_UpdateListNode);
    else
        m_UpdateListNode.RemoveFromList();
}

void Renderer::SetSceneSlotDirty()
{
    // Without a slot no mark is needed, because UpdateSceneNode fills in the whole slot when the
    // renderer joins. The renderer's own dirty flags are set by the callers either way.
    if (m_SceneHandle != -1)
        GetScene().SetDirty(m_SceneHandle);
}

void Renderer::BoundsChanged()
{
    // The transform flag is left alone, so UpdateTransformInfo can keep its matrix and recompute
    // just the local box.
    m_BoundsDirty = true;
    SetSceneSlotDirty();
}

void Renderer::TransformChanged()
{
    m_TransformDirty = true;
    m_BoundsDirty = true;
    SetSceneSlotDirty();
}

void Renderer::LayerChanged()
{
    // Written straight through without queueing, since the layer has no effect on bounds. A
    // renderer without a slot picks up its layer on joining.
    if (m_SceneHandle != -1)
        GetScene().GetRendererNode(m_SceneHandle).layer = GetLayer();
}

namespace
{
RendererUpdateWaitFunction s_RendererUpdateWait = nullptr;
}

void SetRendererUpdateWaitFunction(RendererUpdateWaitFunction function)
{
    s_RendererUpdateWait = function;
}

void UpdateAllRenderers()
{
    if (s_RendererUpdateWait != nullptr)
        s_RendererUpdateWait();
    // The queued renderers move to a list of the pass, which is walked from its last element
    // to its first, each renderer unlinked before its call. A renderer that a call takes out
    // of the queue (deactivated or destroyed) leaves the pass's list and is not visited, and
    // one that a call queues waits in the queue for the next update.
    List& queue = GetRendererUpdateList();
    List pass;
    pass.append(queue);
    try
    {
        while (!pass.empty())
        {
            ListNode* node = pass.back();
            // Unlinking first lets the call queue the same renderer again. SkinnedMeshRenderer
            // does so to be visited next frame, and SetRendererListMembership would ignore the
            // request if the node still counted as linked here.
            node->RemoveFromList();
            static_cast<Renderer::UpdateListNode*>(node)->GetOwner()->UpdateSceneRegistration();
        }
    }
    catch (...)
    {
        // What the pass did not reach stays queued, ahead of what the calls queued.
        pass.append(queue);
        // Example: the pass still holds A and B, the call for C threw, and D was queued meanwhile.
        // The pass becomes A, B, D and then moves back into the emptied queue in that order. C was
        // unlinked before its call and is not put back.
        queue.append(pass);
        throw;
    }
}

size_t GetRendererUpdateListSize()
{
    size_t count = 0;
    List& list = GetRendererUpdateList();
    for (ListNode* node = list.front(); node != list.end(); node = node->GetNext())
        ++count;
    return count;
}

// ---------------------------------------------------------------- visibility

void Renderer::BecameVisible()
{
    // The flag is set before the event and the message go out, so listeners that ask the renderer
    // already read the new state. BecameInvisible does likewise.
    m_IsVisibleInScene = true;
    InvokeEvent(0);
    SendMessage(kBecameVisible);
}

void Renderer::BecameInvisible()
{
    m_IsVisibleInScene = false;
    SendMessage(kBecameInvisible);
    InvokeEvent(1);
}

int Renderer::GetLayer() const
{
    Vorna::GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->GetLayer() : 0;
}

// ---------------------------------------------------------------- materials

void Renderer::ResizeMaterials(size_t count)
{
    // Starts with null references and copies the part both lengths share: going from 3 to 2 drops
    // the last entry, from 2 to 4 adds two nulls.
    MaterialArray resized(count, PPtr<Material>());
    for (size_t i = 0; i < count && i < m_Materials.size(); ++i)
        resized[i] = m_Materials[i];
    m_Materials.swap(resized);
    // Must follow the swap, as it compares the subset list with the new material count.
    SyncSubsetIndices();
    BoundsChanged();
}

void Renderer::SyncSubsetIndices()
{
    // An empty list is a state of its own, meaning that each material draws the sub-mesh of its
    // own index, so it is not filled here.
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    // Kept entries stay and new ones get their own position, as GetSubsetIndex would answer for
    // them. Indices {4, 5} with three materials become {4, 5, 2}; with one material they become
    // {4}.
    IndexArray resized(m_Materials.size(), 0u);
    for (size_t i = 0; i < resized.size(); ++i)
        resized[i] = i < m_SubsetIndices.size() ? m_SubsetIndices[i] : UInt32(i);
    m_SubsetIndices.swap(resized);
    BoundsChanged();
}

bool Renderer::SetMaterial(PPtr<Material> material, int index)
{
    if (index < 0 || size_t(index) >= m_Materials.size())
    {
        ErrorString(kMaterialIndexOutOfRange);
        return false;
    }
    m_Materials[size_t(index)] = material;
    return true;
}

void Renderer::SetMaterialCount(int count)
{
    // A negative count is ignored without an error message.
    if (count < 0 || size_t(count) == m_Materials.size())
        return;
    ResizeMaterials(size_t(count));
}

PPtr<Material> Renderer::GetMaterial(int index) const
{
    // Precondition: index lies in 0 to GetMaterialCount() - 1.
    return PPtr<Material>(CheckedPPtrCast<Material>(m_Materials[size_t(index)]));
}

Material* Renderer::GetInstantiatedMaterial(int index, bool quiet)
{
    if (index < 0)
    {
        ErrorString(kMaterialIndexOutOfRange);
        return nullptr;
    }
    // An index past the end is allowed and reads as having no shared material.
    Material* shared = index < GetMaterialCount() ? CheckedPPtrCast<Material>(m_Materials[size_t(index)]) : nullptr;
    Material* instance = Material::GetInstantiatedMaterial(shared, this, quiet);
    // The slot already stands for this result, so neither the list nor its length is touched. This
    // also covers null for null.
    if (instance == shared)
        return instance;
    // The list grows only once there is an instance to store: with 2 materials and index 4 it
    // becomes 5 long, entries 2 and 3 being null.
    const size_t needed = size_t(index) + 1 > m_Materials.size() ? size_t(index) + 1 : m_Materials.size();
    if (needed != m_Materials.size())
        ResizeMaterials(needed);
    m_Materials[size_t(index)] = instance;
    return instance;
}

bool Renderer::SetSubsetIndex(int materialIndex, int subsetIndex)
{
    if (materialIndex < 0 || size_t(materialIndex) >= m_Materials.size())
    {
        ErrorString(kMaterialIndexOutOfRange);
        return false;
    }
    // The implied order is written out first, so that the other materials keep their sub-meshes.
    // With three materials, setting index 1 to 5 gives {0, 5, 2}. From then on the list is not
    // empty, and GetRenderTransform places the renderer as statically batched.
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = UInt32(i);
    }
    m_SubsetIndices[size_t(materialIndex)] = UInt32(subsetIndex);
    BoundsChanged();
    return true;
}

void Renderer::ClearSubsetIndices()
{
    // With the list empty, materials draw their own index again and GetRenderTransform returns the
    // GameObject's Transform.
    m_SubsetIndices.clear();
    BoundsChanged();
}

void Renderer::SetMaterialsAndSubsetIndices(const MaterialArray& materials, const IndexArray& subsetIndices)
{
    // Stores both lists as given, without matching their lengths or setting dirty flags.
    // SkinnedMeshRenderer calls TransformChanged later in the same load step.
    m_Materials = materials;
    m_SubsetIndices = subsetIndices;
}

// ---------------------------------------------------------------- placement

Transform& Renderer::GetRenderTransform() const
{
    // A non-empty subset list is the sign of static batching; the batch root alone does not count.
    if (!m_SubsetIndices.empty())
    {
        Transform* root = CheckedPPtrCast<Transform>(m_StaticBatchRoot);
        if (root != nullptr)
            return *root;
        if (s_IdentityTransform != nullptr)
            return *s_IdentityTransform;
    }
    // Requires a GameObject with a Transform, since the result is dereferenced.
    return *GetGameObject().QueryComponent<Transform>();
}

Matrix4x4f Renderer::GetWorldToLocalMatrix() const { return GetRenderTransform().GetWorldToLocalMatrix(); }
Matrix4x4f Renderer::GetLocalToWorldMatrix() const { return GetRenderTransform().GetLocalToWorldMatrix(); }

void Renderer::UpdateTransformInfo()
{
    Transform& transform = GetRenderTransform();
    RendererTransformRecord& info = m_TransformInfo;
    if (m_TransformDirty)
    {
        info.invScale = 1.0f;
        info.transformType = int(transform.CalculateTransformMatrix(info.worldMatrix));
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    // Comes before the scale is split off below, because that step overwrites worldMatrix.
    TransformAABB(info.localAABB, info.worldMatrix, info.worldAABB);
    if (info.transformType != kNoScaleTransform)
    {
        Matrix4x4f scaleOnly;
        float uniformScale = 1.0f;
        const int type = int(transform.CalculateTransformMatrixDisableNonUniformScale(info.worldMatrix, scaleOnly, uniformScale));
        // A uniform scale of 2 gives an inverse scale of 0.5.
        info.invScale = 1.0f / uniformScale;
        if (type & kNonUniformScaleTransform)
        {
            // The local box is computed afresh because it may hold the scaled box of an earlier
            // call, and scaling that again would compound. With scaleOnly of (1, 2, 3), an extent
            // of (1, 1, 1) then becomes (1, 2, 3).
            UpdateLocalAABB();
            AABB scaled;
            TransformAABB(info.localAABB, scaleOnly, scaled);
            info.localAABB = scaled;
        }
    }
}

// ---------------------------------------------------------------- lighting

void Renderer::SetLightmapTilingOffset(const Vector4f& st)
{
    if (st.x == m_LightmapTilingOffset.x && st.y == m_LightmapTilingOffset.y && st.z == m_LightmapTilingOffset.z &&
        st.w == m_LightmapTilingOffset.w)
        return;
    m_LightmapTilingOffset = st;
}

Vector3f Renderer::GetLightProbeInterpolationPosition(const RendererTransformRecord* record)
{
    Transform* anchor = CheckedPPtrCast<Transform>(m_LightProbeAnchor);
    if (anchor != nullptr)
        return anchor->GetPosition();
    // A record's box is used as it stands; the finite test applies to the box computed below.
    if (record != nullptr)
        return record->worldAABB.GetCenter();
    AABB bounds;
    GetWorldAABB(bounds);
    return IsFiniteBox(bounds) ? bounds.GetCenter() : Vector3f(0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------- properties

MaterialPropertyBlock& Renderer::GetPropertyBlock()
{
    if (m_CustomProperties == nullptr)
        m_CustomProperties = VORNA_NEW(MaterialPropertyBlock, kMemRenderer)();
    return *m_CustomProperties;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    ClearPropertyBlock();
    m_CustomProperties = VORNA_NEW(MaterialPropertyBlock, kMemRenderer)(block);
}

void Renderer::ClearPropertyBlock()
{
    VORNA_DELETE(m_CustomProperties, kMemRenderer);
    // Null tells GetPropertyBlock to make a new block, and drawing code to set no extra
    // properties.
    m_CustomProperties = nullptr;
}

// ---------------------------------------------------------------- bounds of a GameObject

namespace
{
// The GameObject's renderer when it counts for its bounds: active and visible (enabled or not).
Renderer* BoundsRenderer(Vorna::GameObject& gameObject)
{
    Renderer* renderer = static_cast<Renderer*>(gameObject.QueryComponentImplementation(ClassID(Renderer)));
    if (renderer == nullptr || !renderer->IsActive() || !renderer->GetVisible())
        return nullptr;
    return renderer;
}
}  // namespace

bool CalculateLocalAABB(Vorna::GameObject& gameObject, AABB* result)
{
    if (Renderer* renderer = BoundsRenderer(gameObject))
    {
        AABB world;
        // The box itself is not used. The call stands before the reads of the transform record
        // below, which need current values.
        renderer->GetWorldAABB(world);
        Matrix4x4f m = gameObject.QueryComponent<Transform>()->GetWorldToLocalMatrix();
        // Maps from the space of the renderer's record to that of the GameObject. For an unscaled
        // renderer placed by its own Transform the two cancel out and the local box comes through
        // unchanged; for a batched one the product carries the offset between root and GameObject.
        m *= renderer->GetTransformInfo().worldMatrix;
        TransformAABB(renderer->GetTransformInfo().localAABB, m, *result);
        return true;
    }
    *result = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    return false;
}

bool CalculateWorldAABB(Vorna::GameObject& gameObject, AABB* result)
{
    if (Renderer* renderer = BoundsRenderer(gameObject))
    {
        renderer->GetWorldAABB(*result);
        return true;
    }
    *result = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    return false;
}

// ---------------------------------------------------------------- registration

void RegisterRendererClasses()
{
    // Filled in by hand because Renderer brings its own set-up and clean-up functions. Pipeline
    // has none and takes the plain registration.
    ClassRegistrationEntry entry;
    entry.classID = Renderer::GetClassIDStatic();
    entry.registerClass = &RegisterClassWithTransferSlots<Renderer>;
    entry.initializeClass = &Renderer::InitializeClass;
    entry.postInitializeClass = &Renderer::PostInitializeClass;
    entry.cleanupClass = &Renderer::CleanupClass;
    SetClassRegistration(entry);
    SetClassRegistrationWithTransferSlots<Pipeline>();
}

INSTANTIATE_TEMPLATE_TRANSFER(Renderer)
