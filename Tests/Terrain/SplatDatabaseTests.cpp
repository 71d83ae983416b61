// The splat database: resolutions, alphamaps kept at one per four splats, alphamap reads and
// writes, and the fixed-point basemap against blends worked out here: weighted means, missing
// textures as white, saturated channels, degenerate tilings, and the threaded load's upload.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/Format.h"
#include "Tests/Dynamics/OldLayoutRead.h"
#include "Tests/Terrain/TerrainTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace SplatDatabaseTests
{
namespace
{
// The fixture gives the tests inputs small enough to work the basemap out by hand: textures whose
// texels are known, a terrain whose alphamap and basemap grids match, and a pointer to the four
// bytes of one basemap texel. A test sets splat prototypes, writes weights where it needs them,
// and compares the blended bytes with its own integer arithmetic. Tests that write weights
// recalculate the basemap before reading it, because a write marks it dirty and does not refresh
// it.
class SplatDatabaseTest : public TerrainTest
{
protected:
    // A readable RGBA32 texture with mip maps, texel (x, y) from the function.
    Texture2D* MakeTexture(int w, int h, const std::function<PackedColor32(int, int)>& texel)
    {
        Texture2D* texture = Track(CreateObjectFromCode<Texture2D>(kDefaultAwakeFromLoad));
        texture->InitTexture(w, h, kTexFormatRGBA32, Texture2D::kMipmapMask, 1);
        std::vector<PackedColor32> texels(size_t(w) * size_t(h));
        // Texels are stored row by row, so (x, y) is at y * w + x: in a texture 4 wide, (1, 2) is
        // index 9.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                texels[size_t(y) * size_t(w) + size_t(x)] = texel(x, y);
        texture->SetPixels32(0, texels.data(), int(texels.size()));
        // This must come after the write above, since the smaller levels are filtered from level 0
        // and would otherwise not show the new texels.
        texture->RebuildMipMap();
        return texture;
    }
    // One colour everywhere means that any sampling position and any mip level give the same
    // value, so a blend can be predicted without knowing the tiling.
    Texture2D* Solid(const PackedColor32& color)
    {
        return MakeTexture(4, 4, [color](int, int) { return color; });
    }
    // A 16 x 16 terrain splat database with both resolutions at 16 (one alphamap texel per basemap texel).
    TerrainData* SmallTerrain()
    {
        // 33 height samples across 32 units. With 16 basemap texels along a side, one texel covers
        // 2 x 2 units.
        TerrainData* data = MakeTerrain(33, Vector3f(32, 8, 32), [](int, int) { return 0.0f; });
        data->GetSplatDatabase().SetAlphamapResolution(16);
        data->GetSplatDatabase().SetBaseMapResolution(16);
        return data;
    }
    // The default tile size is the one a fresh SplatPrototype has, and the tile offset is left as
    // constructed. The texture may be null, which is how a missing splat texture is set up.
    static SplatPrototype Splat(Texture2D* texture, Vector2f tileSize = Vector2f(15, 15))
    {
        SplatPrototype splat;
        splat.texture = PPtr<Texture2D>(texture);
        splat.tileSize = tileSize;
        return splat;
    }
    // Points into the raw data of the first mip level, four bytes per texel: with a width of 16,
    // texel (3, 3) starts at byte (3 * 16 + 3) * 4 = 204. The width is asked of the texture, so
    // larger basemaps work too. The pointer belongs to the texture, so fetch it again after
    // anything that recalculates the basemap.
    static const UInt8* Basemap(TerrainData& data, int x, int y)
    {
        const Texture2D* basemap = data.GetSplatDatabase().GetBasemap();
        return basemap->GetRawImageData() + (size_t(y) * size_t(basemap->GetDataWidth()) + size_t(x)) * 4;
    }
};
}  // namespace

TEST_F(SplatDatabaseTest, ResolutionsAreClamped)
{
    TerrainData* data = TrackTerrain(CreateObjectFromCode<TerrainData>());
    SplatDatabase& splats = data->GetSplatDatabase();
    struct Case
    {
        bool basemap;
        int asked, stored;
    };
    // Both resolutions are held to 16..2048. The pairs sit one step outside a limit (15, 2049), on
    // it (16) and well inside; 700 shows that a side which is no power of two is kept and not
    // rounded.
    const Case cases[] = { { true, 15, 16 }, { true, 2049, 2048 }, { true, 16, 16 }, { true, 700, 700 },
                           { true, -5, 16 }, { false, 3000, 2048 }, { false, 3, 16 }, { false, 64, 64 } };
    for (const Case& c : cases)
    {
        if (c.basemap)
            splats.SetBaseMapResolution(c.asked);
        else
            splats.SetAlphamapResolution(c.asked);
        EXPECT_EQ(c.stored, c.basemap ? splats.GetBaseMapResolution() : splats.GetAlphamapResolution()) << c.asked;
        if (c.basemap)
        {
            // The stored number could be right while the texture kept its old size, so the
            // basemap's own width is compared as well.
            EXPECT_EQ(c.stored, splats.GetBasemap()->GetDataWidth()) << c.asked;
        }
    }
}

// Alphamaps are filled at every mip level at once: what they hold must be what filtering their
// first level down gives, at even and odd sides, for made and resized alphamaps, and for a
// uniform image of any texel.
TEST_F(SplatDatabaseTest, FilledAlphamapsHoldAtEveryLevelWhatFilteringTheirFirstGives)
{
    // Takes a copy of the whole mip chain, has the smaller levels rebuilt from level 0, and
    // compares the bytes. The copy is needed because the rebuild writes into the same texture, and
    // the data pointer is asked for again afterwards in case the storage moved.
    const auto expectFilteredLevels = [](Texture2D& texture, const char* what) {
        // With a single level there would be nothing to filter and the comparison would pass
        // without testing anything. A failed assertion leaves only this lambda; the calling test
        // goes on with its next texture.
        ASSERT_GT(texture.CountDataMipmaps(), 1) << what;
        const UInt8* data = texture.GetRawImageData();
        const std::vector<UInt8> filled(data, data + texture.GetCompleteImageSize());
        texture.RebuildMipMap();
        EXPECT_TRUE(std::equal(filled.begin(), filled.end(), texture.GetRawImageData())) << what;
    };
    // The sides halve differently: 16 stays even down to 1, 33 is odd at once, and 100 goes 50, 25
    // and turns odd on the way. The resize further down adds 17, 34 and 101.
    for (int side : { 16, 33, 100 })
    {
        TerrainData* data = SmallTerrain();
        SplatDatabase& splats = data->GetSplatDatabase();
        splats.SetAlphamapResolution(side);
        // Five splats need a second alphamap, so both kinds of fill are covered: the first holds
        // full weight for splat 0, the second only zeros.
        splats.SetSplatPrototypes(SplatDatabase::SplatPrototypes(5, Splat(Solid(PackedColor32(255, 255, 255, 255)))));
        ASSERT_EQ(2u, splats.GetAlphaTextures().size());
        for (int k = 0; k < 2; ++k)
            expectFilteredLevels(*splats.GetAlphamapTexture(k), Format("made %d, side %d", k, side).c_str());
        // The prototypes are already set, so this goes through the resizing of existing alphamaps
        // and not through their making.
        splats.SetAlphamapResolution(side + 1);
        for (int k = 0; k < 2; ++k)
            expectFilteredLevels(*splats.GetAlphamapTexture(k), Format("resized %d, side %d", k, side + 1).c_str());
    }
    Texture2D* uniform = Track(CreateObjectFromCode<Texture2D>(kDefaultAwakeFromLoad));
    uniform->InitTexture(33, 33, kTexFormatARGB32, Texture2D::kMipmapMask, 1);
    for (int v = 0; v < 256; ++v)
    {
        // Over the 256 rounds each channel takes every byte value once, because each of the four
        // expressions maps 0..255 onto itself (multiplying by 7, an odd number, loses nothing
        // modulo 256). For v = 100 the texel is 100, 155, 62, 188. The channels run in different
        // orders, so a mix-up between them would show.
        const UInt8 texel[4] = { UInt8(v), UInt8(255 - v), UInt8(v ^ 0x5a), UInt8(v * 7) };
        UInt8* bytes = uniform->GetRawImageData();
        // The complete image size covers the smaller levels too. Their texels are also four bytes,
        // so i % 4 stays in step with the channels across level boundaries.
        for (int i = 0; i < uniform->GetCompleteImageSize(); ++i)
            bytes[i] = texel[i % 4];
        expectFilteredLevels(*uniform, Format("texel byte %d", v).c_str());
    }
}

TEST_F(SplatDatabaseTest, FiveSplatsKeepTwoAlphamapsTheFirstFullOfSplatZero)
{
    TerrainData* data = SmallTerrain();
    SplatDatabase& splats = data->GetSplatDatabase();
    Texture2D* white = Solid(PackedColor32(255, 255, 255, 255));
    SplatDatabase::SplatPrototypes five(5, Splat(white));
    splats.SetSplatPrototypes(five);
    ASSERT_EQ(2u, splats.GetAlphaTextures().size());
    EXPECT_STREQ("SplatAlpha 0", splats.GetAlphamapTexture(0)->GetName());
    EXPECT_STREQ("SplatAlpha 1", splats.GetAlphamapTexture(1)->GetName());
    EXPECT_EQ(kTexFormatARGB32, splats.GetAlphamapTexture(0)->GetTextureFormat());
    // Weights are laid out texel by texel with the layers of one texel side by side: layer l of
    // texel t is at t * 5 + l, so layer 4 of texel 2 is element 14.
    std::vector<float> weights(2 * 2 * 5);
    ASSERT_TRUE(splats.GetAlphamaps(3, 4, 2, 2, weights.data()));
    for (size_t t = 0; t < 4; ++t)
        for (size_t l = 0; l < 5; ++l)
            EXPECT_EQ(l == 0 ? 1.0f : 0.0f, weights[t * 5 + l]) << t << " " << l;

    // Splat 4 everywhere in one block: the second alphamap's g, b and a stay 0.
    std::vector<float> in(2 * 2 * 5, 0.0f);
    for (size_t t = 0; t < 4; ++t)
        in[t * 5 + 4] = 1.0f;
    ASSERT_TRUE(splats.SetAlphamaps(3, 4, 2, 2, in.data()));
    // Writing weights only marks the basemap as out of date; the blend itself waits for a
    // recalculation.
    EXPECT_TRUE(splats.IsBasemapDirty());
    // Splat 4 lives in alphamap 4 / 4 = 1, channel 4 % 4 = 0, which is red.
    const ColorRGBAf second = splats.GetAlphamapTexture(1)->GetPixel(0, 3, 4);
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 0), second);
    // (4, 5) is the far corner of the 2 x 2 block that starts at (3, 4), so this checks the
    // block's extent as well. Splat 0 had full weight there before, and the write replaced it with
    // 0.
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), splats.GetAlphamapTexture(0)->GetPixel(0, 4, 5));

    // Shrinking to four splats destroys the second alphamap.
    const int secondID = splats.GetAlphaTextures()[1].GetInstanceID();
    // The instance ID is taken before this call because the pointer must not be used afterwards.
    // Looking the ID up shows that the texture was destroyed and not merely dropped from the list.
    splats.SetSplatPrototypes(SplatDatabase::SplatPrototypes(4, Splat(white)));
    EXPECT_EQ(1u, splats.GetAlphaTextures().size());
    EXPECT_EQ(nullptr, Object::IDToPointer(secondID));

    // Blocks outside the alphamap are refused and write nothing.
    LogCapture log;
    // This block starts inside, at 15, but ends at 17 on a side of 16; the next one starts at -1.
    // Both ends of the range are therefore checked.
    EXPECT_FALSE(splats.GetAlphamaps(15, 0, 2, 1, weights.data()));
    EXPECT_FALSE(splats.SetAlphamaps(-1, 0, 1, 1, in.data()));
    EXPECT_TRUE(log.Contains("Trying to access out-of-bounds alphamap information."));
}

TEST_F(SplatDatabaseTest, NoSplatsGiveAWhiteBasemap)
{
    TerrainData* data = SmallTerrain();
    const Texture2D* basemap = data->GetSplatDatabase().GetBasemap();
    ASSERT_NE(nullptr, basemap);
    EXPECT_EQ(16, basemap->GetDataWidth());
    EXPECT_EQ(kTexFormatRGBA32, basemap->GetTextureFormat());
    EXPECT_TRUE(basemap->HasMipMap());
    // Alpha is 255 here too, unlike in a blended basemap, where the tests below expect 0. Only the
    // first level's 1024 bytes are compared, and the assertion stops at the first wrong one.
    for (int i = 0; i < 16 * 16 * 4; ++i)
        ASSERT_EQ(255, basemap->GetRawImageData()[i]) << i;
    // Uploaded: a runtime object hidden from the scene, clamped.
    EXPECT_NE(0, basemap->GetInstanceID());
    EXPECT_EQ(13, basemap->GetHideFlags());
}

TEST_F(SplatDatabaseTest, WeightsOfAWholeByteGiveTheTruncatedWeightedMean)
{
    TerrainData* data = SmallTerrain();
    SplatDatabase& splats = data->GetSplatDatabase();
    // The alphas differ on purpose (7, 100 and 255): the basemap's alpha is expected to be 0
    // whatever the splat textures hold.
    const PackedColor32 colors[3] = { PackedColor32(200, 10, 90, 7), PackedColor32(30, 250, 60, 100),
                                      PackedColor32(120, 70, 255, 255) };
    SplatDatabase::SplatPrototypes three;
    for (const PackedColor32& c : colors)
        three.push_back(Splat(Solid(c)));
    splats.SetSplatPrototypes(three);
    // Weights that vary per texel and add up to 255.
    auto weightOf = [](int x, int z, int l) {
        // Splat 0 takes x * 15 (0 to 225), splat 1 takes z fifteenths of what is left, and splat 2
        // the remainder, so the sum is exactly 255 whatever the division drops. At x = 4, z = 5
        // the weights are 60, 195 * 5 / 15 = 65 and 130.
        const int w0 = x * 15, w1 = (255 - w0) * z / 15;
        return l == 0 ? w0 : l == 1 ? w1 : 255 - w0 - w1;
    };
    std::vector<float> in(16 * 16 * 3);
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x)
            for (int l = 0; l < 3; ++l)
                in[(size_t(z) * 16 + size_t(x)) * 3 + size_t(l)] = float(weightOf(x, z, l)) / 255.0f;
    // Each weight is given as w / 255, and the expected values below rely on the database storing
    // it as the byte w again.
    ASSERT_TRUE(splats.SetAlphamaps(0, 0, 16, 16, in.data()));
    ASSERT_TRUE(splats.RecalculateBasemapIfDirty());
    // The first call did the work and cleared the dirty mark, so a second call must find nothing
    // to do and say so.
    EXPECT_FALSE(splats.RecalculateBasemapIfDirty());
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x)
        {
            const UInt8* texel = Basemap(*data, x, z);
            // Each product is cut to a whole number before it is added, and the order matters. At
            // x = 4, z = 5 red is 200 * 60 / 256 = 46, plus 30 * 65 / 256 = 7, plus 120 * 130 /
            // 256 = 60, which makes 113; adding first and dividing once would give 115. The
            // divisor is 256 and not 255, so even a full weight turns 200 into 199.
            int expected[3] = { 0, 0, 0 };
            for (int l = 0; l < 3; ++l)
            {
                const int w = weightOf(x, z, l);
                expected[0] += colors[l].r * w / 256;
                expected[1] += colors[l].g * w / 256;
                expected[2] += colors[l].b * w / 256;
            }
            ASSERT_EQ(expected[0], texel[0]) << x << "," << z;
            ASSERT_EQ(expected[1], texel[1]) << x << "," << z;
            ASSERT_EQ(expected[2], texel[2]) << x << "," << z;
            ASSERT_EQ(0, texel[3]) << x << "," << z;
        }
}

// Splats weighed at a single texel (the first or the last) or at none: each still counts exactly
// where its weight is, and one weighed nowhere changes no texel.
TEST_F(SplatDatabaseTest, SplatsWeighedAtOneTexelOrNoneBlendOnlyWhereTheirWeightIs)
{
    TerrainData* data = SmallTerrain();
    SplatDatabase& splats = data->GetSplatDatabase();
    // The splat that is weighed nowhere is white, the brightest value in each channel, so any
    // weight it wrongly received would show in the sum.
    const PackedColor32 colors[4] = { PackedColor32(200, 10, 90, 7), PackedColor32(30, 250, 60, 100),
                                      PackedColor32(120, 70, 255, 255), PackedColor32(255, 255, 255, 255) };
    SplatDatabase::SplatPrototypes four;
    for (const PackedColor32& c : colors)
        four.push_back(Splat(Solid(c)));
    splats.SetSplatPrototypes(four);
    // The 256 texels are numbered row by row from 0, so the last one is (15, 15).
    const int last = 16 * 16 - 1;
    // Splat 0 everywhere but the first and the last texel, 1 at the last, 2 at the first, 3 nowhere.
    auto owner = [last](int t) { return t == last ? 1 : t == 0 ? 2 : 0; };
    std::vector<float> in(16 * 16 * 4, 0.0f);
    for (int t = 0; t <= last; ++t)
        in[size_t(t) * 4 + size_t(owner(t))] = 1.0f;
    ASSERT_TRUE(splats.SetAlphamaps(0, 0, 16, 16, in.data()));
    ASSERT_TRUE(splats.RecalculateBasemapIfDirty());
    for (int t = 0; t <= last; ++t)
    {
        const UInt8* texel = Basemap(*data, t % 16, t / 16);
        const PackedColor32& c = colors[owner(t)];
        // A sole splat of full weight gives c * 255 / 256, which is one less than c for any c
        // above 0: 200 becomes 199 and 250 becomes 249.
        ASSERT_EQ(c.r * 255 / 256, texel[0]) << t;
        ASSERT_EQ(c.g * 255 / 256, texel[1]) << t;
        ASSERT_EQ(c.b * 255 / 256, texel[2]) << t;
    }
}

TEST_F(SplatDatabaseTest, ATextureTiledOnceIsSampledTexelForTexel)
{
    TerrainData* data = SmallTerrain();
    SplatDatabase& splats = data->GetSplatDatabase();
    // Red grows only with x and green only with y, in steps of 16 up to 240, so swapped axes or a
    // shift by a single texel changes a byte. Blue is constant.
    Texture2D* pattern = MakeTexture(16, 16, [](int x, int y) { return PackedColor32(UInt8(x * 16), UInt8(y * 16), 77, 0); });
    // One tile over the 32-unit terrain.
    splats.SetSplatPrototypes(SplatDatabase::SplatPrototypes(1, Splat(pattern, Vector2f(32, 32))));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const UInt8* texel = Basemap(*data, x, y);
            // At x = 3 red is 48 * 255 / 256 = 47.
            ASSERT_EQ(x * 16 * 255 / 256, texel[0]) << x << "," << y;
            ASSERT_EQ(y * 16 * 255 / 256, texel[1]) << x << "," << y;
            ASSERT_EQ(77 * 255 / 256, texel[2]) << x << "," << y;
        }
}

TEST_F(SplatDatabaseTest, AMissingSplatTextureBlendsWeightedWhite)
{
    TerrainData* data = SmallTerrain();
    SplatDatabase& splats = data->GetSplatDatabase();
    // Both prototypes start without a texture and the second is then replaced, so exactly one of
    // them is missing.
    SplatDatabase::SplatPrototypes two(2, Splat(nullptr));
    two[1] = Splat(Solid(PackedColor32(100, 100, 100, 255)));
    // The capture has to start before the prototypes are set, because the message is expected by
    // the time that call returns. The second splat has a texture and must not be named.
    LogCapture log;
    splats.SetSplatPrototypes(two);
    EXPECT_TRUE(log.Contains("Terrain splat 0 is null."));
    EXPECT_FALSE(log.Contains("Terrain splat 1 is null."));
    // The first alphamap is all splat 0: white times 255, shifted by 8.
    EXPECT_EQ(254, Basemap(*data, 5, 5)[0]);
    EXPECT_EQ(254, Basemap(*data, 5, 5)[2]);
    // The white that replaces a missing texture counts in the colour channels only; alpha stays 0
    // as in any other blend.
    EXPECT_EQ(0, Basemap(*data, 5, 5)[3]);
}

TEST_F(SplatDatabaseTest, WeightsAddingUpToMoreThanAByteSaturateEachChannel)
{
    TerrainData* data = SmallTerrain();
    SplatDatabase& splats = data->GetSplatDatabase();
    SplatDatabase::SplatPrototypes two(2, Splat(Solid(PackedColor32(200, 100, 0, 255))));
    splats.SetSplatPrototypes(two);
    // Both splats get full weight at each texel, 510 in all. The weights are stored as given and
    // not scaled back to a sum of 1; with scaling, red would stay near 199 and never reach the
    // limit tested here.
    std::vector<float> full(16 * 16 * 2, 1.0f);
    splats.SetAlphamaps(0, 0, 16, 16, full.data());
    splats.RecalculateBasemap(true);
    // Red 2 x 199 = 398 stays 255 and carries nothing into green (2 x 99 = 198).
    const UInt8* texel = Basemap(*data, 7, 9);
    EXPECT_EQ(255, texel[0]);
    EXPECT_EQ(198, texel[1]);
    // Blue is 0 in both textures, so it would also show a carry coming out of green.
    EXPECT_EQ(0, texel[2]);
    EXPECT_EQ(0, texel[3]);
}

TEST_F(SplatDatabaseTest, DegenerateTilingsAndSizesGiveAFiniteBasemap)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        Vector2f tileSize, tileOffset;
        bool emptyTerrain;
    };
    // Each case breaks the step from terrain position to texture coordinate in another way:
    // division by 0, a negative or NaN divisor, an offset ratio of 1e30 / 1e-30 that no float can
    // hold, an infinite offset, and a terrain with no extent to spread the tiles over.
    const Case cases[] = {
        { "tile size 0", Vector2f(0, 0), Vector2f(0, 0), false },
        { "negative and NaN tile sizes", Vector2f(-3, nan), Vector2f(0, 0), false },
        { "huge offsets", Vector2f(1e-30f, 15), Vector2f(1e30f, -inf), false },
        { "terrain of no size", Vector2f(15, 15), Vector2f(2, 3), true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The empty terrain keeps its default resolutions, larger than the 16 of the small one.
        // The texel lookup goes by the basemap's own width, so the same coordinates serve both.
        TerrainData* data = c.emptyTerrain ? TrackTerrain(CreateObjectFromCode<TerrainData>()) : SmallTerrain();
        SplatPrototype splat = Splat(Solid(PackedColor32(10, 20, 30, 40)), c.tileSize);
        splat.tileOffset = c.tileOffset;
        data->GetSplatDatabase().SetSplatPrototypes(SplatDatabase::SplatPrototypes(1, splat));
        // A solid texture sampled anywhere gives its colour times 255 >> 8.
        EXPECT_EQ(9, Basemap(*data, 3, 3)[0]);
        EXPECT_EQ(19, Basemap(*data, 3, 3)[1]);
        EXPECT_EQ(29, Basemap(*data, 3, 3)[2]);
    }
}

namespace
{
struct StoredSplats
{
    SplatDatabase::SplatPrototypes m_Splats;
    SplatDatabase::AlphaTextures m_AlphaTextures;
    int m_AlphamapResolution = 16;
    int m_BaseMapResolution = 16;
    static const char* GetTypeString() { return "SplatDatabase"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Splats, "m_Splats");
        transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
        transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
        transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
    }
};
struct StoredSplatTerrain
{
    StoredSplats m_SplatDatabase;
    static const char* GetTypeString() { return "TerrainData"; }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(m_SplatDatabase, "m_SplatDatabase"); }
};
}  // namespace

TEST_F(SplatDatabaseTest, LoadingAppendsTheAlphamapsAShortListLacks)
{
    Texture2D* kept = Solid(PackedColor32(0, 255, 0, 0));
    StoredSplatTerrain stored;
    // Nine splats need three alphamaps. The stored list has two entries, one of them null, so on
    // loading the first is kept, the second has to be filled in and the third appended.
    stored.m_SplatDatabase.m_Splats.assign(9, Splat(kept));
    stored.m_SplatDatabase.m_AlphaTextures.push_back(PPtr<Texture2D>(kept));
    stored.m_SplatDatabase.m_AlphaTextures.push_back(PPtr<Texture2D>());
    stored.m_SplatDatabase.m_AlphamapResolution = 100000;
    TerrainData* data = TrackTerrain(CreateObjectFromCode<TerrainData>());
    SafeReadFromOldLayout(stored, *data);
    data->AwakeFromLoad(kDefaultAwakeFromLoad);
    const SplatDatabase& splats = data->GetSplatDatabase();
    EXPECT_EQ(2048, splats.GetAlphamapResolution());
    ASSERT_EQ(3u, splats.GetAlphaTextures().size());
    // The stored alphamap is kept as the same object, even though its side is 4 while the
    // resolution has become 2048.
    EXPECT_EQ(kept, splats.GetAlphamapTexture(0));
    for (int k = 1; k < 3; ++k)
    {
        Texture2D* made = splats.GetAlphamapTexture(k);
        ASSERT_NE(nullptr, made) << k;
        Track(made);
        // Alphamaps made to complete the list hold no weight at all. Only alphamap 0 starts with
        // full weight for its first splat, so an added one does not change the blend.
        EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), made->GetPixel(0, 1, 1)) << k;
    }
}

TEST_F(SplatDatabaseTest, AThreadedLoadComputesTheBasemapThereAndUploadsItOnAwake)
{
    // No splats are stored here, so the basemap needs no alphamaps and can be finished on the
    // loading thread. The last test of this file covers the case where it has to wait.
    StoredSplatTerrain stored;
    // Read, not yet awoken, as the loading thread hands it over.
    TerrainData* data = TrackTerrain(NewTestObject<TerrainData>());
    SafeReadFromOldLayout(stored, *data);
    data->AwakeFromLoadThreaded();
    const Texture2D* basemap = data->GetSplatDatabase().GetBasemap();
    ASSERT_NE(nullptr, basemap);
    // The instance ID is still 0: the pixels are computed, but the texture has not become a
    // registered object yet. That happens in the awakening below.
    EXPECT_EQ(0, basemap->GetInstanceID());
    EXPECT_FALSE(data->GetSplatDatabase().IsBasemapDirty());
    data->AwakeFromLoad(kDidLoadThreaded);
    // The same pointer as before shows that awakening completes the thread's texture and does not
    // compute a second one.
    EXPECT_EQ(basemap, data->GetSplatDatabase().GetBasemap());
    EXPECT_NE(0, basemap->GetInstanceID());
    EXPECT_EQ(13, basemap->GetHideFlags());
}
}  // namespace SplatDatabaseTests

namespace SplatDatabaseTests
{
// Stored splats without their alphamaps, read on a loading thread: the thread's basemap waits
// (no error, nothing blended from missing weights), and awakening makes the alphamap, first
// splat everywhere, and blends the basemap from it.
TEST_F(SplatDatabaseTest, AThreadedLoadWithoutAlphamapsMakesThemOnAwakeAndBlendsTheBasemapThen)
{
    Texture2D* red = Solid(PackedColor32(200, 40, 20, 255));
    Texture2D* blue = Solid(PackedColor32(10, 30, 220, 255));
    StoredSplatTerrain stored;
    // Two splats and an empty alphamap list: one alphamap is needed and none is stored.
    stored.m_SplatDatabase.m_Splats = { Splat(red), Splat(blue) };
    TerrainData* data = TrackTerrain(NewTestObject<TerrainData>());
    SafeReadFromOldLayout(stored, *data);
    // Opened before both load steps, so a complaint from either of them would be found by the
    // check at the end.
    LogCapture log;
    data->AwakeFromLoadThreaded();
    // The dirty mark is what carries the unfinished work over from the loading thread to the
    // awakening.
    EXPECT_TRUE(data->GetSplatDatabase().IsBasemapDirty());
    data->AwakeFromLoad(kDidLoadThreaded);
    const SplatDatabase& splats = data->GetSplatDatabase();
    ASSERT_EQ(1u, splats.GetAlphaTextures().size());
    Texture2D* made = splats.GetAlphamapTexture(0);
    ASSERT_NE(nullptr, made);
    Track(made);
    // Blue, the second splat, has weight 0 everywhere, so the basemap must come out as red alone.
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 0), made->GetPixel(0, 5, 7));
    EXPECT_FALSE(splats.IsBasemapDirty());
    ASSERT_NE(nullptr, splats.GetBasemap());
    EXPECT_NE(0, splats.GetBasemap()->GetInstanceID());
    // Weight 255 of the red splat: (c * 255) >> 8 per channel.
    const UInt8* texel = Basemap(*data, 6, 9);
    EXPECT_EQ(199, texel[0]);
    EXPECT_EQ(39, texel[1]);
    EXPECT_EQ(19, texel[2]);
    EXPECT_FALSE(log.Contains("is null")) << log.Text();
}
}  // namespace SplatDatabaseTests
