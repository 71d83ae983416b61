// Detail patch meshes: the same patch gives the same bytes, the dithered counts per cell, the
// 50,000-vertex cap, the normals of each mode, billboard corners and bounds, and the modes a
// patch has no objects in.
#include <algorithm>
#include <cstring>
#include <map>
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Terrain/DetailPatchMesh.h"
#include "Tests/Terrain/TerrainTestSupport.h"

namespace DetailPatchMeshTests
{
namespace
{
class DetailPatchMeshTest : public TerrainTest
{
protected:
    DetailPatchMeshTest()
    {
        // A ramp rising along x: its normal leans towards -x everywhere.
        terrain = MakeTerrain(33, Vector3f(64, 16, 64), [](int x, int) { return float(x) / 32.0f; });
        details = &terrain->GetDetailDatabase();
        diffuse = MakeRegisteredShader(FixedFunctionShader("TestDetail/Diffuse", "", "", "_MainTex (\"Base\", 2D) = \"white\" {}"));
    }
    ~DetailPatchMeshTest() override
    {
        for (Mesh* mesh : m_Built)
            DestroySingleObject(mesh);
    }
    Texture2D* Texture()
    {
        Texture2D* t = Track(CreateObjectFromCode<Texture2D>());
        t->InitTexture(4, 4, kTexFormatARGB32, 0, 1);
        std::vector<ColorRGBAf> pixels(16, ColorRGBAf(0, 1, 0, 1));
        t->SetPixels(0, 0, 4, 4, 16, pixels.data(), 0);
        return t;
    }
    // A game object whose mesh is a fan of the given number of vertices, normals along +x.
    Vorna::GameObject* FanPrototype(int vertices)
    {
        Mesh* mesh = Track(CreateObjectFromCode<Mesh>());
        std::vector<Vector3f> positions, normals(size_t(vertices), Vector3f(1, 0, 0));
        std::vector<Vector2f> uvs;
        std::vector<UInt32> triangles;
        for (int i = 0; i < vertices; ++i)
        {
            positions.push_back(Vector3f(float(i % 2), float(i) * 0.25f, 0.0f));
            uvs.push_back(Vector2f(float(i % 2), float(i) / float(vertices)));
            if (i >= 2)
                triangles.insert(triangles.end(), { 0u, UInt32(i - 1), UInt32(i) });
        }
        mesh->SetVertices(positions.data(), UInt32(vertices));
        mesh->SetUv(0, uvs.data(), UInt32(vertices));
        mesh->SetNormals(normals.data(), UInt32(vertices));
        mesh->SetIndices(triangles.data(), UInt32(triangles.size()), 0, 0);
        Vorna::GameObject* go = MakeUser("Fan");
        MeshFilter* filter = NewTestObject<MeshFilter>();
        Vorna::GameObject::AddComponentInternal(*go, *filter);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        Vorna::GameObject::AddComponentInternal(*go, *renderer);
        renderer->SetMaterialCount(1);
        Material* m = MakeMaterial(diffuse);
        m->SetTexture(FastPropertyName("_MainTex"), Texture());
        renderer->SetMaterial(PPtr<Material>(m), 0);
        return go;
    }
    // One prototype: a grass quad from a texture (vertices 0) or a fan mesh, in the mode.
    void Prototype(int renderMode, int fanVertices)
    {
        DetailPrototype p;
        p.renderMode = renderMode;
        p.minWidth = 1.0f;
        p.maxWidth = 3.0f;
        p.minHeight = 0.5f;
        p.maxHeight = 2.5f;
        if (fanVertices > 0)
        {
            p.usePrototypeMesh = 1;
            p.prototype = PPtr<Vorna::GameObject>(FanPrototype(fanVertices));
        }
        else
            p.prototypeTexture = PPtr<Texture2D>(Texture());
        details->SetDetailPrototypes(DetailDatabase::DetailPrototypes(1, p));
    }
    // A grid of patches of the samples per patch, every cell of layer 0 holding count objects.
    void Grid(int patches, int samples, int count)
    {
        details->SetDetailResolution(patches * samples, samples);
        std::vector<int> values(size_t(patches * samples) * size_t(patches * samples), count);
        details->SetLayers(0, 0, patches * samples, patches * samples, 0, values.data());
    }
    Mesh* Build(int px, int py, int mode, float density)
    {
        Mesh* mesh = BuildPatchMesh(*terrain, px, py, terrain->GetHeightmap().GetSize(), mode, density);
        if (mesh != nullptr)
            m_Built.push_back(mesh);
        return mesh;
    }
    // Every channel's bytes and the indices, for comparing two builds.
    static std::vector<unsigned char> Bytes(const Mesh& mesh)
    {
        std::vector<unsigned char> out;
        const auto add = [&out](const void* p, size_t n) {
            out.insert(out.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
        };
        for (auto it = mesh.GetVertexBegin(); it != mesh.GetVertexEnd(); ++it)
            add(&*it, sizeof(Vector3f));
        for (auto it = mesh.GetNormalBegin(); it != mesh.GetNormalEnd(); ++it)
            add(&*it, sizeof(Vector3f));
        for (auto it = mesh.GetColorBegin(); it != mesh.GetColorEnd(); ++it)
            add(&*it, sizeof(PackedColor32));
        for (int uv = 0; uv < 2; ++uv)
            for (auto it = mesh.GetUvBegin(uv); it != mesh.GetUvEnd(uv); ++it)
                add(&*it, sizeof(Vector2f));
        add(mesh.GetIndexBuffer().data(), mesh.GetIndexBuffer().size());
        return out;
    }
    // Objects per cell (x + y * side over the whole terrain), found from texture coordinates 1.
    std::map<int, int> ObjectsPerCell(const Mesh& mesh, int verticesPerObject, int side)
    {
        std::map<int, int> cells;
        int i = 0;
        for (auto it = mesh.GetUvBegin(1); it != mesh.GetUvEnd(1); ++it, ++i)
            if (i % verticesPerObject == 0)
                ++cells[int((*it).x * float(side)) + int((*it).y * float(side)) * side];
        return cells;
    }

    TerrainData* terrain = nullptr;
    DetailDatabase* details = nullptr;
    Shader* diffuse = nullptr;

private:
    std::vector<Mesh*> m_Built;
};

TEST_F(DetailPatchMeshTest, APatchBuiltAgainGivesTheSameBytesWhateverWasBuiltBetween)
{
    Prototype(DetailDatabase::kDetailModeVertexlit, 3);
    Grid(2, 16, 2);
    Mesh* first = Build(1, 0, DetailDatabase::kDetailModeVertexlit, 0.8f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(Build(0, 1, DetailDatabase::kDetailModeVertexlit, 0.8f), nullptr);
    Mesh* again = Build(1, 0, DetailDatabase::kDetailModeVertexlit, 0.8f);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Bytes(*first), Bytes(*again));
    // Every object of patch (1, 0) stands inside that patch: x in 0.5..1, y in 0..0.5.
    for (auto it = first->GetUvBegin(1); it != first->GetUvEnd(1); ++it)
    {
        EXPECT_GE((*it).x, 0.5f);
        EXPECT_LE((*it).x, 1.0f);
        EXPECT_GE((*it).y, 0.0f);
        EXPECT_LE((*it).y, 0.5f);
    }
}

TEST_F(DetailPatchMeshTest, TheDensityIsDitheredOverTheCellsCounts)
{
    // Density 1 keeps every count; density 0.5 of one object keeps the cells whose dither value
    // (1..64 over each 8 x 8 block) is 33 or more, half of them; density 0 keeps none.
    const int dither[8][8] = {
        { 1, 49, 13, 61, 4, 52, 16, 64 },   { 33, 17, 45, 29, 36, 20, 48, 32 }, { 9, 57, 5, 53, 12, 60, 8, 56 },
        { 41, 25, 37, 21, 44, 28, 40, 24 }, { 3, 51, 15, 63, 2, 50, 14, 62 },   { 35, 19, 47, 31, 34, 18, 46, 30 },
        { 11, 59, 7, 55, 10, 58, 6, 54 },   { 43, 27, 39, 23, 42, 26, 38, 22 },
    };
    Prototype(DetailDatabase::kDetailModeVertexlit, 3);
    struct Case
    {
        int count;
        float density;
    };
    for (const Case c : { Case{ 3, 1.0f }, Case{ 1, 0.5f }, Case{ 5, 0.0f } })
    {
        Grid(1, 16, c.count);
        Mesh* mesh = Build(0, 0, DetailDatabase::kDetailModeVertexlit, c.density);
        if (c.density == 0.0f)
        {
            EXPECT_EQ(mesh, nullptr);
            continue;
        }
        ASSERT_NE(mesh, nullptr);
        const std::map<int, int> cells = ObjectsPerCell(*mesh, 3, 16);
        int objects = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const auto it = cells.find(x + y * 16);
                const int held = it != cells.end() ? it->second : 0;
                const int expected = c.density == 1.0f ? c.count : (dither[x % 8][y % 8] >= 33 ? 1 : 0);
                EXPECT_EQ(held, expected) << "cell " << x << ", " << y << " count " << c.count;
                objects += held;
            }
        EXPECT_EQ(int(mesh->GetVertexCount()), objects * 3);
        EXPECT_EQ(objects, c.density == 1.0f ? 256 * c.count : 128);
    }
}

TEST_F(DetailPatchMeshTest, APatchStopsAtFiftyThousandVertices)
{
    // 64 cells of 255 four-vertex objects would need 65,280 vertices.
    Prototype(DetailDatabase::kDetailModeVertexlit, 4);
    Grid(1, 8, 255);
    const DetailPatchCounts counts = CountPatchVertices(*details, details->GetPatches()[0], DetailDatabase::kDetailModeVertexlit, 1.0f);
    EXPECT_EQ(counts.vertices, 50000);
    EXPECT_EQ(counts.indices, 12500 * 6);
    Mesh* mesh = Build(0, 0, DetailDatabase::kDetailModeVertexlit, 1.0f);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 50000u);
}

TEST_F(DetailPatchMeshTest, GrassTakesTheTerrainsNormalAndVertexLitObjectsTurnTheirOwn)
{
    Prototype(DetailDatabase::kDetailModeWaving, 3);
    Grid(1, 16, 1);
    Mesh* grass = Build(0, 0, DetailDatabase::kDetailModeWaving, 1.0f);
    ASSERT_NE(grass, nullptr);
    const Heightmap& h = terrain->GetHeightmap();
    auto uv = grass->GetUvBegin(1);
    for (auto it = grass->GetNormalBegin(); it != grass->GetNormalEnd(); ++it, ++uv)
    {
        const Vector3f expected = h.GetInterpolatedNormal((*uv).x, (*uv).y);
        EXPECT_NEAR((*it).x, expected.x, 1e-6f);
        EXPECT_NEAR((*it).y, expected.y, 1e-6f);
        EXPECT_LT((*it).x, -0.1f);  // the ramp's normal leans towards -x
    }

    Prototype(DetailDatabase::kDetailModeVertexlit, 3);
    Grid(1, 16, 1);
    Mesh* lit = Build(0, 0, DetailDatabase::kDetailModeVertexlit, 1.0f);
    ASSERT_NE(lit, nullptr);
    // The template's +x normal turned about y: still horizontal and unit long, in many directions.
    float smallestX = 1.0f, largestX = -1.0f;
    for (auto it = lit->GetNormalBegin(); it != lit->GetNormalEnd(); ++it)
    {
        EXPECT_NEAR((*it).y, 0.0f, 1e-6f);
        EXPECT_NEAR((*it).x * (*it).x + (*it).z * (*it).z, 1.0f, 1e-5f);
        smallestX = std::min(smallestX, (*it).x);
        largestX = std::max(largestX, (*it).x);
    }
    EXPECT_LT(smallestX, -0.5f);
    EXPECT_GT(largestX, 0.5f);
    // A patch whose only layer draws in another mode has no mesh in this one.
    EXPECT_EQ(Build(0, 0, DetailDatabase::kDetailModeWaving, 1.0f), nullptr);
    EXPECT_EQ(Build(0, 0, DetailDatabase::kDetailModeBillboardWaving, 1.0f), nullptr);
}

TEST_F(DetailPatchMeshTest, BillboardsStandAtTheirFeetWithTheirCornersAndBoundsThatHoldTheQuads)
{
    struct Case
    {
        const char* name;
        int fanVertices;  // 0: the texture's grass quad
    };
    for (const Case c : { Case{ "grass quad", 0 }, Case{ "five-vertex mesh", 5 } })
    {
        Prototype(DetailDatabase::kDetailModeBillboardWaving, c.fanVertices);
        Grid(1, 8, 1);
        Mesh* mesh = Build(0, 0, DetailDatabase::kDetailModeBillboardWaving, 1.0f);
        ASSERT_NE(mesh, nullptr) << c.name;
        const int v = c.fanVertices > 0 ? c.fanVertices : 4;
        ASSERT_EQ(int(mesh->GetVertexCount()), 64 * v) << c.name;
        float tallest = 0.0f, widest = 0.0f;
        int i = 0;
        auto position = mesh->GetVertexBegin();
        for (auto it = mesh->GetTangentBegin(); it != mesh->GetTangentEnd(); ++it, ++i, ++position)
        {
            const Vector4f t = *it;
            const int corner = i % v;
            // Corners 0-3 are (-hw, 0), (-hw, h), (hw, h), (hw, 0); others carry no offset.
            if (corner >= 4)
            {
                EXPECT_EQ(t.x, 0.0f) << c.name;
                EXPECT_EQ(t.y, 0.0f) << c.name;
                continue;
            }
            EXPECT_EQ(t.x < 0.0f, corner < 2) << c.name;
            EXPECT_EQ(t.y > 0.0f, corner == 1 || corner == 2) << c.name;
            EXPECT_GE(std::fabs(t.x), 0.5f) << c.name;
            EXPECT_LE(std::fabs(t.x), 1.5f) << c.name;
            tallest = std::max(tallest, t.y);
            widest = std::max(widest, std::fabs(t.x));
            // Every vertex of an object stands at its foot on the terrain.
            const Vector3f foot = *position;
            EXPECT_NEAR(foot.y, terrain->GetHeightmap().GetInterpolatedHeight(foot.x / 64.0f, foot.z / 64.0f), 1e-4f);
        }
        // The bounds hold the top of the tallest quad and reach its width to the sides.
        const AABB& b = mesh->GetBounds();
        float highestFoot = -1e9f, largestX = -1e9f;
        for (auto it = mesh->GetVertexBegin(); it != mesh->GetVertexEnd(); ++it)
        {
            highestFoot = std::max(highestFoot, (*it).y);
            largestX = std::max(largestX, (*it).x);
        }
        EXPECT_GE(b.GetMax().y + 1e-4f, highestFoot + tallest) << c.name;
        EXPECT_GE(b.GetMax().x + 1e-4f, largestX + widest) << c.name;
    }
}

TEST(DetailNoise, IsSymmetricInEachCoordinateAndNormalizedAboutHalf)
{
    for (const float x : { 0.3f, 7.25f, 130.5f })
    {
        EXPECT_EQ(PerlinNoise2D(-x, 2.5f), PerlinNoise2D(x, 2.5f));
        EXPECT_EQ(PerlinNoise2DNormalized(2.5f, -x), PerlinNoise2DNormalized(2.5f, x));
    }
    // Integer points sit on the lattice where the noise is 0: (0 + 0.69) / 1.483.
    EXPECT_FLOAT_EQ(PerlinNoise2DNormalized(3.0f, 5.0f), 0.69f / 1.483f);
}
}  // namespace
}  // namespace DetailPatchMeshTests
