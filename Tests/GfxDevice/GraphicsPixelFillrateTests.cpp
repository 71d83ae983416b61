#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GraphicsPixelFillrate.h"

namespace
{
TEST(GraphicsPixelFillrate, LookupsByVendorAndDevice)
{
    struct Case
    {
        UInt32 vendor, device;
        SInt32 expected;
    };
    const Case kCases[] = {
        {0x15ad, 0x0405, 1000},  {0x10de, 0x00fd, -1},   // listed without a figure
        {0x1234, 0x0405, -1},    {0x10de, 0x9999, -1},   // unknown vendor, unknown device
        {0x10de, 0x0638, 6600},  {0x10de, 0x0644, 4000}, {0x1002, 0x9990, 3800},
        {0x1002, 0x3150, 1600},  {0x1002, 0x5653, 140},  {0x10de, 0x1188, 45000}, {0x10de, 0x1251, 18600},
        {0x8086, 0x0042, 1466},  {0x1039, 0x6351, 600},  {0x1106, 0x3371, 502},
        {0x8086, 0x0405, -1},    // a device of another vendor's list
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.expected, LookupGraphicsPixelFillrate(c.vendor, c.device)) << std::hex << c.vendor << "/" << c.device;

    // Device 0 meets every list's terminating row before any comparison.
    int count = 0;
    const GraphicsVendorEntry* vendors = GetGraphicsVendorTable(count);
    ASSERT_EQ(6, count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(-1, LookupGraphicsPixelFillrate(vendors[i].vendorID, 0));
}

// The shadow blur's choice: above 3999 or -1 selects the rotated blur.
TEST(GraphicsPixelFillrate, BlurThresholdEitherSide)
{
    const auto rotated = [](SInt32 rate) { return rate > 3999 || rate == -1; };
    EXPECT_TRUE(rotated(LookupGraphicsPixelFillrate(0x10de, 0x0644)));
    EXPECT_FALSE(rotated(LookupGraphicsPixelFillrate(0x1002, 0x9990)));
}
}
