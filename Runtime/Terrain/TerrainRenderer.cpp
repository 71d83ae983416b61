// The terrain patch renderer. Sections: lifetime and links; selection (step 1); the neighbour
// constraint (step 2); meshes and submission (step 3).
#include "Runtime/Terrain/TerrainRenderer.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
const float kPatchErrorPending = std::numeric_limits<float>::infinity();
const int kPatchMeshHideFlags = 4;
}  // namespace

// ---------------------------------------------------------------- lifetime and links

TerrainRenderer::TerrainRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex)
    : m_LinkedFrom(kMemTerrain), m_Scale(1.0f, 1.0f, 1.0f), m_Patches(kMemTerrain), m_SpareMeshes(kMemTerrain), m_LevelOffsets(kMemTerrain),
      m_Levels(0), m_SplatMaterials(nullptr), m_Position(position), m_CastShadows(false),
      m_CameraPosition(0.0f, 0.0f, 0.0f), m_MaxLodLevel(0), m_LodFactor(0.0f), m_SplatDistanceSqr(0.0f), m_Layer(0),
      m_Camera(nullptr), m_BasemapMaterial(nullptr), m_PassMaterials(nullptr), m_PassCount(0),
      m_TerrainData(terrainData), m_LightmapIndex(lightmapIndex)
{
    std::fill(m_Neighbors, m_Neighbors + 4, nullptr);
    m_SplatMaterials = new SplatMaterials(m_TerrainData);
    BuildPatches();
}

TerrainRenderer::~TerrainRenderer() { Dispose(); }

TerrainData* TerrainRenderer::ResolveTerrainData() const { return CheckedPPtrCast<TerrainData>(m_TerrainData); }

void TerrainRenderer::BuildPatches()
{
    for (TerrainPatch& patch : m_Patches)
        DestroyPatchMesh(patch);
    DestroySpareMeshes();
    m_Patches.clear();
    m_LevelOffsets.clear();
    m_Levels = 0;
    TerrainData* terrainData = ResolveTerrainData();
    // A grid without fitting patch tables draws nothing.
    if (terrainData == nullptr || !terrainData->GetHeightmap().HasPatchTables())
        return;
    const Heightmap& heightmap = terrainData->GetHeightmap();
    m_Scale = heightmap.GetScale();
    m_Levels = heightmap.GetLevels();
    m_Patches.resize_uninitialized(size_t(heightmap.GetPatchCount()));
    m_SpareMeshes.reserve(m_Patches.size());
    for (TerrainPatch& patch : m_Patches)
        patch = TerrainPatch();
    for (int level = 0; level <= m_Levels; ++level)
    {
        m_LevelOffsets.push_back(heightmap.GetPatchIndex(0, 0, level));
        const int perSide = 1 << (m_Levels - level);
        for (int y = 0; y < perSide; ++y)
            for (int x = 0; x < perSide; ++x)
            {
                TerrainPatch& patch = m_Patches[size_t(GetPatchIndex(x, y, level))];
                patch.x = x;
                patch.y = y;
                patch.level = level;
                patch.error = heightmap.GetPrecomputedError(x, y, level);
                const AABB local = heightmap.GetPatchBounds(x, y, level);
                patch.bounds = AABB(local.GetCenter() + m_Position, local.GetExtent());
            }
    }
}

int TerrainRenderer::GetPatchIndex(int x, int y, int level) const
{
    return m_LevelOffsets[size_t(level)] + y * (1 << (m_Levels - level)) + x;
}

void TerrainRenderer::AddLinkFrom(TerrainRenderer* renderer)
{
    if (std::find(m_LinkedFrom.begin(), m_LinkedFrom.end(), renderer) == m_LinkedFrom.end())
        m_LinkedFrom.push_back(renderer);
}

void TerrainRenderer::RemoveLinkFrom(TerrainRenderer* renderer)
{
    TerrainRenderer** end = std::remove(m_LinkedFrom.begin(), m_LinkedFrom.end(), renderer);
    m_LinkedFrom.resize_uninitialized(size_t(end - m_LinkedFrom.begin()));
}

void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right,
                                   TerrainRenderer* bottom)
{
    TerrainRenderer* const previous[4] = { m_Neighbors[0], m_Neighbors[1], m_Neighbors[2], m_Neighbors[3] };
    m_Neighbors[kTop] = top;
    m_Neighbors[kRight] = right;
    m_Neighbors[kBottom] = bottom;
    m_Neighbors[kLeft] = left;
    for (TerrainRenderer* old : previous)
        if (old != nullptr && std::find(m_Neighbors, m_Neighbors + 4, old) == m_Neighbors + 4)
            old->RemoveLinkFrom(this);
    for (TerrainRenderer* neighbor : m_Neighbors)
        if (neighbor != nullptr)
            neighbor->AddLinkFrom(this);
}

const Heightmap* TerrainRenderer::GetNeighborHeightmap(int side) const
{
    TerrainRenderer* neighbor = side >= 0 && side < 4 ? m_Neighbors[side] : nullptr;
    TerrainData* terrainData = neighbor != nullptr ? neighbor->ResolveTerrainData() : nullptr;
    return terrainData != nullptr ? &terrainData->GetHeightmap() : nullptr;
}

void TerrainRenderer::DropDrawnMeshes()
{
    for (TerrainPatch& patch : m_Patches)
    {
        if (patch.state == TerrainPatch::kDrawn)
            DestroyPatchMesh(patch);
        patch.state = patch.previousState = TerrainPatch::kNotUsed;
    }
}

void TerrainRenderer::ReloadPrecomputedError()
{
    TerrainData* terrainData = ResolveTerrainData();
    if (terrainData == nullptr || !terrainData->GetHeightmap().HasPatchTables() ||
        terrainData->GetHeightmap().GetPatchCount() != int(m_Patches.size()))
        return;
    for (TerrainPatch& patch : m_Patches)
        patch.error = terrainData->GetHeightmap().GetPrecomputedError(patch.x, patch.y, patch.level);
}

void TerrainRenderer::ReloadBounds()
{
    TerrainData* terrainData = ResolveTerrainData();
    if (terrainData == nullptr || !terrainData->GetHeightmap().HasPatchTables() ||
        terrainData->GetHeightmap().GetPatchCount() != int(m_Patches.size()))
        return;
    for (TerrainPatch& patch : m_Patches)
    {
        const AABB local = terrainData->GetHeightmap().GetPatchBounds(patch.x, patch.y, patch.level);
        patch.bounds = AABB(local.GetCenter() + m_Position, local.GetExtent());
    }
}

void TerrainRenderer::ReloadAll()
{
    DropDrawnMeshes();
    // Deleting the set destroys its materials.
    delete m_SplatMaterials;
    m_SplatMaterials = new SplatMaterials(m_TerrainData);
    m_BasemapMaterial = nullptr;
    m_PassMaterials = nullptr;
    m_PassCount = 0;
    BuildPatches();
}

void TerrainRenderer::Dispose()
{
    // Neighbours must not keep a pointer to a renderer that is gone.
    for (TerrainRenderer* renderer : m_LinkedFrom)
        for (TerrainRenderer*& neighbor : renderer->m_Neighbors)
            if (neighbor == this)
                neighbor = nullptr;
    m_LinkedFrom.clear();
    for (TerrainRenderer*& neighbor : m_Neighbors)
    {
        if (neighbor != nullptr)
            neighbor->RemoveLinkFrom(this);
        neighbor = nullptr;
    }
    DropDrawnMeshes();
    for (TerrainPatch& patch : m_Patches)
        DestroyPatchMesh(patch);
    DestroySpareMeshes();
    m_Patches.clear();
    delete m_SplatMaterials;
    m_SplatMaterials = nullptr;
    m_BasemapMaterial = nullptr;
    m_PassMaterials = nullptr;
    m_PassCount = 0;
    m_Camera = nullptr;
}

// ---------------------------------------------------------------- selection (step 1)

float TerrainRenderer::SqrDistance(const TerrainPatch& patch) const
{
    float d = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float e = patch.bounds.GetExtent()[axis];
        const float q = m_CameraPosition[axis] - patch.bounds.GetCenter()[axis];
        if (q < -e)
            d += (q + e) * (q + e);
        else if (q > e)
            d += (q - e) * (q - e);
    }
    return d;
}

void TerrainRenderer::RenderStep1(Camera* camera, int maxLodLevel, float tau, float splatDistance)
{
    if (camera == nullptr || m_Patches.empty())
        return;
    m_MaxLodLevel = std::max(0, std::min(maxLodLevel, m_Levels));
    const float halfAngle = camera->GetFov() * 0.5f / 360.0f * 2.0f * 3.14159265358979f;
    const float viewportHeight = camera->GetScreenViewportRect().height;
    m_LodFactor = (1.0f / std::fabs(std::tan(halfAngle))) / (2.0f * tau / viewportHeight);
    Vorna::GameObject* go = camera->GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr;
    m_CameraPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    m_SplatDistanceSqr = splatDistance * splatDistance;
    Select(int(m_Patches.size()) - 1);
}

void TerrainRenderer::SetDescendantsNotUsed(TerrainPatch& patch)
{
    if (patch.level == 0)
        return;
    for (int c = 0; c < 4; ++c)
    {
        TerrainPatch& child = m_Patches[size_t(GetPatchIndex(2 * patch.x + (c & 1), 2 * patch.y + (c >> 1), patch.level - 1))];
        if (child.state == TerrainPatch::kNotUsed)
            continue;
        child.state = TerrainPatch::kNotUsed;
        SetDescendantsNotUsed(child);
    }
}

void TerrainRenderer::Select(int index)
{
    TerrainPatch& patch = m_Patches[size_t(index)];
    const float d2 = SqrDistance(patch);
    const float projected = m_LodFactor * patch.error;
    // A pending (+infinity) error never passes the test above the maximum level.
    if (projected * projected < d2 || patch.level <= m_MaxLodLevel)
    {
        patch.state = TerrainPatch::kDrawn;
        patch.near = d2 < m_SplatDistanceSqr;
        SetDescendantsNotUsed(patch);
        return;
    }
    patch.state = TerrainPatch::kSplit;
    for (int c = 0; c < 4; ++c)
        Select(GetPatchIndex(2 * patch.x + (c & 1), 2 * patch.y + (c >> 1), patch.level - 1));
}

// ---------------------------------------------------------------- the neighbour constraint (step 2)

TerrainRenderer::PatchRef TerrainRenderer::FindPatch(int x, int y, int level)
{
    PatchRef none = { nullptr, -1 };
    if (level < 0)
        return none;
    TerrainRenderer* renderer = this;
    // Each step moves one terrain over; four steps reach no further than a corner neighbour.
    for (int steps = 0; renderer != nullptr && steps < 4; ++steps)
    {
        if (renderer->m_Levels < level || renderer->m_Patches.empty())
            return none;
        const int n = 1 << (renderer->m_Levels - level);
        if (x >= 0 && x < n && y >= 0 && y < n)
        {
            PatchRef found = { renderer, renderer->GetPatchIndex(x, y, level) };
            return found;
        }
        if (x == -1)
        {
            renderer = renderer->m_Neighbors[kLeft];
            x = renderer != nullptr ? (1 << (renderer->m_Levels - level)) - 1 : x;
        }
        else if (x == n)
        {
            renderer = renderer->m_Neighbors[kRight];
            x = 0;
        }
        else if (y == n)
        {
            renderer = renderer->m_Neighbors[kTop];
            y = 0;
        }
        else if (y == -1)
        {
            renderer = renderer->m_Neighbors[kBottom];
            y = renderer != nullptr ? (1 << (renderer->m_Levels - level)) - 1 : y;
        }
        else
            return none;
        // Fewer levels than asked: no neighbour (checked before the shift below can go negative).
        if (renderer != nullptr && renderer->m_Levels < level)
            return none;
    }
    return none;
}

void TerrainRenderer::RenderStep2()
{
    if (!m_Patches.empty())
        Constrain(int(m_Patches.size()) - 1);
}

void TerrainRenderer::Constrain(int index)
{
    TerrainPatch& patch = m_Patches[size_t(index)];
    if (patch.state == TerrainPatch::kSplit)
    {
        const int x = patch.x, y = patch.y, level = patch.level;
        for (int c = 0; c < 4; ++c)
            Constrain(GetPatchIndex(2 * x + (c & 1), 2 * y + (c >> 1), level - 1));
        return;
    }
    if (patch.state != TerrainPatch::kDrawn)
        return;
    const int x = patch.x, y = patch.y, level = patch.level;
    const int offsets[4][2] = { { -1, 0 }, { 1, 0 }, { 0, 1 }, { 0, -1 } };
    for (const int* offset : offsets)
    {
        const PatchRef neighbor = FindPatch(x + offset[0], y + offset[1], level);
        if (neighbor.renderer == nullptr)
            continue;
        const TerrainPatch& other = neighbor.renderer->m_Patches[size_t(neighbor.index)];
        if (other.state != TerrainPatch::kNotUsed || other.level == neighbor.renderer->m_Levels)
            continue;
        const int parent = neighbor.renderer->GetPatchIndex(other.x / 2, other.y / 2, other.level + 1);
        if (neighbor.renderer->m_Patches[size_t(parent)].state == TerrainPatch::kNotUsed)
            neighbor.renderer->ForceDrawn(parent);
    }
}

void TerrainRenderer::ForceDrawn(int index)
{
    const TerrainPatch& patch = m_Patches[size_t(index)];
    if (patch.level >= m_Levels)
        return;
    const int parentIndex = GetPatchIndex(patch.x / 2, patch.y / 2, patch.level + 1);
    if (m_Patches[size_t(parentIndex)].state == TerrainPatch::kNotUsed)
        ForceDrawn(parentIndex);
    TerrainPatch& parent = m_Patches[size_t(parentIndex)];
    if (parent.state != TerrainPatch::kDrawn)
        return;
    int children[4];
    for (int c = 0; c < 4; ++c)
    {
        children[c] = GetPatchIndex(2 * parent.x + (c & 1), 2 * parent.y + (c >> 1), parent.level - 1);
        TerrainPatch& child = m_Patches[size_t(children[c])];
        child.state = TerrainPatch::kDrawn;
        child.near = SqrDistance(child) < m_SplatDistanceSqr;
        SetDescendantsNotUsed(child);
    }
    for (int child : children)
        Constrain(child);
    m_Patches[size_t(parentIndex)].state = TerrainPatch::kSplit;
}

// ---------------------------------------------------------------- meshes and submission (step 3)

int TerrainRenderer::ComputeEdgeMask(const TerrainPatch& patch)
{
    const int offsets[4][2] = { { -1, 0 }, { 1, 0 }, { 0, 1 }, { 0, -1 } };
    int mask = 0;
    for (int bit = 0; bit < 4; ++bit)
    {
        const PatchRef neighbor = FindPatch(patch.x + offsets[bit][0], patch.y + offsets[bit][1], patch.level);
        if (neighbor.renderer == nullptr || neighbor.renderer->m_Patches[size_t(neighbor.index)].state != TerrainPatch::kNotUsed)
            mask |= 1 << bit;
    }
    return mask;
}

void TerrainRenderer::RenderStep3(Camera* camera, int layer, bool castShadows, Material* templateMaterial)
{
    TerrainData* terrainData = ResolveTerrainData();
    if (camera == nullptr || terrainData == nullptr || m_Patches.empty() ||
        terrainData->GetHeightmap().GetPatchCount() != int(m_Patches.size()) ||
        !terrainData->GetHeightmap().HasPatchTables())
        return;
    m_Layer = layer;
    m_Camera = camera;
    m_CastShadows = castShadows;
    m_PassMaterials = m_SplatMaterials->GetSplatMaterials(templateMaterial, m_PassCount);
    m_BasemapMaterial = m_SplatMaterials->GetBasemapMaterial(templateMaterial);
    UpdateAndSubmit(int(m_Patches.size()) - 1, terrainData->GetHeightmap());
}

void TerrainRenderer::UpdateAndSubmit(int index, const Heightmap& heightmap)
{
    TerrainPatch& patch = m_Patches[size_t(index)];
    if (patch.state == TerrainPatch::kDrawn)
    {
        const int mask = ComputeEdgeMask(patch);
        if (patch.previousState == TerrainPatch::kDrawn && patch.mesh != nullptr)
        {
            if (patch.error == kPatchErrorPending)
                heightmap.UpdatePatchMesh(*patch.mesh, patch.x, patch.y, patch.level, mask, this);
            if (mask != patch.edgeMask)
            {
                heightmap.UpdatePatchIndices(*patch.mesh, patch.x, patch.y, patch.level, mask);
                patch.edgeMask = mask;
            }
        }
        else
        {
            patch.edgeMask = mask;
            CreatePatchMesh(patch, heightmap);
        }
        Submit(patch);
        if (patch.previousState == TerrainPatch::kSplit)
            ReleaseDescendants(patch);
    }
    else if (patch.state == TerrainPatch::kSplit)
    {
        if (patch.previousState == TerrainPatch::kDrawn)
            RecyclePatchMesh(patch);
        const int x = patch.x, y = patch.y, level = patch.level;
        for (int c = 0; c < 4; ++c)
            UpdateAndSubmit(GetPatchIndex(2 * x + (c & 1), 2 * y + (c >> 1), level - 1), heightmap);
    }
    else
    {
        if (patch.previousState == TerrainPatch::kSplit)
            ReleaseDescendants(patch);
        else if (patch.previousState == TerrainPatch::kDrawn)
            RecyclePatchMesh(patch);
    }
    m_Patches[size_t(index)].previousState = m_Patches[size_t(index)].state;
}

void TerrainRenderer::ReleaseDescendants(TerrainPatch& patch)
{
    if (patch.level == 0)
        return;
    const int x = patch.x, y = patch.y, level = patch.level;
    for (int c = 0; c < 4; ++c)
        ReleasePatch(GetPatchIndex(2 * x + (c & 1), 2 * y + (c >> 1), level - 1));
}

void TerrainRenderer::ReleasePatch(int index)
{
    TerrainPatch& patch = m_Patches[size_t(index)];
    if (patch.previousState == TerrainPatch::kDrawn)
        RecyclePatchMesh(patch);
    else if (patch.previousState == TerrainPatch::kSplit)
        ReleaseDescendants(patch);
    patch.previousState = TerrainPatch::kNotUsed;
}

void TerrainRenderer::CreatePatchMesh(TerrainPatch& patch, const Heightmap& heightmap)
{
    RecyclePatchMesh(patch);
    // Every patch mesh has the same vertex layout and count: a spare one is overwritten whole.
    Mesh* mesh = nullptr;
    if (!m_SpareMeshes.empty())
    {
        mesh = m_SpareMeshes.back();
        m_SpareMeshes.pop_back();
    }
    else
        mesh = CreateObjectFromCode<Mesh>(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (mesh == nullptr)
        return;
    mesh->SetHideFlags(kPatchMeshHideFlags);
    mesh->SetBounds(heightmap.GetPatchBounds(patch.x, patch.y, patch.level));
    heightmap.UpdatePatchMesh(*mesh, patch.x, patch.y, patch.level, patch.edgeMask, this);
    heightmap.UpdatePatchIndices(*mesh, patch.x, patch.y, patch.level, patch.edgeMask);
    patch.mesh = mesh;
}

void TerrainRenderer::DestroyPatchMesh(TerrainPatch& patch)
{
    if (patch.mesh == nullptr)
        return;
    DestroySingleObject(patch.mesh);
    patch.mesh = nullptr;
}

void TerrainRenderer::RecyclePatchMesh(TerrainPatch& patch)
{
    if (patch.mesh == nullptr)
        return;
    if (m_SpareMeshes.size() < m_Patches.size())
    {
        m_SpareMeshes.push_back(patch.mesh);
        patch.mesh = nullptr;
    }
    else
        DestroyPatchMesh(patch);
}

void TerrainRenderer::DestroySpareMeshes()
{
    for (Mesh* mesh : m_SpareMeshes)
        DestroySingleObject(mesh);
    m_SpareMeshes.clear();
}

void TerrainRenderer::Submit(const TerrainPatch& patch)
{
    if (patch.mesh == nullptr || m_Camera == nullptr)
        return;
    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    const AABB& localBounds = patch.mesh->GetBounds();
    auto queue = [&](Material* material) {
        if (material == nullptr)
            return;
        IntermediateRenderer* renderer = new IntermediateRenderer(matrix, patch.mesh, localBounds, PPtr<Material>(material),
                                                                  m_Layer, m_CastShadows, true, 0);
        renderer->SetLightmapIndexInt(m_LightmapIndex);
        AddIntermediateRenderer(m_Camera->GetIntermediateRenderers(), renderer);
    };
    if (patch.near)
    {
        for (int pass = 0; m_PassMaterials != nullptr && pass < m_PassCount; ++pass)
            queue(m_PassMaterials[pass]);
    }
    else
        queue(m_BasemapMaterial);
}
