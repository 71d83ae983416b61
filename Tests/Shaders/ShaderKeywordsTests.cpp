/*
 * Checks how keyword names are turned into indices and how those indices act as bits in a keyword
 * set. The registry and the global set are shared by the whole process, so the fixture empties the
 * registry around each case and restores the global mask. New names take the next free index,
 * which makes the order of look-ups inside a case matter. An index outside 0 to 63 is accepted by
 * the set but changes nothing.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Utilities/AllocationCounter.h"

namespace
{
// Each case starts from a fresh registry and leaves the global set as it found it.
class ShaderKeywordsTest : public testing::Test
{
protected:
    // The mask is copied in the initializer, before the clean-up in the body runs.
    ShaderKeywordsTest() : m_SavedGlobal(GetGlobalShaderKeywordSet()) { ShaderKeywords::CleanupKeywords(); }
    ~ShaderKeywordsTest() override
    {
        ShaderKeywords::CleanupKeywords();
        GetGlobalShaderKeywordSet() = m_SavedGlobal;
    }

private:
    ShaderKeywordSet m_SavedGlobal;
};
}

TEST_F(ShaderKeywordsTest, BuiltInKeywordsHaveFixedIndicesAndNewNamesFollowThem)
{
    EXPECT_EQ(0, ShaderKeywords::GetKeywordIndex("SPOT"));
    // This look-up registers the name: the built-ins end at 18, as the next case shows by getting
    // 19 for its first new name. It must therefore stay ahead of "spot", which gets 20.
    EXPECT_EQ(19, ShaderKeywords::GetKeywordIndex("ENABLE_LOD_FADE"));
    EXPECT_EQ(20, ShaderKeywords::GetKeywordIndex("spot"));  // case-sensitive: another name
    EXPECT_EQ(19, ShaderKeywords::GetKeywordIndex("ENABLE_LOD_FADE"));
    const struct { const char* name; int index; } builtins[] = {
        { "DIRECTIONAL", 1 }, { "POINT_COOKIE", 4 }, { "SHADOWS_OFF", 5 }, { "SHADOWS_NATIVE", 11 },
        { "LIGHTMAP_OFF", 12 }, { "DIRLIGHTMAP_ON", 15 }, { "SOFTPARTICLES_ON", 17 }, { "HDR_LIGHT_PREPASS_ON", 18 },
    };
    for (const auto& b : builtins)
        EXPECT_EQ(b.index, ShaderKeywords::GetKeywordIndex(b.name)) << b.name;
    // 19 built-ins and the two names added above; asking again for a known name adds nothing.
    EXPECT_EQ(21, ShaderKeywords::GetKeywordCount());
    // Known names, short or past any inline string storage, are found without an allocation.
    AllocationCounter counter;
    for (const auto& b : builtins)
        EXPECT_EQ(b.index, ShaderKeywords::GetKeywordIndex(b.name)) << b.name;
    EXPECT_EQ(19, ShaderKeywords::GetKeywordIndex("ENABLE_LOD_FADE"));
    EXPECT_EQ(0, counter.GetCount());
}

TEST_F(ShaderKeywordsTest, AFullRegistryAnswers64WhoseBitIsEmpty)
{
    // 45 new names fill the indices 19 to 63.
    for (int i = 19; i < 64; ++i)
        ASSERT_EQ(i, ShaderKeywords::GetKeywordIndex(("KW_" + std::to_string(i)).c_str()));
    EXPECT_EQ(64, ShaderKeywords::GetKeywordCount());
    const ShaderKeyword overflow = ShaderKeywords::GetKeywordIndex("ONE_TOO_MANY");
    EXPECT_EQ(64, overflow);
    EXPECT_EQ(64, ShaderKeywords::GetKeywordCount());
    EXPECT_EQ(63, ShaderKeywords::GetKeywordIndex("KW_63"));

    ShaderKeywordSet& global = GetGlobalShaderKeywordSet();
    // Bits 0, 32 and 63 are set. If index 64 wrapped round to bit 0, IsEnabled would answer true
    // and Disable would change the mask.
    global.SetMask(0x8000000100000001ull);
    const UInt64 before = global.GetMask();
    global.Enable(overflow);
    EXPECT_EQ(before, global.GetMask());
    EXPECT_FALSE(global.IsEnabled(overflow));
    global.Disable(overflow);
    EXPECT_EQ(before, global.GetMask());
}

TEST(ShaderKeywordSet, BitsOfBothWordsAndUnion)
{
    ShaderKeywordSet a, b;
    // Indices 31 and 32 lie on either side of the border between the two 32-bit words.
    a.Enable(0);
    a.Enable(31);
    b.Enable(32);
    b.Enable(63);
    EXPECT_EQ(0x80000001ull, a.GetMask());
    EXPECT_EQ(0x8000000100000000ull, b.GetMask());
    a.Union(b);
    EXPECT_EQ(0x8000000180000001ull, a.GetMask());
    EXPECT_TRUE(a.IsEnabled(32));
    a.Disable(31);
    a.Disable(63);
    EXPECT_EQ(0x0000000100000001ull, a.GetMask());
    // Indices below 0 or past 63 read as off and are ignored when enabled.
    EXPECT_FALSE(a.IsEnabled(-1));
    a.Enable(-1);
    a.Enable(100);
    EXPECT_EQ(0x0000000100000001ull, a.GetMask());
}
