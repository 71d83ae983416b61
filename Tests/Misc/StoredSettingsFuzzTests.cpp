// Global settings fed damaged stored forms: the quality levels (whose stored count sizes the list
// and bounds the chosen level) and the build's levels and class hashes (whose counts size their
// lists and whose indices the lookups take). Each damaged copy is read through both readers,
// checked, awoken and used as the player uses it; AddressSanitizer runs catch a read past a list.
#include <gtest/gtest.h>
#include <climits>
#include <functional>
#include "Platform/Win32/Registry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/Misc/SettingsTestSupport.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Serialize/StoredBytesMutator.h"
#include "Tests/Utilities/LogCapture.h"

namespace StoredSettingsFuzzTests
{

namespace
{
struct StoredSettingsFuzz : testing::Test
{
    TempFolder folder;
    PlayerSettings player{MemLabelId(kMemManagerId), kCreateObjectDefault};
    ScreenManager screen;

    void SetUp() override
    {
        SetRegistryStoreFolder(folder.Sub("store"));
        player.m_CompanyName = "Acme";
        player.m_ProductName = "Probe";
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, &player);
        screen.SetBaseSize(640, 480);
        SetScreenManager(&screen);
    }
    void TearDown() override
    {
        SetScreenManager(nullptr);
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
        SetRegistryStoreFolder("");
    }
};
}  // namespace

TEST_F(StoredSettingsFuzz, DamagedQualityAndBuildSettingsLoadAndServeTheirLookups)
{
    LogCapture quiet;  // damaged inputs log by design
    QualitySettings* quality = ProduceObject<QualitySettings>();
    quality->Reset();
    ProbeStoredObject(*quality, [](Object& o) {
        QualitySettings& q = static_cast<QualitySettings&>(o);
        const int count = q.GetLevelCount();
        EXPECT_GT(count, 0) << "a loaded list is never empty";
        for (int index : { -1, count, INT_MAX })
        {
            q.SetCurrentIndex(index, true);
            EXPECT_GE(q.GetCurrentIndex(), 0);
            EXPECT_LT(q.GetCurrentIndex(), count);
        }
        EXPECT_EQ(size_t(count), q.GetNames().size());
    }, 250, 31);
    DestroySingleObject(quality);

    BuildSettings* build = ProduceObject<BuildSettings>();
    build->m_Levels = { "Assets/Start.ext", "Assets/Sub/Second.ext", "Assets/Third.ext" };
    build->m_Version = "3.5.7f6";
    build->m_RuntimeClassHashes = { { 1, 0x1234u }, { 4, 0x5678u }, { 114, 0x9ABCu } };
    ProbeStoredObject(*build, [](Object& o) {
        BuildSettings& b = static_cast<BuildSettings&>(o);
        const int count = b.GetLevelCount();
        for (int index : { -1, 0, count - 1, count, INT_MAX })
        {
            const EngineString name = b.GetLevelName(index);
            const EngineString path = b.GetLevelPathName(index);
            EXPECT_EQ(unsigned(index) < unsigned(count), !path.empty()) << index;
            if (!name.empty())
            {
                EXPECT_LE(b.GetLevelIndex(name), index);
            }
        }
        for (int classID : { 0, 1, 4, 114, -1 })
            (void)b.GetClassHash(classID);
    }, 400, 32);
    DestroySingleObject(build);
}
}  // namespace StoredSettingsFuzzTests
