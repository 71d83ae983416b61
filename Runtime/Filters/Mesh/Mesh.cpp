// The mesh model: construction, clean-up, users, Clear, the per-owner copy, the
// plain serialized form and the class registration.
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

IMPLEMENT_CLASS(Mesh)

Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_MeshCompression(0), m_StreamCompression(0), m_IsReadable(true), m_KeepVertices(false),
      m_KeepIndices(false), m_MeshUsageFlags(0), m_IndexBuffer(kMemVertexData), m_SubMeshes(kMemGeometry),
      m_BindPose(kMemGeometry), m_ShapeVertices(kMemGeometry), m_CachedBonesAABB(kMemGeometry), m_Skin(kMemGeometry),
      m_CachedSkin2(kMemGeometry), m_CachedSkin1(kMemGeometry), m_MaxBoneIndex(-1),
      m_LocalAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), m_CpuFence(0), m_CpuFencePending(false), m_InstantiatedFor(0),
      m_VBO(nullptr), m_ChannelsInVBO(0), m_VerticesDirty(true), m_IndicesDirty(true), m_IsDynamic(false),
      m_HideFromRuntimeStats(false), m_ColorsSwapped(false)
{
    m_SubMeshes.push_back(SubMesh());
}

// The lists unlink the remaining user nodes as they go.
Mesh::~Mesh() { CleanupUsersAndBuffer(); }

void Mesh::CleanupUsersAndBuffer()
{
    WaitOnRenderThreadUse();
    NotifyObjectUsers(kDidDeleteMesh);
    while (!m_IntermediateUsers.empty())
    {
        IntermediateMeshUser* user = static_cast<IntermediateMeshUser*>(m_IntermediateUsers.front());
        user->RemoveFromList();
        user->OnMeshDeleted();
    }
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

void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ClearSkinCaches();
    FormatVertices();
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

void Mesh::SetCpuFence(UInt32 fence)
{
    m_CpuFence = fence;
    m_CpuFencePending = true;
}

void Mesh::WaitOnRenderThreadUse()
{
    if (!m_CpuFencePending)
        return;
    if (IsGfxDevice())
        GetGfxDevice().WaitOnCPUFence(m_CpuFence);
    m_CpuFencePending = false;
}

void Mesh::Clear(bool keepVertexLayout)
{
    WaitOnRenderThreadUse();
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
    copy->SetName((EngineString(shared->GetName()) + " Instance").c_str());
    copy->SetInstantiatedFor(ownerID);
    return copy;
}

// ---------------------------------------------------------------- serialized form

template<class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    transfer.Transfer(topology, "topology");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(localAABB, "localAABB");
}

template<class TransferFunction>
void BoneInfluence::Transfer(TransferFunction& transfer)
{
    static const char* const kWeights[4] = { "weight[0]", "weight[1]", "weight[2]", "weight[3]" };
    static const char* const kIndices[4] = { "boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]" };
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(weight[i], kWeights[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(boneIndex[i], kIndices[i]);
}

template<class TransferFunction>
void MeshBlendShape::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(aabbMinDelta, "aabbMinDelta");
    transfer.Transfer(aabbMaxDelta, "aabbMaxDelta");
    transfer.Transfer(hasNormals, "hasNormals");
    transfer.Transfer(hasTangents, "hasTangents");
}

template<class TransferFunction>
void MeshBlendShapeVertex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertex, "vertex");
    transfer.Transfer(normal, "normal");
    transfer.Transfer(tangent, "tangent");
    transfer.Transfer(index, "index");
}

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    // Colours are stored r, g, b, a.
    const bool swappedColors = m_ColorsSwapped;
    if (swappedColors)
        SwapColorBytes();
    transfer.Transfer(m_SubMeshes, "m_SubMeshes", kMetaHidden);
    transfer.Transfer(m_Shapes, "m_Shapes", kMetaHidden);
    transfer.Align();
    transfer.Transfer(m_ShapeVertices, "m_ShapeVertices", kMetaHidden);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", kMetaHidden);
    transfer.Transfer(m_StreamCompression, "m_StreamCompression", kMetaHidden);
    transfer.Transfer(m_IsReadable, "m_IsReadable", kMetaHidden);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kMetaHidden);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kMetaHidden);
    transfer.Align();
    // Index bytes and the vertex block travel in the file's byte order. Readers of the other order swap
    // after reading; the safe reader also before, so that a field the stored data lacks keeps its order.
    // The byte-swapping writer swaps around writing and leaves the mesh as it was.
    const bool swapWriter = std::is_same<TransferFunction, StreamedBinaryWrite<true> >::value;
    const bool swapBytes = (transfer.IsReading() && transfer.ConvertEndianess()) || swapWriter;
    const bool swapTwice = swapBytes && (TransferFunction::IsReadingBackwardsCompatible() || swapWriter);
    if (swapTwice)
        SwapIndexBytes();
    transfer.Transfer(m_IndexBuffer, "m_IndexBuffer", kMetaHidden);
    if (swapBytes)
        SwapIndexBytes();
    transfer.Transfer(m_Skin, "m_Skin", kMetaHidden);
    transfer.Transfer(m_BindPose, "m_BindPose", kMetaHidden);
    if (swapTwice)
        m_VertexData.SwapEndianness();
    transfer.Transfer(m_VertexData, "m_VertexData", kMetaHidden);
    if (swapBytes)
        m_VertexData.SwapEndianness();
    transfer.Align();
    if (swappedColors)
    {
        SwapColorBytes();
        m_ColorsSwapped = true;
    }
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kMetaHidden);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMetaHidden);
}

INSTANTIATE_TEMPLATE_TRANSFER(Mesh)

void RegisterMeshClass()
{
    SetClassRegistrationWithTransferSlots<Mesh>();
}
