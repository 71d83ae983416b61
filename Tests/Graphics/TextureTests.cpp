// The texture base: settings applied to the device, the engine-wide anisotropy and
// master texture limit, consistency clamps and the texture-environment user list.
#include <cstdio>
#include "Tests/Graphics/TextureTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Anisotropy of the last SetTextureParams line ("SetTextureParams(id, dim, filter, wrap, aniso, mips, cs)").
int LastAniso(const RecordingGfxDevice& device)
{
    const std::vector<std::string> lines = device.CallsNamed("SetTextureParams");
    // No expected level below is -1, so a missing SetTextureParams call fails the comparison
    // instead of passing as a real level.
    if (lines.empty())
        return -1;
    // Starting from zeros means a recorded line that doesn't fit the pattern gives 0, which
    // matches no expected level either.
    int values[5] = {};
    std::sscanf(lines.back().c_str(), "SetTextureParams(%d, %d, %d, %d, %d", &values[0], &values[1], &values[2],
                &values[3], &values[4]);
    return values[4];
}

// The caller destroys the texture at the end of its own test body, while the fixture's device is
// still in place.
Texture2D* MakeSmallTexture()
{
    Texture2D* texture = NewTexture<Texture2D>();
    EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    return texture;
}
}

typedef TextureTest TextureSettingsTest;

TEST_F(TextureSettingsTest, AnisotropyByModeFilterAndLevel)
{
    Texture2D* texture = MakeSmallTexture();
    struct Case { int mode; int filter; int aniso; int expected; };
    // The expected level depends on mode, filter and requested level together. Mode 2 lifts 1 to
    // the minimum of 9 but leaves 12 alone, and a stored 0 opts out and gives 1. Mode 1 passes the
    // level on, cut to the maximum, so 20 becomes 16. Mode 0 and the nearest filter give 1
    // whatever was asked.
    const Case cases[] = {
        { 2, kTexFilterBilinear, 1, 9 },   // forced: raised to the user minimum
        { 2, kTexFilterBilinear, 12, 12 },
        { 2, kTexFilterBilinear, 0, 1 },
        { 2, kTexFilterNearest, 5, 1 },
        { 1, kTexFilterBilinear, 1, 1 },
        { 1, kTexFilterTrilinear, 20, 16 },
        { 1, kTexFilterNearest, 5, 1 },
        { 0, kTexFilterBilinear, 8, 1 },
        { 0, kTexFilterBilinear, 0, 1 },
    };
    for (const Case& c : cases)
    {
        Texture::SetAnisotropicFilteringMode(c.mode);
        texture->GetSettings().m_FilterMode = c.filter;
        texture->GetSettings().m_Aniso = c.aniso;
        // Dropped only after the mode and the fields are set, so the line LastAniso reads can come
        // from nowhere but ApplySettings.
        device.ClearCalls();
        texture->ApplySettings();
        EXPECT_EQ(c.expected, LastAniso(device)) << c.mode << " " << c.filter << " " << c.aniso;
    }
    DestroySingleObject(texture);
}

TEST_F(TextureSettingsTest, GlobalLimitsReapplyOnlyWhenChanged)
{
    Texture2D* texture = MakeSmallTexture();
    device.ClearCalls();
    Texture::SetGlobalAnisoLimits(-1, -1);  // already 9 and 16
    EXPECT_TRUE(device.CallsNamed("SetTextureParams").empty());
    Texture::SetGlobalAnisoLimits(4, 8);
    EXPECT_FALSE(device.CallsNamed("SetTextureParams").empty());
    device.ClearCalls();
    // -1 stands for the defaults, so coming from 4 and 8 this is a real change and reaches the
    // device again.
    Texture::SetGlobalAnisoLimits(-1, -1);
    EXPECT_FALSE(device.CallsNamed("SetTextureParams").empty());
    int minAniso = 0, maxAniso = 0;
    Texture::GetGlobalAnisoLimits(minAniso, maxAniso);
    EXPECT_EQ(9, minAniso);
    EXPECT_EQ(16, maxAniso);
    DestroySingleObject(texture);
}

TEST_F(TextureSettingsTest, MasterTextureLimitUnchangedDoesNothing)
{
    Texture2D* texture = MakeSmallTexture();
    texture->UploadTexture(false);
    device.ClearCalls();
    Texture::SetMasterTextureLimit(0, true);
    EXPECT_TRUE(device.calls.empty());
    // Going from 0 to 1 with the second argument true uploads the one live texture exactly once.
    // The fixture's destructor sets the limit back to 0.
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_EQ(1u, device.CallsNamed("UploadTexture2D").size());
    EXPECT_EQ(1, Texture::GetMasterTextureLimit());
    DestroySingleObject(texture);
}

TEST_F(TextureSettingsTest, LimitMessages)
{
    LogCapture log;
    // Both values lie outside 1 to 16. They are reported but still stored as given, as the reads
    // below show, and the fixture resets them afterwards.
    TextureSettings::SetAnisoLimits(0, 17);
    EXPECT_TRUE(log.Contains("gUserMinAniso < 1"));
    EXPECT_TRUE(log.Contains("gUserMaxAniso > 16"));
    int minAniso = 0, maxAniso = 0;
    TextureSettings::GetAnisoLimits(minAniso, maxAniso);
    EXPECT_EQ(0, minAniso);
    EXPECT_EQ(17, maxAniso);
}

TEST_F(TextureSettingsTest, CheckConsistencyClampsModes)
{
    Texture2D* texture = MakeSmallTexture();
    struct Case { int wrap, filter, expectedWrap, expectedFilter; };
    // Wrap is held to 0..1 and filter to 0..2: 7 and 5 fall to 1 and 2, -3 and -1 rise to 0, and
    // the last pair is in range and stays.
    const Case cases[] = { { 7, 5, 1, 2 }, { -3, -1, 0, 0 }, { 1, 2, 1, 2 } };
    for (const Case& c : cases)
    {
        texture->GetSettings().m_WrapMode = c.wrap;
        texture->GetSettings().m_FilterMode = c.filter;
        texture->CheckConsistency();
        EXPECT_EQ(c.expectedWrap, texture->GetWrapMode()) << c.wrap;
        EXPECT_EQ(c.expectedFilter, texture->GetFilterMode()) << c.filter;
    }
    DestroySingleObject(texture);
}

TEST_F(TextureSettingsTest, SettersApplyOnlyOnChange)
{
    Texture2D* texture = MakeSmallTexture();
    device.ClearCalls();
    texture->SetFilterMode(kTexFilterTrilinear);
    texture->SetFilterMode(kTexFilterTrilinear);
    texture->SetWrapMode(kTexWrapRepeat);  // the default
    texture->SetMipMapBias(0.5f);
    texture->SetMipMapBias(0.5f);
    texture->SetAnisoLevel(1);             // the default
    // One call for the first filter change and one for the first bias change; the two repeats and
    // the two defaults add none.
    EXPECT_EQ(2u, device.CallsNamed("SetTextureParams").size());
    DestroySingleObject(texture);
}

TEST_F(TextureSettingsTest, TexEnvUsersFollowTheTexture)
{
    Texture2D* texture = MakeSmallTexture();
    Prismel::TexEnv a, b, c;
    texture->AddTexEnvUser(&a);
    texture->AddTexEnvUser(&b);
    texture->AddTexEnvUser(&c);
    EXPECT_EQ(2, c.GetTextureUserIndex());
    // The last user fills the freed slot: c moves from index 2 to 0 and its own stored index has
    // to follow, or a later removal by index would hit the wrong entry.
    texture->RemoveTexEnvUser(&a, 0);
    ASSERT_EQ(2, texture->GetTexEnvUserCount());
    EXPECT_EQ(&c, texture->GetTexEnvUser(0));
    EXPECT_EQ(0, c.GetTextureUserIndex());
    EXPECT_EQ(nullptr, a.GetTexture());
    EXPECT_EQ(-1, a.GetTextureUserIndex());
    // The bias is pushed to the users still linked, b and c; a was removed and keeps 0.
    texture->SetMipMapBias(-0.25f);
    EXPECT_EQ(-0.25f, b.GetMipBias());
    EXPECT_EQ(-0.25f, c.GetMipBias());
    EXPECT_EQ(0.0f, a.GetMipBias());
    DestroySingleObject(texture);
    // Destruction unlinks the remaining users.
    EXPECT_EQ(nullptr, b.GetTexture());
    EXPECT_EQ(nullptr, c.GetTexture());
}
