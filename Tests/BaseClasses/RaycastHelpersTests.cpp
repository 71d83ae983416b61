// Bounds of a segment batch and the quick segment-against-boxes test.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/IRaycast.h"
#include "Runtime/Geometry/AABB.h"

namespace
{
RaycastSegment Segment(const Vector3f& from, const Vector3f& to, SInt32 index = 0)
{
    RaycastSegment s;
    s.index = index;
    s.from = from;
    s.to = to;
    return s;
}
}

TEST(RaycastHelpers, SegmentListBounds)
{
    dynamic_array<RaycastSegment> segments;
    EXPECT_FALSE(CalculateSegmentListBounds(segments).IsValid());

    segments.push_back(Segment(Vector3f(3, -1, 5), Vector3f(1, 2, -4)));
    MinMaxBounds one = CalculateSegmentListBounds(segments);
    EXPECT_EQ(Vector3f(1, -1, -4), one.GetMin());
    EXPECT_EQ(Vector3f(3, 2, 5), one.GetMax());

    segments.push_back(Segment(Vector3f(-7, 0, 0), Vector3f(0, 9, 0)));
    MinMaxBounds two = CalculateSegmentListBounds(segments);
    EXPECT_EQ(Vector3f(-7, -1, -4), two.GetMin());
    EXPECT_EQ(Vector3f(3, 9, 5), two.GetMax());
}

TEST(RaycastHelpers, SegmentAgainstBoxes)
{
    // Unit box around the origin (faces at +-1) and one far away.
    const AABB boxes[2] = { AABB(Vector3f(10, 10, 10), Vector3f(0.5f, 0.5f, 0.5f)), AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)) };
    struct Case
    {
        Vector3f from, to;
        UInt32 count;
        bool expected;
    };
    const Case cases[] = {
        { Vector3f(0.5f, 0, 0), Vector3f(3, 0, 0), 2, true },    // starts inside the second box
        { Vector3f(0.5f, 0, 0), Vector3f(3, 0, 0), 1, false },   // the second box is beyond count
        { Vector3f(1, 0.2f, 0), Vector3f(1, 0.2f, 0), 2, true }, // zero length on the box's face
        { Vector3f(1, 5, 0), Vector3f(1, 5, 0), 2, false },      // zero length, off to the side
        { Vector3f(2, 0, 0), Vector3f(1, 0, 0), 2, true },       // its box only touches the face x = 1
        { Vector3f(2, 2, 2), Vector3f(1.5f, 1.5f, 1.5f), 2, false },
        { Vector3f(9, 9, 9), Vector3f(9.6f, 9.6f, 9.6f), 2, true },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, IntersectSegmentBoundsAny(Segment(c.from, c.to), boxes, c.count)) << c.from.x << "," << c.from.y;
        // Reversing the segment or changing its number changes nothing.
        EXPECT_EQ(c.expected, IntersectSegmentBoundsAny(Segment(c.to, c.from, 77), boxes, c.count));
    }
    // count 0 reads nothing.
    EXPECT_FALSE(IntersectSegmentBoundsAny(Segment(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), nullptr, 0));
}
