// The heightmap: samples, patch tables, the kit height field and the colliders on it.
// Sections: reading; writing and the patch tables; patch meshes; physics.
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Platform/PhysX/NxPhysicsSDK.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Heightmap/PatchIndexStrips.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Graphics/Heightmap/TerrainDataInterface.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// In m_PrecomputedError this value marks a patch whose error RecomputeInvalidPatches still has to
// compute. It also seeds the minimum and maximum search.
const float kInfinity = std::numeric_limits<float>::infinity();
// Levels past this give grids of more samples than a 32-bit index holds.
const int kMaxLevels = 11;

void LogHeightmapError(const char* text) { ErrorString(text); }
}  // namespace

Heightmap::Heightmap(TerrainDataInterface* owner)
    : m_Owner(owner), m_Heights(kMemTerrain), m_PrecomputedError(kMemTerrain), m_MinMaxPatchHeights(kMemTerrain),
      m_Width(0), m_Height(0), m_Levels(0), m_Scale(1.0f, 1.0f, 1.0f), m_NxHeightField(nullptr)
{
}

Heightmap::~Heightmap()
{
    // A collider's shape must not outlive the field it was made from.
    while (!m_Colliders.empty())
    {
        TerrainColliderNode* node = static_cast<TerrainColliderNode*>(m_Colliders.front());
        node->RemoveFromList();
        node->GetOwner()->Cleanup();
    }
    if (m_NxHeightField != nullptr)
        if (NxPhysicsSDK* sdk = GetDynamicsSDK())
            sdk->releaseHeightField(*m_NxHeightField);
}

// ---------------------------------------------------------------- reading

bool Heightmap::HeightsFitResolution() const
{
    // The range check comes first, so the shift below stays within an int. The grid must be a
    // square of 16 * 2^levels + 1 samples: 3 levels need 129 x 129 = 16641 entries.
    if (m_Levels < 1 || m_Levels > kMaxLevels)
        return false;
    const int side = 16 * (1 << m_Levels) + 1;
    return m_Width == side && m_Height == side && m_Heights.size() == size_t(m_Width) * size_t(m_Height);
}

bool Heightmap::ArraysFitResolution() const
{
    if (!HeightsFitResolution())
        return false;
    const size_t patches = size_t(GetPatchCount());
    return m_PrecomputedError.size() == patches && m_MinMaxPatchHeights.size() == 2 * patches;
}

// Sorts loaded data into three cases: empty or fitting arrays stay, tables that disagree with good
// heights are rebuilt, and heights that disagree with the resolution empty the whole map. After
// the last case GetHeight answers 0 everywhere.
void Heightmap::RepairLoadedArrays()
{
    const bool empty = m_Heights.empty() && m_Width == 0 && m_Height == 0;
    if (!empty && !ArraysFitResolution() && HeightsFitResolution())
    {
        // Both patch tables derive from the heights alone: rebuilt, the terrain keeps its shape.
        LogHeightmapError("The heightmap's patch tables do not fit its resolution; they are recomputed from its heights.");
        const size_t patches = size_t(GetPatchCount());
        // The tables get their full size first, because UpdatePatchErrors returns at once unless
        // the arrays fit. The full rectangle then reaches every patch of every level.
        m_PrecomputedError.clear();
        m_PrecomputedError.resize_initialized(patches);
        m_MinMaxPatchHeights.clear();
        m_MinMaxPatchHeights.resize_initialized(2 * patches);
        UpdatePatchErrors(0, 0, m_Width, m_Height, false);
    }
    else if (!empty && !ArraysFitResolution())
    {
        LogHeightmapError("The heightmap's arrays do not fit its resolution; no height field is built from them.");
        m_Heights.clear();
        m_PrecomputedError.clear();
        m_MinMaxPatchHeights.clear();
        m_Width = m_Height = m_Levels = 0;
    }
}

void Heightmap::AwakeFromLoad()
{
    RepairLoadedArrays();
    // Without a field nothing is built here. An existing one may hold earlier samples, so it and
    // the shapes on it are renewed.
    if (m_NxHeightField != nullptr)
        UpdatePhysics();
}

Vector3f Heightmap::GetSize() const
{
    return Vector3f(float(m_Width - 1) * m_Scale.x, m_Scale.y, float(m_Height - 1) * m_Scale.z);
}

// Samples are stored with x as the slow index, x * m_Height + y. Coordinates outside the grid
// clamp to its border, which the normal and interpolation code relies on when it asks for x + 1 or
// x - 1. The result is a scaled height: a stored kMaxHeight gives m_Scale.y.
float Heightmap::GetHeight(int x, int y) const
{
    if (m_Width <= 0 || m_Height <= 0 || m_Heights.empty())
        return 0.0f;
    x = std::max(0, std::min(m_Width - 1, x));
    y = std::max(0, std::min(m_Height - 1, y));
    return float(m_Heights[size_t(x) * size_t(m_Height) + size_t(y)]) * m_Scale.y / float(kMaxHeight);
}

bool Heightmap::BlockInside(int x, int y, int width, int height) const
{
    // Differences, not sums, so that no argument can wrap past the grid.
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 && x <= m_Width && y <= m_Height && width <= m_Width - x &&
           height <= m_Height - y && m_Heights.size() == size_t(m_Width) * size_t(m_Height);
}

// Fills out row by row along x, the transpose of the stored order, with fractions of kMaxHeight.
// Unlike GetHeight it does not apply m_Scale.y.
bool Heightmap::GetHeights(int x, int y, int width, int height, float* out) const
{
    if (!BlockInside(x, y, width, height))
    {
        LogHeightmapError("Trying to access out-of-bounds terrain height information.");
        return false;
    }
    const float normalize = 1.0f / float(kMaxHeight);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            out[size_t(j) * size_t(width) + size_t(i)] =
                float(m_Heights[size_t(x + i) * size_t(m_Height) + size_t(y + j)]) * normalize;
    return true;
}

// Takes every 2^level-th sample, 17 a side, so neighbouring patches share their border samples: at
// level 1, patch 0 covers samples 0 to 32 and patch 1 covers 32 to 64. The slow index of out runs
// along x.
void Heightmap::GetPatchHeights(int x, int y, int level, float* out) const
{
    const int step = 1 << level;
    for (int r = 0; r < kPatchSamples; ++r)
        for (int c = 0; c < kPatchSamples; ++c)
            out[r * kPatchSamples + c] = GetHeight(step * (16 * x + r), step * (16 * y + c));
}

// Here u and v are scaled by 17, so a caller passes i / 17 to land on patch sample i, and the
// range ends at 16 / 17. At that end r is 16, and r1 is held at 16 to stay inside the patch.
float Heightmap::InterpolatePatchHeight(const float* values, float u, float v)
{
    const float fu = 17.0f * u, fv = 17.0f * v;
    const int r = int(fu), c = int(fv);
    const int r1 = std::min(r + 1, 16), c1 = std::min(c + 1, 16);
    const float a = fu - float(r), b = fv - float(c);
    auto at = [values](int row, int column) { return values[row * kPatchSamples + column]; };
    return ((1.0f - a) * at(r, c) + a * at(r1, c)) * (1.0f - b) + b * ((1.0f - a) * at(r, c1) + a * at(r1, c1));
}

// A Sobel filter: the difference across x is weighted 1, 2, 1 over three rows, and likewise across
// y. At the border GetHeight clamps, so one side of the difference is the edge sample itself.
Vector3f Heightmap::CalculateNormalSobel(int x, int y) const
{
    auto h = [this](int i, int j) { return GetHeight(i, j); };
    const float gx = (h(x + 1, y - 1) + 2.0f * h(x + 1, y) + h(x + 1, y + 1) - h(x - 1, y - 1) - 2.0f * h(x - 1, y) -
                      h(x - 1, y + 1)) / m_Scale.x;
    const float gy = (h(x - 1, y + 1) + 2.0f * h(x, y + 1) + h(x + 1, y + 1) - h(x - 1, y - 1) - 2.0f * h(x, y - 1) -
                      h(x + 1, y - 1)) / m_Scale.z;
    const Vector3f n(-gx, 5.0f, -gy);
    const float length = Magnitude(n);
    return length > 0.0f ? n / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// Blends the normals at the four samples around the point, first along x, then along y. The result
// is normalised again because blending unit vectors shortens them. At u = 1 the fraction is 0 and
// x0 + 1 clamps to the last sample.
Vector3f Heightmap::GetInterpolatedNormal(float u, float v) const
{
    const float fx = u * float(m_Width - 1), fy = v * float(m_Height - 1);
    const int x0 = int(fx), y0 = int(fy);
    const float tx = fx - float(x0), ty = fy - float(y0);
    const Vector3f bottom = Lerp(CalculateNormalSobel(x0, y0), CalculateNormalSobel(x0 + 1, y0), tx);
    const Vector3f top = Lerp(CalculateNormalSobel(x0, y0 + 1), CalculateNormalSobel(x0 + 1, y0 + 1), tx);
    const Vector3f n = Lerp(bottom, top, ty);
    const float length = Magnitude(n);
    return length > 0.0f ? n / length : Vector3f(0.0f, 0.0f, 0.0f);
}

float Heightmap::GetSteepness(float u, float v) const
{
    // Rounding can push the component just past 1, where acos gives NaN, hence the clamp. The
    // result is in degrees: a y of 0.5 gives 60.
    const float y = std::max(-1.0f, std::min(1.0f, GetInterpolatedNormal(u, v).y));
    return std::acos(y) * 0.5f / 3.14159265358979f * 360.0f;
}

// Picks the smallest power of two that reaches size / 17, rounded down, within 1 to kMaxLevels
// levels. A size of 100 gives 5, so 8 patches and 129 samples a side; 513 gives 30, so 32 patches
// and 513 again.
int Heightmap::GetAdjustedSize(int size)
{
    const int quotient = size / 17;
    int levels = 0;
    while (levels < kMaxLevels && (1 << levels) < quotient)
        ++levels;
    levels = std::max(1, levels);
    return 16 * (1 << levels) + 1;
}

// Levels lie one after another, finest first, each with a quarter of the patches of the one
// before. With m_Levels = 2 they hold 16, 4 and 1, so patch (1, 0) of level 1 has index 16 + 0 + 1
// = 17.
int Heightmap::GetPatchIndex(int x, int y, int level) const
{
    int index = 0;
    for (int k = 0; k < level; ++k)
        index += 1 << (2 * (m_Levels - k));
    return index + y * (1 << (m_Levels - level)) + x;
}

// The table holds fractions of m_Scale.y, so they are scaled back here. Sideways a patch spans 16
// * 2^level grid steps: patch 1 of level 1 runs from step 32 to 64.
AABB Heightmap::GetPatchBounds(int x, int y, int level) const
{
    const float p = float(1 << level);
    const size_t index = size_t(GetPatchIndex(x, y, level));
    const float lo = m_MinMaxPatchHeights[2 * index], hi = m_MinMaxPatchHeights[2 * index + 1];
    const Vector3f minimum(float(x) * 16.0f * p * m_Scale.x, lo * m_Scale.y, float(y) * 16.0f * p * m_Scale.z);
    const Vector3f maximum(float(x + 1) * 16.0f * p * m_Scale.x, hi * m_Scale.y, float(y + 1) * 16.0f * p * m_Scale.z);
    return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

float Heightmap::GetInterpolatedHeight(float u, float v) const
{
    const float fx = float(m_Width - 1) * u, fz = float(m_Height - 1) * v;
    const int ix = int(fx), iz = int(fz);
    const float tx = fx - float(ix), tz = fz - float(iz);
    const float h00 = GetHeight(ix, iz), h11 = GetHeight(ix + 1, iz + 1);
    // The cell is split along the diagonal from h00 to h11, and only the triangle holding the
    // point counts. With tx = 0.75, tz = 0.25, h00 = 0, h10 = 10 and h11 = 20 the height is 7.5 +
    // 2.5 = 10.
    if (tz < tx)
    {
        const float h10 = GetHeight(ix + 1, iz);
        return h00 + tx * (h10 - h00) + tz * (h11 - h10);
    }
    const float h01 = GetHeight(ix, iz + 1);
    return h00 + tz * (h01 - h00) + tx * (h11 - h01);
}

// ---------------------------------------------------------------- writing and the patch tables

bool Heightmap::SetHeights(int x, int y, int width, int height, const float* values, bool delayLod)
{
    // An empty block inside the grid passes, even with null values; it stores nothing but still
    // refreshes nearby patches and notifies the owner.
    if (!BlockInside(x, y, width, height) || (values == nullptr && width > 0 && height > 0))
    {
        LogHeightmapError("Trying to access out-of-bounds terrain height information.");
        return false;
    }
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            const float scaled = values[size_t(j) * size_t(width) + size_t(i)] * float(kMaxHeight) + 0.5f;
            float sample = std::floor(scaled);
            // A NaN fails both tests and is stored as 0.
            if (!(sample >= 0.0f))
                sample = 0.0f;
            if (sample > float(kMaxHeight))
                sample = float(kMaxHeight);
            m_Heights[size_t(x + i) * size_t(m_Height) + size_t(y + j)] = SInt16(sample);
        }
    if (m_NxHeightField != nullptr && width > 0 && height > 0)
    {
        // The field is patched in place with a block that has x slow and y fast, so one line is
        // height samples of 4 bytes. The new heights must already be stored, because GetKitSample
        // reads them back from m_Heights.
        dynamic_array<UInt32> block(kMemTerrain);
        block.resize_uninitialized(size_t(width) * size_t(height));
        for (int i = 0; i < width; ++i)
            for (int j = 0; j < height; ++j)
                block[size_t(i) * size_t(height) + size_t(j)] = GetKitSample(x + i, y + j);
        m_NxHeightField->modifySamples(NxU32(x), NxU32(y), NxU32(width), NxU32(height), NxU32(height) * 4u, block.data());
        RecreateColliders();
    }
    UpdatePatchErrors(x, y, width, height, delayLod);
    NotifyOwner(delayLod ? kTerrainHeightsChangedDelayLod : kTerrainHeightsChanged);
    return true;
}

// The spacing in m_Scale is kept, so the size GetSize reports changes with the grid: going from 33
// to 65 samples doubles x and z until SetSize is called.
void Heightmap::SetResolution(int size)
{
    const int side = GetAdjustedSize(size);
    // Recovers the level count from the side: 129 passes 17, 33 and 65 and stops at level 3.
    m_Levels = 0;
    while ((16 << m_Levels) + 1 < side)
        ++m_Levels;
    m_Width = m_Height = side;
    m_Heights.clear();
    m_Heights.resize_initialized(size_t(m_Width) * size_t(m_Height));
    const size_t patches = size_t(GetPatchCount());
    m_PrecomputedError.clear();
    m_PrecomputedError.resize_initialized(patches);
    m_MinMaxPatchHeights.clear();
    m_MinMaxPatchHeights.resize_initialized(2 * patches);
    if (m_NxHeightField != nullptr)
        CreateNxHeightField();
    RecreateColliders();
    NotifyOwner(kTerrainHeightsChanged);
}

void Heightmap::SetSize(const Vector3f& size)
{
    // The size spans the steps between samples, hence the - 1. Patch errors are scaled heights and
    // change with m_Scale.y, so they are recomputed for the whole grid.
    m_Scale = Vector3f(size.x / float(m_Width - 1), size.y, size.z / float(m_Height - 1));
    UpdatePatchErrors(0, 0, m_Width, m_Height, false);
    if (m_NxHeightField != nullptr)
        CreateNxHeightField();
    RecreateColliders();
    NotifyOwner(kTerrainHeightsChanged);
}

// Refreshes the patches of every level that the rectangle touches. With delay the costly error is
// only marked as infinity for RecomputeInvalidPatches to fill in later, while the minimum and
// maximum that GetPatchBounds reads are brought up to date at once.
void Heightmap::UpdatePatchErrors(int x, int y, int width, int height, bool delay)
{
    if (!ArraysFitResolution())
        return;
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int s = 1 << level;
        const int perSide = 1 << (m_Levels - level);
        for (int py = 0; py < perSide; ++py)
        {
            const int y0 = s * 16 * py;
            // Touching counts as overlap, because patches share border samples. Changing only the
            // row y = 16 reaches patches 0 and 1 of level 0, since both use that row.
            if (y0 > y + height || y0 + 17 * s < y)
                continue;
            for (int px = 0; px < perSide; ++px)
            {
                const int x0 = s * 16 * px;
                if (x0 > x + width || x0 + 17 * s < x)
                    continue;
                m_PrecomputedError[GetPatchIndex(px, py, level)] = delay ? kInfinity : ComputeMaximumHeightError(px, py, level);
                RecalculatePatchMinMax(px, py, level);
            }
        }
    }
}

// Finishes a delayed SetHeights: patches whose error is infinity get their real one, and their
// indices go to the caller. The list is emptied first, so it comes back empty when nothing was
// pending.
void Heightmap::RecomputeInvalidPatches(PatchIndices& recomputed)
{
    recomputed.clear();
    if (!ArraysFitResolution())
        return;
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int perSide = 1 << (m_Levels - level);
        for (int py = 0; py < perSide; ++py)
            for (int px = 0; px < perSide; ++px)
            {
                const int index = GetPatchIndex(px, py, level);
                if (m_PrecomputedError[index] != kInfinity)
                    continue;
                m_PrecomputedError[index] = ComputeMaximumHeightError(px, py, level);
                RecalculatePatchMinMax(px, py, level);
                recomputed.push_back(index);
            }
    }
}

// The error is the largest vertical gap between the full grid and the bilinear surface through
// this patch's 17 x 17 samples. Level 0 uses every sample, so its error is 0.
float Heightmap::ComputeMaximumHeightError(int x, int y, int level) const
{
    if (level == 0)
        return 0.0f;
    const int s = 1 << level;
    const int n = 16 * s + 1;
    // Matches the factor 17 in InterpolatePatchHeight: at level 1, i = 3 gives 3 / 34 * 17 = 1.5,
    // halfway between patch samples 1 and 2.
    const float h = 1.0f / float(17 * s);
    float patch[kPatchHeights];
    GetPatchHeights(x, y, level, patch);
    float largest = 0.0f;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            const float actual = GetHeight(16 * s * x + i, 16 * s * y + j);
            largest = std::max(largest, std::fabs(actual - InterpolatePatchHeight(patch, float(i) * h, float(j) * h)));
        }
    return largest;
}

// Looks only at the 17 x 17 samples that the patch's mesh uses, not at those a coarse level skips.
// Dividing by m_Scale.y keeps the pair valid when the height scale changes later.
void Heightmap::RecalculatePatchMinMax(int x, int y, int level)
{
    float patch[kPatchHeights];
    GetPatchHeights(x, y, level, patch);
    float lo = kInfinity, hi = -kInfinity;
    for (float value : patch)
    {
        lo = std::min(lo, value);
        hi = std::max(hi, value);
    }
    const size_t index = size_t(GetPatchIndex(x, y, level));
    m_MinMaxPatchHeights[2 * index] = lo / m_Scale.y;
    m_MinMaxPatchHeights[2 * index + 1] = hi / m_Scale.y;
}

void Heightmap::NotifyOwner(int flags)
{
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(flags);
}

// ---------------------------------------------------------------- patch meshes

float Heightmap::GetHeightAcrossEdges(int x, int z, const HeightmapNeighbors* neighbors) const
{
    // The edge sample is shared: one step past this terrain's last sample is the neighbour's second.
    if (neighbors != nullptr)
    {
        // One neighbour at most is asked, x before z. In a 33-sample terrain x = 33 becomes sample
        // 1 on the right, and x = -1 becomes sample 31 of an equally large one on the left. A
        // corner point keeps its z, which that neighbour's GetHeight clamps.
        const Heightmap* other = nullptr;
        int ox = x, oz = z;
        if (x < 0 && (other = neighbors->GetNeighborHeightmap(HeightmapNeighbors::kLeft)) != nullptr)
            ox = other->m_Width - 1 + x;
        else if (x >= m_Width && (other = neighbors->GetNeighborHeightmap(HeightmapNeighbors::kRight)) != nullptr)
            ox = x - (m_Width - 1);
        else if (z < 0 && (other = neighbors->GetNeighborHeightmap(HeightmapNeighbors::kBottom)) != nullptr)
            oz = other->m_Height - 1 + z;
        else if (z >= m_Height && (other = neighbors->GetNeighborHeightmap(HeightmapNeighbors::kTop)) != nullptr)
            oz = z - (m_Height - 1);
        if (other != nullptr && other->m_Heights.size() == size_t(other->m_Width) * size_t(other->m_Height))
            return other->GetHeight(ox, oz);
    }
    return GetHeight(x, z);
}

// The filter of CalculateNormalSobel with samples taken across the seam, so that lighting carries
// on from one terrain to the next. The slopes use this terrain's m_Scale throughout.
Vector3f Heightmap::CalculateNormalAcrossEdges(int x, int z, const HeightmapNeighbors* neighbors) const
{
    auto h = [this, neighbors](int i, int j) { return GetHeightAcrossEdges(i, j, neighbors); };
    const float dx = (h(x + 1, z - 1) + 2.0f * h(x + 1, z) + h(x + 1, z + 1) - h(x - 1, z - 1) - 2.0f * h(x - 1, z) -
                      h(x - 1, z + 1)) / m_Scale.x;
    const float dz = (h(x - 1, z + 1) + 2.0f * h(x, z + 1) + h(x + 1, z + 1) - h(x - 1, z - 1) - 2.0f * h(x, z - 1) -
                      h(x + 1, z - 1)) / m_Scale.z;
    const Vector3f n(-dx, 5.0f, -dz);
    const float length = Magnitude(n);
    return length > 0.0f ? n / length : Vector3f(0.0f, 1.0f, 0.0f);
}

void Heightmap::UpdatePatchMesh(Mesh& mesh, int x, int y, int level, int, const HeightmapNeighbors* neighbors) const
{
    Vector3f positions[kPatchHeights];
    Vector3f normals[kPatchHeights];
    Vector2f uvs[kPatchHeights];
    const int p = 1 << level;
    const float invW = m_Width > 1 ? 1.0f / float(m_Width - 1) : 0.0f;
    const float invH = m_Height > 1 ? 1.0f / float(m_Height - 1) : 0.0f;
    for (int i = 0; i < kPatchSamples; ++i)
        for (int j = 0; j < kPatchSamples; ++j)
        {
            // Vertices step 2^level samples, but each normal still comes from the sample's direct
            // neighbours, so a coarse patch keeps fine shading. Vertex k has x as the slow index,
            // an order the index strips depend on.
            const int sx = (16 * x + i) * p, sz = (16 * y + j) * p;
            const int k = i * kPatchSamples + j;
            positions[k] = Vector3f(float(sx) * m_Scale.x, GetHeight(sx, sz), float(sz) * m_Scale.z);
            uvs[k] = Vector2f(float(sx) * invW, float(sz) * invH);
            normals[k] = CalculateNormalAcrossEdges(sx, sz, neighbors);
        }
    mesh.SetVertices(positions, kPatchHeights);
    mesh.SetNormals(normals, kPatchHeights);
    mesh.SetUv(0, uvs, kPatchHeights);
    mesh.SetBounds(GetPatchBounds(x, y, level));
}

void Heightmap::UpdatePatchIndices(Mesh& mesh, int, int, int, int edgeMask) const
{
    const PatchIndexStrip strip = GetPatchIndexStrip(edgeMask);
    mesh.SetIndicesComplex(strip.indices, strip.length, 0, kPrimitiveTriangleStripDeprecated, Mesh::kIndicesUInt16);
}

// ---------------------------------------------------------------- physics

PhysicMaterial* Heightmap::GetDefaultPhysicMaterial() const
{
    return CheckedPPtrCast<PhysicMaterial>(m_DefaultPhysicMaterial);
}
// Stores the reference only. Material bits already in the height field stay until SetHeights or
// CreateNxHeightField packs the samples again.
void Heightmap::SetDefaultPhysicMaterial(PhysicMaterial* material) { m_DefaultPhysicMaterial = material; }

UInt32 Heightmap::GetKitSample(int x, int y) const
{
    const PhysicMaterial* material = GetDefaultPhysicMaterial();
    const UInt32 m = material != nullptr ? (material->GetMaterialIndex() & 0x7F) : 0u;
    const UInt32 s = UInt16(m_Heights[size_t(x) * size_t(m_Height) + size_t(y)]);
    // Bits 0 to 15 hold the height, 16 to 22 the material, 23 a set flag and 24 to 30 the material
    // again, hence the 7-bit mask. Height 100 with material 3 packs to 0x03830064. The UInt16 cast
    // keeps the sign of a negative sample out of the upper bits.
    return s | m << 16 | 1u << 23 | m << 24;
}

void Heightmap::BuildHeightFieldDesc(NxHeightFieldDesc& desc) const
{
    desc.nbRows = NxU32(std::max(m_Width, 0));
    desc.nbColumns = NxU32(std::max(m_Height, 0));
    desc.sampleStride = 4;
    NxU32* samples = nullptr;
    // The samples stay null when the arrays do not fit, so the caller has to test them before
    // using the description. Otherwise the block belongs to the caller, who returns it through
    // FreeHeightFieldSamples.
    if (ArraysFitResolution())
    {
        samples = static_cast<NxU32*>(VORNA_MALLOC(kMemTerrain, size_t(m_Width) * size_t(m_Height) * 4));
        for (int i = 0; i < m_Width; ++i)
            for (int j = 0; j < m_Height; ++j)
                samples[size_t(i) * size_t(m_Height) + size_t(j)] = GetKitSample(i, j);
    }
    desc.samples = samples;
    desc.convexEdgeThreshold = 4.0f;
}

void Heightmap::FreeHeightFieldSamples(NxHeightFieldDesc& desc)
{
    VORNA_FREE(kMemTerrain, const_cast<void*>(desc.samples));
    desc.samples = nullptr;
}

void Heightmap::CreateNxHeightField()
{
    NxPhysicsSDK* sdk = GetDynamicsSDK();
    if (sdk == nullptr)
        return;
    // A collider of the same file may awake before its terrain data: the arrays as loaded are
    // repaired (or refused) before the first field is built from them.
    RepairLoadedArrays();
    NxHeightFieldDesc desc;
    BuildHeightFieldDesc(desc);
    desc.format = NX_HF_S16_TM;
    desc.verticalExtent = 0.0f;
    desc.thickness = 0.0f;
    desc.flags = 0;
    // Arrays that do not fit build no description (samples null), which the kit refuses.
    if (desc.samples != nullptr)
    {
        // Reloading keeps the same field object, so the pointer in m_NxHeightField stays the one
        // the destructor releases.
        if (m_NxHeightField != nullptr)
            m_NxHeightField->loadFromDesc(desc);
        else
            m_NxHeightField = sdk->createHeightField(desc);
    }
    FreeHeightFieldSamples(desc);
}

// The field comes first, because the shapes that RecreateColliders makes are built on it.
void Heightmap::UpdatePhysics()
{
    CreateNxHeightField();
    RecreateColliders();
}

void Heightmap::RecreateColliders()
{
    // Create leaves and re-enters the list: walk a snapshot.
    dynamic_array<TerrainCollider*> colliders(kMemTerrain);
    for (ListNode* node = m_Colliders.front(); node != m_Colliders.end(); node = node->GetNext())
        colliders.push_back(static_cast<TerrainColliderNode*>(node)->GetOwner());
    for (TerrainCollider* collider : colliders)
        collider->Create(nullptr);
}
