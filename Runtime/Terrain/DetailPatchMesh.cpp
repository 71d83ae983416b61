/*
 * Turns one detail patch of a terrain into a single mesh holding the objects of one render mode,
 * either as rotated copies of prototype templates or as billboard quads. The work takes two passes
 * over the same walk of layers and cells: the first only totals vertices and indices, the second
 * fills arrays of exactly that size. Both passes must see the same patch, mode, density and
 * templates, because the fill does not check its writes against the array sizes. Placement comes
 * from the database's shared random generator, re-seeded per cell, so rebuilding unchanged data
 * gives the same mesh.
 */
#include "Runtime/Terrain/DetailPatchMesh.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const int kDetailMeshHideFlags = 13;

// The ordered dither of the density, D[x mod 8][y mod 8].
const UInt8 kDetailDither[8][8] = {
    { 1, 49, 13, 61, 4, 52, 16, 64 },   { 33, 17, 45, 29, 36, 20, 48, 32 }, { 9, 57, 5, 53, 12, 60, 8, 56 },
    { 41, 25, 37, 21, 44, 28, 40, 24 }, { 3, 51, 15, 63, 2, 50, 14, 62 },   { 35, 19, 47, 31, 34, 18, 46, 30 },
    { 11, 59, 7, 55, 10, 58, 6, 54 },   { 43, 27, 39, 23, 42, 26, 38, 22 },
};

// The template of layer slot s when its prototype draws in the mode, else null.
const DetailTemplate* LayerTemplate(const DetailDatabase& database, const DetailPatch& patch, size_t slot, int renderMode)
{
    // Prototypes and templates are separate lists, and templates date from the last
    // RefreshPrototypes, so the stored index is checked against both sizes.
    const int prototype = patch.layerIndices[slot];
    const DetailDatabase::DetailPrototypes& prototypes = database.GetDetailPrototypes();
    const DetailDatabase::DetailTemplates& templates = database.GetTemplates();
    if (prototype >= int(prototypes.size()) || prototype >= int(templates.size()))
        return nullptr;
    const DetailTemplate& t = templates[size_t(prototype)];
    // Rejecting templates without vertices also protects CellObjects, which divides by the vertex
    // count.
    if (prototypes[size_t(prototype)].renderMode != renderMode || t.vertices.empty() || t.triangles.empty())
        return nullptr;
    return &t;
}

// The counting rule both passes share: objects of a cell with count c when m vertices are placed.
int CellObjects(int c, int m, int templateVertices, int x, int y, float density)
{
    // The cell's count is cut to the whole objects that still fit under the vertex cap, so an
    // object is never split.
    const int allowed = std::min(c, (kDetailPatchMaxVertices - m) / templateVertices);
    // The dither adds between 0.5/64 and 63.5/64 before truncation, so a fractional result rounds
    // up in some cells and down in others. With density 0.5 and 3 allowed, the sum starts from
    // 1.5: cell (0, 0) adds 0.008 and gives 1 object, cell (0, 1) adds 0.758 and gives 2. At
    // density 1 the offset never reaches a whole object, so exactly the allowed number comes out.
    return int((float(kDetailDither[x & 7][y & 7]) - 0.5f) / 64.0f + density * float(allowed));
}

// Visits every object the patch gives in the mode, in building order: visit(slot, template, x,
// y, objects in the cell); returns the totals.
template<class Visit>
DetailPatchCounts WalkPatch(const DetailDatabase& database, const DetailPatch& patch, int renderMode, float density, Visit visit)
{
    DetailPatchCounts counts;
    const int ps = database.GetPatchSamples();
    const size_t cells = size_t(ps) * size_t(ps);
    for (size_t slot = 0; slot < patch.layerIndices.size(); ++slot)
    {
        const DetailTemplate* t = LayerTemplate(database, patch, slot, renderMode);
        // A layer whose samples x samples block is not fully present in numberOfObjects is
        // skipped, which keeps the reads below inside the array.
        if (t == nullptr || patch.numberOfObjects.size() < (slot + 1) * cells)
            continue;
        const int v = int(t->vertices.size()), i = int(t->triangles.size());
        const UInt8* layer = patch.numberOfObjects.data() + slot * cells;
        for (int y = 0; y < ps; ++y)
            for (int x = 0; x < ps; ++x)
            {
                const int c = layer[y * ps + x];
                if (c == 0)
                    continue;
                // The running vertex total is part of the rule, so earlier layers and cells use up
                // the cap first. A later layer with a smaller template may still fit after a
                // larger one no longer does.
                const int n = CellObjects(c, counts.vertices, v, x, y, density);
                if (n <= 0)
                    continue;
                // The visitor runs before the totals grow, so during the call they still describe
                // only the objects placed earlier.
                visit(slot, *t, x, y, n);
                counts.vertices += n * v;
                counts.indices += n * i;
            }
    }
    return counts;
}

// Clamps to [0, 1], then rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128.
UInt8 ColorByte(float c) { return UInt8(int(std::min(std::max(c, 0.0f), 1.0f) * 255.0f + 0.5f)); }
}  // namespace

DetailPatchCounts CountPatchVertices(const DetailDatabase& database, const DetailPatch& patch, int renderMode, float density)
{
    return WalkPatch(database, patch, renderMode, density, [](size_t, const DetailTemplate&, int, int, int) {});
}

Mesh* BuildPatchMesh(TerrainData& terrain, int px, int py, const Vector3f& terrainSize, int renderMode, float density)
{
    PROFILER_AUTO(gTerrainDetailsBuildPatchMesh, nullptr);
    const DetailDatabase& database = terrain.GetDetailDatabase();
    const int pc = database.GetPatchCount();
    // The list size is tested as well as the grid range, since the patch list can be shorter than
    // the patch count squared, for instance empty.
    if (px < 0 || py < 0 || px >= pc || py >= pc || size_t(py) * size_t(pc) + size_t(px) >= database.GetPatches().size())
        return nullptr;
    const DetailPatch& patch = database.GetPatches()[size_t(py) * size_t(pc) + size_t(px)];
    // Counting comes before the Mesh is created, so a patch with nothing to draw in this mode
    // returns null without creating an object.
    const DetailPatchCounts counts = CountPatchVertices(database, patch, renderMode, density);
    if (counts.vertices <= 0 || counts.indices <= 0)
        return nullptr;
    Mesh* mesh = CreateObjectFromCode<Mesh>(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (mesh == nullptr)
        return nullptr;
    mesh->SetHideFlags(kDetailMeshHideFlags);
    BuildPatchMeshData(terrain, *mesh, px, py, terrainSize, renderMode, density, counts);
    return mesh;
}

// Expects px and py inside the patch grid, which BuildPatchMesh has already checked, and counts
// taken from CountPatchVertices with the same mode and density on an unchanged database.
void BuildPatchMeshData(TerrainData& terrain, Mesh& mesh, int px, int py, const Vector3f& terrainSize, int renderMode,
                        float density, const DetailPatchCounts& counts)
{
    DetailDatabase& database = terrain.GetDetailDatabase();
    const Heightmap& heightmap = terrain.GetHeightmap();
    const int pc = database.GetPatchCount(), ps = database.GetPatchSamples();
    const DetailPatch& patch = database.GetPatches()[size_t(py) * size_t(pc) + size_t(px)];
    // Side of one cell as a fraction of the terrain: 4 patches of 8 samples give 1/32, so x = 3 in
    // patch 1 starts at 3/32 + 1/4 = 0.34375.
    const float r = 1.0f / float(pc * ps);
    const bool billboard = renderMode == DetailDatabase::kDetailModeBillboardWaving;
    const size_t vertexCount = size_t(counts.vertices);

    dynamic_array<Vector3f> positions(kMemTerrainTemp), normals(kMemTerrainTemp);
    dynamic_array<PackedColor32> colors(kMemTerrainTemp);
    dynamic_array<Vector2f> uv0(kMemTerrainTemp), uv1(kMemTerrainTemp);
    dynamic_array<Vector4f> tangents(kMemTerrainTemp);
    dynamic_array<UInt16> indices(kMemTerrainTemp);
    positions.resize_initialized(vertexCount);
    normals.resize_initialized(vertexCount);
    colors.resize_initialized(vertexCount);
    uv0.resize_initialized(vertexCount);
    uv1.resize_initialized(vertexCount);
    tangents.resize_initialized(billboard ? vertexCount : 0);
    indices.resize_initialized(size_t(counts.indices));
    size_t m = 0, k = 0;
    float largestHalfWidth = 0.0f, largestHeight = 0.0f;
    Rand& random = database.GetRandom();

    WalkPatch(database, patch, renderMode, density, [&](size_t slot, const DetailTemplate& t, int x, int y, int n) {
        const DetailPrototype& p = database.GetDetailPrototypes()[patch.layerIndices[slot]];
        const size_t v = t.vertices.size();
        const UInt32 cell = UInt32(slot) * UInt32(ps * ps) + UInt32(y * ps + x);
        // Seeding per cell makes its placement independent of how many objects other cells drew.
        // Each object takes a fixed number of random values, so a lower density keeps the first
        // objects of a cell where they were and drops the last ones.
        random.SetSeed(UInt32(px * pc + py) * 1013u + cell);
        const float bx = float(x) * r + float(px) / float(pc), by = float(y) * r + float(py) / float(pc);
        for (int object = 0; object < n; ++object)
        {
            const float nx = bx + r * random.GetFloat();
            const float ny = by + r * random.GetFloat();
            const Vector3f base(terrainSize.x * nx, heightmap.GetInterpolatedHeight(nx, ny), terrainSize.z * ny);
            // One noise value drives colour and size together: 1 gives healthyColor with the
            // maximum width and height, 0 gives dryColor with the minimum ones. It is sampled at
            // the terrain position, so neighbouring objects vary smoothly.
            const float q = PerlinNoise2DNormalized(base.x * p.noiseSpread, base.z * p.noiseSpread);
            const UInt8 tint[4] = { ColorByte(q * p.healthyColor.r + (1.0f - q) * p.dryColor.r),
                                    ColorByte(q * p.healthyColor.g + (1.0f - q) * p.dryColor.g),
                                    ColorByte(q * p.healthyColor.b + (1.0f - q) * p.dryColor.b),
                                    ColorByte(q * p.healthyColor.a + (1.0f - q) * p.dryColor.a) };
            for (size_t i = 0; i < v; ++i)
            {
                const PackedColor32 source = i < t.colors.size() ? t.colors[i] : PackedColor32(255, 255, 255, 255);
                const UInt8 sourceBytes[4] = { source.r, source.g, source.b, source.a };
                UInt8 out[4];
                // Adding 1 to the tint lets 255 leave the source unchanged, 256 * 200 / 256 = 200,
                // while a tint of 127 halves it to 100.
                for (int c = 0; c < 4; ++c)
                    out[c] = UInt8((int(tint[c]) + 1) * int(sourceBytes[c]) / 256);
                colors[m + i] = PackedColor32(out[0], out[1], out[2], out[3]);
                uv0[m + i] = i < t.uvs.size() ? t.uvs[i] : Vector2f(0.0f, 0.0f);
                // Every vertex of an object carries the same normalized terrain position, that of
                // the object's base.
                uv1[m + i] = Vector2f(nx, ny);
            }
            if (!billboard)
            {
                // A random turn about the vertical axis; the quaternion takes half the angle.
                // Scaling happens before the turn, with width applied to both x and z.
                const float angle = random.GetFloat() * 2.0f * float(M_PI);
                const Quaternionf rotation(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f));
                const float width = q * p.maxWidth + (1.0f - q) * p.minWidth;
                const float height = q * p.maxHeight + (1.0f - q) * p.minHeight;
                const Vector3f terrainNormal = heightmap.GetInterpolatedNormal(nx, ny);
                for (size_t i = 0; i < v; ++i)
                {
                    const Vector3f& local = t.vertices[i];
                    positions[m + i] = base + RotateVectorByQuat(rotation, Vector3f(local.x * width, local.y * height, local.z * width));
                    const Vector3f templateNormal = i < t.normals.size() ? t.normals[i] : Vector3f(0.0f, 1.0f, 0.0f);
                    normals[m + i] = renderMode == DetailDatabase::kDetailModeWaving ? terrainNormal
                                                                                      : RotateVectorByQuat(rotation, templateNormal);
                }
            }
            else
            {
                // With widths and heights of 1 to 2 and q = 0.5, the half width is 0.75 and the
                // height 1.5.
                const float hw = 0.5f * p.minWidth + q * 0.5f * (p.maxWidth - p.minWidth);
                const float h = p.minHeight + q * (p.maxHeight - p.minHeight);
                const Vector3f terrainNormal = heightmap.GetInterpolatedNormal(nx, ny);
                // The quad's corners; a template of more vertices gives the others no offset.
                const Vector4f corners[4] = { Vector4f(-hw, 0.0f, 0.0f, 0.0f), Vector4f(-hw, h, 0.0f, 0.0f),
                                              Vector4f(hw, h, 0.0f, 0.0f), Vector4f(hw, 0.0f, 0.0f, 0.0f) };
                for (size_t i = 0; i < v; ++i)
                {
                    // All vertices of a quad share its base point and the corner offset travels in
                    // the tangent, so the quad has no area until that offset is applied at
                    // drawing. Corners are matched to template vertices by index, so the
                    // template's vertex order matters.
                    positions[m + i] = base;
                    normals[m + i] = terrainNormal;
                    tangents[m + i] = i < 4 ? corners[i] : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
                }
                largestHalfWidth = std::max(largestHalfWidth, hw);
                largestHeight = std::max(largestHeight, h);
            }
            // Template indices start at 0 and are shifted by the vertices already placed, so this
            // must run before m advances. The 16-bit cast stays exact only while the sum is at
            // most 65535.
            for (size_t i = 0; i < t.triangles.size(); ++i)
                indices[k + i] = UInt16(t.triangles[i] + m);
            k += t.triangles.size();
            m += v;
        }
    });

    mesh.Clear(false);
    mesh.SetVertices(positions.data(), UInt32(m));
    mesh.SetNormals(normals.data(), UInt32(m));
    mesh.SetColors(colors.data(), UInt32(m));
    mesh.SetUv(0, uv0.data(), UInt32(m));
    mesh.SetUv(1, uv1.data(), UInt32(m));
    if (billboard)
        mesh.SetTangents(tangents.data(), UInt32(m));
    mesh.SetIndicesComplex(indices.data(), UInt32(k), 0, kPrimitiveTriangles, Mesh::kIndicesUInt16);
    mesh.RecalculateBounds();
    if (billboard)
    {
        // Every vertex stands at its quad's foot: the bounds take in the quads' reach.
        const AABB& feet = mesh.GetBounds();
        // Sideways the box grows by the larger of half width and height, which covers an offset
        // turned in any horizontal direction. Vertically, raising the centre and the extent by
        // half the height leaves the bottom in place: a largest height of 2 lifts the centre by 1
        // and the top by 2.
        const float reach = std::max(largestHalfWidth, largestHeight);
        const Vector3f extent = feet.GetExtent() + Vector3f(reach, largestHeight * 0.5f, reach);
        mesh.SetBounds(AABB(feet.GetCenter() + Vector3f(0.0f, largestHeight * 0.5f, 0.0f), extent));
    }
}
