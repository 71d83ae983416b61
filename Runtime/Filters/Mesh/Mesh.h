#pragma once
// Mesh (class 43): the triangle-mesh asset. Vertex channels in one VertexData, a
// 16-bit index array cut into sub-meshes, bind poses and per-vertex bone
// influences, blend shapes, local bounds, and the lists of the objects that use
// it. Every edit waits on the CPU fence of off-thread readers first, marks what
// the next upload must send and tells the users. Main thread only.
// Sections of the declaration: records; model and users; channels; indices and
// sub-meshes; bounds and normals; skin.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Mesh/CollisionMeshData.h"
#include "Runtime/Filters/Mesh/MeshUserNodes.h"
#include "Runtime/Filters/Mesh/StrideIterator.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/GfxDevice/BoneInfluence.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class MessageIdentifier;
class VBO;

// Topology codes of a sub-mesh.
enum GfxTopology { kTopologyTriangles = 0, kTopologyTriangleStrip, kTopologyQuads, kTopologyLines, kTopologyLineStrip, kTopologyPoints };

struct SubMesh
{
    UInt32 firstByte = 0;    // of the range's first index in the index buffer
    UInt32 indexCount = 0;
    int topology = kTopologyTriangles;
    UInt32 firstVertex = 0;  // smallest index used
    UInt32 vertexCount = 0;  // largest minus smallest plus 1
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct MeshBlendShape
{
    EngineString name;
    UInt32 firstVertex = 0;   // the shape's run in the shape vertices
    UInt32 vertexCount = 0;
    Vector3f aabbMinDelta = Vector3f(0, 0, 0);
    Vector3f aabbMaxDelta = Vector3f(0, 0, 0);
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct MeshBlendShapeVertex
{
    Vector3f vertex = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, 0);
    Vector3f tangent = Vector3f(0, 0, 0);
    int index = 0;  // the mesh vertex the entry belongs to

    static const char* GetTypeString() { return "MeshBlendShapeVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// What files written before sub-meshes existed hold per level of detail: per sub-mesh a face list
// (triples of indices) or a strip.
struct LegacyMeshData
{
    dynamic_array<UInt16> faces;   // 3 indices per face
    dynamic_array<UInt16> strip;
    int triangleCount = 0;
};
struct LegacyLODData
{
    std::vector<LegacyMeshData, stl_allocator<LegacyMeshData, kMemGeometryId> > meshData;
};
typedef std::vector<LegacyLODData, stl_allocator<LegacyLODData, kMemGeometryId> > LegacyLODContainer;

class Mesh : public NamedObject
{
    REGISTER_DERIVED_CLASS(Mesh, NamedObject)
    // Rebuilds the index array, vertex data, skin and bind poses from its record.
    friend class CompressedMesh;
public:
    typedef dynamic_array<UInt8> IndexContainer;
    typedef dynamic_array<SubMesh> SubMeshContainer;
    typedef dynamic_array<Matrix4x4f> MatrixContainer;
    typedef dynamic_array<BoneInfluence> BoneInfluenceContainer;
    typedef dynamic_array<MinMaxBounds> BoneBoundsContainer;
    typedef dynamic_array<UInt32> TemporaryIndexContainer;
    typedef std::vector<MeshBlendShape, stl_allocator<MeshBlendShape, kMemGeometryId> > BlendShapeContainer;

    Mesh(MemLabelId label, ObjectCreationMode mode);
    // Does the clean-up work first: the users hear kDidDeleteMesh, intermediate users forget the mesh,
    // the buffer goes back to the device.
    ~Mesh() override;

    // Skin caches dropped, the collision cache awoken, the vertex data laid out for the layouts and
    // colour order in force, an unskinned mesh uploaded; a non-readable unskinned mesh then frees the
    // vertex bytes and indices that neither its keep flags nor the device's buffer need.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Loading thread: the collision data that m_MeshUsageFlags asks for is cooked ahead.
    void AwakeFromLoadThreaded() override;
    // Waits on the fence, sends kDidDeleteMesh, clears the intermediate users, releases the collision
    // objects, gives the buffer back.
    bool MainThreadCleanup() override;
    // The object's size plus what the buffer holds.
    int GetRuntimeMemorySize() const override;

    // The serialized "Mesh" (version 8) of a mesh stored plain: sub-meshes, blend shapes, flags, the
    // index bytes, skin, bind poses, vertex data, bounds and usage flags. Colours are stored r, g, b, a.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---------------------------------------------------------------- model and users
    // Back to one empty sub-mesh and no vertices (keepVertexLayout keeps the channel records);
    // bind poses and blend-shape vertices stay. Sends kDidModifyMesh once.
    void Clear(bool keepVertexLayout);
    // Sends the message to every user, front to back; a user may unlink itself while handling it.
    void NotifyObjectUsers(const MessageIdentifier& message);
    // Links the node at the back of the user list (unlinking it from any list first).
    void AddObjectUser(MeshUserNode& node) { m_ObjectUsers.push_back(node); }
    void AddIntermediateUser(IntermediateMeshUser& node) { m_IntermediateUsers.push_back(node); }
    // Records the device fence handed to work that reads the mesh on another thread.
    void SetCpuFence(UInt32 fence);
    // Waits on the recorded fence (when one is pending) and clears it.
    void WaitOnRenderThreadUse();

    UInt8 GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(UInt8 level) { m_MeshCompression = level; }
    UInt8 GetStreamCompression() const { return m_StreamCompression; }
    void SetStreamCompression(UInt8 selector) { m_StreamCompression = selector; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // Indices kept in memory after the upload (static batches draw from them).
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    int GetInstantiatedFor() const { return m_InstantiatedFor; }
    void SetInstantiatedFor(int instanceID) { m_InstantiatedFor = instanceID; }
    VBO* GetVBO() const { return m_VBO; }
    bool GetVerticesDirty() const { return m_VerticesDirty; }
    bool GetIndicesDirty() const { return m_IndicesDirty; }
    bool GetIsDynamic() const { return m_IsDynamic; }
    bool GetColorsSwapped() const { return m_ColorsSwapped; }

    // The collision cache; changes of positions or indices mark it dirty.
    CollisionMeshData& GetCollisionMeshData() { return m_CollisionMesh; }

    // ---------------------------------------------------------------- device buffer
    // The buffer ready to draw with at least the channels (0 counts as positions); null without index data.
    VBO* GetSharedVBO(UInt32 requiredChannels);
    // Creates the buffer when needed and uploads what changed; an empty index buffer gives the buffer back.
    void UploadMeshData(UInt32 requiredChannels);
    // The upload record of the vertex data for the channels: a white colour channel is added to the mesh
    // when colour is asked for and missing; uv2 asked for and missing reads the uv data.
    void FillVertexUploadDesc(VertexBufferData& out, UInt32 requiredChannels);
    // The colour part of FillVertexUploadDesc alone.
    void EnsureColorChannel(UInt32 requiredChannels);
    // Fills another buffer with this mesh's vertices and indices; false without index data.
    bool CopyToVBO(UInt32 requiredChannels, VBO* buffer);
    void SetHideFromRuntimeStats(bool hide) { m_HideFromRuntimeStats = hide; }
    UInt32 GetChannelsInVBO() const { return m_ChannelsInVBO; }

    // ---------------------------------------------------------------- channels
    VertexData& GetVertexData() { return m_VertexData; }
    const VertexData& GetVertexData() const { return m_VertexData; }
    UInt32 GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    UInt32 GetAvailableChannels() const { return m_VertexData.GetChannelMask(); }
    // Plain {0x3f} without skin and blend shapes, else the deformable {0x23, 0x1c}.
    VertexStreamsLayout GetStreamsLayout() const;
    // The compressed tables only when the device accepts them and m_StreamCompression is 1 or 2.
    VertexChannelsLayout GetChannelsLayout() const;

    // Channel iterators; the pointer is null when the channel is absent.
    StrideIterator<Vector3f> GetVertexBegin() const { return ChannelBegin<Vector3f>(kShaderChannelVertex); }
    StrideIterator<Vector3f> GetVertexEnd() const { return ChannelEnd<Vector3f>(kShaderChannelVertex); }
    StrideIterator<Vector3f> GetNormalBegin() const { return ChannelBegin<Vector3f>(kShaderChannelNormal); }
    StrideIterator<Vector3f> GetNormalEnd() const { return ChannelEnd<Vector3f>(kShaderChannelNormal); }
    StrideIterator<PackedColor32> GetColorBegin() const { return ChannelBegin<PackedColor32>(kShaderChannelColor); }
    StrideIterator<PackedColor32> GetColorEnd() const { return ChannelEnd<PackedColor32>(kShaderChannelColor); }
    StrideIterator<Vector2f> GetUvBegin(int uvIndex = 0) const { return ChannelBegin<Vector2f>(UvChannel(uvIndex)); }
    StrideIterator<Vector2f> GetUvEnd(int uvIndex = 0) const { return ChannelEnd<Vector2f>(UvChannel(uvIndex)); }
    StrideIterator<Vector4f> GetTangentBegin() const { return ChannelBegin<Vector4f>(kShaderChannelTangent); }
    StrideIterator<Vector4f> GetTangentEnd() const { return ChannelEnd<Vector4f>(kShaderChannelTangent); }
    // Packed copies of a present channel (vertex count elements).
    void ExtractVertexArray(Vector3f* out) const;
    void ExtractUvArray(int uvIndex, Vector2f* out) const;

    // Whole-array setters; refusals are logged and change nothing. A set m_StreamCompression ignores them.
    // Fewer than 65536 positions; shrinking below a referenced index is refused.
    void SetVertices(const Vector3f* positions, UInt32 count);
    // These need count = vertex count; null or count 0 removes the channel.
    void SetNormals(const Vector3f* normals, UInt32 count);
    void SetTangents(const Vector4f* tangents, UInt32 count);
    void SetUv(int uvIndex, const Vector2f* uvs, UInt32 count);
    void SetColors(const PackedColor32* colors, UInt32 count);
    void SetColors(const ColorRGBAf* colors, UInt32 count);
    // Colours as r, g, b, a whatever the stored byte order; nothing without a colour channel.
    void GetColors(PackedColor32* out) const;
    void GetColors(ColorRGBAf* out) const;

    // Re-lays the vertex data out when count, mask or the layouts in force changed; returns the added channels.
    UInt32 ResizeVertices(UInt32 count, UInt32 channelMask);
    // Default values for the given channels of vertices [first, first + count).
    void InitChannelsToDefault(UInt32 first, UInt32 count, UInt32 channelMask);
    // For code that wrote channel data through the iterators.
    void SetChannelsDirty(UInt32 changedChannels, bool indicesChanged);
    // Moves the data into the layouts in force and the device's colour byte order.
    void FormatVertices();
    void MarkDynamic() { m_IsDynamic = true; }

    // ---------------------------------------------------------------- indices and sub-meshes
    enum
    {
        kIndicesUInt16 = 1,       // the source holds UInt16 indices (else UInt32)
        kIndicesResizeOnly = 8,   // neither tested nor copied
        kIndicesWholeMesh = 16    // sub-mesh 0 takes the whole mesh's range and bounds
    };
    UInt32 GetSubMeshCount() const { return UInt32(m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(UInt32 index) const { return m_SubMeshes[index]; }
    const IndexContainer& GetIndexBuffer() const { return m_IndexBuffer; }
    // Null when the index buffer is empty.
    const UInt16* GetSubMeshBuffer16(int subMesh) const;
    void SetSubMeshCount(UInt32 count);
    bool SetIndicesComplex(const void* indices, UInt32 count, UInt32 subMesh, int topology, int flags);
    bool SetIndices(const UInt32* indices, UInt32 count, UInt32 subMesh, int topology);
    // The raw indices of one sub-mesh.
    void GetIndices(TemporaryIndexContainer& out, UInt32 subMesh) const;
    // Triangle lists of all sub-meshes, or of one (strips and quads converted).
    void GetTriangles(TemporaryIndexContainer& out) const;
    void GetTriangles(TemporaryIndexContainer& out, UInt32 subMesh) const;
    bool GetTriangle(UInt32 triangleIndex, UInt32 out[3]) const;
    // Every strip sub-mesh becomes a triangle list (no message, ranges and bounds kept).
    void DestripifySubMeshes();
    // Sub-meshes from the first level of detail of old files: its face lists, or its strips as triangles.
    void SetLegacyLODData(const LegacyLODContainer& lods);
    void RecalculateSubMeshVertexRange(int subMesh);
    int GetPrimitiveCount() const;
    void GetIndexUploadDesc(IndexBufferData& out) const;
    void SwapIndexBytes();

    // ---------------------------------------------------------------- bounds and normals
    void RecalculateBounds();
    void RecalculateSubMeshBounds(int subMesh);
    void SetBounds(const AABB& bounds);
    const AABB& GetBounds() const { return m_LocalAABB; }
    void RecalculateNormals();
    // This mesh becomes source with matrix applied to positions, normals and tangents.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);

    // ---------------------------------------------------------------- skin
    // count must be 0 (removes the skin) or the vertex count.
    bool SetBoneWeights(const BoneInfluence* weights, UInt32 count);
    void SetBindposes(const Matrix4x4f* poses, UInt32 count);
    const MatrixContainer& GetBindposes() const { return m_BindPose; }
    const BoneInfluenceContainer& GetSkin() const { return m_Skin; }
    // 1: the first bone index per vertex (int); 2: BoneInfluence2; 4: the skin itself; else null.
    const void* GetBoneInfluences(int bonesPerVertex);
    // Per bind pose, the bounds in bind space of the vertices it influences.
    const BoneBoundsContainer& GetCachedBonesBounds();
    int GetMaxBoneIndex();
    // The smallest bone index of the skin (0 without skin); computed with GetMaxBoneIndex.
    int GetMinBoneIndex();
    // The cached value without computing it (-1 while not computed).
    int GetMaxBoneIndexCached() const { return m_MaxBoneIndex; }
    void ClearSkinCaches();

    // ---------------------------------------------------------------- blend shapes
    const BlendShapeContainer& GetBlendShapes() const { return m_Shapes; }
    UInt32 GetBlendShapeCount() const { return UInt32(m_Shapes.size()); }
    // Replaces the shapes and their vertices (refused, logged, when a shape lies outside the
    // vertices or a vertex refers past the mesh's); sends kDidModifyMeshBlendShapeCount.
    bool SetBlendShapes(const BlendShapeContainer& shapes, const dynamic_array<MeshBlendShapeVertex>& vertices);

    // Baking a deformed copy: waits on the fence, drops the skin, takes source's vertex count,
    // channels, stream layout and vertex bytes, its index data, sub-meshes and colour byte order.
    // The caller then writes the deformed stream and marks the channels changed.
    void CopyForBaking(const Mesh& source);

private:
    template<class T>
    StrideIterator<T> ChannelBegin(int channel) const
    {
        return StrideIterator<T>(m_VertexData.GetChannelDataPtr(channel), m_VertexData.GetChannelStride(channel));
    }
    template<class T>
    StrideIterator<T> ChannelEnd(int channel) const
    {
        return ChannelBegin<T>(channel) + (m_VertexData.HasChannel(channel) ? GetVertexCount() : 0);
    }
    static int UvChannel(int uvIndex) { return uvIndex == 1 ? kShaderChannelTexCoord1 : kShaderChannelTexCoord0; }
    // The shared first steps of the channel setters; false when the setter must stop.
    bool PrepareChannel(int channel, const void* data, UInt32 count, const char* name);
    void FinishChannel();
    // Positions or indices changed: drops what depends on them.
    void PositionsOrIndicesChanged();
    // Replaces the index range of a sub-mesh by count indices (copying per the flags).
    void ReplaceSubMeshIndices(UInt32 subMesh, const void* indices, UInt32 count, int topology, int flags);
    void AppendTriangles(TemporaryIndexContainer& out, UInt32 subMesh, const char* error) const;
    void SwapColorBytes();
    void CleanupUsersAndBuffer();

    // Serialized form (MeshTransfer.cpp).
    template<class TransferFunction>
    void TransferLegacyLayout(TransferFunction& transfer);
    // Index bytes, skin, bind poses and vertices: the mesh's own, or empty temporaries (bind poses
    // excepted) when compressed.
    template<class TransferFunction>
    void TransferGeometry(TransferFunction& transfer, bool legacy);
    // The per-channel arrays that stood for the vertex data in files of class version 5 and older.
    template<class TransferFunction>
    void TransferChannelArrays(TransferFunction& transfer);
    // Compresses first for writers and the safe reader, decompresses after for readers.
    template<class TransferFunction>
    void TransferCompressedMesh(TransferFunction& transfer, bool legacy = false);
    // The conversions of older stored versions (safe reader) and the checks of what was read.
    template<class TransferFunction>
    void FinishReading(TransferFunction& transfer, bool strips);
    // Null when the read data is consistent, else what is wrong with it.
    const char* CheckLoadedData() const;
    // Logs the fault with the mesh's name and leaves no geometry.
    void LoadEmptyAfterFault(const char* fault);

    VertexData m_VertexData;
    UInt8 m_MeshCompression;
    UInt8 m_StreamCompression;
    bool m_IsReadable;
    bool m_KeepVertices;
    bool m_KeepIndices;
    int m_MeshUsageFlags;
    IndexContainer m_IndexBuffer;
    SubMeshContainer m_SubMeshes;
    MatrixContainer m_BindPose;
    BlendShapeContainer m_Shapes;
    dynamic_array<MeshBlendShapeVertex> m_ShapeVertices;
    BoneBoundsContainer m_CachedBonesAABB;
    BoneInfluenceContainer m_Skin;
    dynamic_array<BoneInfluence2> m_CachedSkin2;
    dynamic_array<int> m_CachedSkin1;
    int m_MaxBoneIndex;
    int m_MinBoneIndex;
    AABB m_LocalAABB;
    List m_ObjectUsers;
    List m_IntermediateUsers;
    UInt32 m_CpuFence;
    bool m_CpuFencePending;
    int m_InstantiatedFor;
    VBO* m_VBO;
    UInt32 m_ChannelsInVBO;
    bool m_VerticesDirty;
    bool m_IndicesDirty;
    bool m_IsDynamic;
    bool m_HideFromRuntimeStats;
    bool m_ColorsSwapped;
    CollisionMeshData m_CollisionMesh;
};

// The per-owner copy behind MeshFilter.mesh: shared itself when it already is the owner's copy, else a
// new mesh (a copy of shared named "<name> Instance", or an empty one named after the owner).
Mesh* InstantiateMesh(Mesh* shared, Object* owner);

// Puts the Mesh class, with its transfer slots, in place of its placeholder (before RegisterAllClasses).
void RegisterMeshClass();
