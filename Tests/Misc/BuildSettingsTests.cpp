/*
 * Checks how build settings turn a list of scene paths into level names, file names and a look-up
 * by name, and how they survive being stored and read back. Tests fill the public fields, then
 * call AwakeFromLoad, which prepares the derived data that the getters are checked against. The
 * storage test sends one object through three readers and expects the same result from each. The
 * last test uses the shared manager context and has to leave its slot empty.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Tests/Misc/SettingsTestSupport.h"

namespace
{
// Owns the produced object and destroys it at scope end, also when a failed ASSERT returns early.
// A copy would destroy the same object twice.
struct BuildSettingsObject
{
    BuildSettings* object = ProduceObject<BuildSettings>();
    ~BuildSettingsObject() { DestroySingleObject(object); }
    BuildSettings* operator->() { return object; }
    BuildSettings& operator*() { return *object; }
};

}

TEST(BuildSettings, LevelNamesFilesAndLookupByName)
{
    BuildSettingsObject b;
    b->m_Levels.push_back("Assets/A.ext");
    b->m_Levels.push_back("Assets/Sub/B.ext");
    // Must follow the pushes: on an empty list this step adds one unnamed level.
    b->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(b->GetLevelCount(), 2);
    EXPECT_EQ(b->GetLevelName(0), "A");
    EXPECT_EQ(b->GetLevelName(1), "B");
    // Index 0 is the main file, and index n after it is "level" plus n - 1, so index 1 gives
    // level0.
    EXPECT_EQ(b->GetLevelPathName(0), "mainData");
    EXPECT_EQ(b->GetLevelPathName(1), "level0");
    // The look-up ignores case: "b" finds "B".
    EXPECT_EQ(b->GetLevelIndex("b"), 1);
    EXPECT_EQ(b->GetLevelIndex("A"), 0);
    EXPECT_EQ(b->GetLevelIndex("C"), -1);
    // With two levels, 2 is the first index past the end and -1 lies below the range; both give an
    // empty string.
    for (int outside : {2, -1})
    {
        EXPECT_EQ(b->GetLevelName(outside), "");
        EXPECT_EQ(b->GetLevelPathName(outside), "");
    }
}

TEST(BuildSettings, LaterLevelsAreNumberedFromLevelZero)
{
    BuildSettingsObject b;
    // Twelve entries reach a two-digit file number, index 11 giving level10, and their equal names
    // make the look-up ambiguous.
    for (int i = 0; i < 12; ++i)
        b->m_Levels.push_back("Assets/Same.scene");
    b->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(b->GetLevelPathName(1), "level0");
    EXPECT_EQ(b->GetLevelPathName(11), "level10");
    EXPECT_EQ(b->GetLevelIndex("SAME"), 0) << "the smallest matching index";
}

TEST(BuildSettings, EmptyListBecomesOneUnnamedLevelInMainData)
{
    BuildSettingsObject b;
    EXPECT_EQ(b->GetLevelIndex("anything"), -1);
    b->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(b->GetLevelCount(), 1);
    EXPECT_EQ(b->GetLevelName(0), "");
    EXPECT_EQ(b->GetLevelPathName(0), "mainData");
}

TEST(BuildSettings, LevelNameIsTheLastComponentWithoutItsExtension)
{
    // Only a dot in the last component counts, so the one in "x.y" is ignored, and only the last
    // such dot cuts: "Two.dots.scene" keeps "Two.dots". A trailing slash leaves an empty name.
    const char* cases[][2] = {
        {"Assets/x.y/Level", "Level"},
        {"Assets/NoExtension", "NoExtension"},
        {"Assets/Two.dots.scene", "Two.dots"},
        {"Top.scene", "Top"},
        {"Assets/Folder/", ""},
    };
    for (const auto& c : cases)
    {
        BuildSettingsObject b;
        b->m_Levels.push_back(c[0]);
        b->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(b->GetLevelName(0), c[1]) << c[0];
    }
}

TEST(BuildSettings, StoredLayoutAndEveryReader)
{
    BuildSettingsObject source;
    source->m_Levels.push_back("A");
    source->m_EnableDynamicBatching = false;
    source->m_UsesOnMouseEvents = false;
    source->m_Version = "4.1.3f3";
    // Stored out of order: reading sorts them for the look-up.
    source->m_RuntimeClassHashes.push_back(BuildSettings::ClassHash(129, 0xDEADBEEFu));
    source->m_RuntimeClassHashes.push_back(BuildSettings::ClassHash(1, 0x11u));
    const ByteArray data = WriteObject(*source);
    // levels: count 4 + "A" 8; three bools + pad 4; "4.1.3f3" 4 + 7 + pad 1; map count 4 + 2 x 8.
    ASSERT_EQ(data.size(), 48u);
    int count = 0;
    // The map count starts at 28: 12 bytes of levels, 4 of bools with padding, 12 of version
    // string.
    std::memcpy(&count, data.data() + 28, 4);
    EXPECT_EQ(count, 2);
    // Bytes 12 to 14 are the bools in stored order: batching, debug build, mouse events. The
    // middle one was left at its default of true.
    EXPECT_EQ(data[12], 0);
    EXPECT_EQ(data[13], 1);
    EXPECT_EQ(data[14], 0);

    TypeTree tree;
    BuildObjectTree(*source, tree);
    EXPECT_EQ(tree.m_Version, 2);
    EXPECT_EQ(FindField(tree, "runtimeClassHashes").m_Type, "map");
    EXPECT_EQ(FindField(tree, "runtimeClassHashes.Array.data").m_Type, "pair");
    EXPECT_EQ(FindField(tree, "runtimeClassHashes.Array.data.second").m_Type, "UInt32");

    // Reader 0 takes the bytes as written, 1 takes big-endian data with swapping on, and 2 matches
    // fields through the type tree.
    for (int reader = 0; reader < 3; ++reader)
    {
        BuildSettingsObject target;
        if (reader == 0)
            ReadObject(*target, data);
        else if (reader == 1)
            ReadObject(*target, WriteObjectBigEndian(*source), true);
        else
            SafeReadObject(*target, tree, data);
        target->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(target->m_Levels.size(), 1u) << reader;
        EXPECT_FALSE(target->m_EnableDynamicBatching) << reader;
        EXPECT_TRUE(target->m_IsDebugBuild) << reader;
        EXPECT_FALSE(target->m_UsesOnMouseEvents) << reader;
        EXPECT_EQ(target->m_Version, "4.1.3f3") << reader;
        // The numeric version has no place in the 48 bytes, so it has to be derived again from the
        // string after reading.
        EXPECT_EQ(target->m_NumericVersion, VersionStringToNumber("4.1.3f3")) << reader;
        EXPECT_NE(target->m_NumericVersion, VersionStringToNumber("1.6.0")) << reader;
        EXPECT_EQ(target->GetClassHash(1), 0x11u) << reader;
        EXPECT_EQ(target->GetClassHash(129), 0xDEADBEEFu) << reader;
        // Id 2 falls between the stored 1 and 129, and 200 lies past both, so a sorted search
        // misses in two ways; each gives 0.
        EXPECT_EQ(target->GetClassHash(2), 0u) << reader;
        EXPECT_EQ(target->GetClassHash(200), 0u) << reader;
    }
}

TEST(BuildSettings, DefaultsAndContextSlot)
{
    BuildSettingsObject b;
    EXPECT_TRUE(b->m_EnableDynamicBatching);
    EXPECT_TRUE(b->m_IsDebugBuild);
    EXPECT_TRUE(b->m_UsesOnMouseEvents);
    EXPECT_EQ(b->m_Version, "1.6.0");
    // Holds without AwakeFromLoad, so a new object already has its text and number in step.
    EXPECT_EQ(b->m_NumericVersion, VersionStringToNumber("1.6.0"));
    EXPECT_EQ(b->GetClassHash(1), 0u);
    EXPECT_EQ(GetBuildSettingsPtr(), nullptr);
    SetManagerPtrInContext(ManagerContext::kBuildSettings, b.object);
    EXPECT_EQ(GetBuildSettingsPtr(), b.object);
    // Clear the slot before b goes out of scope, or the context would keep a pointer to a
    // destroyed object.
    SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
}
