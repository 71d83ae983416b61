// The detail database: the patch grid of a resolution, writing and reading layers per patch
// (clamping, dropping layers that become empty, rectangles on and beyond the borders), the
// supported layers, the errors, and the prototypes' template meshes and atlas.
#include <numeric>
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Tests/Terrain/TerrainTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace DetailDatabaseTests
{
namespace
{
// Checks the detail database on a flat terrain by writing object counts through the public layer
// calls and then reading them back or looking straight into the stored patches. Most tests first
// lay out prototypes and a patch grid, because a layer index is checked against the number of
// prototypes and a write needs a grid. The derived fixture adds textures and small meshes, so that
// assigning prototypes yields templates whose vertices, colours and atlas coordinates can be
// compared with known values. Database and terrain are shared by the helpers of one test.
class DetailDatabaseTest : public TerrainTest
{
protected:
    DetailDatabaseTest()
    {
        terrain = MakeTerrain(33, Vector3f(100, 10, 100), [](int, int) { return 0.0f; });
        details = &terrain->GetDetailDatabase();
    }
    // n prototypes without templates, a grid of patches.
    void Grid(int resolution, int perPatch, int prototypes)
    {
        // The list is filled directly instead of through SetDetailPrototypes, so no templates are
        // built here. Its length is what layer indices are checked against: writing layer 5 needs
        // at least six prototypes.
        details->GetDetailPrototypes().assign(size_t(prototypes), DetailPrototype());
        details->SetDetailResolution(resolution, perPatch);
    }
    void Fill(int x, int y, int w, int h, int layer, int value)
    {
        // One value per sample, row by row with w values to a row.
        std::vector<int> values(size_t(w) * size_t(h), value);
        details->SetLayers(x, y, w, h, layer, values.data());
    }
    const DetailPatch& Patch(int px, int py) const
    {
        // Patches are stored row by row, so in a grid four patches wide patch (1, 2) is element 2
        // * 4 + 1 = 9. Neither coordinate is range checked here; both must be below the patch
        // count.
        return details->GetPatches()[size_t(py) * size_t(details->GetPatchCount()) + size_t(px)];
    }
    std::vector<int> Read(int x, int y, int w, int h, int layer) const
    {
        // Starts at zero, so an element GetLayer leaves alone looks the same as a count of zero. A
        // test that must tell the two apart passes its own array with another fill value.
        std::vector<int> out(size_t(w) * size_t(h), 0);
        details->GetLayer(x, y, w, h, layer, out.data());
        return out;
    }

    TerrainData* terrain = nullptr;
    // Points into the terrain above and is valid only as long as that terrain.
    DetailDatabase* details = nullptr;
};

TEST_F(DetailDatabaseTest, TheResolutionGivesTheGridOfPatches)
{
    struct Case
    {
        int resolution, perPatch, count, samples;
    };
    // The count divides by the requested samples per patch, while the stored samples are limited
    // to 8..1000 separately: 1024 with 4 gives 1024 / 4 = 256 patches, yet 8 samples each. 100 /
    // 2000 rounds down to no patches, and a negative resolution also gives none.
    const Case cases[] = {
        { 1024, 16, 64, 16 }, { 1024, 4, 256, 8 }, { 100, 2000, 0, 1000 }, { -64, 8, 0, 8 }, { 0, 8, 0, 8 },
    };
    for (const Case& c : cases)
    {
        details->SetDetailResolution(c.resolution, c.perPatch);
        EXPECT_EQ(details->GetPatchCount(), c.count) << c.resolution << " " << c.perPatch;
        EXPECT_EQ(details->GetPatchSamples(), c.samples) << c.resolution << " " << c.perPatch;
        EXPECT_EQ(details->GetPatches().size(), size_t(c.count) * size_t(c.count));
    }
    // Above 10000 times the samples per patch the count stops at 10000 (computed, not allocated).
    EXPECT_EQ(DetailDatabase::ComputePatchCount(10001 * 8, 8), 10000);
    // With one sample per patch the quotient is two billion, far above the limit, so this covers
    // the cap well away from its edge.
    EXPECT_EQ(DetailDatabase::ComputePatchCount(2000000000, 1), 10000);
    // A resolution per patch of 0 would divide by zero, and a grid beyond 1024 x 1024 patches cannot
    // be held: refused before anything is allocated, nothing changes.
    details->SetDetailResolution(64, 8);
    Fill(0, 0, 8, 8, 0, 0);
    LogCapture log;
    details->SetDetailResolution(64, 0);
    EXPECT_TRUE(log.Contains("SetDetailResolution: the resolution per patch must not be 0")) << log.Text();
    // 1000000 / 16 is 62500, cut to 10000 per side. The square of that, 100 million, is above 1024
    // * 1024 = 1048576, so the call is refused and the message shows the capped count.
    details->SetDetailResolution(1000000, 16);
    EXPECT_TRUE(log.Contains("SetDetailResolution: 10000 patches per side (1000000 / 16) are more than the 1048576 patches a "
                             "detail map may hold; the detail resolution is unchanged."))
        << log.Text();
    // Still the grid of the last accepted call: 64 / 8 = 8 per side, 64 patches in all.
    EXPECT_EQ(details->GetPatchCount(), 8);
    EXPECT_EQ(details->GetPatchSamples(), 8);
    EXPECT_EQ(details->GetPatches().size(), 64u);
    // 1024 per side is exactly 1048576 patches, so the limit itself is allowed.
    details->SetDetailResolution(1024 * 8, 8);
    EXPECT_EQ(details->GetPatchCount(), 1024) << "the largest grid is made";
}

TEST_F(DetailDatabaseTest, LayersAreWrittenPerPatchClampedAndDroppedWhenEmpty)
{
    Grid(32, 8, 3);
    std::vector<int> values(12 * 4);
    std::iota(values.begin(), values.end(), -5);  // -5 .. 42
    values[0] = -5;
    // Replaces -4 with a value too large for the byte a count is stored in; it must come back as
    // 255 and not wrap to 300 - 256 = 44.
    values[1] = 300;
    // Covers samples x 4..15 and y 6..9. With 8 samples per patch that crosses one patch border on
    // each axis, so four patches each take a part of the array.
    details->SetLayers(4, 6, 12, 4, 2, values.data());
    // Patches (0, 0), (1, 0), (0, 1), (1, 1) hold layer 2; the rest stay empty.
    for (int py = 0; py < 4; ++py)
        for (int px = 0; px < 4; ++px)
            EXPECT_EQ(details->IsPatchEmpty(px, py), !(px < 2 && py < 2)) << px << " " << py;
    // Before the override, element i holds i - 5, so elements 2 to 5 are -3 to 0 and read as 0,
    // and element 6 is the first positive one. The largest, 42, stays below the upper limit.
    const std::vector<int> read = Read(4, 6, 12, 4, 2);
    EXPECT_EQ(read[0], 0);
    EXPECT_EQ(read[1], 255);
    for (size_t i = 2; i < read.size(); ++i)
        EXPECT_EQ(read[i], std::max(0, values[i])) << i;
    // Byte s * ps^2 + y * ps + x: element 1, sample (5, 6), lies in patch (0, 0) at (5, 6).
    EXPECT_EQ(Patch(0, 0).numberOfObjects[6 * 8 + 5], 255);
    EXPECT_EQ(details->IsPatchDirty(0, 0), false);  // cleared after the notification

    // Zeros into a patch without the layer change nothing; zeros over the whole layer remove it.
    Fill(24, 24, 8, 8, 1, 0);
    EXPECT_TRUE(details->IsPatchEmpty(3, 3));
    Fill(0, 0, 8, 8, 1, 7);
    ASSERT_EQ(Patch(0, 0).layerIndices.size(), 2u);
    // Layer 2 was written first and sits in front of layer 1. Dropping it has to move the index
    // and the 64 counts of layer 1 forward together; otherwise the counts left would belong to the
    // wrong layer.
    Fill(0, 0, 8, 8, 2, 0);
    ASSERT_EQ(Patch(0, 0).layerIndices.size(), 1u);
    EXPECT_EQ(Patch(0, 0).layerIndices[0], 1);
    EXPECT_EQ(Patch(0, 0).numberOfObjects.size(), 64u);
    EXPECT_EQ(Patch(0, 0).numberOfObjects[0], 7);
    // The other three patches still hold layer 2, but this rectangle lies wholly in the patch that
    // dropped it.
    EXPECT_EQ(Read(0, 0, 8, 8, 2), std::vector<int>(64, 0));
}

TEST_F(DetailDatabaseTest, RectanglesOnAndBeyondTheBordersTouchOnlyTheMap)
{
    // 512 / 8 gives 64 patches per side, with samples 0..511 on each axis.
    Grid(512, 8, 2);
    // Ending exactly on a patch border does not reach the next patch.
    Fill(0, 0, 8, 8, 0, 3);
    EXPECT_FALSE(details->IsPatchEmpty(0, 0));
    EXPECT_TRUE(details->IsPatchEmpty(1, 0));
    EXPECT_TRUE(details->IsPatchEmpty(0, 1));
    // Starting beyond the map (x 1000 on 512 samples) writes and reads nothing, no element
    // before the caller's array.
    std::vector<int> guard(3 * 16, 5);
    // The values are nonzero, so a write wrongly pulled back onto the map would leave a layer
    // behind. The loop below looks at the last column of patches, where such a write would land.
    details->SetLayers(1000, 0, 3, 16, 1, guard.data());
    for (int py = 0; py < 64; ++py)
        EXPECT_TRUE(details->IsPatchEmpty(63, py));
    // Stored counts are 0..255, so -1 can only be an element that was never written.
    std::vector<int> out(3 * 16, -1);
    details->GetLayer(1000, 0, 3, 16, 0, out.data());
    EXPECT_EQ(out, std::vector<int>(3 * 16, -1));
    // Partly outside: only the part on the map, from the matching elements.
    std::vector<int> edge(4 * 2);
    // The rows are 1 2 3 4 and 5 6 7 8, placed at x -2..1. The first two columns fall off the map,
    // so the samples at x 0 and 1 must get 3 4 and 7 8. Skipping the outside part without also
    // advancing in the array would give 1 2 and 5 6.
    std::iota(edge.begin(), edge.end(), 1);
    details->SetLayers(-2, 510, 4, 2, 1, edge.data());
    const std::vector<int> corner = Read(0, 510, 2, 2, 1);
    EXPECT_EQ(corner, (std::vector<int>{ 3, 4, 7, 8 }));
}

TEST_F(DetailDatabaseTest, SupportedLayersAreListedInAscendingOrder)
{
    Grid(32, 8, 6);
    Fill(0, 0, 8, 8, 4, 1);
    Fill(0, 0, 8, 8, 1, 1);
    Fill(8, 0, 8, 8, 5, 1);
    // A patch keeps its layers in the order they were first written, here 4 before 1, so the
    // ascending order comes from the query and not from the storage.
    ASSERT_EQ(Patch(0, 0).layerIndices[0], 4);
    int out[6] = {};
    EXPECT_EQ(details->GetSupportedLayers(0, 0, 8, 8, out), 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 4);
    // The wider rectangle also takes in patch (1, 0) with layer 5. A null array is allowed and
    // returns the count alone.
    EXPECT_EQ(details->GetSupportedLayers(0, 0, 16, 8, nullptr), 3);
    EXPECT_EQ(details->GetSupportedLayers(16, 16, 8, 8, nullptr), 0);
    // A stored layer not below the prototype count is ignored.
    details->GetDetailPrototypes().resize(3);
    // The patches still store layers 1, 4 and 5, but with three prototypes left only layer 1 is
    // below the count.
    EXPECT_EQ(details->GetSupportedLayers(0, 0, 32, 32, out), 1);
    EXPECT_EQ(out[0], 1);
}

TEST_F(DetailDatabaseTest, BadLayersAndAnEmptyGridAreReported)
{
    struct Case
    {
        int resolution, prototypes, layer;
        const char* message;
    };
    // An index must lie in 0..prototypes - 1 and also fit a byte, which is why 256 fails even with
    // 300 prototypes. The last case uses a valid layer, so the empty grid is the only reason for
    // its message.
    const Case cases[] = {
        { 32, 2, 2, "Detail index out of bounds in DetailDatabase.SetLayers" },
        { 32, 2, -1, "Detail index out of bounds in DetailDatabase.SetLayers" },
        { 32, 300, 256, "Detail index out of bounds in DetailDatabase.SetLayers" },  // not storable in a byte
        { 0, 2, 0, "Terrain has zero detail resolution" },
    };
    for (const Case& c : cases)
    {
        Grid(c.resolution, 8, c.prototypes);
        LogCapture log;
        Fill(0, 0, 8, 8, c.layer, 9);
        EXPECT_TRUE(log.Contains(c.message)) << c.layer << ": " << log.Text();
        // A rejected write must leave no layer in any patch. For resolution 0 there are no patches
        // and the loop has nothing to visit.
        for (const DetailPatch& patch : details->GetPatches())
            EXPECT_TRUE(patch.layerIndices.empty());
    }
    // The grid is still the one of the last case, with resolution 0, so both calls below meet an
    // empty grid. Each must log one line and leave the caller's array as it was.
    LogCapture log;
    int out[4] = { 1, 2, 3, 4 };
    details->GetLayer(0, 0, 2, 2, 0, out);
    EXPECT_EQ(details->GetSupportedLayers(0, 0, 2, 2, out), 0);
    EXPECT_EQ(log.Lines().size(), 2u) << log.Text();
    EXPECT_TRUE(log.Contains("Terrain has zero detail resolution"));
    EXPECT_EQ(out[0], 1);
}

TEST_F(DetailDatabaseTest, RemovingAPrototypeIsAnEditorOperation)
{
    Grid(32, 8, 2);
    LogCapture log;
    details->RemoveDetailPrototype(0);
    EXPECT_TRUE(log.Contains("only implemented in editor"));
    // The call only logs here; both prototypes stay in the list.
    EXPECT_EQ(details->GetDetailPrototypes().size(), 2u);
}

class DetailTemplateTest : public DetailDatabaseTest
{
protected:
    Texture2D* Texture(int side, const ColorRGBAf& color)
    {
        Texture2D* t = Track(CreateObjectFromCode<Texture2D>());
        t->InitTexture(side, side, kTexFormatARGB32, 0, 1);
        std::vector<ColorRGBAf> pixels(size_t(side) * size_t(side), color);
        t->SetPixels(0, 0, side, side, side * side, pixels.data(), 0);
        return t;
    }
    // A game object with a mesh (positions and texture coordinates, optionally colours and
    // normals) and a renderer of the given number of materials using a texture.
    Vorna::GameObject* MeshPrototype(int materials, bool uvs, bool colors, bool normals)
    {
        Mesh* mesh = Track(CreateObjectFromCode<Mesh>());
        const Vector3f positions[] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
        mesh->SetVertices(positions, 3);
        // The corners of the unit square, so that after mapping into the atlas vertices 1 and 2
        // lie on the far edges of the texture's rectangle.
        const Vector2f uv[] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1) };
        if (uvs)
            mesh->SetUv(0, uv, 3);
        // Each vertex has its own colour, so a template that mixed up the vertex order would be
        // noticed.
        const PackedColor32 c[] = { PackedColor32(1, 2, 3, 4), PackedColor32(5, 6, 7, 8), PackedColor32(9, 10, 11, 12) };
        if (colors)
            mesh->SetColors(c, 3);
        // Points along x because a template without source normals gets (0, 1, 0); an upward
        // normal could not be told from that default.
        const Vector3f n[] = { Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 0) };
        if (normals)
            mesh->SetNormals(n, 3);
        const UInt32 triangle[] = { 0, 1, 2 };
        mesh->SetIndices(triangle, 3, 0, 0);
        Vorna::GameObject* go = MakeUser("Rock");
        MeshFilter* filter = NewTestObject<MeshFilter>();
        Vorna::GameObject::AddComponentInternal(*go, *filter);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        Vorna::GameObject::AddComponentInternal(*go, *renderer);
        // The slots must exist before the loop assigns materials to them by index.
        renderer->SetMaterialCount(materials);
        for (int i = 0; i < materials; ++i)
        {
            Material* m = MakeMaterial(diffuse);
            m->SetTexture(FastPropertyName("_MainTex"), Texture(4, ColorRGBAf(0, 0, 1, 1)));
            renderer->SetMaterial(PPtr<Material>(m), i);
        }
        return go;
    }
    DetailTemplateTest()
    {
        // Declares _MainTex, the property through which MeshPrototype gives each material its
        // texture.
        diffuse = MakeRegisteredShader(FixedFunctionShader("TestDetail/Diffuse", "", "", "_MainTex (\"Base\", 2D) = \"white\" {}"));
    }
    Shader* diffuse = nullptr;
};

TEST_F(DetailTemplateTest, PrototypesBuildTheirTemplatesOrStayEmpty)
{
    struct Case
    {
        const char* name;
        int materials;
        bool uvs, colors, normals;
        size_t vertices;
    };
    // The last number is the expected template size, where 0 means the prototype was turned down.
    // Colours and normals are optional and get defaults, while texture coordinates and exactly one
    // material are required.
    const Case cases[] = {
        { "mesh", 1, true, true, true, 3 },
        { "no colours or normals", 1, true, false, false, 3 },
        { "two materials", 2, true, true, true, 0 },
        { "no texture coordinates", 1, false, true, true, 0 },
        { "not a game object", 1, true, true, true, 0 },
    };
    for (const Case& c : cases)
    {
        DetailPrototype p;
        p.usePrototypeMesh = 1;
        // Of the cases expecting no vertices, only the last has both texture coordinates and a
        // single material, so only it gets the mesh filter's ID below. The other two keep a valid
        // game object and fail for the reason in their name.
        Vorna::GameObject* go = MeshPrototype(c.materials, c.uvs, c.colors, c.normals);
        // A stored reference to an object of another class (here the mesh filter) reads as missing.
        p.prototype = c.vertices == 0 && c.uvs && c.materials == 1
                          ? PPtr<Vorna::GameObject>(go->QueryComponent<MeshFilter>()->GetInstanceID())
                          : PPtr<Vorna::GameObject>(go);
        // Assigning the list builds the templates at once, so they can be read without a refresh
        // and the dirty flag is already clear.
        details->SetDetailPrototypes(DetailDatabase::DetailPrototypes(1, p));
        const DetailTemplate& built = details->GetTemplates()[0];
        EXPECT_EQ(built.vertices.size(), c.vertices) << c.name;
        EXPECT_EQ(built.uvs.size(), c.vertices) << c.name;
        EXPECT_EQ(built.triangles.size(), c.vertices) << c.name;
        EXPECT_FALSE(details->IsPrototypesDirty());
        // An empty template has no elements, and the checks below index up to element 2.
        if (c.vertices == 0)
            continue;
        EXPECT_EQ(built.vertices[1], Vector3f(1, 0, 0)) << c.name;
        EXPECT_EQ(built.colors[2], c.colors ? PackedColor32(9, 10, 11, 12) : PackedColor32(255, 255, 255, 255)) << c.name;
        EXPECT_EQ(built.normals[0], c.normals ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0)) << c.name;
        // The single texture fills the atlas: the rectangle is the whole unit square.
        EXPECT_NEAR(built.uvs[1].x, 1.0f, 1e-6f) << c.name;
        EXPECT_NEAR(built.uvs[2].y, 1.0f, 1e-6f) << c.name;
    }
}

TEST_F(DetailTemplateTest, GrassQuadsShareTheAtlasWithAlphaZeroAtTheBottom)
{
    // The third prototype gets neither texture nor mesh. It must still take a place in the
    // template list, as an empty entry, so that templates and prototypes keep the same indices.
    DetailPrototype a, b, none;
    a.prototypeTexture = PPtr<Texture2D>(Texture(8, ColorRGBAf(1, 0, 0, 1)));
    b.prototypeTexture = PPtr<Texture2D>(Texture(8, ColorRGBAf(0, 1, 0, 1)));
    DetailDatabase::DetailPrototypes list;
    list.push_back(a);
    list.push_back(b);
    list.push_back(none);
    details->SetDetailPrototypes(list);
    const DetailTemplate& first = details->GetTemplates()[0];
    ASSERT_EQ(first.vertices.size(), 4u);
    EXPECT_EQ(first.vertices[1], Vector3f(-0.5f, 1, 0));
    EXPECT_EQ(first.colors[0], PackedColor32(160, 160, 160, 0));
    EXPECT_EQ(first.colors[3], PackedColor32(160, 160, 160, 0));
    EXPECT_EQ(first.colors[1], PackedColor32(255, 255, 255, 255));
    // Two triangles sharing the diagonal from vertex 0 to vertex 2. Vertices 0 and 3 are the
    // bottom corners and 1 and 2 the top ones.
    EXPECT_EQ(first.triangles, (std::vector<UInt16, stl_allocator<UInt16, kMemTerrainId> >{ 0, 1, 2, 2, 3, 0 }));
    EXPECT_TRUE(details->GetTemplates()[2].vertices.empty());
    // Both quads map into disjoint halves of one atlas texture (hidden, clamped).
    Texture2D* atlas = details->GetAtlasTexture();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetHideFlags(), 13);
    const DetailTemplate& second = details->GetTemplates()[1];
    // Vertices 0 and 2 are opposite corners of the quad, so their difference is the size of its
    // rectangle in the atlas.
    const float widthA = first.uvs[2].x - first.uvs[0].x, widthB = second.uvs[2].x - second.uvs[0].x;
    const float heightA = first.uvs[2].y - first.uvs[0].y, heightB = second.uvs[2].y - second.uvs[0].y;
    // Two textures of equal size must fill the atlas without a gap, for example as 0.5 * 1 + 0.5 *
    // 1.
    EXPECT_NEAR(widthA * heightA + widthB * heightB, 1.0f, 1e-5f);
    // Two rectangles are disjoint when, on at least one axis, one ends before the other begins.
    // The small tolerance lets them share an edge despite rounding.
    EXPECT_TRUE(first.uvs[2].x <= second.uvs[0].x + 1e-6f || second.uvs[2].x <= first.uvs[0].x + 1e-6f ||
                first.uvs[2].y <= second.uvs[0].y + 1e-6f || second.uvs[2].y <= first.uvs[0].y + 1e-6f);
    // A second refresh packs into the same atlas texture.
    details->SetDirty();
    details->UpdateDetailPrototypesIfDirty();
    EXPECT_EQ(details->GetAtlasTexture(), atlas);
}

TEST_F(DetailTemplateTest, ThePreloadedAtlasIsPreparedUnregisteredAndRegisteredByTheNextRefresh)
{
    Texture2D* red = Texture(8, ColorRGBAf(1, 0, 0, 1));
    DetailPrototype a;
    a.prototypeTexture = PPtr<Texture2D>(red);
    // Set directly because SetDetailPrototypes would refresh at once, leaving no state in which
    // the atlas is prepared but not yet registered.
    details->GetDetailPrototypes().assign(1, a);
    // The getter gives read access only. The database itself is not const, so writing through the
    // cast is defined.
    DetailDatabase::TextureList& preload = const_cast<DetailDatabase::TextureList&>(details->GetPreloadTextureAtlasData());
    preload.assign(1, PPtr<Texture2D>(red));
    details->GenerateTextureAtlasThreaded();
    Texture2D* atlas = details->GetAtlasTexture();
    ASSERT_NE(atlas, nullptr);
    // An instance ID of 0 marks the atlas as not registered yet. The refresh below must give this
    // same object an ID instead of making a second texture.
    EXPECT_EQ(atlas->GetInstanceID(), 0);
    ASSERT_EQ(details->GetAtlasRects().size(), 1u);
    details->RefreshPrototypes();
    EXPECT_NE(atlas->GetInstanceID(), 0);
    EXPECT_EQ(atlas->GetHideFlags(), 13);
    EXPECT_EQ(details->GetAtlasTexture(), atlas);
    // Vertex 2 is the quad's top right corner, so its x must be the right edge of the prepared
    // rectangle. This shows the refresh used the preloaded layout.
    EXPECT_NEAR(details->GetTemplates()[0].uvs[2].x, details->GetAtlasRects()[0].x + details->GetAtlasRects()[0].width,
                1e-6f);
    // A missing source texture prepares nothing.
    preload.assign(1, PPtr<Texture2D>(424242));
    // A fresh database is needed because the first one already has an atlas, which would hide
    // whether this call made one.
    DetailDatabase other(nullptr, nullptr);
    const_cast<DetailDatabase::TextureList&>(other.GetPreloadTextureAtlasData()).assign(1, PPtr<Texture2D>(424242));
    other.GenerateTextureAtlasThreaded();
    EXPECT_EQ(other.GetAtlasTexture(), nullptr);
}
}  // namespace
}  // namespace DetailDatabaseTests
