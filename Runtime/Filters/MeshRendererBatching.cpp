// MeshRenderer::RenderMultiple: runs of mesh-renderer instances merged into static batches (ranges of
// one combined mesh drawn through the batching index buffer) or dynamic batches (small meshes
// transformed on the CPU into the dynamic buffer), the rest drawn one by one.
#include <bitset>
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawable.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RendererBatcher.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"

int BitsInMask(UInt32 mask) { return int(std::bitset<32>(mask).count()); }

const SubMesh* GetClampedSubMesh(const Mesh& mesh, int index)
{
    const int count = int(mesh.GetSubMeshCount());
    if (count == 0)
        return nullptr;
    // With 3 sub-meshes, index 7 gives sub-mesh 2 and index -1 gives sub-mesh 0.
    return &mesh.GetSubMesh(UInt32(std::max(0, std::min(index, count - 1))));
}

bool CanUseDynamicBatching(const Mesh& mesh, UInt32 channelMask, UInt32 vertexCount)
{
    // Both limits apply. With 5 channels, 180 vertices make exactly 900 and pass, while 181 make
    // 905 and fail; with 3 channels or fewer the 300-vertex limit decides. The product is taken in
    // 64 bits so that a huge count cannot wrap round. RenderMultiple passes the vertex count of
    // the sub-mesh, not of the whole mesh.
    return mesh.GetMeshCompression() == 0 && !mesh.GetIndexBuffer().empty() &&
           vertexCount <= UInt32(MeshRenderer::kDynamicBatchingVertexLimit) &&
           UInt64(vertexCount) * UInt64(BitsInMask(channelMask)) <= UInt64(MeshRenderer::kDynamicBatchingChannelVertexLimit);
}

namespace
{
struct Member
{
    MeshRenderer* renderer;
    Mesh* mesh;
    VBO* vbo;
    const SubMesh* sub;
};

// The mesh, buffer and clamped sub-mesh an instance draws with; false when any is missing.
bool ResolveMember(const BatchInstanceData& instance, UInt32 channelMask, Member& out)
{
    // The cast is unchecked, so every instance must hold a MeshRenderer or null. Each later step
    // runs only if the one before gave a result, and on failure the remaining fields are null.
    // Resolving can rebuild the renderer's scaled copy, so it is more than a plain lookup.
    out.renderer = static_cast<MeshRenderer*>(instance.renderer);
    out.mesh = out.renderer != nullptr ? out.renderer->GetMeshUsedForRendering() : nullptr;
    out.vbo = out.mesh != nullptr ? out.mesh->GetSharedVBO(channelMask) : nullptr;
    out.sub = out.vbo != nullptr ? GetClampedSubMesh(*out.mesh, instance.subsetIndex) : nullptr;
    return out.sub != nullptr;
}

UInt32 IndicesWithStripJoin(const SubMesh& sub, bool first)
{
    if (sub.topology != kTopologyTriangleStrip)
        return sub.indexCount;
    // Strips merged into one need extra indices to form the degenerate triangles between them.
    // Strips of 10 and 8 indices are counted as 11 + 11 = 22; triangle lists of the same sizes
    // stay at 18.
    return sub.indexCount + (first ? 1 : 3);
}

// One instance as the renderer would draw it alone, with the inverse scale the run started with.
void DrawSingle(const BatchInstanceData& instance, UInt32 channelMask, float inverseScale,
                const ShaderChannelBindings& channels)
{
    Member m;
    if (!ResolveMember(instance, channelMask, m))
        return;
    GfxDevice& device = GetGfxDevice();
    // RenderDynamicBatch leaves the device's inverse scale at 1, so a single draw after a batch
    // has to put the starting value back.
    device.SetInverseScale(inverseScale);
    device.SetWorldMatrixAndType(instance.xform.GetPtr(), instance.xformType);
    MeshDrawable drawable(*m.mesh);
    DrawMeshSubset(*m.vbo, drawable, channels, instance.subsetIndex);
}

void DrawSingles(const BatchInstanceData* first, const BatchInstanceData* end, UInt32 channelMask, float inverseScale,
                 const ShaderChannelBindings& channels)
{
    for (const BatchInstanceData* p = first; p != end; ++p)
        DrawSingle(*p, channelMask, inverseScale, channels);
}

// Draws [first, end) of one combined mesh through the batching index buffer. Members the device
// refuses are flagged in refused. False when nothing can be batched.
bool RenderStaticBatch(Mesh& mesh, VBO& vbo, const BatchInstanceData* first, size_t count,
                       const ShaderChannelBindings& channels, std::vector<bool>& refused)
{
    IndexBufferData indices;
    mesh.GetIndexUploadDesc(indices);
    // A lone instance or a mesh without index data is turned down before the device starts a
    // batch, and the caller then draws the run singly.
    if (count < 2 || indices.indices == nullptr || indices.count == 0)
        return false;
    PROFILER_AUTO(gMeshRendererRenderStaticBatch, &mesh);
    GfxDevice& device = GetGfxDevice();
    const SubMesh* head = GetClampedSubMesh(mesh, first[0].subsetIndex);
    device.BeginStaticBatching(channels, GfxPrimitiveType(head->topology));
    size_t added = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // The caller resolved the head with this mesh, so it has at least one sub-mesh and the
        // pointer is not null.
        const SubMesh* sub = GetClampedSubMesh(mesh, first[i].subsetIndex);
        refused[i] = !device.StaticBatchMesh(sub->firstVertex, sub->vertexCount, indices.indices, sub->firstByte,
                                             sub->indexCount);
        added += refused[i] ? 0 : 1;
    }
    if (added == 0)
        return false;
    // One matrix serves the whole batch, taken from the first member. Unlike the dynamic path,
    // nothing here transforms vertices for each member.
    device.EndStaticBatching(vbo, first[0].xform.GetPtr(), first[0].xformType, int(mesh.GetChannelsInVBO()));
    profiler_add_gpu_sample();
    mesh.SetCpuFence(device.InsertCPUFence());
    return true;
}

// Transforms the members on the CPU into one chunk of the dynamic buffer and draws it. Members the
// device refuses are flagged in refused. False when nothing can be batched.
bool RenderDynamicBatch(const BatchInstanceData* first, size_t count, UInt32 vertexTotal, UInt32 indexTotal,
                        const ShaderChannelBindings& channels, UInt32 shared, int topology, UInt32 channelMask,
                        std::vector<bool>& refused)
{
    if (count < 2)
        return false;
    PROFILER_AUTO(gMeshRendererRenderDynamicBatch, nullptr);
    GfxDevice& device = GetGfxDevice();
    // The fence value is fetched ahead so that each member mesh can be marked with it inside the
    // loop. The matching insert comes after EndDynamicBatching and must stay behind the draw that
    // reads the data.
    const UInt32 fence = device.GetNextCPUFence();
    device.BeginDynamicBatching(channels, shared, vertexTotal, indexTotal, GfxPrimitiveType(topology));
    int transformType = 0;
    size_t added = 0;
    for (size_t i = 0; i < count; ++i)
    {
        Member m;
        if (!ResolveMember(first[i], channelMask, m))
            continue;
        VertexBufferData vertices;
        m.mesh->FillVertexUploadDesc(vertices, shared);
        IndexBufferData indices;
        m.mesh->GetIndexUploadDesc(indices);
        m.mesh->SetCpuFence(fence);
        // Each member's own matrix goes in with its vertices, which is why members with different
        // positions can share a single draw.
        refused[i] = !device.DynamicBatchMesh(first[i].xform.GetPtr(), vertices, m.sub->firstVertex, m.sub->vertexCount,
                                              indices.indices, m.sub->firstByte, m.sub->indexCount);
        added += refused[i] ? 0 : 1;
        // Taking the value from the last member is enough, because RenderMultiple admits only
        // members with the head's transform type.
        transformType = first[i].xformType;
    }
    // The batch's vertices are already in world space; a uniform scale left in them needs the
    // normalisation of a non-uniform one.
    if (transformType & kUniformScaleTransform)
        transformType = (transformType & ~kUniformScaleTransform) | kNonUniformScaleTransform;
    device.SetInverseScale(1.0f);
    device.EndDynamicBatching(transformType);
    device.InsertCPUFence();
    return added != 0;
}
}  // namespace

void MeshRenderer::RenderMultiple(const BatchInstanceData* instances, size_t count, const ShaderChannelBindings& channels)
{
    GfxDevice& device = GetGfxDevice();
    // Read once before any drawing, since a dynamic batch overwrites the device's inverse scale
    // and later single draws need the original.
    const float inverseScale = device.GetBuiltinParamValues().GetInstanceVectorParam()[3];
    const UInt32 channelMask = channels.GetSourceMask();
    BuildSettings* settings = GetBuildSettingsPtr();
    const bool dynamicBatching = settings != nullptr && settings->m_EnableDynamicBatching;
    const UInt32 staticIndexLimit = UInt32(GetMaxBatchIndexCount());
    std::vector<bool> refused;

    const BatchInstanceData* end = instances + count;
    const BatchInstanceData* it = instances;
    while (it != end)
    {
        Member head;
        if (!ResolveMember(*it, channelMask, head))
        {
            // An instance that cannot be resolved draws nothing. It also splits a run: it fails
            // the compatible test, ends the run before it, becomes the next head and is skipped
            // here.
            ++it;
            continue;
        }
        // Only channels that the mesh has and the shader reads matter. Two meshes with different
        // vertex layouts can still share a batch if this intersection is equal.
        const UInt32 shared = head.mesh->GetChannelsInVBO() & channelMask;
        const int staticKey = head.renderer->GetStaticBatchIndex();
        const int topology = head.sub->topology;
        UInt32 vertices = head.sub->vertexCount;
        UInt32 indices = IndicesWithStripJoin(*head.sub, true);
        const BatchInstanceData* next = it + 1;

        // A member joins the run when it draws the same way as the head.
        const auto compatible = [&](const BatchInstanceData& candidate, Member& m) {
            // The cheap type comparison comes first, so ResolveMember is not run for a candidate
            // that differs there. When the result is true, m is filled in and the loops below rely
            // on it.
            return candidate.xformType == it->xformType && ResolveMember(candidate, channelMask, m) &&
                   m.sub->topology == topology && (m.mesh->GetChannelsInVBO() & channelMask) == shared;
        };
        bool batched = false;
        if (staticKey != 0)
        {
            for (Member m; next != end && compatible(*next, m); ++next)
            {
                // The same key means the same combined mesh, and the same buffer is needed because
                // the batch is drawn from the head's buffer alone.
                if (m.renderer->GetStaticBatchIndex() != staticKey || m.vbo != head.vbo)
                    break;
                const UInt32 more = IndicesWithStripJoin(*m.sub, false);
                if (indices + more > staticIndexLimit)
                    break;
                indices += more;
            }
            // The flags are sized to the run before the call, since the batch functions write
            // refused[i] by position. The vector is reused from run to run.
            refused.assign(size_t(next - it), false);
            batched = RenderStaticBatch(*head.mesh, *head.vbo, it, size_t(next - it), channels, refused);
        }
        else if (dynamicBatching && CanUseDynamicBatching(*head.mesh, channelMask, vertices) &&
                 indices < UInt32(kBatchIndexLimit) && (topology == kTopologyTriangles || topology == kTopologyTriangleStrip))
        {
            for (Member m; next != end && compatible(*next, m); ++next)
            {
                if (m.renderer->GetStaticBatchIndex() != 0 ||
                    !CanUseDynamicBatching(*m.mesh, channelMask, m.sub->vertexCount))
                    break;
                const UInt32 more = IndicesWithStripJoin(*m.sub, false);
                // Sums are tested before they are added, so a member that does not fit stays out
                // and becomes the next head. With 31990 indices collected, a triangle list of 12
                // would reach 32002 and ends the run, while one of 9 still fits.
                if (vertices + m.sub->vertexCount > UInt32(kBatchVertexLimit) || indices + more > UInt32(kBatchIndexLimit))
                    break;
                vertices += m.sub->vertexCount;
                indices += more;
            }
            // The totals are zero only if every member of the run is empty, so the whole run is
            // passed over without a draw.
            if (vertices == 0 || indices == 0)
            {
                it = next;
                continue;
            }
            refused.assign(size_t(next - it), false);
            batched = RenderDynamicBatch(it, size_t(next - it), vertices, indices, channels, shared, topology, channelMask,
                                         refused);
        }

        // If neither branch was taken, next is still it + 1 and this draws the head alone. After a
        // failed batch it draws the whole run, and after a successful one only the flagged members
        // are drawn again, so no member appears twice.
        if (!batched)
            DrawSingles(it, next, channelMask, inverseScale, channels);
        else
            for (size_t i = 0; i < refused.size(); ++i)
                if (refused[i])
                    DrawSingle(it[i], channelMask, inverseScale, channels);
        // next is at least one past it, so the loop moves on even when nothing could be batched.
        it = next;
    }
}

void InstallMeshRendererBatcherServices()
{
    RendererBatcherServices services;
    services.getRendererType = [](const Renderer* renderer) { return int(renderer->GetRendererType()); };
    services.renderDirect = [](Renderer* renderer, int subsetIndex, const ShaderChannelBindings& channels) {
        renderer->Render(subsetIndex, channels);
    };
    // RenderMultiple handles whole runs, while renderDirect above draws one subset of one renderer
    // through the virtual Render call.
    services.renderMeshBatch = &MeshRenderer::RenderMultiple;
    SetRendererBatcherServices(services);
}
