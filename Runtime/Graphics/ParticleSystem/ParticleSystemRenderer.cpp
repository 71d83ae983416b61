// Sections: class set-up and settings; cached meshes; bounds; child systems; sorting; drawing.
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/RendererScratch.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RendererBatcher.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemGeometry.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"

IMPLEMENT_CLASS(ParticleSystemRenderer)

// ---- class set-up and settings

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererTypeParticleSystem, label, mode), m_RenderMode(kParticleRenderBillboard),
      m_SortMode(kParticleSortNone), m_MaxParticleSize(0.5f), m_CameraVelocityScale(0.0f), m_VelocityScale(0.0f),
      m_LengthScale(2.0f), m_SortingFudge(0.0f), m_NormalDirection(1.0f),
      m_LocalAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f))
{
    // These raw pointers stay null until UpdateCachedMeshes resolves the mesh references.
    for (Mesh*& mesh : m_CachedMeshes)
        mesh = nullptr;
    // Without a particle system the renderer never draws.
    SetVisible(false);
}

// Repeats the defaults of the constructor, so a changed default has to be changed in both places.
void ParticleSystemRenderer::Reset()
{
    Renderer::Reset();
    m_RenderMode = kParticleRenderBillboard;
    m_SortMode = kParticleSortNone;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    for (PPtr<Mesh>& mesh : m_Mesh)
        mesh = PPtr<Mesh>();
    m_LocalAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void ParticleSystemRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    // Written as a negated comparison so that NaN also becomes 0.
    if (!(m_MaxParticleSize > 0.0f))
        m_MaxParticleSize = 0.0f;
    // NaN fails the first comparison and becomes 0, as negative values do; 1.7 becomes 1.
    m_NormalDirection = m_NormalDirection >= 0.0f ? std::min(m_NormalDirection, 1.0f) : 0.0f;
}

void ParticleSystemRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Renderer::AwakeFromLoad(mode);
    // Loading may have replaced the mesh references, and drawing reads only the cache built from
    // them.
    UpdateCachedMeshes();
}

void ParticleSystemRenderer::UpdateSceneRegistration()
{
    Vorna::GameObject* go = GetGameObjectPtr();
    // Only a GameObject that also has a particle system gets a drawing renderer; this undoes the
    // invisible state set by the constructor.
    if (go != nullptr && go->QueryComponent<ParticleSystem>() != nullptr)
    {
        SetVisible(true);
        BoundsChanged();
    }
    else
        SetRendererListMembership(false);
    // Comes last so that the base class registers with the visibility and list membership decided
    // above.
    Renderer::UpdateSceneRegistration();
}

void ParticleSystemRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    if (ParticleSystem* system = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<ParticleSystem>() : nullptr)
        system->RendererBecameVisible();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    if (ParticleSystem* system = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<ParticleSystem>() : nullptr)
        system->RendererBecameInvisible();
}

void ParticleSystemRenderer::SetMesh(PPtr<Mesh> mesh, int slot)
{
    // An invalid slot is ignored without touching the cache.
    if (slot < 0 || slot >= kMaxMeshes)
        return;
    m_Mesh[slot] = mesh;
    UpdateCachedMeshes();
}

// ---- cached meshes

void ParticleSystemRenderer::UpdateCachedMeshes()
{
    for (int i = 0; i < kMaxMeshes; ++i)
    {
        // Cleared first, so a slot whose mesh turns out to be unusable ends up null with no
        // indices instead of keeping the previous mesh.
        m_CachedMeshes[i] = nullptr;
        IndexList& list = m_CachedMeshIndices[i];
        list.clear();
        Mesh* mesh = m_Mesh[i];
        if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
            continue;
        // Set before the index checks: a mesh with a bad index range stays in its slot with an
        // empty index list.
        m_CachedMeshes[i] = mesh;
        // firstByte is a byte offset while indexCount counts 16-bit indices, so a range with
        // firstByte 12 and 6 indices ends at byte 24.
        const SubMesh& sub = mesh->GetSubMesh(0);
        const Mesh::IndexContainer& buffer = mesh->GetIndexBuffer();
        // A range outside the stored indices is treated as no triangles.
        if (size_t(sub.firstByte) + size_t(sub.indexCount) * 2 > buffer.size())
            continue;
        const UInt16* indices = reinterpret_cast<const UInt16*>(buffer.data() + sub.firstByte);
        const UInt32 vertexCount = mesh->GetVertexCount();
        // An index at or beyond the vertex count would refer to a vertex the mesh does not have,
        // so triangles containing one are dropped whole.
        auto valid = [vertexCount](UInt16 a, UInt16 b, UInt16 c) {
            return a < vertexCount && b < vertexCount && c < vertexCount;
        };
        if (sub.topology == kTopologyTriangles)
        {
            // The bound leaves out an incomplete last triangle: 7 indices give the triangles at 0
            // and 3, and the seventh index is ignored.
            for (UInt32 k = 0; k + 2 < sub.indexCount; k += 3)
            {
                if (valid(indices[k], indices[k + 1], indices[k + 2]))
                {
                    list.push_back(indices[k]);
                    list.push_back(indices[k + 1]);
                    list.push_back(indices[k + 2]);
                }
            }
        }
        else if (sub.topology == kTopologyTriangleStrip)
        {
            // Converts the strip to a plain triangle list. Degenerate triangles are skipped, but k
            // still counts them, so the winding parity of later triangles stays right.
            for (UInt32 k = 0; k + 2 < sub.indexCount; ++k)
            {
                const UInt16 a = indices[k], b = indices[k + 1], c = indices[k + 2];
                if (a == b || b == c || a == c || !valid(a, b, c))
                    continue;
                list.push_back(a);
                // Each odd triangle of a strip has reversed winding, so its last two indices are
                // swapped: the strip 0 1 2 3 becomes 0 1 2 and 1 3 2.
                list.push_back((k & 1) ? c : b);
                list.push_back((k & 1) ? b : c);
            }
        }
    }
}

// ---- bounds

void ParticleSystemRenderer::SetLocalAABB(const AABB& box)
{
    m_LocalAABB = box;
    BoundsChanged();
}

AABB ParticleSystemRenderer::GetWorldAABB() const
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return m_LocalAABB;
    AABB world;
    // Scale is left out because CombineBoundsRec builds the local box with the matching matrix
    // without scale. Without a Transform the local box is returned as it is.
    TransformAABBByPositionRotation(m_LocalAABB, transform->GetPosition(), transform->GetRotation(), world);
    return world;
}

void ParticleSystemRenderer::UpdateLocalAABB() { m_TransformInfo.localAABB = m_LocalAABB; }

void ParticleSystemRenderer::UpdateTransformInfo()
{
    // Billboards are written in view space and meshes set their own world matrix: the render loop
    // draws this renderer with the identity.
    RendererTransformRecord& info = m_TransformInfo;
    info.worldMatrix.SetIdentity();
    info.transformType = kNoScaleTransform;
    info.invScale = 1.0f;
    info.localAABB = m_LocalAABB;
    info.worldAABB = GetWorldAABB();
}

// ---- child systems
//
// The particle count, the combined buffer and the bounds walk the same systems: the root, then
// every child GameObject's system that has no renderer of its own, recursively (a child with a
// renderer draws itself and its own renderer-less children).

namespace
{
// Requires a system attached to a GameObject; the walk below meets this because it finds each
// system through its GameObject.
bool ParticleSystemHasRenderer(const ParticleSystem& system)
{
    return system.GetGameObject().QueryComponent<ParticleSystemRenderer>() != nullptr;
}

// Visits direct children only, and recursion is up to the visitor calling this again. A child
// without a particle system, or with a renderer, is not visited, so the walk does not reach its
// descendants either.
template<class Visit>
void VisitRendererlessChildSystems(const ParticleSystem& system, Visit&& visit)
{
    Transform* transform = system.GetGameObjectPtr() != nullptr ? system.GetGameObject().QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Vorna::GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        ParticleSystem* childSystem = child != nullptr ? child->QueryComponent<ParticleSystem>() : nullptr;
        if (childSystem != nullptr && !ParticleSystemHasRenderer(*childSystem))
            visit(*childSystem);
    }
}

Matrix4x4f ParticleSystemLocalToWorldNoScale(const ParticleSystem& system)
{
    Transform* transform = system.GetGameObjectPtr() != nullptr ? system.GetGameObject().QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetLocalToWorldMatrixNoScale() : Matrix4x4f();
}

// One animated system in the walk is enough, since the frame array is allocated for the whole
// drawn range.
bool AnyParticleSystemAnimatesFrames(const ParticleSystem& system)
{
    bool any = system.GetUVModule().GetEnabled();
    VisitRendererlessChildSystems(system, [&any](const ParticleSystem& child) { any = any || AnyParticleSystemAnimatesFrames(child); });
    return any;
}

// Copies the system's particles (and its renderer-less children's) into combined from offset,
// in world space, with their render data; never past capacity.
void CombineParticleBuffersRec(const ParticleSystem& system, size_t& offset, size_t capacity,
                               ParticleSystemParticles& combined, ParticleSystemRenderData& data, bool copyAxes)
{
    const ParticleSystemParticles& ps = system.GetParticles();
    // The subtraction below cannot wrap: offset starts at 0, grows only by counts that fit, and so
    // never exceeds capacity.
    const size_t count = ps.array_size();
    // A system that grew since the count was taken does not fit: it and its children are left out.
    if (count > capacity - offset)
        return;
    if (count > 0)
    {
        // The combined buffer uses no emit accumulators, so they are not asked for.
        combined.CopyFromArrayAt(ps, offset, copyAxes, false);
        // Particles that move with the Transform are stored in its local space and are converted
        // here; the others are already in world space. Positions take the translation, while
        // velocities and axes only turn.
        if (system.GetReadOnlyState().moveWithTransform)
        {
            const Matrix4x4f local = ParticleSystemLocalToWorldNoScale(system);
            for (size_t i = offset; i < offset + count; ++i)
            {
                combined.position[i] = local.MultiplyPoint3(combined.position[i]);
                combined.velocity[i] = local.MultiplyVector3(combined.velocity[i]);
                combined.animatedVelocity[i] = local.MultiplyVector3(combined.animatedVelocity[i]);
                if (copyAxes && combined.usesAxisOfRotation)
                    combined.axisOfRotation[i] = local.MultiplyVector3(combined.axisOfRotation[i]);
            }
        }
        // Each system evaluates just its own range, with its own settings, before offset moves on
        // to the next system.
        system.EvaluateRenderData(combined, data, offset, offset + count);
        offset += count;
    }
    VisitRendererlessChildSystems(system, [&](const ParticleSystem& child) {
        if (offset < capacity)
            CombineParticleBuffersRec(child, offset, capacity, combined, data, copyAxes);
    });
}

// The world-space width of the camera's view at its near plane.
float CameraNearPlaneWorldWidth(const Camera& camera)
{
    // The orthographic size is half the view height: size 5 at aspect 2 gives a width of 20.
    if (camera.GetOrthographic())
        return 2.0f * camera.GetOrthographicSize() * camera.GetAspect();
    // The constant turns degrees into radians. Near 0.3, a field of view of 90 and aspect 2 give 2
    // x 0.3 x 1 x 2 = 1.2.
    return 2.0f * camera.GetNear() * std::tan(camera.GetFov() * 0.5f * 0.017453292f) * camera.GetAspect();
}

// Depth or age times 40000 as an int key, clamped to the int range (NaN sorts as 0).
int ParticleSortKey(float value)
{
    // Double holds both int limits exactly, so the clamps below are exact. Values beyond about
    // 53687 share the end key, and values closer than 0.000025 can get equal keys.
    const double key = double(value) * 40000.0;
    // Tested first, because NaN fails both range tests and converting it to int is undefined.
    if (!(key == key))
        return 0;
    if (key >= double(INT_MAX))
        return INT_MAX;
    if (key <= double(INT_MIN))
        return INT_MIN;
    return int(key);
}
}  // namespace

// The visitor hands out const references, hence the cast; the root arrives as non-const, and its
// children need the channel as well when the combined buffer copies axes.
void ParticleSystemRenderer::EnableAxesOfRotationRec(ParticleSystem& system)
{
    system.GetParticles().SetUsesAxisOfRotation();
    VisitRendererlessChildSystems(system, [](const ParticleSystem& child) {
        EnableAxesOfRotationRec(const_cast<ParticleSystem&>(child));
    });
}

// A root with 100 particles, a renderer-less child with 50 and that child's own child with 20 give
// 170.
size_t ParticleSystemRenderer::CalculateTotalParticleCount(const ParticleSystem& system, bool root)
{
    (void)root;
    size_t total = system.GetParticleCount();
    VisitRendererlessChildSystems(system, [&total](const ParticleSystem& child) {
        total += CalculateTotalParticleCount(child, false);
    });
    return total;
}

void ParticleSystemRenderer::CombineBoundsRec(const ParticleSystem& system, MinMaxBounds& box,
                                              const Transform& rendererTransform, bool root)
{
    const MinMaxBounds& bounds = system.GetState().minMaxAABB;
    AABB aabb(bounds.GetCenter(), bounds.GetExtent());
    // A root whose particles move with its Transform already has its box in the space of the
    // renderer, so it is used unchanged.
    if (!root || !system.GetReadOnlyState().moveWithTransform)
    {
        // Into world space (local-space children by their own Transform), then into the drawing
        // renderer's space by the inverse of its position and rotation.
        if (system.GetReadOnlyState().moveWithTransform)
        {
            AABB world;
            TransformAABB(aabb, ParticleSystemLocalToWorldNoScale(system), world);
            aabb = world;
        }
        AABB local;
        TransformAABB(aabb, rendererTransform.GetWorldToLocalMatrixNoScale(), local);
        aabb = local;
    }
    // The root assigns the box, discarding what the caller passed; children can then only enlarge
    // it.
    if (root)
        box = MinMaxBounds(aabb.GetMin(), aabb.GetMax());
    else
    {
        box.Encapsulate(aabb.GetMin());
        box.Encapsulate(aabb.GetMax());
    }
    VisitRendererlessChildSystems(system, [&](const ParticleSystem& child) {
        CombineBoundsRec(child, box, rendererTransform, false);
    });
}

// ---- sorting

void ParticleSystemRenderer::SortParticles(const Matrix4x4f& matrix, ParticleSystemParticles& ps, int sortMode,
                                           ParticleSystemRenderData* data, bool permuteRenderData)
{
    const size_t n = ps.array_size();
    if (n < 2 || sortMode == kParticleSortNone)
        return;
    PROFILER_AUTO(gParticleSystemSort, nullptr);
    // The device's event markers bracket the sort when there is a device (sorting needs none).
    GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    if (device != nullptr)
        device->BeginProfileEvent(gParticleSystemSort.name);
    struct SortPair
    {
        int index;
        int key;
    };
    // If this memory cannot be had, the particles stay unsorted and are still drawn.
    RendererScratch<SortPair> scratch(n, kMemParticlesTemp);
    SortPair* pairs = scratch.Get();
    if (pairs != nullptr)
    {
        const float* m = matrix.GetPtr();
        // In the column-major matrix these three elements are the z row, so the dot product is the
        // view depth without its translation. That offset is the same for all particles and does
        // not affect their order.
        const Vector3f depthAxis(m[2], m[6], m[10]);
        for (size_t i = 0; i < n; ++i)
        {
            pairs[i].index = int(i);
            const float age = ps.startLifetime[i] - ps.lifetime[i];
            // Keys sort ascending. In front of the camera view z is negative, so z = -10 (key
            // -400000) comes before z = -2 (key -80000) and the farthest particle is drawn first.
            // Any mode other than distance and youngest first puts the oldest first.
            pairs[i].key = sortMode == kParticleSortByDistance ? ParticleSortKey(Dot(ps.position[i], depthAxis))
                           : sortMode == kParticleSortYoungestFirst ? ParticleSortKey(age)
                                                                    : ParticleSortKey(-age);
        }
        // The sort is not stable, so particles with equal keys may come out in any order.
        std::sort(pairs, pairs + n, [](const SortPair& a, const SortPair& b) { return a.key < b.key; });
        // pairs[i].key becomes the position that particle i moves to.
        for (size_t i = 0; i < n; ++i)
            pairs[pairs[i].index].key = int(i);
        // Follows the cycles of the permutation in place. If particles 0, 1, 2 must move to 1, 2,
        // 0, swapping 0 with 1 settles the first and swapping 0 with 2 settles the other two. Each
        // swap puts at least one particle in its final place, so there are fewer than n swaps.
        for (size_t i = 0; i < n; ++i)
            while (size_t(pairs[i].key) != i)
            {
                const size_t target = size_t(pairs[i].key);
                ps.ElementSwap(i, target);
                // Needed when colours, sizes and frames were evaluated before the sort; otherwise
                // they would belong to the wrong particles.
                if (permuteRenderData && data != nullptr)
                {
                    std::swap(data->color[i], data->color[target]);
                    std::swap(data->size[i], data->size[target]);
                    if (data->frames != nullptr)
                        std::swap(data->frames[i], data->frames[target]);
                }
                // The destination has to travel with its particle, or the loop would not end.
                std::swap(pairs[i], pairs[target]);
            }
    }
    if (device != nullptr)
        device->EndProfileEvent();
}

// ---- drawing

void ParticleSystemRenderer::Render(int, const ShaderChannelBindings& channels)
{
    PROFILER_AUTO(gParticleSystemRenderSingle, this);
    GfxDevice& device = GetGfxDevice();
    device.BeginProfileEvent(gParticleSystemRenderSingle.name);
    // Must come before the count: update jobs may still be changing the particle arrays, and
    // staged particles join only here.
    ParticleSystem::SyncJobs();
    if (ParticleSystem* system = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<ParticleSystem>() : nullptr)
    {
        const size_t total = CalculateTotalParticleCount(*system, true);
        // A null destination makes RenderInternal issue its own draw calls.
        if (total > 0)
            RenderInternal(*system, nullptr, total, channels);
    }
    device.EndProfileEvent();
}

namespace
{
// RenderMultiple and RenderBatch both resolve entries through this, so an entry skipped while
// counting is also skipped while drawing.
ParticleSystem* ParticleSystemOfEntry(const BatchInstanceData& entry)
{
    Renderer* renderer = entry.renderer;
    return renderer != nullptr && renderer->GetGameObjectPtr() != nullptr
               ? renderer->GetGameObject().QueryComponent<ParticleSystem>()
               : nullptr;
}
}  // namespace

// Gathers consecutive entries until the next one would pass the batch limit. With a limit of 1000
// and counts of 400, 500 and 300, the first two are drawn together and the third starts a new
// group.
void ParticleSystemRenderer::RenderMultiple(const BatchInstanceData* entries, size_t count,
                                            const ShaderChannelBindings& channels)
{
    ParticleSystem::SyncJobs();
    size_t groupStart = 0;
    size_t running = 0;
    for (size_t i = 0; i < count;)
    {
        ParticleSystem* system = ParticleSystemOfEntry(entries[i]);
        if (system == nullptr)
        {
            ++i;
            continue;
        }
        const size_t d = CalculateTotalParticleCount(*system, true);
        if (running + d <= kParticleSystemMaxBatchParticles)
        {
            running += d;
            ++i;
            continue;
        }
        if (running > 0)
        {
            RenderBatch(entries + groupStart, i - groupStart, running, channels);
            groupStart = i;
            running = 0;
            // The index is not advanced, so the entry that did not fit is examined again with an
            // empty running total.
            continue;
        }
        // Reached only with an empty group, so this entry exceeds the limit by itself; RenderBatch
        // then takes no shared chunk for it.
        RenderBatch(entries + i, 1, d, channels);
        ++i;
        groupStart = i;
    }
    if (running > 0)
        RenderBatch(entries + groupStart, count - groupStart, running, channels);
}

void ParticleSystemRenderer::RenderBatch(const BatchInstanceData* entries, size_t n, size_t total,
                                         const ShaderChannelBindings& channels)
{
    GfxDevice& device = GetGfxDevice();
    // A copy, because the device's view matrix is replaced for the shared draw and has to be put
    // back at the end.
    const Matrix4x4f view(device.GetViewMatrix());
    DynamicVBO& vbo = device.GetDynamicVBO();
    // Stays null when total exceeds the limit, and each renderer then draws by itself instead of
    // writing into a shared chunk.
    void* vertices = nullptr;
    if (total <= kParticleSystemMaxBatchParticles)
    {
        void* indices = nullptr;
        if (!vbo.GetChunk(kParticleSystemVertexChannels, UInt32(4 * total), 0, kDrawQuads, &vertices, &indices) ||
            vertices == nullptr)
            return;
    }
    {
        PROFILER_AUTO(gParticleSystemRenderBatch, nullptr);
        device.BeginProfileEvent(gParticleSystemRenderBatch.name);
        size_t written = 0;
        for (size_t i = 0; i < n; ++i)
        {
            ParticleSystem* system = ParticleSystemOfEntry(entries[i]);
            if (system == nullptr)
                continue;
            size_t c = CalculateTotalParticleCount(*system, true);
            // Keeps a system whose count no longer matches the reserved total from writing past
            // the end of the chunk.
            if (vertices != nullptr)
                c = std::min(c, total - written);
            if (c == 0)
                continue;
            ParticleSystemRenderer& renderer = static_cast<ParticleSystemRenderer&>(*entries[i].renderer);
            // Four vertices of 52 bytes make 208 bytes a particle, so after 100 particles the next
            // system starts at byte 20800.
            void* destination =
                vertices != nullptr ? static_cast<UInt8*>(vertices) + 4 * sizeof(ParticleSystemVertex) * written : nullptr;
            renderer.RenderInternal(*system, destination, c, channels);
            // Advances by the reserved count even if fewer particles were written; RenderInternal
            // zeroes the rest of its part.
            written += c;
        }
        device.EndProfileEvent();
    }
    if (vertices != nullptr)
    {
        vbo.ReleaseChunk(UInt32(4 * total), 0);
        // The vertices are already in view space, so the view transform must not be applied a
        // second time.
        const Matrix4x4f identity;
        device.SetViewMatrix(identity.GetPtr());
        {
            PROFILER_AUTO(gMeshSubmitVBO, nullptr);
            vbo.DrawChunk(channels);
        }
        profiler_add_gpu_sample();
        // Counts two triangles and four vertices per quad; a single entry saves no draw call and
        // is not counted as batching.
        if (n > 1)
            device.AddBatchingStats(int(2 * total), int(4 * total), int(n));
    }
    device.SetViewMatrix(view.GetPtr());
}

void ParticleSystemRenderer::RenderInternal(ParticleSystem& system, void* destination, size_t total,
                                            const ShaderChannelBindings& channels)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f view(device.GetViewMatrix());
    const bool meshMode = m_RenderMode == kParticleRenderMesh;
    if (meshMode)
        EnableAxesOfRotationRec(system);

    ParticleSystemParticles& own = system.GetParticles();
    // The root holding fewer particles than total means that children contribute, so all are
    // gathered in one buffer. Otherwise the live buffer is drawn directly without a copy.
    const bool combinedBuffer = own.array_size() < total;
    ParticleSystemParticles combined;
    dynamic_array<UInt32> combinedBlock(kMemParticlesTemp);
    if (combinedBuffer)
    {
        // 84 bytes (21 words) a particle hold every channel.
        if (total > std::numeric_limits<size_t>::max() / (21 * sizeof(UInt32)))
            return;
        combinedBlock.resize_uninitialized(total * 21);
        // Must precede the mapping, which gives room only to channels in use.
        if (meshMode)
            combined.SetUsesAxisOfRotation();
        combined.AssignExternalStorage(combinedBlock.data(), total);
    }
    ParticleSystemParticles& ps = combinedBuffer ? combined : own;
    // Whatever part of a shared chunk is not written draws as zero-area quads.
    size_t drawn = 0;
    // A destructor does the clearing so that the early returns below are covered too. It refers to
    // drawn by reference and therefore sees the value at the moment of return.
    struct ClearUnwritten
    {
        void* destination;
        const size_t& drawn;
        size_t total;
        ~ClearUnwritten()
        {
            if (destination != nullptr && drawn < total)
                std::memset(static_cast<UInt8*>(destination) + drawn * 4 * sizeof(ParticleSystemVertex), 0,
                            (total - drawn) * 4 * sizeof(ParticleSystemVertex));
        }
    } clearUnwritten{ destination, drawn, total };
    if (ps.array_size() == 0)
        return;

    // Combined particles are already in world space; only a directly drawn local-space system
    // still needs its own placement.
    const Matrix4x4f local = system.GetReadOnlyState().moveWithTransform && !combinedBuffer
                                 ? ParticleSystemLocalToWorldNoScale(system)
                                 : Matrix4x4f();
    RendererScratch<PackedColor32> colors(total, kMemParticlesTemp);
    RendererScratch<float> sizes(total, kMemParticlesTemp);
    const bool frames = AnyParticleSystemAnimatesFrames(system);
    RendererScratch<float> frameScratch(frames ? total : 0, kMemParticlesTemp);
    ParticleSystemRenderData data;
    data.color = colors.Get();
    data.size = sizes.Get();
    data.frames = frames ? frameScratch.Get() : nullptr;
    if (data.color == nullptr || data.size == nullptr || (frames && data.frames == nullptr))
        return;
    // A combined buffer can mix animated and plain systems, so elements that the evaluation does
    // not write read as frame 0.
    if (data.frames != nullptr)
        std::memset(data.frames, 0, total * sizeof(float));

    Matrix4x4f modelview;
    MultiplyMatrices4x4(&view, &local, &modelview);
    size_t count = total;
    if (!combinedBuffer)
    {
        count = std::min(ps.array_size(), total);
        // Sorts the live arrays in place before the evaluation, so the render data comes out in
        // sorted order and needs no permuting.
        if (m_SortMode != kParticleSortNone)
            SortParticles(modelview, ps, m_SortMode, nullptr, false);
        system.EvaluateRenderData(ps, data, 0, count);
    }
    else
    {
        size_t offset = 0;
        CombineParticleBuffersRec(system, offset, total, ps, data, meshMode);
        // Only what was filled is drawn (children may have changed since the count).
        count = offset;
        // Shrinks the buffer so that the sort does not read elements that were not filled.
        if (count < total)
            ps.ArrayResize(count);
        // Takes view, not modelview, because the combined positions are in world space. The render
        // data already exists here and is permuted along.
        if (m_SortMode != kParticleSortNone)
            SortParticles(view, ps, m_SortMode, &data, true);
    }
    if (count == 0 || count > ps.array_size())
        return;

    ParticleSystemGeometryParams params;
    params.view = view;
    params.renderer = this;
    params.cameraVelocityScale = m_CameraVelocityScale;
    params.velocityScale = m_VelocityScale;
    params.lengthScale = m_LengthScale;
    // Without a current camera these values make the size limit huge, so particles keep their own
    // size.
    params.sizeFactor = 0.0f;
    params.sizeOffset = std::numeric_limits<float>::max();
    RenderManager* manager = GetRenderManagerPtr();
    if (Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr)
    {
        const float width = CameraNearPlaneWorldWidth(*camera);
        if (camera->GetOrthographic())
            params.sizeOffset = width * m_MaxParticleSize;
        else
        {
            // The limit grows with distance as the view widens. With near 0.3, width 1.2 and a
            // maximum of 0.5 the factor is -2, so at view z = -10 a particle may be 20 wide, half
            // of the 40 visible there.
            params.sizeFactor = camera->GetNear() != 0.0f ? -width * m_MaxParticleSize / camera->GetNear() : 0.0f;
            params.sizeOffset = 0.0f;
        }
        // Velocity is a direction, so only the rotation of the view applies.
        params.cameraVelocity = view.MultiplyVector3(camera->GetVelocity());
    }
    // Passes pointers into the renderer's own cache, which must not be rebuilt until the draw
    // below is done.
    for (int i = 0; i < kMaxMeshes; ++i)
    {
        params.meshes[i] = m_CachedMeshes[i];
        params.meshIndices[i] = m_CachedMeshIndices[i].data();
        params.meshIndexCounts[i] = int(m_CachedMeshIndices[i].size());
    }
    const UVModule& uv = system.GetUVModule();
    // A disabled sheet counts as a single tile. The root's sheet is used for the children's
    // particles as well.
    SetupParticleGeometryParams(params, m_RenderMode, m_NormalDirection, uv.GetEnabled() ? uv.GetTilesX() : 1,
                                uv.GetEnabled() ? uv.GetTilesY() : 1);
    params.hasFrames = data.frames != nullptr;

    if (meshMode)
    {
        // Mesh copies are submitted directly and do not go through destination, so drawn stays 0
        // on this path.
        RenderMeshParticles(params, local, ps, data, channels);
        return;
    }
    Matrix4x4f inverseView;
    InvertMatrix4x4Full(view.GetPtr(), inverseView.GetPtr());
    // With a destination the vertices are only written and the caller submits the chunk; without
    // one the draw calls happen here.
    if (destination != nullptr)
        GenerateParticleGeometry(params, m_RenderMode, modelview, inverseView, ps, data, 0, count, destination);
    else
        DrawParticleBillboards(params, m_RenderMode, modelview, inverseView, ps, data, nullptr, channels);
    // Set only after the vertices exist, so that the clearing on return touches just the part
    // beyond count.
    drawn = count;
}

// ---- registration

void InstallParticleSystemRendererBatcherServices()
{
    // Starts from the installed services and replaces two entries, which leaves the others as they
    // were.
    RendererBatcherServices services = GetRendererBatcherServices();
    services.getParticleRenderMode = [](const Renderer* renderer) {
        // The cast is unchecked, so the batcher may call this only for particle system renderers.
        return static_cast<const ParticleSystemRenderer*>(renderer)->GetRenderMode();
    };
    services.renderParticleBatch = &ParticleSystemRenderer::RenderMultiple;
    SetRendererBatcherServices(services);
}

void RegisterParticleSystemRendererClass() { SetClassRegistrationWithTransferSlots<ParticleSystemRenderer>(); }

INSTANTIATE_TEMPLATE_TRANSFER(ParticleSystemRenderer)
