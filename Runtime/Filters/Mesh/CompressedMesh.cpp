// Compressed meshes: packing a mesh's channels, indices and skin into packed bit vectors at
// the widths of its compression level, and rebuilding the mesh from a checked record.
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include <algorithm>
#include <cmath>
#include <utility>
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// A mesh has fewer vertices than this.
const UInt32 kMaxVertices = 65536;
// Vectors of bit size 0 carry no bytes that bound their count: those not tied to the vertex
// count (indices, bind-pose floats) are held to this many items.
const UInt32 kMaxZeroWidthItems = kMaxVertices * 16;
// Skin weights are stored in 31ths; a vertex's stored weights sum to this.
const int kWeightUnits = 31;

UInt32 ChannelBit(int channel) { return 1u << channel; }

// Packs a pair of components of a 3- or 4-component channel into 2 items per vertex and the
// signs of the remaining components (z, and w when signCount is 2) into the sign vector.
void PackDirections(PackedFloatVector& pairs, PackedIntVector& signs, const UInt8* data, UInt32 stride, UInt32 count,
                    int signCount, int bits)
{
    // Only x and y are quantised, because z follows from them up to its sign when the direction
    // has unit length. The data must already be floats, which Compress ensures by converting other
    // layouts first.
    dynamic_array<float> xy(kMemGeometryTemp);
    dynamic_array<UInt32> sign(kMemGeometryTemp);
    if (!xy.resize_initialized(size_t(count) * 2) || !sign.resize_initialized(size_t(count) * signCount))
        return;
    for (UInt32 i = 0; i < count; ++i)
    {
        const float* v = reinterpret_cast<const float*>(data + size_t(i) * stride);
        xy[i * 2] = v[0];
        xy[i * 2 + 1] = v[1];
        for (int s = 0; s < signCount; ++s)
            sign[i * signCount + s] = v[2 + s] > 0 ? 1 : 0;  // a NaN gives 0
    }
    PackFloats(pairs, xy.data(), 2, 8, int(count), bits, false);
    PackInts(signs, sign.data(), UInt32(sign.size()));
}

// Rebuilds (x, y, z) from a quantised pair and the sign of z; a pair outside the unit circle is
// rescaled to length 1 with z 0.
void RebuildDirection(float x, float y, bool zPositive, float* out)
{
    // Quantising can push a pair slightly outside the circle: 0.6 and 0.82 give zz = -0.0324, so
    // both are divided by about 1.016 and z stays 0. For finite input the length in that branch is
    // above 1, so the division cannot be by zero.
    const float zz = 1.0f - x * x - y * y;
    float z = 0;
    if (zz >= 0)
        z = std::sqrt(zz);
    else
    {
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
    }
    out[0] = x;
    out[1] = y;
    out[2] = zPositive ? z : -z;
}

// Whether a vector's count is backed by its bytes, or within limit when it has no bytes to back it.
template<class Vector>
bool CountWithin(const Vector& vector, UInt64 limit)
{
    return vector.IsValid() && UInt64(vector.m_NumItems) <= limit;
}

// Stored weights, 1 to 3 per vertex, and their bone indices (one more for an implied fourth weight).
void EncodeInfluence(const BoneInfluence& influence, dynamic_array<UInt32>& weights, dynamic_array<UInt32>& bones)
{
    // Finds the last non-zero weight, which decides how the vertex ends. Weights of 0.5 and 0.5
    // become 15 and 15, and the missing unit goes to the second, giving 15 and 16. Four weights of
    // 0.25 store 7, 7, 7 and leave 10 units to the implied fourth.
    int last = 0;
    for (int j = 1; j < 4; ++j)
        if (influence.weight[j] != 0)
            last = j;
    int sum = 0;
    // Storing stops once 31 units are reached, the same test by which DecodeInfluences ends a
    // vertex. No count per vertex is stored, so the two conditions must stay in step or all later
    // vertices would shift.
    for (int j = 0; j < 3 && j <= last && sum < kWeightUnits; ++j)
    {
        // Weights outside [0, 1] (or NaN) are held to the units the record can express.
        const float units = influence.weight[j] * float(kWeightUnits);
        const int w = units > 0 ? std::min(int(units), kWeightUnits) : 0;
        weights.push_back(UInt32(w));
        bones.push_back(UInt32(influence.boneIndex[j]));
        sum += w;
    }
    // With at most three weights in use, the units lost to truncation go to the last stored one,
    // so the decoder sees a full sum. An influence with all weights zero thus ends as 31 units on
    // its first bone. With a fourth weight in use the remainder is left open, and only its bone
    // index is added.
    if (last < 3 && sum < kWeightUnits)
        weights.back() += UInt32(kWeightUnits - sum);
    else if (last == 3 && sum < kWeightUnits)
        bones.push_back(UInt32(influence.boneIndex[3]));
}

// Spreads the stored weights over n vertices; false when they run past the last vertex or
// past the bone indices.
bool DecodeInfluences(const dynamic_array<UInt32>& weights, const dynamic_array<UInt32>& bones, UInt32 n,
                      Mesh::BoneInfluenceContainer& skin)
{
    skin.clear();
    if (!skin.resize_initialized(n))
        return false;
    // Weights and bones are read by separate cursors, since a vertex may use one more bone than it
    // has weights. Weights 31, 15, 16, 7, 7, 7 make three vertices that take 1, 2 and 4 bone
    // indices.
    size_t bone = 0;
    UInt32 v = 0;
    int j = 0;
    UInt32 sum = 0;
    for (size_t k = 0; k < weights.size(); ++k)
    {
        if (v >= n || bone >= bones.size())
            return false;
        BoneInfluence& influence = skin[v];
        influence.weight[j] = float(weights[k]) / float(kWeightUnits);
        influence.boneIndex[j] = int(bones[bone++]);
        sum += weights[k];
        ++j;
        // A full sum ends the vertex before its fourth slot, and the slots not stored are cleared.
        // The test is not for equality, because weights that add up to more than 1 can be encoded
        // with a sum above 31.
        if (sum >= UInt32(kWeightUnits))
        {
            for (; j < 4; ++j)
            {
                influence.weight[j] = 0;
                influence.boneIndex[j] = 0;
            }
        }
        else if (j == 3)
        {
            // Three weights short of 31 mean an implied fourth, which takes the rest and one more
            // bone index. After 7, 7, 7 it becomes 10/31. The bounds test at the top of the loop
            // covered only the index already used, so this one needs its own.
            if (bone >= bones.size())
                return false;
            influence.weight[3] = float(UInt32(kWeightUnits) - sum) / float(kWeightUnits);
            influence.boneIndex[3] = int(bones[bone++]);
        }
        else
            continue;
        ++v;
        j = 0;
        sum = 0;
    }
    return true;
}
}  // namespace

// Higher levels trade precision for size: the three position components of a vertex take 60 bits
// at level 1, 48 at level 2 and 30 at level 3.
MeshCompressionBits GetMeshCompressionBits(int level)
{
    switch (level)
    {
        case 1: return { 20, 16, 8, 8 };
        case 2: return { 16, 10, 8, 8 };
        case 3: return { 10, 8, 6, 6 };
        default: return { 0, 0, 0, 0 };
    }
}

void CompressedMesh::Compress(const Mesh& mesh, UInt8 level)
{
    *this = CompressedMesh();
    const MeshCompressionBits bits = GetMeshCompressionBits(level);
    const VertexData& source = mesh.GetVertexData();
    // CompressChannels reads the float channels through float pointers, so it may only be given
    // data in the default channel formats. A mesh already laid out that way is packed in place,
    // without a copy.
    if (source.ConformsToChannelsLayout(kVertexChannelsDefault))
        CompressChannels(source, bits);
    else
    {
        // Channels of other formats are read as floats from a converted copy.
        VertexData floats;
        floats.Resize(source.GetVertexCount(), source.GetChannelMask(), kVertexStreamsDefault, kVertexChannelsDefault);
        CopyChannels(source.GetVertexCount(), source.GetChannelMask(), source.GetChannels(), source.GetStreams(),
                     source.GetDataPtr(), floats.GetChannels(), floats.GetStreams(), floats.GetDataPtr());
        CompressChannels(floats, bits);
    }

    const Mesh::IndexContainer& indices = mesh.GetIndexBuffer();
    // The index container holds bytes, so its size is halved to count 16-bit indices.
    PackInts(m_Triangles, reinterpret_cast<const UInt16*>(indices.data()), UInt32(indices.size() / 2));

    const Mesh::BoneInfluenceContainer& skin = mesh.GetSkin();
    // A mesh without skin leaves both vectors empty, and Decompress takes an empty m_Weights to
    // mean that there is no skin.
    if (!skin.empty())
    {
        dynamic_array<UInt32> weights(kMemGeometryTemp);
        dynamic_array<UInt32> bones(kMemGeometryTemp);
        weights.reserve(skin.size() * 3);
        bones.reserve(skin.size() * 4);
        for (const BoneInfluence& influence : skin)
            EncodeInfluence(influence, weights, bones);
        PackInts(m_Weights, weights.data(), UInt32(weights.size()));
        PackInts(m_BoneIndices, bones.data(), UInt32(bones.size()));
    }
}

void CompressedMesh::CompressChannels(const VertexData& vertices, const MeshCompressionBits& bits)
{
    const UInt32 n = vertices.GetVertexCount();
    if (vertices.HasChannel(kShaderChannelVertex))
    {
        PackFloats(m_Vertices, reinterpret_cast<const float*>(vertices.GetChannelDataPtr(kShaderChannelVertex)), 3,
                   int(vertices.GetChannelStride(kShaderChannelVertex)), int(n), bits.positions, false);
    }
    else
    {
        // The record has no vertex count of its own: Decompress derives it from the number of
        // position items divided by 3. Without these zeros it would be 0 and the other channels
        // would be refused as too long.
        dynamic_array<float> zeros(kMemGeometryTemp);
        if (zeros.resize_initialized(size_t(n) * 3))
            PackFloats(m_Vertices, zeros.data(), 3, 12, int(n), bits.positions, false);
    }

    const bool uv0 = vertices.HasChannel(kShaderChannelTexCoord0);
    const bool uv1 = vertices.HasChannel(kShaderChannelTexCoord1);
    if (uv0 && uv1)
    {
        // Both sets go into one vector, set 1 after the whole of set 0. For 4 vertices, set 0
        // takes pairs 0 to 3 and set 1 pairs 4 to 7, 16 floats in all; that total of n * 4 is how
        // Decompress knows a second set is there.
        dynamic_array<Vector2f> both(kMemGeometryTemp);
        if (!both.resize_initialized(size_t(n) * 2))
            return;
        for (int set = 0; set < 2; ++set)
        {
            const int channel = set == 0 ? kShaderChannelTexCoord0 : kShaderChannelTexCoord1;
            const UInt8* data = vertices.GetChannelDataPtr(channel);
            const UInt32 stride = vertices.GetChannelStride(channel);
            for (UInt32 i = 0; i < n; ++i)
                both[set * n + i] = *reinterpret_cast<const Vector2f*>(data + size_t(i) * stride);
        }
        PackFloats(m_UV, reinterpret_cast<const float*>(both.data()), 2, 8, int(n * 2), bits.uvs, true);
    }
    else if (uv0)
    {
        PackFloats(m_UV, reinterpret_cast<const float*>(vertices.GetChannelDataPtr(kShaderChannelTexCoord0)), 2,
                   int(vertices.GetChannelStride(kShaderChannelTexCoord0)), int(n), bits.uvs, true);
    }
    else if (uv1)
    {
        // A vector holding one set is read back as set 0, so a lone set 1 has no form in the
        // record that would return it to its own channel.
        ErrorString("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs will "
                    "be dropped.");
    }

    if (vertices.HasChannel(kShaderChannelNormal))
    {
        PackDirections(m_Normals, m_NormalSigns, vertices.GetChannelDataPtr(kShaderChannelNormal),
                       vertices.GetChannelStride(kShaderChannelNormal), n, 1, bits.normals);
    }
    if (vertices.HasChannel(kShaderChannelTangent))
    {
        // A tangent needs two signs, since w is a separate value that x, y and z do not determine.
        // Only its sign survives, so it comes back as 1 or -1.
        PackDirections(m_Tangents, m_TangentSigns, vertices.GetChannelDataPtr(kShaderChannelTangent),
                       vertices.GetChannelStride(kShaderChannelTangent), n, 2, bits.tangents);
    }
    if (vertices.HasChannel(kShaderChannelColor))
    {
        // Colours are gathered as integers through GetUInt32 and restored through FromUInt32, so
        // the record does not depend on how the colour type lies in memory.
        dynamic_array<UInt32> colors(kMemGeometryTemp);
        if (!colors.resize_initialized(n))
            return;
        const UInt8* data = vertices.GetChannelDataPtr(kShaderChannelColor);
        const UInt32 stride = vertices.GetChannelStride(kShaderChannelColor);
        for (UInt32 i = 0; i < n; ++i)
            colors[i] = reinterpret_cast<const PackedColor32*>(data + size_t(i) * stride)->GetUInt32();
        PackInts(m_Colors, colors.data(), n);
    }
}

// Runs before Decompress allocates or writes anything, and its limits are what keep the later
// loops inside their arrays. The limits are computed in 64 bits, so the products cannot wrap.
bool CompressedMesh::CheckCounts() const
{
    const UInt64 n = m_Vertices.m_NumItems / 3;
    if (!CountWithin(m_Vertices, UInt64(kMaxVertices - 1) * 3) || !CountWithin(m_UV, n * 4) ||
        !CountWithin(m_BindPoses, m_BindPoses.m_BitSize == 0 ? kMaxZeroWidthItems : ~UInt64(0)) ||
        !CountWithin(m_Triangles, m_Triangles.m_BitSize == 0 ? kMaxZeroWidthItems : ~UInt64(0)))
        return false;
    // Decompress reads one sign for each stored normal, so there must be at least that many. Fewer
    // normals than vertices are allowed; the rest keep their defaults.
    if (!CountWithin(m_Normals, n * 2) || !CountWithin(m_NormalSigns, n) ||
        m_NormalSigns.m_NumItems < m_Normals.m_NumItems / 2)
        return false;
    // Dividing and multiplying by 2 rounds an odd item count down to whole pairs before asking for
    // two signs each: 7 items are 3 tangents and need 6 signs.
    if (!CountWithin(m_Tangents, n * 2) || !CountWithin(m_TangentSigns, n * 2) ||
        m_TangentSigns.m_NumItems < m_Tangents.m_NumItems / 2 * 2)
        return false;
    return CountWithin(m_Colors, n) && CountWithin(m_Weights, n * 3) && CountWithin(m_BoneIndices, n * 4);
}

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    if (!CheckCounts())
        return false;
    const UInt32 n = m_Vertices.m_NumItems / 3;

    dynamic_array<UInt32> indices(kMemGeometryTemp);
    if (!indices.resize_initialized(m_Triangles.m_NumItems))
        return false;
    UnpackInts(m_Triangles, indices.data());
    // The indices are checked at the full 32-bit width they were unpacked to. Narrowed first,
    // 65536 would become 0 and pass.
    for (UInt32 index : indices)
        if (index >= n)
            return false;

    // The skin is decoded into a local container, so that a stream of weights that fails part way
    // does not leave the mesh half changed.
    Mesh::BoneInfluenceContainer skin(kMemGeometry);
    if (m_Weights.m_NumItems != 0)
    {
        dynamic_array<UInt32> weights(kMemGeometryTemp);
        dynamic_array<UInt32> bones(kMemGeometryTemp);
        if (!weights.resize_initialized(m_Weights.m_NumItems) || !bones.resize_initialized(m_BoneIndices.m_NumItems))
            return false;
        UnpackInts(m_Weights, weights.data());
        UnpackInts(m_BoneIndices, bones.data());
        if (!DecodeInfluences(weights, bones, n, skin))
            return false;
    }

    // The record is sound: from here on the mesh is replaced.
    mesh.WaitOnRenderThreadUse();
    if (!mesh.m_IndexBuffer.resize_uninitialized(indices.size() * 2))
        return false;
    UInt16* indices16 = reinterpret_cast<UInt16*>(mesh.m_IndexBuffer.data());
    for (size_t i = 0; i < indices.size(); ++i)
        indices16[i] = UInt16(indices[i]);
    // The move is unconditional: a record without weights replaces an earlier skin with an empty
    // one.
    mesh.m_Skin = std::move(skin);

    // A channel exists in the rebuilt mesh exactly when its vector holds items; the record has no
    // separate channel mask.
    UInt32 mask = 0;
    if (m_Vertices.m_NumItems != 0)
        mask |= ChannelBit(kShaderChannelVertex);
    if (m_Normals.m_NumItems != 0)
        mask |= ChannelBit(kShaderChannelNormal);
    if (m_UV.m_NumItems != 0)
        mask |= ChannelBit(kShaderChannelTexCoord0);
    // The test for items is needed because with no vertices n * 4 is 0, which an empty vector
    // would match.
    if (m_UV.m_NumItems != 0 && m_UV.m_NumItems == n * 4)
        mask |= ChannelBit(kShaderChannelTexCoord1);
    if (m_Tangents.m_NumItems != 0)
        mask |= ChannelBit(kShaderChannelTangent);
    if (m_Colors.m_NumItems != 0)
        mask |= ChannelBit(kShaderChannelColor);
    // Float channels, whatever formats the mesh would choose: the values are written as floats here
    // and the awake lays them out for the device. Vertices the record does not cover get defaults.
    VertexData& vertices = mesh.m_VertexData;
    // The resize must come before any channel pointer is taken, and the defaults before the
    // unpacking, which overwrites them with the stored values.
    vertices.Resize(n, mask, mesh.GetStreamsLayout(), kVertexChannelsDefault);
    mesh.InitChannelsToDefault(0, n, mask);

    auto channel = [&vertices](int c) { return reinterpret_cast<float*>(vertices.GetChannelDataPtr(c)); };
    auto stride = [&vertices](int c) { return int(vertices.GetChannelStride(c)); };
    if (mask & ChannelBit(kShaderChannelVertex))
        UnpackFloats(m_Vertices, channel(kShaderChannelVertex), 3, stride(kShaderChannelVertex));
    if (mask & ChannelBit(kShaderChannelTexCoord0))
        UnpackFloats(m_UV, channel(kShaderChannelTexCoord0), 2, stride(kShaderChannelTexCoord0), 0, int(n));
    // The start is counted in single floats and the length in pairs. With 4 vertices set 1 starts
    // at float 8, just past the 4 pairs of set 0, and runs for 4 pairs.
    if (mask & ChannelBit(kShaderChannelTexCoord1))
        UnpackFloats(m_UV, channel(kShaderChannelTexCoord1), 2, stride(kShaderChannelTexCoord1), int(n * 2), int(n));

    // An empty vector leaves the mesh's current bind poses alone, as they normally come from the
    // mesh's own field.
    if (m_BindPoses.m_NumItems != 0)
    {
        if (mesh.m_BindPose.resize_uninitialized(m_BindPoses.m_NumItems / 16))
            UnpackFloats(m_BindPoses, reinterpret_cast<float*>(mesh.m_BindPose.data()), 16, 64);
    }

    // Normals and tangents share this loop and differ in the vectors read and the signs per
    // vertex. If the scratch arrays cannot be had, the channel is skipped and keeps its default
    // values.
    for (int kind = 0; kind < 2; ++kind)
    {
        const PackedFloatVector& pairs = kind == 0 ? m_Normals : m_Tangents;
        const PackedIntVector& signs = kind == 0 ? m_NormalSigns : m_TangentSigns;
        if (pairs.m_NumItems == 0)
            continue;
        const int c = kind == 0 ? kShaderChannelNormal : kShaderChannelTangent;
        const int signCount = kind == 0 ? 1 : 2;
        dynamic_array<float> xy(kMemGeometryTemp);
        dynamic_array<UInt32> sign(kMemGeometryTemp);
        if (!xy.resize_initialized(pairs.m_NumItems) || !sign.resize_initialized(signs.m_NumItems))
            continue;
        // The pairs are unpacked as a flat run of floats, x and y alternating as PackDirections
        // laid them out, and are joined with their signs below.
        UnpackFloats(pairs, xy.data(), 1, 4);
        UnpackInts(signs, sign.data());
        UInt8* data = vertices.GetChannelDataPtr(c);
        for (UInt32 i = 0; i < pairs.m_NumItems / 2; ++i)
        {
            float* out = reinterpret_cast<float*>(data + size_t(i) * UInt32(stride(c)));
            RebuildDirection(xy[i * 2], xy[i * 2 + 1], sign[i * signCount] != 0, out);
            if (signCount == 2)
                out[3] = sign[i * 2 + 1] != 0 ? 1.0f : -1.0f;
        }
    }

    if (m_Colors.m_NumItems != 0)
    {
        dynamic_array<UInt32> colors(kMemGeometryTemp);
        // The rest of the mesh is already rebuilt at this point, so a failed allocation leaves the
        // colours at their defaults and still counts as success.
        if (!colors.resize_initialized(m_Colors.m_NumItems))
            return true;
        UnpackInts(m_Colors, colors.data());
        UInt8* data = vertices.GetChannelDataPtr(kShaderChannelColor);
        for (UInt32 i = 0; i < m_Colors.m_NumItems; ++i)
            *reinterpret_cast<PackedColor32*>(data + size_t(i) * UInt32(stride(kShaderChannelColor))) =
                PackedColor32::FromUInt32(colors[i]);
    }
    return true;
}
