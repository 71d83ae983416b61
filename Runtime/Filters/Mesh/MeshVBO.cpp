// The mesh's device buffer: upload records, uploads on demand, copies into other buffers, and the
// awake step that uploads a loaded mesh and frees the CPU copies of non-readable ones.
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Profiler/Profiler.h"

namespace
{
ProfilerInformation gCreateVBOMarker("Mesh.CreateVBO", kProfilerRender);
ProfilerInformation gMeshAwakeFromLoadMarker("Mesh.AwakeFromLoad", kProfilerLoading);

const UInt32 kColorBit = 1u << kShaderChannelColor;
const UInt32 kUvBit = 1u << kShaderChannelTexCoord0;
const UInt32 kUv2Bit = 1u << kShaderChannelTexCoord1;
}  // namespace

// Gives the CPU vertices a default-filled colour channel when one is requested and absent. With no
// vertex data it does nothing, so a mesh whose CPU copy was freed is not resized.
void Mesh::EnsureColorChannel(UInt32 requiredChannels)
{
    if (m_VertexData.GetDataPtr() == nullptr || (requiredChannels & kColorBit) == 0 ||
        m_VertexData.HasChannel(kShaderChannelColor))
        return;
    ResizeVertices(GetVertexCount(), GetAvailableChannels() | kColorBit);
    // The mask limits the fill to the added channel, because the other channels already hold mesh
    // data.
    InitChannelsToDefault(0, GetVertexCount(), kColorBit);
}

void Mesh::FillVertexUploadDesc(VertexBufferData& out, UInt32 requiredChannels)
{
    // This must come first: it can change the layout and the data block, and the channels, streams
    // and pointer read below would then be out of date.
    EnsureColorChannel(requiredChannels);
    for (int c = 0; c < kShaderChannelCount; ++c)
        out.channels[c] = m_VertexData.GetChannel(c);
    for (int s = 0; s < kMaxVertexStreams; ++s)
        out.streams[s] = m_VertexData.GetStream(s);
    // A missing second UV set is served by aliasing the first: both channels describe the same
    // bytes, and the stream's mask has to list both. The vertex data itself gains nothing.
    if (!m_VertexData.HasChannel(kShaderChannelTexCoord1) && (requiredChannels & kUv2Bit) &&
        m_VertexData.HasChannel(kShaderChannelTexCoord0))
    {
        out.channels[kShaderChannelTexCoord1] = out.channels[kShaderChannelTexCoord0];
        out.streams[out.channels[kShaderChannelTexCoord0].stream].channelMask |= kUv2Bit;
    }
    out.buffer = m_VertexData.GetDataPtr();
    out.bufferSize = m_VertexData.GetDataSize();
    out.vertexCount = GetVertexCount();
}

// Brings m_VBO up to date, deciding on vertices and indices separately. A mesh with no indices
// loses its buffer instead.
void Mesh::UploadMeshData(UInt32 requiredChannels)
{
    if (m_IndexBuffer.empty())
    {
        if (m_VBO != nullptr)
        {
            GetGfxDevice().DeleteVBO(m_VBO);
            m_VBO = nullptr;
        }
        return;
    }
    // Without a device (tools, tests of the data alone) nothing is uploaded.
    if (!IsGfxDevice())
        return;
    PROFILER_AUTO(gCreateVBOMarker, this);
    if (m_VBO == nullptr)
    {
        m_VBO = GetGfxDevice().CreateVBO();
        m_VBO->SetHideFromStats(m_HideFromRuntimeStats);
    }
    // Channels accumulate: with mask 1 in the buffer and 4 requested, want is 5, so even clean
    // vertices are sent again, now with both. Sending only the request would drop channels that
    // earlier callers asked for.
    const UInt32 want = requiredChannels | m_ChannelsInVBO;
    if (m_VerticesDirty || want != m_ChannelsInVBO)
    {
        if (m_IsDynamic)
            m_VBO->SetVertexStreamMode(0, kStreamModeDynamic);
        VertexBufferData desc;
        FillVertexUploadDesc(desc, want);
        m_VBO->UpdateVertexData(desc);
    }
    if (m_IndicesDirty)
    {
        if (m_IsDynamic)
            m_VBO->SetIndicesDynamic(true);
        IndexBufferData indices;
        GetIndexUploadDesc(indices);
        m_VBO->UpdateIndexData(indices);
    }
    m_VerticesDirty = false;
    m_IndicesDirty = false;
    m_ChannelsInVBO = want;
}

// Uploads only when a channel is new or data is dirty. The result can be null, since a mesh with
// no indices or a run without a device has no buffer.
VBO* Mesh::GetSharedVBO(UInt32 requiredChannels)
{
    if (requiredChannels == 0)
        requiredChannels = 1u << kShaderChannelVertex;
    const UInt32 want = requiredChannels | m_ChannelsInVBO;
    if (m_IsReadable || m_KeepVertices || m_VBO == nullptr)
    {
        // A dynamic stream lost with the device is sent again.
        if (m_IsDynamic && m_VBO != nullptr && m_VBO->IsVertexBufferLost())
            m_VerticesDirty = true;
        if (want != m_ChannelsInVBO || m_VerticesDirty || m_IndicesDirty)
            UploadMeshData(requiredChannels);
    }
    else if (want != m_ChannelsInVBO)
    {
        // The CPU copy is gone: the buffer only learns the new layout.
        VertexBufferData desc;
        FillVertexUploadDesc(desc, want);
        desc.buffer = nullptr;
        m_VBO->UpdateVertexData(desc);
        // Recording the mask keeps the next request for the same channels from repeating this
        // layout update.
        m_ChannelsInVBO = want;
    }
    return m_VBO;
}

// Fills a buffer owned by the caller. The dirty flags and m_ChannelsInVBO stay as they are because
// they describe m_VBO, but the mesh can still gain a colour channel through FillVertexUploadDesc.
bool Mesh::CopyToVBO(UInt32 requiredChannels, VBO* buffer)
{
    if (m_IndexBuffer.empty() || buffer == nullptr)
        return false;
    PROFILER_AUTO(gCreateVBOMarker, this);
    VertexBufferData desc;
    FillVertexUploadDesc(desc, requiredChannels);
    buffer->UpdateVertexData(desc);
    IndexBufferData indices;
    GetIndexUploadDesc(indices);
    buffer->UpdateIndexData(indices);
    return true;
}

void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    PROFILER_AUTO(gMeshAwakeFromLoadMarker, this);
    Super::AwakeFromLoad(mode);
    ClearSkinCaches();
    m_CollisionMesh.AwakeFromLoad(mode);
    FormatVertices();
    UInt32 channels = GetAvailableChannels();
    bool release = false;
    if (!m_IsReadable && m_Skin.empty())
    {
        release = true;
        // The buffer gets a white colour channel before the CPU copy goes.
        if (!m_KeepVertices)
            channels |= kColorBit;
    }
    // A skinned mesh is neither uploaded nor released here, so its CPU data stays.
    if (m_Skin.empty())
        UploadMeshData(channels);
    if (!release)
        return;
    // Freeing has to follow the upload, and needs a buffer that does not read from the source
    // memory. If no buffer was made, the CPU copy is the only one and is kept.
    if (!m_KeepVertices && m_VBO != nullptr && !m_VBO->IsUsingSourceVertices())
        m_VertexData.FreeBlock();
    if (!m_KeepIndices && m_VBO != nullptr && !m_VBO->IsUsingSourceIndices())
        m_IndexBuffer.clear_dealloc();
}

void Mesh::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    m_CollisionMesh.CookAhead(*this);
}
