// ShaderChannelBindings: binding and unbinding with the directly-wired flag, refused channels and
// slots, and channel names.
#include <gtest/gtest.h>
#include "Runtime/Shaders/ShaderChannelBindings.h"

TEST(ShaderChannelBindings, DirectlyWiredOnlyWhileEveryBoundSlotHoldsItsNaturalChannel)
{
    // Bind takes the source channel first and the target slot second. A set with nothing bound
    // counts as directly wired.
    ShaderChannelBindings b;
    EXPECT_TRUE(b.IsDirectlyWired());
    b.Bind(0, 1);
    b.Bind(3, 5);
    EXPECT_TRUE(b.IsDirectlyWired());
    b.Bind(4, 5);  // texture coordinate 1 into stage 0's slot
    EXPECT_FALSE(b.IsDirectlyWired());
    EXPECT_EQ(4, b.GetSourceChannel(5));
    // Source bits only accumulate while binding: slot 5 now reads channel 4, but bit 3 from its
    // earlier binding is still set.
    EXPECT_EQ((1u << 0) | (1u << 3) | (1u << 4), b.GetSourceMask());
    // Removing the one unnatural pair brings the flag back, so it depends on the slots that
    // remain.
    b.Unbind(5);
    EXPECT_TRUE(b.IsDirectlyWired());
    EXPECT_EQ(1u << 1, b.GetTargetMask());
    EXPECT_EQ(-1, b.GetSourceChannel(5));
}

TEST(ShaderChannelBindings, OutOfRangeChannelsAndSlotsBindNothing)
{
    ShaderChannelBindings b;
    // Channels run from 0 to 5 and slots from 0 to 28; each pair has one value outside its range.
    const int bad[][2] = { { -1, 1 }, { 6, 1 }, { 0, -1 }, { 0, 29 }, { 0, 40 } };
    for (const auto& pair : bad)
        b.Bind(pair[0], pair[1]);
    b.Unbind(29);
    EXPECT_EQ(0u, b.GetTargetMask());
    EXPECT_EQ(0u, b.GetSourceMask());
    EXPECT_TRUE(b.IsDirectlyWired());
    // The highest valid pair is accepted.
    b.Bind(5, 28);
    EXPECT_EQ(1u << 28, b.GetTargetMask());
    EXPECT_FALSE(b.IsDirectlyWired());
}

TEST(ShaderChannelBindings, ChannelNames)
{
    // Letter case is ignored, while unknown, empty, overlong and null names give -1.
    struct Case { const char* name; int channel; } cases[] = {
        { "VERTEX", 0 }, { "normal", 1 }, { "Color", 2 }, { "texcoord", 3 }, { "TexCoord1", 4 }, { "tangent", 5 },
        { "TEXCOORD2", -1 }, { "", -1 }, { "VERTEXVERTEXVERTEX", -1 }, { nullptr, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.channel, ShaderChannelFromName(c.name)) << (c.name ? c.name : "null");
}
