/*
 * Draws a terrain's detail patches around a camera in three render modes, building patch meshes on
 * demand and reusing them between calls. Render runs in a fixed order: advance the grass clock,
 * check the spares, update the materials, fill and cull the cache, queue what is visible, then
 * prune. m_FrameCount ties the steps together: an entry stamped with the current count was in
 * range in this call, one with a smaller count gets pruned. A mesh belongs either to a cache entry
 * or to the spare list, and KeepSpareMesh and TakeSpareMesh move it between them. m_Generation
 * decides which cached meshes may still become spares.
 */
#include "Runtime/Terrain/DetailRenderer.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/DetailPatchMesh.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
const int kDetailMaterialHideFlags = 13;
// The index is the render mode, shared by m_Materials, m_RenderCache and the mode passed to
// BuildPatchMesh. Reordering the names would pair meshes with the wrong shader.
const char* const kDetailShaderNames[DetailRenderer::kRenderModes] = {
    "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
    "Hidden/TerrainEngine/Details/Vertexlit",
    "Hidden/TerrainEngine/Details/WavingDoublePass",
};

struct DetailPropertyNames
{
    FastPropertyName maxDistanceSqr{ "_maxDistanceSqr" }, cameraPosition{ "_CameraPosition" },
        waveAndDistance{ "_WaveAndDistance" }, wavingTint{ "_WavingTint" }, cameraRight{ "_CameraRight" },
        cameraUp{ "_CameraUp" }, mainTex{ "_MainTex" }, cutoff{ "_Cutoff" };
};

// A local static is built on the first call, so the names are not created during the program's
// static initialisation.
const DetailPropertyNames& GetDetailPropertyNames()
{
    static const DetailPropertyNames names;
    return names;
}

// Normalized, or the zero vector at a length of 0.00001 or less.
Vector3f DetailAxis(const Vector3f& v)
{
    const float length = Magnitude(v);
    // A camera looking straight up or down leaves a zero vector once Render clears z. Returning
    // zero then makes both billboard axes zero instead of NaN.
    return length > 0.00001f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}
}  // namespace

// A spare density of -1 can't equal the clamped 0..1 density of Render, so the first call that
// gets as far as the comparison records the real values.
DetailRenderer::DetailRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex)
    : m_TerrainData(terrainData), m_TerrainSize(0.0f, 0.0f, 0.0f), m_LightmapIndex(UInt8(lightmapIndex)),
      m_Position(position), m_FrameCount(0), m_GrassTime(0.0f), m_Generation(0), m_SpareChangeCount(0), m_SpareDensity(-1.0f),
      m_SpareTerrainSize(0.0f, 0.0f, 0.0f), m_MostCachedEntries(0)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    for (int mode = 0; mode < kRenderModes; ++mode)
    {
        Shader* shader = mapper != nullptr ? mapper->FindShader(kDetailShaderNames[mode]) : nullptr;
        // Without a mapper or shader the material stays null. Render tests for that and queues
        // nothing for the mode.
        m_Materials[mode] = shader != nullptr ? Material::CreateMaterial(*shader, kDetailMaterialHideFlags) : nullptr;
        if (m_Materials[mode] != nullptr)
            m_Materials[mode]->SetFloat(GetDetailPropertyNames().cutoff, 0.375f);
    }
}

DetailRenderer::~DetailRenderer()
{
    for (int mode = 0; mode < kRenderModes; ++mode)
    {
        DestroySingleObject(m_Materials[mode]);
        // The maps free only their nodes. The meshes hang on raw pointers and have to be destroyed
        // by hand.
        for (auto& entry : m_RenderCache[mode])
            DropEntry(entry.second);
    }
    DropSpareMeshes();
}

// Leaves the entry in its map with built still set, so a caller that goes on using the cache must
// erase it. Render would otherwise take it for a finished entry and read the bounds of a null
// mesh.
void DetailRenderer::DropEntry(DetailRenderCacheEntry& entry)
{
    DestroySingleObject(entry.mesh);
    entry.mesh = nullptr;
}

// Whichever path is taken, entry.mesh ends up null: there was none, it was destroyed, or the spare
// list owns it now. The caller can then erase the entry without losing a mesh.
void DetailRenderer::KeepSpareMesh(int mode, int key, DetailRenderCacheEntry& entry)
{
    if (entry.mesh == nullptr)
        return;
    // A mesh of an earlier generation was built from data that has changed since.
    if (entry.generation != m_Generation)
    {
        DropEntry(entry);
        return;
    }
    // Replacing in place keeps at most one spare per mode and key, which lets TakeSpareMesh stop
    // at its first match.
    for (SpareMesh& spare : m_SpareMeshes)
        if (spare.mode == mode && spare.key == key)
        {
            DestroySingleObject(spare.mesh);
            spare.mesh = entry.mesh;
            spare.frame = m_FrameCount;
            entry.mesh = nullptr;
            return;
        }
    m_SpareMeshes.push_back(SpareMesh{ entry.mesh, mode, key, m_FrameCount });
    entry.mesh = nullptr;
}

// Ownership passes to the caller. The gap is filled with the last spare, so the list has no
// lasting order; lookups compare mode and key, and eviction compares frame, so neither depends on
// one.
Mesh* DetailRenderer::TakeSpareMesh(int mode, int key)
{
    for (size_t i = 0; i < m_SpareMeshes.size(); ++i)
        if (m_SpareMeshes[i].mode == mode && m_SpareMeshes[i].key == key)
        {
            Mesh* mesh = m_SpareMeshes[i].mesh;
            m_SpareMeshes[i] = m_SpareMeshes.back();
            m_SpareMeshes.pop_back();
            return mesh;
        }
    return nullptr;
}

// Cached entries stay as they are, but raising m_Generation marks their meshes as outdated: when
// pruned they are destroyed, not kept. The limit restarts at zero and the next pruning pass raises
// it to the size of the caches.
void DetailRenderer::DropSpareMeshes()
{
    for (SpareMesh& spare : m_SpareMeshes)
        DestroySingleObject(spare.mesh);
    m_SpareMeshes.clear();
    m_MostCachedEntries = 0;
    ++m_Generation;
}

void DetailRenderer::ReloadAllDetails()
{
    for (RenderCache& cache : m_RenderCache)
    {
        for (auto& entry : cache)
            DropEntry(entry.second);
        cache.clear();
    }
    DropSpareMeshes();
}

// Relies on the database's dirty marks still being set when it is called. With the terrain gone it
// returns early and leaves caches and spares untouched.
void DetailRenderer::ReloadDirtyDetails()
{
    TerrainData* terrain = CheckedPPtrCast<TerrainData>(m_TerrainData);
    if (terrain == nullptr)
        return;
    const DetailDatabase& database = terrain->GetDetailDatabase();
    // Every spare goes, including those of unchanged patches; cached entries below are tested one
    // by one.
    DropSpareMeshes();
    for (RenderCache& cache : m_RenderCache)
        for (auto it = cache.begin(); it != cache.end();)
        {
            // Uses the stored px and py because the key, pz * pc + px, can be split only with the
            // patch count it was made with.
            if (database.IsPatchDirty(it->second.px, it->second.py))
            {
                DropEntry(it->second);
                // Erasing invalidates the iterator, so the loop goes on from the one erase
                // returns.
                it = cache.erase(it);
            }
            else
                ++it;
        }
}

// All modes share one block, so it is cleared and refilled for each. A view distance of 80 gives
// 6400 as the squared distance and 0.00015625 in the camera vector's w. If the terrain is gone,
// speed and amount fall back to 0 and the tint to white.
void DetailRenderer::SetupProperties(int mode, const Vector3f& rel, float viewDistance, const Vector3f& right,
                                     const Vector3f& up)
{
    TerrainData* terrain = CheckedPPtrCast<TerrainData>(m_TerrainData);
    const DetailPropertyNames& names = GetDetailPropertyNames();
    const float sqrDistance = viewDistance * viewDistance;
    m_Properties.Clear();
    m_Properties.AddPropertyFloat(names.maxDistanceSqr, sqrDistance);
    const float camera[4] = { rel.x, rel.y, rel.z, 1.0f / sqrDistance };
    m_Properties.AddPropertyVector(names.cameraPosition, camera);
    const DetailDatabase* database = terrain != nullptr ? &terrain->GetDetailDatabase() : nullptr;
    const float speed = database != nullptr ? database->GetWavingGrassSpeed() : 0.0f;
    // An amount of 0.5 becomes 3 in the two waving modes, while the vertexlit mode gets 0.
    const float amount = database != nullptr && mode != DetailDatabase::kDetailModeVertexlit ? database->GetWavingGrassAmount() * 6.0f : 0.0f;
    const float wave[4] = { m_GrassTime, speed * 0.4f, amount, sqrDistance };
    m_Properties.AddPropertyVector(names.waveAndDistance, wave);
    const ColorRGBAf tint = database != nullptr ? database->GetWavingGrassTint() : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    const float tintValues[4] = { tint.r, tint.g, tint.b, tint.a };
    m_Properties.AddPropertyVector(names.wavingTint, tintValues);
    const float rightValues[4] = { right.x, right.y, right.z, 0.0f };
    m_Properties.AddPropertyVector(names.cameraRight, rightValues);
    const float upValues[4] = { up.x, up.y, up.z, 0.0f };
    m_Properties.AddPropertyVector(names.cameraUp, upValues);
}

void DetailRenderer::Render(Camera* camera, float viewDistance, int layer, float density)
{
    // Clamped before the comparison with m_SpareDensity, so densities of 1.5 and 1 count as equal
    // and don't drop the spares.
    density = std::min(std::max(density, 0.0f), 1.0f);
    TerrainData* terrain = CheckedPPtrCast<TerrainData>(m_TerrainData);
    if (camera == nullptr || terrain == nullptr)
        return;
    DetailDatabase& database = terrain->GetDetailDatabase();
    // The clock stands still while the world isn't playing. A strength of 0.5 and a delta time of
    // 0.02 add 0.0005.
    if (IsWorldPlaying())
        if (TimeManager* time = GetTimeManagerPtr())
            m_GrassTime += database.GetWavingGrassStrength() * time->GetDeltaTime() * 0.05f;
    // Counts calls that reach this point, not engine frames. With two cameras each call gets its
    // own number, so entries only the other camera needs look old and are pruned into the spares.
    ++m_FrameCount;

    m_TerrainSize = terrain->GetHeightmap().GetSize();
    const int pc = database.GetPatchCount();
    // The patch arithmetic below divides by both sizes, and its upper clamp of pc - 1 needs at
    // least one patch.
    if (pc == 0 || m_TerrainSize.x <= 0.0f || m_TerrainSize.z <= 0.0f)
        return;
    // Spares are built from the data as it stood: any change to it, new prototypes, another
    // density or terrain size drop them.
    if (database.IsPrototypesDirty() || terrain->GetChangeCount() != m_SpareChangeCount || density != m_SpareDensity ||
        m_TerrainSize != m_SpareTerrainSize)
    {
        DropSpareMeshes();
        m_SpareChangeCount = terrain->GetChangeCount();
        m_SpareDensity = density;
        m_SpareTerrainSize = m_TerrainSize;
    }
    database.UpdateDetailPrototypesIfDirty();
    const DetailPropertyNames& names = GetDetailPropertyNames();
    for (Material* material : m_Materials)
    {
        if (material != nullptr && material->HasProperty(names.mainTex))
            material->SetTexture(names.mainTex, database.GetAtlasTexture());
        // The block below reaches programs only; a pass without them (a device without vertex
        // programs) reads the tint from the material, which is this renderer's own.
        if (material != nullptr && material->HasProperty(names.wavingTint))
            material->SetColor(names.wavingTint, database.GetWavingGrassTint());
    }

    Vorna::GameObject* cameraObject = camera->GetGameObjectPtr();
    Transform* cameraTransform = cameraObject != nullptr ? cameraObject->QueryComponent<Transform>() : nullptr;
    if (cameraTransform == nullptr)
        return;
    const Vector3f rel = cameraTransform->GetPosition() - m_Position;
    // Rounds to the nearest patch border. With 16 patches over 1600 units and the camera at 260,
    // 2.6 + 0.5 floors to 3; a view distance of 80 gives a radius of ceil(0.8) + 1 = 2. Patches 1
    // to 5 span 100 to 600, more than the 180 to 340 in view, and the extra patch makes up for the
    // rounding.
    const float cx = std::floor(rel.x * float(pc) / m_TerrainSize.x + 0.5f);
    const float cz = std::floor(rel.z * float(pc) / m_TerrainSize.z + 0.5f);
    const float rx = std::ceil(float(pc) * viewDistance / m_TerrainSize.x) + 1.0f;
    const float rz = std::ceil(float(pc) * viewDistance / m_TerrainSize.z) + 1.0f;
    // The range in float first: a camera far away must not overflow the patch numbers.
    const auto clampPatch = [pc](float v) { return int(std::min(std::max(v, 0.0f), float(pc - 1))); };
    // A camera far outside the terrain clamps both ends to the same border patch. That patch is
    // still visited, and the distance test below rejects it if needed.
    const int x0 = clampPatch(cx - rx), x1 = clampPatch(cx + rx), z0 = clampPatch(cz - rz), z1 = clampPatch(cz + rz);

    Plane planes[6];
    ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), planes);
    // If the billboard shader is missing or unsupported, the walk starts at mode 1. No billboard
    // meshes are built, and entries left from before miss their stamp and are pruned.
    const bool billboards = m_Materials[0] != nullptr && m_Materials[0]->GetShader() != nullptr &&
                            m_Materials[0]->GetShader()->IsSupported();
    const float sqrDistance = viewDistance * viewDistance;
    for (int pz = z0; pz <= z1; ++pz)
        for (int px = x0; px <= x1; ++px)
        {
            if (database.IsPatchEmpty(px, pz))
                continue;
            for (int mode = billboards ? 0 : 1; mode < kRenderModes; ++mode)
            {
                // The index operator creates a default entry on the first visit. Keys are unique
                // because px stays below pc: with 16 patches a side, patch (3, 2) gets 35.
                DetailRenderCacheEntry& entry = m_RenderCache[mode][pz * pc + px];
                if (!entry.built)
                {
                    // A kept mesh holds what a build would give: the same patch always gives the same bytes.
                    Mesh* spare = TakeSpareMesh(mode, pz * pc + px);
                    // The spare has already left the list here, so a dirty patch's mesh must be
                    // destroyed at once or it would leak.
                    if (spare != nullptr && database.IsPatchDirty(px, pz))
                    {
                        DestroySingleObject(spare);
                        spare = nullptr;
                    }
                    entry.mesh = spare != nullptr ? spare : BuildPatchMesh(*terrain, px, pz, m_TerrainSize, mode, density);
                    // Remembering that the patch has no mesh in this mode saves a new build
                    // attempt on every call while it stays in range.
                    entry.empty = entry.mesh == nullptr;
                    entry.px = px;
                    entry.py = pz;
                    entry.built = true;
                    // Also right for a reused spare: DropSpareMeshes empties the list whenever the
                    // generation rises, so each spare belongs to the current one.
                    entry.generation = m_Generation;
                }
                entry.lastUsedFrame = m_FrameCount;
                entry.visible = false;
                if (entry.empty)
                    continue;
                const AABB& bounds = entry.mesh->GetBounds();
                // Mesh bounds are relative to the terrain, as rel is. The frustum planes are in
                // world space, which is why the box is shifted by m_Position for the next test.
                if (CalculateSqrDistance(rel, bounds) > sqrDistance)
                    continue;
                entry.visible = IntersectAABBFrustumFull(AABB(bounds.GetCenter() + m_Position, bounds.GetExtent()), planes);
            }
        }

    // The billboards' axes: the world's up seen without the camera's roll.
    Vector3f up = cameraTransform->InverseTransformDirection(Vector3f(0.0f, 1.0f, 0.0f));
    // Clearing z in camera space projects the world's up onto the view plane, so the axis is
    // perpendicular to the view direction.
    up.z = 0.0f;
    up = DetailAxis(cameraTransform->TransformDirection(up));
    const Vector3f back = cameraTransform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
    // For an unrotated camera, back (0, 0, -1) and up (0, 1, 0) give right (1, 0, 0).
    const Vector3f right = DetailAxis(Cross(back, up));
    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    for (int mode = 0; mode < kRenderModes; ++mode)
    {
        SetupProperties(mode, rel, viewDistance, right, up);
        if (m_Materials[mode] == nullptr)
            continue;
        for (auto& cached : m_RenderCache[mode])
        {
            const DetailRenderCacheEntry& entry = cached.second;
            // An entry outside this frame's range keeps its culling from an earlier frame, maybe
            // another camera's: it is not drawn, only pruned below.
            if (!entry.visible || entry.lastUsedFrame != m_FrameCount)
                continue;
            IntermediateRenderer* renderer =
                new IntermediateRenderer(matrix, entry.mesh, PPtr<Material>(m_Materials[mode]), layer, false, true, 0);
            renderer->SetPropertyBlock(m_Properties);
            renderer->SetLightmapIndexInt(m_LightmapIndex);
            AddIntermediateRenderer(camera->GetIntermediateRenderers(), renderer);
        }
    }

    size_t cached = 0;
    for (int mode = 0; mode < kRenderModes; ++mode)
    {
        RenderCache& cache = m_RenderCache[mode];
        for (auto it = cache.begin(); it != cache.end();)
        {
            if (it->second.lastUsedFrame < m_FrameCount)
            {
                // The mesh must leave the entry before the erase, since destroying a map node
                // doesn't destroy its mesh.
                KeepSpareMesh(mode, it->first, it->second);
                it = cache.erase(it);
            }
            else
                ++it;
        }
        cached += cache.size();
    }
    // At most as many spares as the caches ever held at once: the oldest go first.
    m_MostCachedEntries = std::max(m_MostCachedEntries, cached);
    while (m_SpareMeshes.size() > m_MostCachedEntries)
    {
        size_t oldest = 0;
        // Spares pruned in the same call share a frame number; the strict comparison then picks
        // the first of them.
        for (size_t i = 1; i < m_SpareMeshes.size(); ++i)
            if (m_SpareMeshes[i].frame < m_SpareMeshes[oldest].frame)
                oldest = i;
        DestroySingleObject(m_SpareMeshes[oldest].mesh);
        m_SpareMeshes[oldest] = m_SpareMeshes.back();
        m_SpareMeshes.pop_back();
    }
}
