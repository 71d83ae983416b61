// Mesh bone weights, bind poses and the skin caches.
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Utilities/LogAssert.h"

// Stores a mesh's bone weights, bind poses and blend shapes, and derives skinning data from them
// on demand. The getters for reduced influences, bone boxes and the bone index range fill a cached
// member on first use and return it afterwards, so they are not const. SetBoneWeights and
// CopyForBaking therefore call ClearSkinCaches when they replace or drop m_Skin, and the next
// request computes from the new weights. Both of them, and SetBlendShapes, also call
// WaitOnRenderThreadUse before they change mesh data.
bool Mesh::SetBoneWeights(const BoneInfluence* weights, UInt32 count)
{
    WaitOnRenderThreadUse();
    ClearSkinCaches();
    if (count != 0)
    {
        // A wrong count leaves the old m_Skin in place. The caches emptied above are then refilled
        // from it on the next request.
        if (count != GetVertexCount())
        {
            ErrorString("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.");
            return false;
        }
        m_Skin.assign(weights, weights + count);
        NotifyObjectUsers(kDidModifyMesh);
        m_CachedBonesAABB.clear();
    }
    else
        m_Skin.clear();
    FormatVertices();
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* poses, UInt32 count)
{
    m_BindPose.assign(poses, poses + count);
}

// The element type behind the returned pointer depends on the argument: bare bone indices for 1,
// BoneInfluence2 for 2, BoneInfluence for 4. Any other count, such as 3, and a mesh without skin
// give null. The mesh owns the memory, so changing the weights invalidates the pointer.
const void* Mesh::GetBoneInfluences(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 1:
        if (m_CachedSkin1.empty())
        {
            m_CachedSkin1.resize_uninitialized(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
                m_CachedSkin1[i] = m_Skin[i].boneIndex[0];
        }
        return m_CachedSkin1.data();
    case 2:
        if (m_CachedSkin2.empty())
        {
            m_CachedSkin2.resize_uninitialized(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
            {
                const BoneInfluence& in = m_Skin[i];
                BoneInfluence2& out = m_CachedSkin2[i];
                // Dropping slots 2 and 3 loses weight, so the rest is scaled back to a sum of 1:
                // 0.5 and 0.3 become 0.625 and 0.375.
                const float sum = in.weight[0] + in.weight[1];
                // Two zero weights give all the weight to the first bone instead of dividing by 0.
                out.weight[0] = sum != 0.0f ? in.weight[0] / sum : 1.0f;
                out.weight[1] = sum != 0.0f ? in.weight[1] / sum : 0.0f;
                out.boneIndex[0] = in.boneIndex[0];
                out.boneIndex[1] = in.boneIndex[1];
            }
        }
        return m_CachedSkin2.data();
    case 4:
        return m_Skin.data();
    default:
        return nullptr;
    }
}

const Mesh::BoneBoundsContainer& Mesh::GetCachedBonesBounds()
{
    const size_t bones = m_BindPose.size();
    if (m_CachedBonesAABB.size() == bones)
        return m_CachedBonesAABB;
    const size_t old = m_CachedBonesAABB.size();
    m_CachedBonesAABB.resize_uninitialized(bones);
    for (size_t b = old; b < bones; ++b)
        m_CachedBonesAABB[b].Init();
    // Without positions no vertex is visited, and new boxes stay as Init left them.
    const size_t vertices = m_VertexData.HasChannel(kShaderChannelVertex) ? std::min<size_t>(m_Skin.size(), GetVertexCount()) : 0;
    StrideIterator<Vector3f> position = GetVertexBegin();
    for (size_t v = 0; v < vertices; ++v, ++position)
        for (int k = 0; k < 4; ++k)
        {
            const int bone = m_Skin[v].boneIndex[k];
            // A weighted index outside the bind poses has no box to grow.
            if (m_Skin[v].weight[k] > 0.0f && bone >= 0 && size_t(bone) < bones)
                m_CachedBonesAABB[size_t(bone)].Encapsulate(m_BindPose[size_t(bone)].MultiplyPoint3(*position));
        }
    return m_CachedBonesAABB;
}

int Mesh::GetMaxBoneIndex()
{
    // -1 means not scanned yet. The scan starts at 0, so an unskinned mesh reports 0, and indices
    // 3 and 5 give maximum 5 and minimum 0; only a negative index lowers the minimum.
    if (m_MaxBoneIndex != -1)
        return m_MaxBoneIndex;
    m_MaxBoneIndex = 0;
    m_MinBoneIndex = 0;
    for (const BoneInfluence& influence : m_Skin)
        for (int k = 0; k < 4; ++k)
        {
            m_MaxBoneIndex = std::max(m_MaxBoneIndex, influence.boneIndex[k]);
            m_MinBoneIndex = std::min(m_MinBoneIndex, influence.boneIndex[k]);
        }
    return m_MaxBoneIndex;
}

int Mesh::GetMinBoneIndex()
{
    // Called for its side effect: the scan sets both ends of the range.
    GetMaxBoneIndex();
    return m_MinBoneIndex;
}

void Mesh::ClearSkinCaches()
{
    m_CachedBonesAABB.clear();
    m_CachedSkin2.clear();
    m_CachedSkin1.clear();
    m_MaxBoneIndex = -1;
}

bool Mesh::SetBlendShapes(const BlendShapeContainer& shapes, const dynamic_array<MeshBlendShapeVertex>& vertices)
{
    // Both checks run before any change, so a rejected call leaves the mesh as it was.
    for (const MeshBlendShape& shape : shapes)
        if (UInt64(shape.firstVertex) + shape.vertexCount > vertices.size())
        {
            ErrorStringObject("A blend shape lies outside the blend-shape vertices", GetInstanceID());
            return false;
        }
    for (const MeshBlendShapeVertex& v : vertices)
        if (v.index < 0 || UInt32(v.index) >= GetVertexCount())
        {
            ErrorStringObject("A blend-shape vertex refers past the vertices", GetInstanceID());
            return false;
        }
    WaitOnRenderThreadUse();
    m_Shapes = shapes;
    m_ShapeVertices.assign(vertices.begin(), vertices.end());
    FormatVertices();
    NotifyObjectUsers(kDidModifyMeshBlendShapeCount);
    return true;
}

void Mesh::CopyForBaking(const Mesh& source)
{
    WaitOnRenderThreadUse();
    m_Skin.clear();
    ClearSkinCaches();
    const VertexData& from = source.m_VertexData;
    m_VertexData.Resize(from.GetVertexCount(), from.GetChannelMask(), from.GetStreamsLayout(), from.GetChannelsLayout());
    if (from.GetDataPtr() != nullptr && m_VertexData.GetDataPtr() != nullptr &&
        m_VertexData.GetDataSize() == from.GetDataSize())
        std::memcpy(m_VertexData.GetDataPtr(), from.GetDataPtr(), from.GetDataSize());
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    // The flag describes the byte order of the colours just copied, so it has to travel with them.
    m_ColorsSwapped = source.m_ColorsSwapped;
    m_VerticesDirty = true;
    m_IndicesDirty = true;
}
