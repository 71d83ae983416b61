// QualitySettings: the built-in levels, the consistency rules, the current level chosen through
// PlayerPrefs, what a level pushes into engine state, when a change resets the device, and the
// old stored layouts converted by the safe reader.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Win32/Registry.h"
#include "PlatformDependent/WinPlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Tests/Misc/SettingsTestSupport.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
// The service lambdas in SetUp capture nothing, so the record they append to has to live at
// namespace scope. Tests clear it just before the call they watch, because positions in it are
// compared.
std::vector<std::string> s_Pushed;

// A produced object (with its class ID, so the transfers reach it), destroyed at the end.
struct ProducedQualitySettings
{
    QualitySettings* object = ProduceObject<QualitySettings>();
    ~ProducedQualitySettings() { DestroySingleObject(object); }
};

// Takes the place of a real device switch: it accepts the request and counts it.
// ScreenManager::Update() ends up here when a request is pending, so tests call Update() before
// they look at the count.
class RequestRecordingScreen : public ScreenManager
{
public:
    int switches = 0;
    bool SetResolutionImmediate(int width, int height, bool, int) override
    {
        ++switches;
        // Taking over the new size lets GetWidth() report it after the switch, and later requests
        // that reuse the current size start from it.
        SetBaseSize(width, height);
        return true;
    }
};

struct QualitySettingsFixture : testing::Test
{
    // Members are built in this order and destroyed in reverse, so produced has to stand above
    // quality, which binds to the object inside it.
    TempFolder folder;
    PlayerSettings player{MemLabelId(kMemManagerId), kCreateObjectDefault};
    ProducedQualitySettings produced;
    QualitySettings& quality = *produced.object;
    RequestRecordingScreen screen;

    void SetUp() override
    {
        SetRegistryStoreFolder(folder.Sub("store"));
        player.m_CompanyName = "Acme";
        player.m_ProductName = "Quality";
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, &player);
        screen.SetBaseSize(800, 600);
        SetScreenManager(&screen);
        s_Pushed.clear();
        QualitySettingsServices services;
        services.setAnisotropicFilteringMode = [](int mode) { s_Pushed.push_back("aniso " + std::to_string(mode)); };
        services.setMasterTextureLimit = [](int limit, bool reload) {
            s_Pushed.push_back("limit " + std::to_string(limit) + (reload ? " reload" : ""));
        };
        services.setLODBias = [](float bias) { s_Pushed.push_back("bias " + std::to_string(bias)); };
        services.setMaximumLODLevel = [](int level) { s_Pushed.push_back("maxlod " + std::to_string(level)); };
        SetQualitySettingsServices(services);
        // Reset comes last, once the store, player, screen and services are in place. Each test
        // thus starts from the six built-in levels with index 3, Good, as the current one.
        quality.Reset();
    }
    void TearDown() override
    {
        // The globals hold pointers to player and screen, which are members of the fixture.
        // TearDown runs before those members are destroyed, so the pointers are dropped while
        // their targets still exist.
        SetQualitySettingsServices(QualitySettingsServices());
        SetScreenManager(nullptr);
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
        SetRegistryStoreFolder("");
    }
};

// Writes what old.Transfer stores and reads it into the settings through the safe reader,
// with old's layout as the stored one.
template<class Old>
void SafeReadOldLayout(Old& old, QualitySettings& quality)
{
    // The same old.Transfer is run twice, once to build the type tree and once to write the bytes,
    // so the tree describes the data exactly. The root carries the type name of the current class
    // although its fields are the old ones.
    TypeTree tree;
    ProxyTransfer proxy(tree, 0, &old, int(sizeof(old)));
    proxy.TransferWithTypeString(old, "Base", "QualitySettings");
    const ByteArray data = WriteWith<false>([&](StreamedBinaryWrite<false>& transfer) { old.Transfer(transfer); });
    SafeReadObject(quality, tree, data);
}

// A record of the first layout: vertical sync as a bool.
struct OldQualitySetting
{
    EngineString name;
    int pixelLightCount = 0;
    bool syncToVBL = false;
    // Matches the type name of today's record, so the reader meets the old fields under a type it
    // knows.
    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "name");
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(syncToVBL, "syncToVBL");
        // The bool takes a single byte; the padding puts whatever follows the record back on an
        // aligned offset.
        transfer.Align();
    }
};

// Versions 3 and below: six records named after the levels and the per-platform defaults.
struct NamedRecordsLayout
{
    // Settable, so that one struct can present the same fields as version 1, 2 or 3 and only the
    // version number decides the conversion.
    int version = 3;
    OldQualitySetting levels[6];
    // The two defaults differ on purpose: a result of 4 shows that the standalone one was taken, 1
    // would mean the editor one.
    int standalone = 4;
    int editor = 1;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        // Here the level names serve as field names; each record is found by its name, not by its
        // place in a list.
        static const char* const kNames[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        for (int i = 0; i < 6; ++i)
            transfer.Transfer(levels[i], kNames[i]);
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(editor, "m_EditorQuality");
    }
};

// Version 4: the list of levels with the per-platform defaults.
struct ListLayout
{
    std::vector<QualitySetting, stl_allocator<QualitySetting, kMemManagerId, 4>> levels;
    int standalone = 1;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(levels, "m_QualitySettings");
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
    }
};
}

TEST_F(QualitySettingsFixture, AnEmptyListBecomesTheSixBuiltInLevels)
{
    quality.m_QualitySettings.clear();
    // 9 is out of range even for the refilled list. The expected 5 shows that the levels are
    // filled in first and the index is then clamped to the last of them.
    quality.m_CurrentQuality = 9;
    quality.CheckConsistency();
    ASSERT_EQ(6, quality.GetLevelCount());
    EXPECT_EQ(5, quality.GetCurrentIndex());
    EXPECT_EQ((EngineStringVector{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}), quality.GetNames());
    const QualitySettings::QualitySettingsList& l = quality.GetLevels();
    EXPECT_EQ(1, l[0].textureQuality);
    EXPECT_EQ(0.3F, l[0].lodBias);
    EXPECT_EQ(1, l[2].pixelLightCount);
    EXPECT_EQ(2, l[3].shadowCascades);
    EXPECT_EQ(1, l[3].vSyncCount);
    EXPECT_TRUE(l[3].softVegetation);
    EXPECT_FALSE(l[3].softParticles);
    EXPECT_EQ(2, l[4].antiAliasing);
    EXPECT_EQ(70.0F, l[4].shadowDistance);
    EXPECT_EQ(4, l[5].shadowCascades);
    EXPECT_EQ(4096, l[5].particleRaycastBudget);
    for (const QualitySetting& level : l)
        EXPECT_EQ(1, level.shadowProjection);

    quality.Reset();
    EXPECT_EQ(3, quality.GetCurrentIndex());
}

TEST_F(QualitySettingsFixture, ConsistencyClampsEveryField)
{
    // The reference is used across several CheckConsistency() calls, so the check must correct a
    // non-empty list in place; rebuilding it would leave s dangling.
    QualitySetting& s = quality.m_QualitySettings[0];
    s.pixelLightCount = -3;
    s.shadows = 5;
    s.shadowResolution = -1;
    // Cascades are 1, 2 or 4, and a value in between drops to the next lower one, so 3 becomes 2.
    s.shadowCascades = 3;
    s.shadowDistance = -2.0F;
    s.blendWeights = 9;
    s.textureQuality = 11;
    s.anisotropicTextures = 4;
    s.vSyncCount = 3;
    s.lodBias = -1.0F;
    s.maximumLODLevel = 8;
    s.particleRaycastBudget = -5;
    quality.m_CurrentQuality = -2;
    quality.CheckConsistency();
    EXPECT_EQ(0, s.pixelLightCount);
    EXPECT_EQ(2, s.shadows);
    EXPECT_EQ(0, s.shadowResolution);
    EXPECT_EQ(2, s.shadowCascades);
    EXPECT_EQ(0.0F, s.shadowDistance);
    EXPECT_EQ(4, s.blendWeights);
    EXPECT_EQ(10, s.textureQuality);
    EXPECT_EQ(3, s.anisotropicTextures);
    EXPECT_EQ(2, s.vSyncCount);
    EXPECT_EQ(0.0F, s.lodBias);
    EXPECT_EQ(7, s.maximumLODLevel);
    // The raycast budget is the one value set above that passes through unchanged.
    EXPECT_EQ(-5, s.particleRaycastBudget);
    EXPECT_EQ(0, quality.GetCurrentIndex());

    // Pairs of input and expected result. Sample counts round down to 0, 2, 4 or 8: 3 gives 2, 7
    // gives 4, 16 gives 8, while 1 and negative values give 0.
    const int samples[][2] = {{-1, 0}, {1, 0}, {2, 2}, {3, 2}, {4, 4}, {7, 4}, {8, 8}, {16, 8}};
    for (const auto& c : samples)
    {
        s.antiAliasing = c[0];
        quality.CheckConsistency();
        EXPECT_EQ(c[1], s.antiAliasing) << c[0];
    }
}

TEST_F(QualitySettingsFixture, TheChosenLevelIsClampedAndKeptInPlayerPrefs)
{
    quality.SetCurrentIndex(10, false);
    EXPECT_EQ(5, quality.GetCurrentIndex());
    // The clamped index is what gets stored, not the 10 that was asked for. The fallback of -1
    // would reveal a missing key.
    EXPECT_EQ(5, PlayerPrefs::GetInt("VornaGraphicsQuality", -1));
    quality.SetCurrentIndex(-1, false);
    EXPECT_EQ(0, quality.GetCurrentIndex());
    EXPECT_EQ(0, PlayerPrefs::GetInt("VornaGraphicsQuality", -1));

    // At load the stored choice wins over the stored index; it is clamped but not rewritten.
    ASSERT_TRUE(PlayerPrefs::SetInt("VornaGraphicsQuality", 9));
    // Differs from both the stored choice and its clamped value, so the result shows which source
    // won.
    quality.m_CurrentQuality = 2;
    s_Pushed.clear();
    quality.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(5, quality.GetCurrentIndex());
    EXPECT_EQ(9, PlayerPrefs::GetInt("VornaGraphicsQuality", -1));
    // The whole list is compared, which fixes the order of the pushes as well as their values; the
    // setter tests rely on these positions. The values are those of level 5.
    EXPECT_EQ((std::vector<std::string>{"aniso 2", "limit 0 reload", "bias " + std::to_string(2.0F), "maxlod 0"}),
              s_Pushed);

    // Without a stored choice the stored index stays.
    PlayerPrefs::DeleteKey("VornaGraphicsQuality");
    quality.m_CurrentQuality = 1;
    quality.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(1, quality.GetCurrentIndex());
}

TEST_F(QualitySettingsFixture, OnlyAChangedAntiAliasingOrVerticalSyncResetsTheDevice)
{
    // With expensive false a level change must not reset the device, even where the two levels
    // differ, as in the last case.
    struct Case { int from, to; bool expensive; int switches; };
    // Fastest and Fast share both; Simple (vSync 0) to Good (vSync 1) and Good to Beautiful (AA 2) differ.
    const Case cases[] = {{0, 1, true, 0}, {1, 0, true, 0}, {2, 3, true, 1}, {3, 4, true, 1}, {2, 3, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        // The starting level is chosen with expensive false so that this step asks for no reset;
        // the counter is cleared after it and sees only the change under test.
        quality.SetCurrentIndex(c.from, false);
        screen.switches = 0;
        quality.SetCurrentIndex(c.to, c.expensive);
        // A reset is only requested by SetCurrentIndex and carried out here; without this call the
        // count would stay 0.
        screen.Update();
        EXPECT_EQ(c.switches, screen.switches);
    }
}

TEST_F(QualitySettingsFixture, SettersStoreCheckAndApply)
{
    quality.SetCurrentIndex(3, false);
    screen.RequestResolution(1024, 768, false, 0);
    // 3 rounds down to 2, which differs from Good's own value, so a device reset is requested.
    quality.SetAntiAliasing(3);
    EXPECT_EQ(2, quality.GetCurrent().antiAliasing);
    // The pending request's size is asked again.
    EXPECT_EQ(1024, screen.GetRequestedWidth());
    screen.Update();
    EXPECT_EQ(1, screen.switches);
    EXPECT_EQ(1024, screen.GetWidth());
    // The level already holds 2, so nothing is requested; a requested width of -1 means that no
    // request is pending.
    quality.SetAntiAliasing(2);
    EXPECT_EQ(-1, screen.GetRequestedWidth());
    // Good has a sync count of 1, so 2 is a change. With nothing pending, the request uses the
    // current width, now 1024.
    quality.SetVSyncCount(2);
    EXPECT_EQ(1024, screen.GetRequestedWidth());

    s_Pushed.clear();
    quality.SetLODBias(-1.0F);
    EXPECT_EQ(0.0F, quality.GetCurrent().lodBias);
    // A setter pushes the whole set in the order aniso, limit, bias, maxlod, which puts the bias
    // at index 2 and the limit at index 1. The pushed 0 shows that clamping comes before applying.
    EXPECT_EQ("bias " + std::to_string(0.0F), s_Pushed.at(2));
    quality.SetShadowCascades(3);
    EXPECT_EQ(2, quality.GetCurrent().shadowCascades);
    quality.SetShadowCascades(0);
    EXPECT_EQ(1, quality.GetCurrent().shadowCascades);
    quality.SetShadowProjection(7);
    EXPECT_EQ(1, quality.GetCurrent().shadowProjection);
    quality.SetShadowDistance(-4.0F);
    EXPECT_EQ(0.0F, quality.GetCurrent().shadowDistance);
    // Blend weights follow the same 1, 2, 4 steps as the cascades, so 3 becomes 2.
    quality.SetBlendWeights(3);
    EXPECT_EQ(2, quality.GetCurrent().blendWeights);
    s_Pushed.clear();
    quality.SetMasterTextureLimit(2);
    EXPECT_EQ("limit 2 reload", s_Pushed.at(1));
}

TEST_F(QualitySettingsFixture, WhilePlayingTheStrippedLevelsAreNeverAskedFor)
{
    // The larger of the stripped level and the quality level's own value is pushed: Fastest asks
    // for no more than 2 and gets 2, while 5 is above it and goes through.
    quality.m_StrippedMaximumLODLevel = 2;
    s_Pushed.clear();
    quality.SetCurrentIndex(0, false);
    EXPECT_EQ("maxlod 2", s_Pushed.back());
    quality.SetMaximumLODLevel(5);
    EXPECT_EQ("maxlod 5", s_Pushed.back());
}

TEST_F(QualitySettingsFixture, TheCurrentLayoutSurvivesAWriteAndARead)
{
    quality.m_QualitySettings[1].name = "Mine";
    quality.m_QualitySettings[1].softVegetation = true;
    quality.m_QualitySettings[1].vSyncCount = 2;
    quality.m_QualitySettings[1].lodBias = 0.75F;
    quality.m_CurrentQuality = 1;
    quality.m_StrippedMaximumLODLevel = 3;
    const ByteArray data = WriteObject(quality);
    ProducedQualitySettings producedCopy;
    QualitySettings& copy = *producedCopy.object;
    // ReadObject returns the number of bytes consumed; equality with the size written shows that
    // reading and writing agree on the layout to the last byte.
    EXPECT_EQ(data.size(), ReadObject(copy, data));
    ASSERT_EQ(6, copy.GetLevelCount());
    EXPECT_EQ("Mine", copy.GetLevels()[1].name);
    EXPECT_TRUE(copy.GetLevels()[1].softVegetation);
    EXPECT_EQ(2, copy.GetLevels()[1].vSyncCount);
    EXPECT_EQ(0.75F, copy.GetLevels()[1].lodBias);
    EXPECT_EQ(1, copy.m_CurrentQuality);
    EXPECT_EQ(3, copy.m_StrippedMaximumLODLevel);

    TypeTree tree;
    BuildObjectTree(quality, tree);
    EXPECT_EQ(5, tree.m_Version);
    // The mask looks at two flag bits, 2048 and 1. softVegetation carries both, m_CurrentQuality
    // only 2048.
    EXPECT_EQ(2049, FindField(tree, "m_QualitySettings.Array.data.softVegetation").m_MetaFlag & 2049);
    EXPECT_EQ(2048, FindField(tree, "m_CurrentQuality").m_MetaFlag & 2049);
}

TEST_F(QualitySettingsFixture, NamedRecordsOfOldFilesReplaceTheList)
{
    // Files of version 3 keep the built-in projection of 1, while versions 2 and 1 are read as 0.
    struct Case { int version; int projection; };
    for (const Case& c : {Case{3, 1}, Case{2, 0}, Case{1, 0}})
    {
        SCOPED_TRACE(c.version);
        NamedRecordsLayout old;
        old.version = c.version;
        // Each record gets its own number, 10 to 15, so a record read into the wrong level would
        // show.
        for (int i = 0; i < 6; ++i)
            old.levels[i].pixelLightCount = 10 + i;
        old.levels[2].syncToVBL = true;
        ProducedQualitySettings producedRead;
        QualitySettings& read = *producedRead.object;
        SafeReadOldLayout(old, read);
        ASSERT_EQ(6, read.GetLevelCount());
        EXPECT_EQ(4, read.m_CurrentQuality);
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(10 + i, read.GetLevels()[size_t(i)].pixelLightCount);
            EXPECT_EQ(c.projection, read.GetLevels()[size_t(i)].shadowProjection);
        }
        // The stored records lack the rest: built-in values stay; the old bool gives the sync count.
        EXPECT_EQ(1, read.GetLevels()[2].vSyncCount);
        // Good has a built-in sync count of 1, so the 0 shows that a stored false is converted too
        // and overrides the built-in value.
        EXPECT_EQ(0, read.GetLevels()[3].vSyncCount);
        EXPECT_EQ(150.0F, read.GetLevels()[5].shadowDistance);
        EXPECT_EQ("Beautiful", read.GetLevels()[4].name);
    }
}

TEST_F(QualitySettingsFixture, VersionFourTakesTheStandaloneDefaultAndRenamesSixLevels)
{
    ListLayout old;
    old.levels.resize(6);
    for (QualitySetting& level : old.levels)
        level.name = "custom";
    // A value apart from the name, to show that renaming leaves the rest of the stored level
    // alone.
    old.levels[5].particleRaycastBudget = 77;
    ProducedQualitySettings producedRead;
    QualitySettings& read = *producedRead.object;
    SafeReadOldLayout(old, read);
    ASSERT_EQ(6, read.GetLevelCount());
    EXPECT_EQ(1, read.m_CurrentQuality);
    EXPECT_EQ((EngineStringVector{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}), read.GetNames());
    EXPECT_EQ(77, read.GetLevels()[5].particleRaycastBudget);

    // With two levels the built-in names no longer fit, so the stored ones stay. The same object
    // is read again, so the result also shows that the old six levels are replaced, not merged.
    old.levels.resize(2);
    SafeReadOldLayout(old, read);
    ASSERT_EQ(2, read.GetLevelCount());
    EXPECT_EQ("custom", read.GetLevels()[0].name);
}
