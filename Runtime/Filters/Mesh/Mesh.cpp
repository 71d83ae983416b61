// The mesh model: construction, clean-up, users, Clear, the per-owner copy, the
// class registration.
#include "Runtime/Filters/Mesh/Mesh.h"
#include <type_traits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"

// Builds and tears down a mesh, tells its users about changes and makes the per-owner copy.
// Teardown and Clear both start by waiting on the recorded CPU fence, since a reader on another
// thread may still hold the data they free. Users sit in two lists: object users get messages
// through their owners, while intermediate users are unlinked and called back once when the mesh
// goes. Edits set the dirty flags that say what the next upload has to send.
IMPLEMENT_CLASS(Mesh)

Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_MeshCompression(0), m_StreamCompression(0), m_IsReadable(true), m_KeepVertices(false),
      m_KeepIndices(false), m_MeshUsageFlags(0), m_IndexBuffer(kMemVertexData), m_SubMeshes(kMemGeometry),
      m_BindPose(kMemGeometry), m_ShapeVertices(kMemGeometry), m_CachedBonesAABB(kMemGeometry), m_Skin(kMemGeometry),
      m_CachedSkin2(kMemGeometry), m_CachedSkin1(kMemGeometry), m_MaxBoneIndex(-1), m_MinBoneIndex(0),
      m_LocalAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), m_CpuFence(0), m_CpuFencePending(false), m_InstantiatedFor(0),
      m_VBO(nullptr), m_ChannelsInVBO(0), m_VerticesDirty(true), m_IndicesDirty(true), m_IsDynamic(false),
      m_HideFromRuntimeStats(false), m_ColorsSwapped(false)
{
    // Sub-mesh 0 exists from the start, and Clear restores the same state.
    m_SubMeshes.push_back(SubMesh());
}

// The lists unlink the remaining user nodes as they go.
Mesh::~Mesh() { CleanupUsersAndBuffer(); }

// Shared by the destructor and MainThreadCleanup, so it may run twice: by then no fence is
// pending, the intermediate list is empty and m_VBO is null.
void Mesh::CleanupUsersAndBuffer()
{
    WaitOnRenderThreadUse();
    NotifyObjectUsers(kDidDeleteMesh);
    while (!m_IntermediateUsers.empty())
    {
        IntermediateMeshUser* user = static_cast<IntermediateMeshUser*>(m_IntermediateUsers.front());
        // Unlinked before the callback, so the loop moves on without relying on OnMeshDeleted to
        // do it; the node is not touched afterwards.
        user->RemoveFromList();
        user->OnMeshDeleted();
    }
    m_CollisionMesh.Release();
    if (m_VBO != nullptr)
    {
        GetGfxDevice().DeleteVBO(m_VBO);
        m_VBO = nullptr;
    }
}

bool Mesh::MainThreadCleanup()
{
    CleanupUsersAndBuffer();
    return true;
}

int Mesh::GetRuntimeMemorySize() const
{
    return Super::GetRuntimeMemorySize() + (m_VBO != nullptr ? m_VBO->GetRuntimeMemorySize() : 0);
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    MessageData data;
    const ListNode* end = m_ObjectUsers.end();
    for (ListNode* node = m_ObjectUsers.front(); node != end;)
    {
        // Read the next node first: the receiver may unlink its own.
        ListNode* next = node->GetNext();
        Object* owner = static_cast<MeshUserNode*>(node)->GetOwner();
        if (owner != nullptr)
            Vorna::GameObject::SendMessageDirect(*owner, message, data);
        node = next;
    }
}

// Holds a single fence: a later call replaces the earlier value.
void Mesh::SetCpuFence(UInt32 fence)
{
    m_CpuFence = fence;
    m_CpuFencePending = true;
}

void Mesh::WaitOnRenderThreadUse()
{
    // The flag, not the fence's value, decides whether to wait, so several edits in a row wait
    // once per recorded fence.
    if (!m_CpuFencePending)
        return;
    if (IsGfxDevice())
        GetGfxDevice().WaitOnCPUFence(m_CpuFence);
    m_CpuFencePending = false;
}

void Mesh::Clear(bool keepVertexLayout)
{
    WaitOnRenderThreadUse();
    // Read before the vertex data is dropped; afterwards the mask could be 0 and the vertices
    // would not be marked for upload.
    const UInt32 oldChannels = GetAvailableChannels();
    m_SubMeshes.clear();
    m_SubMeshes.push_back(SubMesh());
    m_Shapes.clear();
    m_IndexBuffer.clear();
    if (GetVertexCount() != 0)
    {
        if (keepVertexLayout)
            ResizeVertices(0, oldChannels);
        else
        {
            // The swap moves bytes and channel records into a local that dies with this block.
            VertexData empty;
            m_VertexData.Swap(empty);
        }
    }
    m_Skin.clear();
    m_ColorsSwapped = false;
    ClearSkinCaches();
    m_VerticesDirty |= oldChannels != 0;
    m_IndicesDirty = true;
    NotifyObjectUsers(kDidModifyMesh);
}

Mesh* InstantiateMesh(Mesh* shared, Object* owner)
{
    // No owner gives ID 0, which is also the initial m_InstantiatedFor, so a mesh that is nobody's
    // copy is returned as it is.
    const int ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    if (shared != nullptr && shared->GetInstantiatedFor() == ownerID)
        return shared;
    if (!IsWorldPlaying())
        ErrorStringObject("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. "
                          "Please use MeshFilter.sharedMesh instead.",
                          ownerID);
    Mesh* copy = static_cast<Mesh*>(Mesh::PRODUCE(MemLabelId(kMemBaseObjectId), kCreateObjectDefault));
    if (copy == nullptr)
        return nullptr;
    Object::AllocateAndAssignInstanceID(copy);
    if (shared == nullptr)
    {
        copy->SetName(owner != nullptr ? owner->GetName() : "");
        copy->SetInstantiatedFor(ownerID);
        copy->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return copy;
    }
    CopySerialized(*shared, *copy);
    // Named after the copy so that nothing copied from shared replaces the name: "Rock" becomes
    // "Rock Instance". The owner ID makes the next call return this mesh.
    copy->SetName((EngineString(shared->GetName()) + " Instance").c_str());
    copy->SetInstantiatedFor(ownerID);
    return copy;
}

void RegisterMeshClass()
{
    SetClassRegistrationWithTransferSlots<Mesh>();
}
