// The serialized "Mesh": the records, the current layout (version 8), the legacy layout, the
// compressed form, the conversions of older stored versions and the checks of read data.
#include <algorithm>
#include <type_traits>
#include <vector>
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Records of class versions 1 and 2, read only by the safe reader.
struct StoredFace
{
    UInt16 v1 = 0, v2 = 0, v3 = 0;
    static const char* GetTypeString() { return "Face"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v1, "v1");
        transfer.Transfer(v2, "v2");
        transfer.Transfer(v3, "v3");
    }
};

struct StoredMeshData
{
    // These records live only while FinishReading converts them, hence the temporary memory label
    // on their containers.
    dynamic_array<StoredFace> faces = dynamic_array<StoredFace>(kMemGeometryTemp);
    dynamic_array<UInt16> strips = dynamic_array<UInt16>(kMemGeometryTemp);
    int triangleCount = 0;
    static const char* GetTypeString() { return "MeshData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(faces, "faces");
        transfer.Transfer(strips, "strips");
        transfer.Transfer(triangleCount, "triangleCount");
    }
};

struct StoredLOD
{
    std::vector<StoredMeshData, stl_allocator<StoredMeshData, kMemGeometryTempId> > m_MeshData;
    static const char* GetTypeString() { return "LOD"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MeshData, "m_MeshData");
    }
};
typedef std::vector<StoredLOD, stl_allocator<StoredLOD, kMemGeometryTempId> > StoredLODs;

struct StoredTangent
{
    Vector3f normal = Vector3f(0, 0, 0);
    Vector3f tangent = Vector3f(0, 0, 0);
    // Ends up as the w component of the mesh's tangent channel.
    float handedness = 0;
    static const char* GetTypeString() { return "Tangent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(handedness, "handedness");
    }
};

template<class T>
void CopyArray(const dynamic_array<T>& from, StrideIterator<T> to, UInt32 vertexCount)
{
    // A stored array may be shorter or longer than the vertex count. The smaller size wins, so an
    // empty array writes nothing and its iterator is never dereferenced.
    const size_t count = std::min<size_t>(from.size(), vertexCount);
    for (size_t i = 0; i < count; ++i, ++to)
        *to = from[i];
}

// Channel masks hold one bit per shader channel; this gives the bit of a single channel.
UInt32 Bit(int channel) { return 1u << channel; }
}  // namespace

// ---------------------------------------------------------------- records

template<class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    if (transfer.GetFlags() & kTransferLegacyMeshLayout)
    {
        // No version; a strip flag and a triangle count (ignored on reading) stand for the topology.
        UInt32 isTriStrip = topology == kTopologyTriangleStrip ? 1 : 0;
        // A strip of 5 indices holds 3 triangles, a list of 9 also holds 3. The test for more than
        // 2 keeps the unsigned subtraction from wrapping on a strip of 0 or 1 indices.
        UInt32 triangleCount = isTriStrip ? (indexCount > 2 ? indexCount - 2 : 0) : indexCount / 3;
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
        transfer.Transfer(triangleCount, "triangleCount");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
        if (transfer.IsReading())
            topology = isTriStrip != 0 ? kTopologyTriangleStrip : kTopologyTriangles;
        return;
    }
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    transfer.Transfer(topology, "topology");
    // Version 1 stored a strip flag where version 2 stores the topology, so the flag is read
    // separately and overrides whatever topology held.
    if (transfer.IsOldVersion(1))
    {
        UInt32 isTriStrip = 0;
        transfer.Transfer(isTriStrip, "isTriStrip");
        topology = isTriStrip != 0 ? kTopologyTriangleStrip : kTopologyTriangles;
    }
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(localAABB, "localAABB");
}

template<class TransferFunction>
void BoneInfluence::Transfer(TransferFunction& transfer)
{
    // Each slot is a field of its own, with the brackets as part of its name. All four weights
    // precede the four indices, and changing names or order changes the stored format.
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

// ---------------------------------------------------------------- the mesh

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A mesh refers to no other object.
    if (TransferFunction::IsRemapPPtrTransfer())
        return;
    if (transfer.GetFlags() & kTransferLegacyMeshLayout)
    {
        TransferLegacyLayout(transfer);
        return;
    }
    // The calls below define the stored layout: their order, names and Align calls have to stay in
    // step with data already written. The version number selects the conversions for older data
    // further down.
    transfer.SetVersion(8);
    // Colours are stored r, g, b, a.
    const bool swappedColors = m_ColorsSwapped;
    // The swaps before and after the geometry form a pair. On writing, the file gets r, g, b, a
    // and the mesh ends in its former order. On reading, the second swap brings the newly read
    // colours into the order that the restored flag announces.
    if (swappedColors)
    {
        SwapColorBytes();
        m_ColorsSwapped = false;
    }
    transfer.Transfer(m_SubMeshes, "m_SubMeshes", kMetaHidden);
    transfer.Transfer(m_Shapes, "m_Shapes", kMetaHidden);
    transfer.Align();
    transfer.Transfer(m_ShapeVertices, "m_ShapeVertices", kMetaHidden);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", kMetaHidden);
    // Clearing the value sends such data through the uncompressed branch of TransferGeometry and
    // keeps TransferCompressedMesh from decompressing. It has to happen before both calls.
    if (transfer.IsVersionSmallerOrEqual(3))
        m_MeshCompression = 0;
    transfer.Transfer(m_StreamCompression, "m_StreamCompression", kMetaHidden);
    transfer.Transfer(m_IsReadable, "m_IsReadable", kMetaHidden);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kMetaHidden);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kMetaHidden);
    transfer.Align();
    TransferGeometry(transfer, false);
    transfer.Align();
    TransferCompressedMesh(transfer);
    if (swappedColors)
    {
        SwapColorBytes();
        m_ColorsSwapped = true;
    }
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kMetaHidden);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMetaHidden);
    // Runs last because its checks and conversions need the geometry, whether read directly or
    // decompressed. Versions up to 7 may still hold triangle strips, which the second argument
    // asks to convert.
    if (transfer.IsReading())
        FinishReading(transfer, transfer.IsVersionSmallerOrEqual(7));
}

template<class TransferFunction>
void Mesh::TransferLegacyLayout(TransferFunction& transfer)
{
    // This layout counts its own versions up to 6. It has no blend shapes, stream compression or
    // readability flags, so those members are neither written nor read here.
    transfer.SetVersion(6);
    // Colours go back to r, g, b, a and stay so.
    if (m_ColorsSwapped)
    {
        SwapColorBytes();
        m_ColorsSwapped = false;
    }
    transfer.Transfer(m_SubMeshes, "m_SubMeshes", kMetaHidden);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", kMetaHidden);
    if (transfer.IsVersionSmallerOrEqual(3))
        m_MeshCompression = 0;
    transfer.Align();
    TransferGeometry(transfer, true);
    transfer.Align();
    TransferCompressedMesh(transfer, true);
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kMetaHidden);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMetaHidden);
    // Strips are converted at any version here, since the legacy sub-mesh record can still
    // describe them.
    if (transfer.IsReading())
        FinishReading(transfer, true);
}

template<class TransferFunction>
void Mesh::TransferGeometry(TransferFunction& transfer, bool legacy)
{
    // m_MeshCompression must already be final, because it alone decides which branch interprets
    // the fields. In this branch, empty temporaries stand in for the mesh's own arrays, so the
    // fields keep their places while the real data goes through TransferCompressedMesh. What is
    // read into them is dropped.
    if (m_MeshCompression != 0)
    {
        // Everything but the bind poses travels in the compressed record.
        IndexContainer indices(kMemGeometryTemp);
        BoneInfluenceContainer skin(kMemGeometryTemp);
        transfer.Transfer(indices, "m_IndexBuffer", kMetaHidden);
        if (legacy)
        {
            dynamic_array<Vector3f> vertices(kMemGeometryTemp), normals(kMemGeometryTemp);
            dynamic_array<Vector2f> uv(kMemGeometryTemp), uv1(kMemGeometryTemp);
            dynamic_array<Vector4f> tangents(kMemGeometryTemp);
            dynamic_array<PackedColor32> colors(kMemGeometryTemp);
            transfer.Transfer(vertices, "m_Vertices", kMetaHidden);
            transfer.Transfer(skin, "m_Skin", kMetaHidden);
            transfer.Transfer(m_BindPose, "m_BindPose", kMetaHidden);
            transfer.Transfer(uv, "m_UV", kMetaHidden);
            transfer.Transfer(uv1, "m_UV1", kMetaHidden);
            transfer.Transfer(tangents, "m_Tangents", kMetaHidden);
            transfer.Transfer(normals, "m_Normals", kMetaHidden);
            transfer.Transfer(colors, "m_Colors", kMetaHidden);
            return;
        }
        // An empty vertex block fills the field, and m_VertexData itself stays untouched until
        // decompression.
        VertexData vertices;
        transfer.Transfer(skin, "m_Skin", kMetaHidden);
        transfer.Transfer(m_BindPose, "m_BindPose", kMetaHidden);
        transfer.Transfer(vertices, "m_VertexData", kMetaHidden);
        return;
    }
    // Index bytes and the vertex block travel in the file's byte order. Readers of the other order swap
    // after reading; the safe reader also before, so that a field the stored data lacks keeps its order.
    // The byte-swapping writer swaps around writing and leaves the mesh as it was.
    const bool swapWriter = std::is_same<TransferFunction, StreamedBinaryWrite<true> >::value;
    // An index 0x0102 read from a file of the other order arrives as 0x0201, and one swap after
    // reading mends it. The safe reader and the swapping writer swap twice: a field that is not
    // overwritten, or is only written out, goes 0x0102, 0x0201, 0x0102 and ends unchanged.
    const bool swapBytes = (transfer.IsReading() && transfer.ConvertEndianess()) || swapWriter;
    const bool swapTwice = swapBytes && (TransferFunction::IsReadingBackwardsCompatible() || swapWriter);
    if (swapTwice)
        SwapIndexBytes();
    transfer.Transfer(m_IndexBuffer, "m_IndexBuffer", kMetaHidden);
    if (swapBytes)
        SwapIndexBytes();
    transfer.Transfer(m_Skin, "m_Skin", kMetaHidden);
    transfer.Transfer(m_BindPose, "m_BindPose", kMetaHidden);
    // Up to version 5 each channel was an array of its own. The return comes before the first swap
    // of m_VertexData, so the block is never left swapped only once.
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        TransferChannelArrays(transfer);
        return;
    }
    if (swapTwice)
        m_VertexData.SwapEndianness();
    transfer.Transfer(m_VertexData, "m_VertexData", kMetaHidden);
    if (swapBytes)
        m_VertexData.SwapEndianness();
}

template<class TransferFunction>
void Mesh::TransferChannelArrays(TransferFunction& transfer)
{
    dynamic_array<Vector3f> vertices(kMemGeometryTemp), normals(kMemGeometryTemp);
    dynamic_array<Vector2f> uv(kMemGeometryTemp), uv1(kMemGeometryTemp);
    dynamic_array<Vector4f> tangents(kMemGeometryTemp);
    dynamic_array<PackedColor32> colors(kMemGeometryTemp);
    transfer.Transfer(vertices, "m_Vertices", kMetaHidden);
    transfer.Transfer(uv, "m_UV", kMetaHidden);
    transfer.Transfer(uv1, "m_UV1", kMetaHidden);
    transfer.Transfer(tangents, "m_Tangents", kMetaHidden);
    transfer.Transfer(normals, "m_Normals", kMetaHidden);
    transfer.Transfer(colors, "m_Colors", kMetaHidden);
    // A transfer that does not read leaves the local arrays empty. Going on would resize the mesh
    // to 0 vertices.
    if (!transfer.IsReading())
        return;
    // A channel exists in the new vertex block only if its stored array has entries, so a mesh
    // with positions and one UV set gets just those two bits.
    UInt32 mask = 0;
    mask |= vertices.empty() ? 0 : Bit(kShaderChannelVertex);
    mask |= normals.empty() ? 0 : Bit(kShaderChannelNormal);
    mask |= colors.empty() ? 0 : Bit(kShaderChannelColor);
    mask |= uv.empty() ? 0 : Bit(kShaderChannelTexCoord0);
    mask |= uv1.empty() ? 0 : Bit(kShaderChannelTexCoord1);
    mask |= tangents.empty() ? 0 : Bit(kShaderChannelTangent);
    // Indices are 16 bits wide, so the vertex count is capped: 65535 passes and 65536 loads the
    // mesh empty.
    if (vertices.size() >= 65536)
    {
        LoadEmptyAfterFault("it has more than 65535 vertices");
        return;
    }
    const UInt32 n = UInt32(vertices.size());
    // The block must have its final size and channels before the ChannelBegin calls below, since
    // their iterators point into it. It is left alone if both already match.
    if (n != GetVertexCount() || mask != GetAvailableChannels())
        ResizeVertices(n, mask);
    // The position array alone sets n. With 5 positions and 3 normals, only the first 3 normals
    // are written here.
    CopyArray(vertices, ChannelBegin<Vector3f>(kShaderChannelVertex), n);
    CopyArray(normals, ChannelBegin<Vector3f>(kShaderChannelNormal), n);
    CopyArray(colors, ChannelBegin<PackedColor32>(kShaderChannelColor), n);
    CopyArray(uv, ChannelBegin<Vector2f>(kShaderChannelTexCoord0), n);
    CopyArray(uv1, ChannelBegin<Vector2f>(kShaderChannelTexCoord1), n);
    CopyArray(tangents, ChannelBegin<Vector4f>(kShaderChannelTangent), n);
}

template<class TransferFunction>
void Mesh::TransferCompressedMesh(TransferFunction& transfer, bool legacy)
{
    CompressedMesh compressed;
    // Compression runs only when writing with a level set. Otherwise an empty record is
    // transferred, which keeps the field in the layout.
    if (m_MeshCompression != 0 && TransferFunction::IsWriting())
        compressed.Compress(*this, m_MeshCompression);
    if (legacy)
        LogPrintf("Reading compressed mesh...\n");
    transfer.Transfer(compressed, "m_CompressedMesh", kMetaHidden);
    // Decompress fills this mesh, so it has to follow the transfer of the record. If it fails, the
    // mesh is emptied rather than left partly filled.
    if (m_MeshCompression != 0 && TransferFunction::IsReading() && !compressed.Decompress(*this))
        LoadEmptyAfterFault("its compressed data does not fit its own counts");
}

// Brings older data up to the current form in steps that add up: version 1 data passes through the
// LOD, sub-mesh range, tangent space and strip steps, version 4 data only through the sub-mesh
// range and strip steps. Each return after a fault leaves an empty mesh and skips the remaining
// steps.
template<class TransferFunction>
void Mesh::FinishReading(TransferFunction& transfer, bool strips)
{
    const bool safe = TransferFunction::IsReadingBackwardsCompatible();
    if (safe && transfer.IsVersionSmallerOrEqual(1))
    {
        StoredLODs stored;
        transfer.Transfer(stored, "m_LODData", kMetaHidden);
        LegacyLODContainer lods;
        for (const StoredLOD& lod : stored)
        {
            lods.push_back(LegacyLODData());
            for (const StoredMeshData& data : lod.m_MeshData)
            {
                LegacyMeshData converted;
                // Faces become a flat index list: (0, 1, 2) and (2, 1, 3) turn into 0, 1, 2, 2, 1,
                // 3.
                for (const StoredFace& face : data.faces)
                {
                    converted.faces.push_back(face.v1);
                    converted.faces.push_back(face.v2);
                    converted.faces.push_back(face.v3);
                }
                converted.strip = data.strips;
                converted.triangleCount = data.triangleCount;
                lods.back().meshData.push_back(converted);
            }
        }
        SetLegacyLODData(lods);
    }
    // Has to follow the LOD conversion, so that its result is checked too, and precede the steps
    // below, which work on sub-mesh ranges and indices.
    if (const char* fault = CheckLoadedData())
    {
        LoadEmptyAfterFault(fault);
        return;
    }
    if (safe && transfer.IsVersionSmallerOrEqual(4))
    {
        // Vertex ranges and bounds are computed for data up to version 4 instead of being taken
        // from the file.
        for (UInt32 s = 0; s < GetSubMeshCount(); ++s)
        {
            RecalculateSubMeshVertexRange(int(s));
            RecalculateSubMeshBounds(int(s));
        }
    }
    if (safe && transfer.IsVersionSmallerOrEqual(2))
    {
        dynamic_array<StoredTangent> tangentSpace(kMemGeometryTemp);
        transfer.Transfer(tangentSpace, "m_TangentSpace", kMetaHidden);
        // Capped at the largest vertex count that TransferChannelArrays accepts, for the same
        // 16-bit indices.
        const UInt32 n = UInt32(std::min<size_t>(tangentSpace.size(), 65535));
        const UInt32 needed = Bit(kShaderChannelNormal) | Bit(kShaderChannelTangent);
        // The loop below writes both channels for n vertices, so both must exist at that size.
        // Other channels the mesh already has stay in the mask.
        if (n != GetVertexCount() || (GetAvailableChannels() & needed) != needed)
            ResizeVertices(n, GetAvailableChannels() | needed);
        StrideIterator<Vector3f> normal = GetNormalBegin();
        StrideIterator<Vector4f> tangent = GetTangentBegin();
        // The record count decides the vertex count. If 100 vertices meet 80 records, the mesh
        // shrinks to 80, and an index of 90 that passed the first check fails the second.
        for (UInt32 i = 0; i < n; ++i, ++normal, ++tangent)
        {
            const StoredTangent& t = tangentSpace[i];
            *normal = t.normal;
            *tangent = Vector4f(t.tangent.x, t.tangent.y, t.tangent.z, t.handedness);
        }
        // The tangent space may have changed the vertex count.
        if (const char* fault = CheckLoadedData())
        {
            LoadEmptyAfterFault(fault);
            return;
        }
    }
    // Strips are converted last, when every sub-mesh range and index has passed the checks.
    if (strips)
        DestripifySubMeshes();
}

// Returns null if the data is consistent, otherwise a phrase that LoadEmptyAfterFault puts at the
// end of its message. It changes nothing, so it can run again after a conversion.
const char* Mesh::CheckLoadedData() const
{
    const UInt32 n = GetVertexCount();
    const size_t indexBytes = m_IndexBuffer.size();
    // Each index takes 2 bytes; an odd count would leave half an index at the end.
    if (indexBytes % 2 != 0)
        return "its index buffer has an odd byte count";
    for (const SubMesh& s : m_SubMeshes)
    {
        // firstByte counts bytes and indexCount counts indices: a start of 12 with 6 indices ends
        // at byte 24, which fits a 24-byte buffer but not one of 22. In 32 bits, 2147483648
        // indices times 2 would wrap to 0 and pass, hence UInt64.
        if (s.firstByte % 2 != 0 || UInt64(s.firstByte) + UInt64(s.indexCount) * 2 > indexBytes)
            return "a sub-mesh range lies outside the index buffer";
        // Relies on the enum order: triangles must stay the lowest topology value and points the
        // highest.
        if (s.topology < kTopologyTriangles || s.topology > kTopologyPoints)
            return "a sub-mesh has an unknown topology";
    }
    const UInt16* indices = reinterpret_cast<const UInt16*>(m_IndexBuffer.data());
    // Covers the whole buffer, including indices that no sub-mesh uses. With 0 vertices, a single
    // index is already a fault.
    for (size_t i = 0; i < indexBytes / 2; ++i)
        if (indices[i] >= n)
            return "an index refers past the vertices";
    // An empty skin is valid and means the mesh is not skinned.
    if (!m_Skin.empty() && m_Skin.size() != n)
        return "its skin does not have one entry per vertex";
    for (const MeshBlendShape& shape : m_Shapes)
        if (UInt64(shape.firstVertex) + shape.vertexCount > m_ShapeVertices.size())
            return "a blend shape lies outside the blend-shape vertices";
    // The sign is tested first, because -1 cast to UInt32 becomes 4294967295.
    for (const MeshBlendShapeVertex& v : m_ShapeVertices)
        if (v.index < 0 || UInt32(v.index) >= n)
            return "a blend-shape vertex refers past the vertices";
    return nullptr;
}

// Replaces inconsistent data with a consistent empty mesh, so loading can go on. The message is
// logged first and names the mesh and the fault.
void Mesh::LoadEmptyAfterFault(const char* fault)
{
    ErrorStringObject(Format("Mesh '%s' is corrupt and was loaded empty: %s.", GetName(), fault).c_str(), GetInstanceID());
    WaitOnRenderThreadUse();
    // After the swap the local object owns the old vertex block and releases it at the end of the
    // function.
    VertexData empty;
    m_VertexData.Swap(empty);
    m_IndexBuffer.clear();
    m_SubMeshes.clear();
    // One default sub-mesh stays, so the sub-mesh count is 1 and not 0.
    m_SubMeshes.push_back(SubMesh());
    m_Skin.clear();
    m_BindPose.clear();
    m_Shapes.clear();
    m_ShapeVertices.clear();
    m_ColorsSwapped = false;
    m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // The caches were derived from the skin and bind poses cleared above and would otherwise
    // outlive them.
    ClearSkinCaches();
}

// The Transfer templates are defined in this source file, so the instantiations other files link
// against have to be made here. A new serialized record with a template Transfer needs its own
// line.
INSTANTIATE_TEMPLATE_TRANSFER(Mesh)
INSTANTIATE_TEMPLATE_TRANSFER(SubMesh)
INSTANTIATE_TEMPLATE_TRANSFER(BoneInfluence)
INSTANTIATE_TEMPLATE_TRANSFER(MeshBlendShape)
INSTANTIATE_TEMPLATE_TRANSFER(MeshBlendShapeVertex)
