// Cell keys, direction classes and the stored planes of the particle collision cache.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Geometry/CollisionPlaneCache.h"

namespace
{
// An independent 64-bit MurmurHash2 (little-endian reads), for the expected keys.
UInt64 ReferenceMurmur64(const UInt8* data, size_t length, UInt64 seed)
{
    const UInt64 m = 0xc6a4a7935bd1e995ull;
    UInt64 h = seed ^ (length * m);
    size_t i = 0;
    // For the 12 bytes of a key this loop runs once, leaving a tail of 4 bytes.
    for (; i + 8 <= length; i += 8)
    {
        UInt64 k = 0;
        // Building the word from its highest byte down gives a little-endian read on any host.
        for (int b = 7; b >= 0; --b)
            k = (k << 8) | data[i + b];
        k *= m;
        k ^= k >> 47;
        k *= m;
        h ^= k;
        h *= m;
    }
    const size_t rest = length - i;
    for (size_t b = rest; b > 0; --b)
        h ^= UInt64(data[i + b - 1]) << (8 * (b - 1));
    // Without a tail this multiplication must be skipped, or lengths divisible by 8 would hash
    // differently.
    if (rest != 0)
        h *= m;
    h ^= h >> 47;
    h *= m;
    h ^= h >> 47;
    return h;
}

UInt64 ReferenceKey(SInt32 cx, SInt32 cy, SInt32 cz, UInt32 axis)
{
    UInt8 bytes[12];
    const SInt32 cells[3] = { cx, cy, cz };
    // Casting to UInt32 before the shift keeps negative cells well defined: -1 becomes four bytes
    // of 255.
    for (int c = 0; c < 3; ++c)
        for (int b = 0; b < 4; ++b)
            bytes[c * 4 + b] = UInt8(UInt32(cells[c]) >> (8 * b));
    const UInt64 h = ReferenceMurmur64(bytes, 12, 0xDEADBEEF186726FEull);
    // The direction class is mixed into the low half alone, so the six classes of one cell differ
    // in their lowest three bits.
    return (h & 0xFFFFFFFF00000000ull) | (UInt32(h) ^ axis);
}
}

TEST(CollisionPlaneCache, KeysMatchAnIndependentComputation)
{
    struct Case
    {
        Vector3f position, direction;
        float cell;
        SInt32 cx, cy, cz;
        UInt32 axis;
    };
    // Cells are four times as tall in y as in x and z, and are rounded down. In the second case,
    // with size 1, x = -0.5 gives -1, y = 9 / 4 gives 2 and z = 2.5 gives 2. In the third, with
    // size 2, y = -1 / 8 gives -1. The direction classes are 0 and 1 for +x and -x, 2 and 3 for y,
    // 4 and 5 for z.
    const Case cases[] = {
        { Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1, 0.5f, 0), 1, 0, 0, 0, 0 },
        { Vector3f(-0.5f, 9.0f, 2.5f), Vector3f(0, 0, 0), 1, -1, 2, 2, 1 },
        { Vector3f(5, -1, 7), Vector3f(0, -3, 1), 2, 2, -1, 3, 3 },
        { Vector3f(1, 2, 3), Vector3f(0, 1, 1), 0.5f, 2, 1, 6, 2 },
        { Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, -2), 0.5f, 2, 1, 6, 5 },
        { Vector3f(1, 2, 3), Vector3f(0, 0, 2), 0.5f, 2, 1, 6, 4 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReferenceKey(c.cx, c.cy, c.cz, c.axis), CollisionPlaneCacheKey(c.position, c.direction, c.cell)) << c.position.x;
}

TEST(CollisionPlaneCache, CellsAndDirectionClassesSelectEntries)
{
    struct Case
    {
        const char* name;
        Vector3f a, da, b, db;
        bool shared;
    };
    // With size 2 a cell is 2 wide and 8 tall, so 1.9 and 7.9 in the first case still fall into
    // cell 0.
    const float s = 2.0f;
    const Case cases[] = {
        { "same cell, same dominant axis and sign", Vector3f(0.1f, 0.1f, 0.1f), Vector3f(1, 0.5f, 0), Vector3f(1.9f, 7.9f, 1.9f), Vector3f(2, -1, 0), true },
        { "other sign", Vector3f(0.1f, 0.1f, 0.1f), Vector3f(1, 0, 0), Vector3f(0.1f, 0.1f, 0.1f), Vector3f(-1, 0, 0), false },
        { "other dominant axis", Vector3f(0.1f, 0.1f, 0.1f), Vector3f(1, 0, 0), Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0, 0, 1), false },
        { "x straddles a multiple of s", Vector3f(0.9f * s, 0, 0), Vector3f(1, 0, 0), Vector3f(1.1f * s, 0, 0), Vector3f(1, 0, 0), false },
        { "y within 4 s", Vector3f(0, 0.9f * s, 0), Vector3f(1, 0, 0), Vector3f(0, 1.1f * s, 0), Vector3f(1, 0, 0), true },
        { "y straddles a multiple of 4 s", Vector3f(0, 3.9f * s, 0), Vector3f(1, 0, 0), Vector3f(0, 4.1f * s, 0), Vector3f(1, 0, 0), false },
        { "zero direction is negative x", Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(-1, 0, 0), true },
    };
    for (const Case& c : cases)
    {
        // A fresh cache per case, so a hit can come from nothing but the one plane stored here.
        CollisionPlaneCache cache;
        EXPECT_EQ(32u, cache.GetBucketCount());
        ASSERT_TRUE(cache.Store(c.a, c.da, Plane(0, 1, 0, -2), s));
        Plane found;
        EXPECT_EQ(c.shared, cache.Find(c.b, c.db, found, s)) << c.name;
        if (c.shared)
        {
            EXPECT_EQ(-2.0f, found.distance) << c.name;
        }
    }
    // On equal sizes x wins over y and y over z. A zero direction counts as negative because its
    // component is not above zero.
    EXPECT_EQ(1, DominantAxisIndex(Vector3f(0, 0, 0)));
    EXPECT_EQ(0, DominantAxisIndex(Vector3f(1, -1, 1)));
    EXPECT_EQ(3, DominantAxisIndex(Vector3f(0.5f, -1, 1)));
}

TEST(CollisionPlaneCache, StoreOverwritesAndGrows)
{
    CollisionPlaneCache cache;
    Plane found;
    EXPECT_FALSE(cache.Find(Vector3f(1, 1, 1), Vector3f(0, 1, 0), found, 1));
    EXPECT_TRUE(cache.Store(Vector3f(1, 1, 1), Vector3f(0, 1, 0), Plane(1, 0, 0, 3), 1));
    // x = 1.5 is in the same cell and the direction is still +y, so this replaces the first plane
    // and the size stays 1.
    EXPECT_TRUE(cache.Store(Vector3f(1.5f, 1, 1), Vector3f(0, 2, 0), Plane(0, 0, 1, 4), 1));
    ASSERT_TRUE(cache.Find(Vector3f(1, 1, 1), Vector3f(0, 1, 0), found, 1));
    EXPECT_EQ(Vector3f(0, 0, 1), found.normal);
    EXPECT_EQ(4.0f, found.distance);
    EXPECT_EQ(1u, cache.GetSize());

    // A thousand distinct x cells outgrow the initial 32 buckets. Each plane's distance equals its
    // index, so an entry lost or mixed up while growing is noticed.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(cache.Store(Vector3f(float(i), 0, 0), Vector3f(1, 0, 0), Plane(0, 1, 0, float(i)), 1));
    for (int i = 0; i < 1000; ++i)
    {
        // Half a cell further along, to show that the lookup goes by cell and not by exact
        // position.
        ASSERT_TRUE(cache.Find(Vector3f(i + 0.5f, 0, 0), Vector3f(1, 0, 0), found, 1)) << i;
        ASSERT_EQ(float(i), found.distance);
    }
}

TEST(CollisionPlaneCache, PositionsWithoutACellNeverReachTheEmptyBucketKey)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SInt32 cell[3];
    // NaN and quotients of about 1e33 in size fit no SInt32, and all yield the lowest value, even
    // the positive one. It is written as -2147483647 - 1 because 2147483648 itself does not fit an
    // int.
    QuantizeCollisionPosition(Vector3f(nan, 1e30f, -1e30f), 1e-3f, cell);
    EXPECT_EQ(-2147483647 - 1, cell[0]);
    EXPECT_EQ(-2147483647 - 1, cell[1]);
    EXPECT_EQ(-2147483647 - 1, cell[2]);
    // Dividing by a zero cell size has no finite result and ends at the same value.
    QuantizeCollisionPosition(Vector3f(1, 1, 1), 0.0f, cell);
    EXPECT_EQ(-2147483647 - 1, cell[0]);

    // Such a position moving along +x gives exactly the table's empty key: refused.
    CollisionPlaneCache cache;
    Plane found;
    const Vector3f far(nan, 3e38f, std::numeric_limits<float>::infinity());
    EXPECT_FALSE(cache.Store(far, Vector3f(1, 0, 0), Plane(1, 0, 0, 1), 1));
    // Find has to refuse the key too, or an unused bucket would look like a match.
    EXPECT_FALSE(cache.Find(far, Vector3f(1, 0, 0), found, 1));
    EXPECT_EQ(0u, cache.GetSize());
    // Moving along -x it has a key of its own.
    EXPECT_TRUE(cache.Store(far, Vector3f(-1, 0, 0), Plane(1, 0, 0, 1), 1));
    EXPECT_TRUE(cache.Find(far, Vector3f(-1, 0, 0), found, 1));
}
