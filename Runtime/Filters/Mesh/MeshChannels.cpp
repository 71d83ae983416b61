// Mesh channel access and editing: layouts in force, setters, colour order,
// default values and the re-layout of the vertex data.
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Edits the vertex channels and keeps their storage in the layout that skin, blend shapes, stream
// compression and the device call for. The setters for normals, tangents, uvs and colours share
// one path: PrepareChannel checks the input and makes room, the setter writes through a stride
// iterator, and FinishChannel marks the vertices dirty and tells the users. Positions take their
// own path because they also set the vertex count, which the indices limit. ResizeVertices does
// the re-layout for all of them. m_ColorsSwapped records the byte order of the stored colours and
// must change together with the bytes.
const VertexStreamsLayout kMeshStreamsDeformable = { { 0x23, 0x1c, 0, 0 } };
// Indexed by m_StreamCompression minus 1. The tables differ in the second and sixth entries, half
// floats against bytes; the first stays at three full floats in both.
const VertexChannelsLayout kMeshChannelsCompressed[2] = {
    { { { kVertexFormatFloat, 3 }, { kVertexFormatHalf, 4 }, { kVertexFormatColor, 1 }, { kVertexFormatHalf, 2 },
        { kVertexFormatHalf, 2 }, { kVertexFormatHalf, 4 } } },
    { { { kVertexFormatFloat, 3 }, { kVertexFormatByte, 4 }, { kVertexFormatColor, 1 }, { kVertexFormatHalf, 2 },
        { kVertexFormatHalf, 2 }, { kVertexFormatByte, 4 } } },
};
// SetVertices refuses this count itself, so at most 65535 vertices pass and the highest 16-bit
// index in use is 65534.
const UInt32 kMaxMeshVertices = 65536;

template<class T>
void CopyToChannel(StrideIterator<T> destination, const T* source, UInt32 count)
{
    for (UInt32 i = 0; i < count; ++i, ++destination)
        *destination = source[i];
}

// Its own inverse, so the same function serves storing and reading.
PackedColor32 SwapRedAndBlue(PackedColor32 c) { return PackedColor32(c.b, c.g, c.r, c.a); }
}

// A skin or a blend shape alone is enough to split the data. The masks 0x23 and 0x1c share no bit
// and add up to 0x3f, so each channel lies in exactly one stream.
VertexStreamsLayout Mesh::GetStreamsLayout() const
{
    return m_Skin.empty() && m_Shapes.empty() ? kVertexStreamsDefault : kMeshStreamsDeformable;
}

VertexChannelsLayout Mesh::GetChannelsLayout() const
{
    if (gGraphicsCaps.acceptsCompressedVertexChannels && (m_StreamCompression == 1 || m_StreamCompression == 2))
        return kMeshChannelsCompressed[m_StreamCompression - 1];
    return kVertexChannelsDefault;
}

void Mesh::ExtractVertexArray(Vector3f* out) const
{
    StrideIterator<Vector3f> it = GetVertexBegin();
    for (UInt32 i = 0; i < GetVertexCount(); ++i, ++it)
        out[i] = *it;
}

void Mesh::ExtractUvArray(int uvIndex, Vector2f* out) const
{
    StrideIterator<Vector2f> it = GetUvBegin(uvIndex);
    for (UInt32 i = 0; i < GetVertexCount(); ++i, ++it)
        out[i] = *it;
}

// The result holds added channels only: going from mask 0x01 to 0x09 returns 0x08, and a removed
// channel is not reported. New channels are not filled here, that is left to the caller. A call
// that changes nothing neither waits nor moves data, so FormatVertices can call it freely.
UInt32 Mesh::ResizeVertices(UInt32 count, UInt32 channelMask)
{
    const VertexStreamsLayout streams = GetStreamsLayout();
    const VertexChannelsLayout formats = GetChannelsLayout();
    const UInt32 oldMask = GetAvailableChannels();
    if (count != GetVertexCount() || channelMask != oldMask || !m_VertexData.ConformsToStreamsLayout(streams) ||
        !m_VertexData.ConformsToChannelsLayout(formats))
    {
        WaitOnRenderThreadUse();
        m_VertexData.Resize(count, channelMask, streams, formats);
        // Keeps one influence per vertex. An empty skin stays empty, because emptiness means
        // unskinned and selects the stream layout.
        if (!m_Skin.empty())
            m_Skin.resize_initialized(count);
    }
    return GetAvailableChannels() & ~oldMask;
}

// The channels in the mask must be present and first + count must not pass the vertex count, as
// the iterators are not checked. Marks nothing dirty and sends no message.
void Mesh::InitChannelsToDefault(UInt32 first, UInt32 count, UInt32 channelMask)
{
    const UInt32 end = first + count;
    if (channelMask & (1u << kShaderChannelVertex))
        for (StrideIterator<Vector3f> it = GetVertexBegin() + first, e = GetVertexBegin() + end; it != e; ++it)
            *it = Vector3f(0, 0, 0);
    if (channelMask & (1u << kShaderChannelNormal))
        for (StrideIterator<Vector3f> it = GetNormalBegin() + first, e = GetNormalBegin() + end; it != e; ++it)
            *it = Vector3f(0, 0, 0);
    if (channelMask & (1u << kShaderChannelColor))
        for (StrideIterator<PackedColor32> it = GetColorBegin() + first, e = GetColorBegin() + end; it != e; ++it)
            *it = PackedColor32(255, 255, 255, 255);
    if (channelMask & (1u << kShaderChannelTexCoord0))
        for (StrideIterator<Vector2f> it = GetUvBegin(0) + first, e = GetUvBegin(0) + end; it != e; ++it)
            *it = Vector2f(0, 0);
    if (channelMask & (1u << kShaderChannelTangent))
        for (StrideIterator<Vector4f> it = GetTangentBegin() + first, e = GetTangentBegin() + end; it != e; ++it)
            *it = Vector4f(0, 0, 0, 0);
    if (channelMask & (1u << kShaderChannelTexCoord1))
    {
        // Starts uv2 as a copy of uv when there is one. This comes after the uv block, so with
        // both channels in the mask uv2 copies the fresh zeros, not stale bytes.
        const bool hasUv = m_VertexData.HasChannel(kShaderChannelTexCoord0);
        StrideIterator<Vector2f> uv = GetUvBegin(0) + first;
        for (StrideIterator<Vector2f> it = GetUvBegin(1) + first, e = GetUvBegin(1) + end; it != e; ++it)
        {
            *it = hasUv ? *uv : Vector2f(0, 0);
            if (hasUv)
                ++uv;
        }
    }
}

void Mesh::SetVertices(const Vector3f* positions, UInt32 count)
{
    if (m_StreamCompression != 0)
        return;
    if (count >= kMaxMeshVertices)
    {
        ErrorString("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return;
    }
    const UInt32 old = GetVertexCount();
    // Only shrinking can strand an index: with 3 new positions an index of 3 is refused. The scan
    // comes before any change, so a refusal leaves the mesh as it was.
    if (count < old)
    {
        const UInt16* indices = reinterpret_cast<const UInt16*>(m_IndexBuffer.data());
        for (size_t i = 0, n = m_IndexBuffer.size() / 2; i < n; ++i)
            if (indices[i] >= count)
            {
                ErrorString("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced "
                            "by the triangles array.");
                return;
            }
    }
    WaitOnRenderThreadUse();
    if (count != old)
    {
        const UInt32 oldMask = GetAvailableChannels();
        ResizeVertices(count, oldMask | (1u << kShaderChannelVertex));
        // Positions are left out since the copy below writes them. Growing from 4 to 6 vertices
        // fills vertices 4 and 5 of the other channels.
        const UInt32 others = oldMask & ~(1u << kShaderChannelVertex);
        // Also from 0 vertices, when Clear kept the channel records: new vertices never hold stale bytes.
        if (count > old && others != 0)
            InitChannelsToDefault(old, count - old, others);
    }
    CopyToChannel(GetVertexBegin(), positions, std::min(count, GetVertexCount()));
    m_VerticesDirty = true;
    PositionsOrIndicesChanged();
    NotifyObjectUsers(kDidModifyMesh);
    // With an unchanged count the bounds stay as they are; a caller that moved the vertices asks
    // for new ones itself.
    if (count != old)
        RecalculateBounds();
}

// Null or empty data removes the channel and completes the edit here, message included; a wrong
// count is logged. Both return false. After true the channel exists but may hold no values yet, so
// the setter must write all count elements and then call FinishChannel.
bool Mesh::PrepareChannel(int channel, const void* data, UInt32 count, const char* name)
{
    if (m_StreamCompression != 0)
        return false;
    WaitOnRenderThreadUse();
    if (data == nullptr || count == 0)
    {
        ResizeVertices(GetVertexCount(), GetAvailableChannels() & ~(1u << channel));
        FinishChannel();
        return false;
    }
    if (count != GetVertexCount())
    {
        ErrorString(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                           name));
        return false;
    }
    if (!m_VertexData.HasChannel(channel))
        ResizeVertices(GetVertexCount(), GetAvailableChannels() | (1u << channel));
    return true;
}

// Leaves the collision data and bone bounds alone, as they do not depend on the channels set this
// way.
void Mesh::FinishChannel()
{
    m_VerticesDirty = true;
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::SetNormals(const Vector3f* normals, UInt32 count)
{
    if (!PrepareChannel(kShaderChannelNormal, normals, count, "normals"))
        return;
    CopyToChannel(GetNormalBegin(), normals, count);
    FinishChannel();
}

void Mesh::SetTangents(const Vector4f* tangents, UInt32 count)
{
    if (!PrepareChannel(kShaderChannelTangent, tangents, count, "tangents"))
        return;
    CopyToChannel(GetTangentBegin(), tangents, count);
    FinishChannel();
}

void Mesh::SetUv(int uvIndex, const Vector2f* uvs, UInt32 count)
{
    if (!PrepareChannel(UvChannel(uvIndex), uvs, count, uvIndex == 1 ? "uv2" : "uv"))
        return;
    CopyToChannel(GetUvBegin(uvIndex), uvs, count);
    FinishChannel();
}

void Mesh::SetColors(const PackedColor32* colors, UInt32 count)
{
    if (!PrepareChannel(kShaderChannelColor, colors, count, "colors"))
        return;
    // Can be set afresh because every colour is rewritten below. On a swizzling device red (255,
    // 0, 0, 255) is stored as (0, 0, 255, 255), and GetColors uses the flag to turn it back.
    m_ColorsSwapped = gGraphicsCaps.needsToSwizzleVertexColors;
    StrideIterator<PackedColor32> it = GetColorBegin();
    for (UInt32 i = 0; i < count; ++i, ++it)
        *it = m_ColorsSwapped ? SwapRedAndBlue(colors[i]) : colors[i];
    FinishChannel();
}

void Mesh::SetColors(const ColorRGBAf* colors, UInt32 count)
{
    if (!PrepareChannel(kShaderChannelColor, colors, count, "colors"))
        return;
    m_ColorsSwapped = gGraphicsCaps.needsToSwizzleVertexColors;
    StrideIterator<PackedColor32> it = GetColorBegin();
    for (UInt32 i = 0; i < count; ++i, ++it)
    {
        // Packed to bytes first, so the swap works on the stored form.
        const PackedColor32 c(colors[i]);
        *it = m_ColorsSwapped ? SwapRedAndBlue(c) : c;
    }
    FinishChannel();
}

void Mesh::GetColors(PackedColor32* out) const
{
    if (!m_VertexData.HasChannel(kShaderChannelColor))
        return;
    StrideIterator<PackedColor32> it = GetColorBegin();
    for (UInt32 i = 0; i < GetVertexCount(); ++i, ++it)
        out[i] = m_ColorsSwapped ? SwapRedAndBlue(*it) : *it;
}

void Mesh::GetColors(ColorRGBAf* out) const
{
    if (!m_VertexData.HasChannel(kShaderChannelColor))
        return;
    StrideIterator<PackedColor32> it = GetColorBegin();
    for (UInt32 i = 0; i < GetVertexCount(); ++i, ++it)
    {
        const PackedColor32 c = m_ColorsSwapped ? SwapRedAndBlue(*it) : *it;
        // Maps 0 to 255 onto 0 to 1: a byte of 51 gives 0.2.
        out[i] = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
}

// The flags only accumulate, so passing 0 or false never cancels an upload still due. The message
// goes out in either case.
void Mesh::SetChannelsDirty(UInt32 changedChannels, bool indicesChanged)
{
    m_VerticesDirty |= changedChannels != 0;
    m_IndicesDirty |= indicesChanged;
    if ((changedChannels & (1u << kShaderChannelVertex)) || indicesChanged)
        PositionsOrIndicesChanged();
    NotifyObjectUsers(kDidModifyMesh);
}

// Leaves m_ColorsSwapped to the caller. Without a colour channel begin equals end and nothing
// happens.
void Mesh::SwapColorBytes()
{
    for (StrideIterator<PackedColor32> it = GetColorBegin(), end = GetColorEnd(); it != end; ++it)
        *it = SwapRedAndBlue(*it);
}

void Mesh::FormatVertices()
{
    ResizeVertices(GetVertexCount(), GetAvailableChannels());
    // The flag guards against a second pass, which would swap the bytes back.
    if (gGraphicsCaps.needsToSwizzleVertexColors && !m_ColorsSwapped)
    {
        SwapColorBytes();
        m_ColorsSwapped = true;
    }
}

// Needed after each change of positions or indices, or the cached bone bounds and collision data
// would describe the old shape.
void Mesh::PositionsOrIndicesChanged()
{
    m_CachedBonesAABB.clear();
    m_CollisionMesh.MarkDirty();
}
