/*
 * Draws a simulated cloth by copying its vertices into one dynamic buffer whenever that buffer is
 * stale. UpdateTransformInfo supplies the matrix and bounds; Render takes over pending results
 * through UpdateClothData, refills the buffer through UpdateVBO if needed, then draws. A nonzero
 * vertex count from the kit signals pending results and is set to zero once they are taken.
 * m_BufferChannels records what the last upload wrote, so setting it to 0 forces a refill. The
 * visibility callbacks suspend and resume the cloth in matched pairs.
 */
#include "Runtime/Filters/Misc/ClothRenderer.h"
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/InteractiveCloth.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"

IMPLEMENT_CLASS(ClothRenderer)
INSTANTIATE_TEMPLATE_TRANSFER(ClothRenderer)

ClothRenderer::ClothRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(3, label, mode), m_VBO(nullptr), m_BufferChannels(0), m_UnavailableChannels(0),
      m_PausedByInvisibility(false), m_ClothBoundsDirty(true), m_Bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0)),
      m_PauseWhenNotVisible(true)
{
}

ClothRenderer::~ClothRenderer()
{
    if (m_VBO != nullptr && IsGfxDevice())
        GetGfxDevice().DeleteVBO(m_VBO);
}

void ClothRenderer::CreateBuffer()
{
    // Without a device (batch tools, tests) the buffer is made at the first draw.
    if (m_VBO != nullptr || !IsGfxDevice())
        return;
    m_VBO = GetGfxDevice().CreateVBO();
    m_VBO->SetVertexStreamMode(0, kStreamModeDynamic);
    m_VBO->SetIndicesDynamic(true);
    m_BufferChannels = 0;
}

void ClothRenderer::Reset()
{
    Renderer::Reset();
    m_PauseWhenNotVisible = true;
}

void ClothRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Renderer::AwakeFromLoad(mode);
    CreateBuffer();
    // CreateBuffer returns early when a buffer exists, so the mask is cleared here too; otherwise
    // a reloaded object could keep drawing vertices uploaded before the load.
    m_BufferChannels = 0;
}

InteractiveCloth* ClothRenderer::GetCloth() const
{
    Vorna::GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<InteractiveCloth>() : nullptr;
}

void ClothRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    // The flag decides, not the current setting: if pausing was switched off while the cloth was
    // out of sight, the earlier suspension is still lifted.
    if (!m_PausedByInvisibility)
        return;
    m_PausedByInvisibility = false;
    if (InteractiveCloth* cloth = GetCloth())
        cloth->ChangeSuspendCount(false);
}

void ClothRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    // The second test keeps repeated calls from suspending twice, which a single BecameVisible
    // could not undo.
    if (!m_PauseWhenNotVisible || m_PausedByInvisibility)
        return;
    m_PausedByInvisibility = true;
    if (InteractiveCloth* cloth = GetCloth())
        cloth->ChangeSuspendCount(true);
}

void ClothRenderer::UpdateClothData()
{
    InteractiveCloth* cloth = GetCloth();
    if (cloth == nullptr)
        return;
    cloth->ProcessMeshForRenderer();
    // Zeroing the count marks the results as taken; left nonzero, later Render calls would process
    // and upload them again.
    cloth->SetNumVerticesFromKit(0);
    UpdateAABB();
}

void ClothRenderer::UpdateAABB()
{
    InteractiveCloth* cloth = GetCloth();
    const UInt32 count = cloth != nullptr ? cloth->GetNumVertices() : 0;
    const dynamic_array<Vector3f>* positions = cloth != nullptr ? &cloth->GetCurrentVertices() : nullptr;
    if (count != 0 && !positions->empty())
    {
        // Starting from the first vertex instead of zero keeps the origin out of the box. Corners
        // (-1, 0, 2) and (3, 2, 2) give centre (1, 1, 2) and half-extents (2, 1, 0).
        Vector3f low = (*positions)[0], high = low;
        for (UInt32 i = 1; i < count && i < positions->size(); ++i)
        {
            const Vector3f& p = (*positions)[i];
            low = Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
        m_Bounds = AABB((low + high) * 0.5f, (high - low) * 0.5f);
    }
    else
        m_Bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    BoundsChanged();
    m_ClothBoundsDirty = false;
}

void ClothRenderer::UpdateTransformInfo()
{
    RendererTransformRecord& info = m_TransformInfo;
    info.worldMatrix.SetIdentity();
    info.invScale = 1.0f;
    info.transformType = 0;
    // The constructor sets the flag, so the first call computes bounds before anything is drawn.
    // Taking the results here leaves Render with none pending, yet it still uploads because
    // m_BufferChannels is 0 until the first UpdateVBO.
    if (m_ClothBoundsDirty)
    {
        if (InteractiveCloth* cloth = GetCloth())
        {
            cloth->ProcessMeshForRenderer();
            cloth->SetNumVerticesFromKit(0);
        }
        UpdateAABB();
    }
    info.worldAABB = m_Bounds;
    // The local box is derived from the world box, not the other way round. The GameObject must
    // have a Transform.
    TransformAABB(m_Bounds, GetGameObject().QueryComponent<Transform>()->GetWorldToLocalMatrixNoScale(), info.localAABB);
}

void ClothRenderer::Render(int, const ShaderChannelBindings& channels)
{
    PROFILER_AUTO(gDeformableMeshRendererRender, this);
    CreateBuffer();
    InteractiveCloth* cloth = GetCloth();
    // A cloth without vertices still goes on if results are pending, since UpdateClothData below
    // takes them over.
    if (cloth == nullptr || m_VBO == nullptr || (cloth->GetNumVertices() == 0 && cloth->GetNumVerticesFromKit() == 0))
        return;
    // Position is always added, so requested is never 0 and a cleared m_BufferChannels cannot pass
    // the test below.
    const UInt32 requested = channels.GetSourceMask() | kChannelPosition;
    // Read once up front, because UpdateClothData zeroes the count this is derived from.
    const bool newResults = cloth->GetNumVerticesFromKit() != 0;
    bool upload;
    if ((m_BufferChannels & requested) == requested)
    {
        if (newResults)
            UpdateClothData();
        // A lost buffer is refilled even though the cloth itself has not changed.
        upload = newResults || m_VBO->IsVertexBufferLost();
    }
    else
    {
        if (newResults)
            UpdateClothData();
        upload = true;
    }
    if (upload)
        UpdateVBO(requested, m_UnavailableChannels);
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    m_VBO->DrawVBO(channels, 0, cloth->GetNumIndicesForRendering(), kPrimitiveTriangles, 0,
                   cloth->GetNumVerticesForRendering());
    profiler_add_gpu_sample();
}

// Packs the channels into one interleaved stream, then uploads the indices. For requested 0x29
// (position, first UV, tangent) and a cloth with matching UVs but no tangents, available is 0x0F,
// unavailable becomes 0x20 and written 0x09, which makes 12 + 8 = 20 bytes per vertex.
void ClothRenderer::UpdateVBO(UInt32 requested, UInt32& unavailable)
{
    InteractiveCloth* cloth = GetCloth();
    if (cloth == nullptr)
        return;
    const dynamic_array<Vector3f>& positions = cloth->GetCurrentVertices();
    const size_t n = positions.size();
    // Position, normal and colour are always offered, as gaps in the last two are filled below.
    // The other arrays count only with exactly one entry per position, so the copy loop can index
    // them by vertex.
    UInt32 available = kChannelPosition | kChannelNormal | kChannelColor;
    if (cloth->GetUV(0).size() == n)
        available |= kChannelTexCoord0;
    if (cloth->GetUV(1).size() == n)
        available |= kChannelTexCoord1;
    if (cloth->GetTangents().size() == n)
        available |= kChannelTangent;
    dynamic_array<PackedColor32>& colors = cloth->GetColorsForWriting();
    if (colors.size() != n)
    {
        // Existing colours are kept and new ones become opaque white: with 10 colours and 12
        // positions, entries 10 and 11 are filled. A longer array is just cut to n.
        const size_t old = colors.size();
        colors.resize_uninitialized(n);
        for (size_t i = old; i < n; ++i)
            colors[i] = PackedColor32(255, 255, 255, 255);
    }
    unavailable = requested & ~available;
    const UInt32 written = requested & available;

    m_VBO->SetVertexStreamMode(0, kStreamModeMappable);
    VertexBufferData layout;
    std::memset(&layout, 0, sizeof(layout));
    const UInt32 stride = CalcDefaultChannelLayout(written, layout.channels);
    // Bounded by the number of positions, so the copy loop stays inside the arrays even if the
    // cloth reports a larger rendering count.
    const UInt32 vertexCount = std::min(cloth->GetNumVerticesForRendering(), UInt32(n));
    layout.streams[0].channelMask = written;
    layout.streams[0].stride = UInt8(stride);
    layout.vertexCount = vertexCount;
    layout.bufferSize = stride * vertexCount;
    // No vertex data is passed here; the bytes are written through the mapped stream below.
    layout.buffer = nullptr;
    m_VBO->UpdateVertexData(layout);
    VertexStreamData mapped;
    if (!m_VBO->MapVertexStream(mapped, 0))
        return;
    const dynamic_array<Vector3f>& normals = cloth->GetCurrentNormals();
    UInt8* out = mapped.buffer;
    for (UInt32 i = 0; i < vertexCount; ++i)
    {
        // The write position advances by exact sizes without padding, so the order and sizes of
        // the puts must match the layout computed for the same mask.
        const auto put = [&](const void* value, size_t size) {
            std::memcpy(out, value, size);
            out += size;
        };
        if (written & kChannelPosition)
            put(&positions[i], 12);
        if (written & kChannelNormal)
        {
            const Vector3f normal = i < normals.size() ? normals[i] : Vector3f(0, 0, 0);
            put(&normal, 12);
        }
        if (written & kChannelColor)
            put(&colors[i], 4);
        if (written & kChannelTexCoord0)
            put(&cloth->GetUV(0)[i], 8);
        if (written & kChannelTexCoord1)
            put(&cloth->GetUV(1)[i], 8);
        if (written & kChannelTangent)
            put(&cloth->GetTangents()[i], 16);
    }
    m_VBO->UnmapVertexStream(0);
    m_BufferChannels = written;
    IndexBufferData indices;
    indices.indices = cloth->GetCurrentIndices().data();
    indices.count = std::min(cloth->GetNumIndicesForRendering(), UInt32(cloth->GetCurrentIndices().size()));
    indices.hasTopologies = 1u << kPrimitiveTriangles;
    m_VBO->UpdateIndexData(indices);
}

void RegisterClothRendererClass() { SetClassRegistrationWithTransferSlots<ClothRenderer>(); }
