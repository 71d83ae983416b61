// Splat materials and the terrain manager: pass materials per four splats with their splat
// properties, queues and tags, the basemap material, templates and their dependencies, rebuilds
// only on a new template, at most 32 passes; the height query and its installation.
#include "Runtime/BaseClasses/ITerrainManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Tests/Terrain/TerrainTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace SplatMaterialsTests
{
namespace
{
// The fixture registers the terrain shaders and makes a flat terrain on which each test then sets
// as many splats as it needs. Its 60 and 30 units differ on purpose: with tiles of 10 by 5 both
// scales are 6, whereas swapped axes would give 3 and 12.
class SplatMaterialsTest : public TerrainTest
{
protected:
    SplatMaterialsTest()
    {
        RegisterTerrainShaders();
        terrain = MakeTerrain(33, Vector3f(60, 10, 30), [](int, int) { return 0.0f; });
    }
    // The splats share one tiling and differ only in their texture, so a test can tell by the
    // texture's identity which splat went into which channel.
    void SetSplats(int count)
    {
        SplatDatabase::SplatPrototypes splats(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            splats[size_t(i)].texture = PPtr<Texture2D>(Texture(i));
            splats[size_t(i)].tileSize = Vector2f(10, 5);
            splats[size_t(i)].tileOffset = Vector2f(6, 3);
        }
        terrain->GetSplatDatabase().SetSplatPrototypes(splats);
    }
    // Makes textures on demand and returns the same one for the same index; asking for 9 first
    // makes ten. They get no pixels, since the tests only compare pointers.
    Texture2D* Texture(int i)
    {
        while (textures.size() <= size_t(i))
            textures.push_back(Track(CreateObjectFromCode<Texture2D>(kDefaultAwakeFromLoad)));
        return textures[size_t(i)];
    }

    TerrainData* terrain = nullptr;
    std::vector<Texture2D*> textures;
};

Texture* TextureOf(Material* material, const char* name) { return material->GetTexture(FastPropertyName(name)); }
}  // namespace

TEST_F(SplatMaterialsTest, NoSplatsGiveOneFirstPassWithoutControlOrSplats)
{
    // The extra parentheses are needed: without them C++ would read the line as the declaration of
    // a function named set with a parameter named terrain.
    SplatMaterials set((PPtr<TerrainData>(terrain)));
    int count = 0;
    Material* const* materials = set.GetSplatMaterials(nullptr, count);
    // Even without splats there is one pass, so the terrain is still drawn, from the basemap in
    // _MainTex.
    ASSERT_EQ(1, count);
    ASSERT_NE(nullptr, materials[0]);
    EXPECT_EQ(firstPass, materials[0]->GetShader());
    EXPECT_EQ(nullptr, TextureOf(materials[0], "_Control"));
    EXPECT_EQ(nullptr, TextureOf(materials[0], "_Splat0"));
    EXPECT_EQ(terrain->GetSplatDatabase().GetBasemap(), TextureOf(materials[0], "_MainTex"));
    EXPECT_EQ(13, materials[0]->GetHideFlags());
}

TEST_F(SplatMaterialsTest, FiveSplatsGiveTwoPassesInSuccessiveQueues)
{
    SetSplats(5);
    SplatMaterials set((PPtr<TerrainData>(terrain)));
    int count = 0;
    Material* const* materials = set.GetSplatMaterials(nullptr, count);
    ASSERT_EQ(2, count);
    EXPECT_EQ(firstPass, materials[0]->GetShader());
    EXPECT_EQ(addPass, materials[1]->GetShader());
    EXPECT_EQ(1900, materials[0]->GetRenderQueue());
    // The first pass is in queue 1900 and pass k after it in 1901 + k. The numbers rise with the
    // pass, so the add passes are drawn after the first one and in order.
    EXPECT_EQ(1901 + 1, materials[1]->GetRenderQueue());
    EXPECT_TRUE(materials[1]->HasScriptRenderQueue());
    EXPECT_EQ(terrain->GetSplatDatabase().GetAlphamapTexture(0), TextureOf(materials[0], "_Control"));
    EXPECT_EQ(terrain->GetSplatDatabase().GetAlphamapTexture(1), TextureOf(materials[1], "_Control"));
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ(Texture(channel), TextureOf(materials[0], ("_Splat" + std::to_string(channel)).c_str())) << channel;
    // Splat 4 goes to pass 4 / 4 = 1, channel 4 % 4 = 0.
    EXPECT_EQ(Texture(4), TextureOf(materials[1], "_Splat0"));
    // The second pass's other channels keep their shader's defaults (no texture set by the set).
    EXPECT_EQ(nullptr, TextureOf(materials[1], "_Splat1"));
    // Scale: size / tile size (60 / 10, 30 / 5); offset: tile offset / size * scale.
    EXPECT_EQ(Vector2f(6, 6), materials[0]->GetTextureScale(FastPropertyName("_Splat2")));
    // 6 / 60 * 6 = 0.6 along x and 3 / 30 * 6 = 0.6 along z.
    EXPECT_EQ(Vector2f(0.6f, 0.6f), materials[0]->GetTextureOffset(FastPropertyName("_Splat2")));
    // Asked again: the same materials, refreshed.
    Material* first = materials[0];
    set.GetSplatMaterials(nullptr, count);
    // The element is read again through the array returned by the first call, so the test also
    // relies on the set keeping its array in place.
    EXPECT_EQ(first, materials[0]);
}

TEST_F(SplatMaterialsTest, ATemplateWithoutSplatCountFourGivesOneMaterial)
{
    SetSplats(6);
    // The sub-shader has no SplatCount tag, although the shader does have the splat properties; it
    // is the tag that decides.
    Shader* plain = MakeRegisteredShader(FixedFunctionShader("Custom/Plain", "", "", TerrainSplatProperties()));
    Material* templateMaterial = MakeMaterial(plain);
    // Index 9 lies beyond the six splats, so this texture can only come from the template. Had the
    // set filled in its splats, _Splat3 would hold texture 3.
    Texture2D* marker = Texture(9);
    templateMaterial->SetTexture(FastPropertyName("_Splat3"), marker);
    SplatMaterials set((PPtr<TerrainData>(terrain)));
    int count = 0;
    Material* const* materials = set.GetSplatMaterials(templateMaterial, count);
    // Six splats would take two passes with four splats each; this template gets a single material
    // whatever the count.
    ASSERT_EQ(1, count);
    EXPECT_EQ(plain, materials[0]->GetShader());
    EXPECT_EQ(marker, TextureOf(materials[0], "_Splat3"));
    EXPECT_EQ(nullptr, TextureOf(materials[0], "_Control"));
    EXPECT_EQ(terrain->GetSplatDatabase().GetBasemap(), TextureOf(materials[0], "_MainTex"));
}

TEST_F(SplatMaterialsTest, TheSameTemplateRebuildsNothingAndAnotherDropsEverything)
{
    SetSplats(5);
    // The template names these two shaders as its dependencies, so they are registered before it
    // and can be found by name.
    MakeRegisteredShader(FixedFunctionShader("Custom/TemplateAdd", "", "Tags { \"SplatCount\" = \"4\" }", TerrainSplatProperties()));
    MakeRegisteredShader(FixedFunctionShader("Custom/TemplateBase", "", "", "_MainTex (\"Base\", 2D) = \"white\" {}"));
    Shader* templateShader = MakeRegisteredShader(
        "Shader \"Custom/Template\" { Properties { " + std::string(TerrainSplatProperties()) +
        " } SubShader { Tags { \"SplatCount\" = \"4\" } Pass { } } Dependency \"AddPassShader\" = \"Custom/TemplateAdd\" "
        "Dependency \"BaseMapShader\" = \"Custom/TemplateBase\" }");
    Material* templateMaterial = MakeMaterial(templateShader);
    SplatMaterials set((PPtr<TerrainData>(terrain)));
    int count = 0;
    Material* const* materials = set.GetSplatMaterials(templateMaterial, count);
    ASSERT_EQ(2, count);
    EXPECT_EQ(templateShader, set.GetFirstPassShader());
    EXPECT_STREQ("Custom/TemplateAdd", set.GetAddPassShader()->GetName());
    EXPECT_STREQ("Custom/TemplateBase", set.GetBasemapShader()->GetName());
    Material* basemap = set.GetBasemapMaterial(templateMaterial);
    ASSERT_NE(nullptr, basemap);
    EXPECT_EQ(terrain->GetSplatDatabase().GetBasemap(), TextureOf(basemap, "_MainTex"));
    // IDs are kept because the materials are about to be destroyed and their pointers could not be
    // used for the check.
    const int firstID = materials[0]->GetInstanceID(), basemapID = basemap->GetInstanceID();
    // Both getters are asked again with the same template, as either of them could trigger a
    // rebuild.
    set.GetSplatMaterials(templateMaterial, count);
    EXPECT_EQ(basemap, set.GetBasemapMaterial(templateMaterial));
    EXPECT_EQ(firstID, materials[0]->GetInstanceID());
    // Without the template: the built-in shaders, every old material destroyed.
    set.GetSplatMaterials(nullptr, count);
    EXPECT_EQ(nullptr, Object::IDToPointer(firstID));
    // The basemap material goes as well, though only the pass materials were asked for: a new
    // template invalidates the whole set.
    EXPECT_EQ(nullptr, Object::IDToPointer(basemapID));
    EXPECT_EQ(firstPass, materials[0]->GetShader());
    EXPECT_STREQ("Diffuse", set.GetBasemapShader()->GetName());
}

TEST_F(SplatMaterialsTest, ABasemapMaterialThatLostItsTextureIsMadeAgain)
{
    SplatMaterials set((PPtr<TerrainData>(terrain)));
    Material* basemap = set.GetBasemapMaterial(nullptr);
    ASSERT_NE(nullptr, basemap);
    const int id = basemap->GetInstanceID();
    // Taking the texture away leaves a material that still exists but would draw without the
    // basemap. The set has to notice the empty property; it then destroys the material and makes
    // another, as the old ID shows.
    basemap->SetTexture(FastPropertyName("_MainTex"), nullptr);
    Material* again = set.GetBasemapMaterial(nullptr);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(terrain->GetSplatDatabase().GetBasemap(), TextureOf(again, "_MainTex"));
}

TEST_F(SplatMaterialsTest, SplatsPastOneHundredAndTwentyEightAreLeftOutWithOneWarning)
{
    // 130 splats need 33 alphamaps, so the small resolutions keep the test's memory and time low.
    terrain->GetSplatDatabase().SetBaseMapResolution(16);
    terrain->GetSplatDatabase().SetAlphamapResolution(16);
    SetSplats(130);
    SplatMaterials set((PPtr<TerrainData>(terrain)));
    LogCapture log;
    int count = 0;
    Material* const* materials = set.GetSplatMaterials(nullptr, count);
    EXPECT_EQ(32, count);
    // Splat 127 is 31 * 4 + 3, the last channel of the last pass. Splats 128 and 129 would need a
    // 33rd pass.
    EXPECT_EQ(Texture(127), TextureOf(materials[31], "_Splat3"));
    EXPECT_EQ(1901 + 31, materials[31]->GetRenderQueue());
    // The second request meets the same excess and must stay silent; the loop below counts the
    // messages of both calls.
    set.GetSplatMaterials(nullptr, count);
    size_t warnings = 0;
    for (const CapturedLine& line : log.Lines())
        warnings += line.text.find("at most 128 splats") != std::string::npos;
    EXPECT_EQ(1u, warnings);
}

TEST_F(SplatMaterialsTest, TheHeightQueryAnswersInsideTheTerrainOnly)
{
    ITerrainManager* manager = GetITerrainManager();
    ASSERT_NE(nullptr, manager);
    // Heights rise along x: sample x of 33 is x / 32 of 10 units.
    TerrainData* ramp = MakeTerrain(33, Vector3f(64, 10, 32), [](int x, int) { return float(x) / 32.0f; });
    // No coordinate of the origin is 0, so forgetting to subtract it, or to add its height to the
    // result, would show. The terrain spans x from 100 to 164 and z from -20 to 12.
    const Vector3f origin(100, 5, -20);
    struct Case
    {
        const char* what;
        Vector3f point;
        bool inside;
        float height;
    };
    const float justOut = 1e-3f;
    // The height is 5 + 10 * (x - 100) / 64: 5 at x = 100, 10 at 132 and 15 at 164. Points exactly
    // on an edge count as inside.
    const Case cases[] = {
        { "the near corner", Vector3f(100, 0, -20), true, 5.0f },
        { "the far edge", Vector3f(164, 99, 12), true, 15.0f },
        { "half way, the point's y ignored", Vector3f(132, -50, 0), true, 10.0f },
        { "just left", Vector3f(100 - justOut, 0, 0), false, 0 },
        { "just right", Vector3f(164 + justOut, 0, 0), false, 0 },
        { "just below in z", Vector3f(120, 0, -20 - justOut), false, 0 },
        { "just above in z", Vector3f(120, 0, 12 + justOut), false, 0 },
    };
    for (const Case& c : cases)
    {
        // Starts at a height that no case expects, so an answer of true without a height written
        // would fail.
        float height = -1.0f;
        EXPECT_EQ(c.inside, manager->GetInterpolatedHeight(ramp, origin, c.point, height)) << c.what;
        if (c.inside)
        {
            EXPECT_NEAR(c.height, height, 1e-3f) << c.what;
        }
    }
    float height = 0.0f;
    EXPECT_FALSE(manager->GetInterpolatedHeight(nullptr, origin, origin, height));
    // An object of another type, here a shader, must be turned down and not be taken for terrain
    // data.
    EXPECT_FALSE(manager->GetInterpolatedHeight(firstPass, origin, origin, height));
    // A terrain without a grid has no size: nothing is inside it.
    TerrainData* empty = TrackTerrain(CreateObjectFromCode<TerrainData>());
    // The point equals the origin, which edges counted as inside would accept on a terrain of size
    // 0, so the missing grid must be refused separately.
    EXPECT_FALSE(manager->GetInterpolatedHeight(empty, Vector3f(0, 0, 0), Vector3f(0, 0, 0), height));
}
}  // namespace SplatMaterialsTests
