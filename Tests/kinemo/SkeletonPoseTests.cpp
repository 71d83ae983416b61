// Skeleton pose operations over the builder's humanoid: whole-pose conversions against a
// double-precision walk, chain conversions (one node, up to the root, in place, rotations only),
// copies, ancestor marks and the average of marked nodes.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/Skeleton.h"
#include "Tools/KinemoBuilders/AvatarBuilder.h"

namespace SkeletonPoseTests
{
// A pose record over vector storage.
SkeletonPose PoseOver(std::vector<xform>& storage)
{
    // The pose points into the vector, and the tests read results back through the vector. The
    // vector must outlive the pose and must not be resized while the pose is in use.
    SkeletonPose pose;
    pose.m_Count = UInt32(storage.size());
    pose.m_X.Set(storage.data());
    return pose;
}

// Locals with turned joints and non-unit scales, from fixed numbers (no randomness).
std::vector<xform> TurnedLocals(UInt32 n)
{
    std::vector<xform> out(n);
    for (UInt32 i = 0; i < n; ++i)
    {
        const float a = 0.3f + 0.17f * float(i);
        const float ax = std::sin(a), ay = std::cos(1.3f * a), az = std::sin(0.7f * a + 1.0f);
        // Dividing the axis by its length keeps the quaternion at unit length, which the rotation
        // formula below relies on.
        const float len = std::sqrt(ax * ax + ay * ay + az * az);
        // h is the half angle, 0.2 to 0.4, so the joints turn by 0.4 to 0.8 radians: far enough
        // from the identity for a swapped product order to show.
        const float h = 0.2f + 0.05f * float(i % 5), s = std::sin(h);
        out[i].q = float4(s * ax / len, s * ay / len, s * az / len, std::cos(h));
        out[i].t = float4(0.1f * float(i % 3), 0.2f + 0.01f * float(i), -0.05f * float(i % 4), 0.0f);
        const float k = 1.0f + 0.02f * float(i % 3);
        out[i].s = float4(k, k, k, 1.0f);
    }
    return out;
}

// The global pose by the same rule in double precision.
struct DoubleXform
{
    double t[3], q[4], s[3];
};

// Rotates v by a unit quaternion without building a matrix: (2w² - 1)v + 2(q·v)q + 2w(q×v). For a
// quarter turn about z and v = (1, 0, 0), the first two terms vanish and the cross term gives (0,
// 1, 0). A quaternion that is not of unit length would also distort the vector.
void DoubleRotate(const double q[4], const double v[3], double out[3])
{
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double c[3] = {y * v[2] - z * v[1], z * v[0] - x * v[2], x * v[1] - y * v[0]};
    const double d = x * v[0] + y * v[1] + z * v[2];
    for (int k = 0; k < 3; ++k)
        out[k] = (2.0 * w * w - 1.0) * v[k] + 2.0 * d * q[k] + 2.0 * w * c[k];
}

std::vector<DoubleXform> DoubleGlobals(const Skeleton& skeleton, const std::vector<xform>& local)
{
    // Sized up front, so the references o and pp into it stay valid during the walk.
    std::vector<DoubleXform> g(local.size());
    // One forward pass is enough as long as each parent has a lower index than its children;
    // otherwise a child would read a parent that is not filled in yet.
    for (size_t i = 0; i < local.size(); ++i)
    {
        const xform& l = local[i];
        DoubleXform& o = g[i];
        const int p = skeleton.m_Node[i].m_ParentId;
        const double lt[3] = {l.t.x, l.t.y, l.t.z}, lq[4] = {l.q.x, l.q.y, l.q.z, l.q.w}, ls[3] = {l.s.x, l.s.y, l.s.z};
        // A negative parent index marks a root, whose global is its local.
        if (p < 0)
        {
            for (int k = 0; k < 3; ++k)
                o.t[k] = lt[k], o.s[k] = ls[k];
            for (int k = 0; k < 4; ++k)
                o.q[k] = lq[k];
            continue;
        }
        const DoubleXform& pp = g[size_t(p)];
        // The parent's scale is applied to the local offset before the parent's rotation, and its
        // translation is added last. Another order would move the child as soon as scales differ
        // from 1.
        double scaled[3], turned[3];
        for (int k = 0; k < 3; ++k)
            scaled[k] = pp.s[k] * lt[k];
        DoubleRotate(pp.q, scaled, turned);
        for (int k = 0; k < 3; ++k)
            o.t[k] = pp.t[k] + turned[k], o.s[k] = pp.s[k] * ls[k];
        // Quaternion product with the parent on the left and the local on the right, matching the
        // order used for the offset.
        const double* a = pp.q;
        const double* b = lq;
        o.q[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
        o.q[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
        o.q[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
        o.q[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
    }
    return g;
}

void ExpectNear(const xform& a, const xform& b, float tolerance, const char* what, size_t i)
{
    // Reads the xform as twelve consecutive floats: t in lanes 0 to 3, q in 4 to 7, s in 8 to 11.
    const float* pa = &a.t.x;
    const float* pb = &b.t.x;
    for (int k = 0; k < 12; ++k)
    {
        // Skips lanes 3 and 11, the w of t and of s, which carry no pose data. Lane 7 is the w of
        // the quaternion and has to match.
        if (k % 4 != 3 || k == 7)
        {
            EXPECT_NEAR(pa[k], pb[k], tolerance) << what << " node " << i << " lane " << k;
        }
    }
}

const Skeleton& HumanSkeleton(KinemoBlockArenaAdapter& arena)
{
    BuiltAvatar built;
    EXPECT_TRUE(BuildHumanoidAvatar(arena, false, built));
    // The reference outlives the local record, so callers keep the arena alive for as long as they
    // use the skeleton.
    return *built.constant->m_Human->m_Skeleton;
}

// A recognizable value for nodes that should stay untouched. Rotation and scale keep their
// defaults, and later checks count on the scale being 1.
xform Marked(float v)
{
    xform x;
    x.t = float4(v, v, v, v);
    return x;
}

// Byte comparison, stricter than ExpectNear: it also covers the w lanes and allows no rounding, so
// it can show that a node was not written at all.
bool SameXform(const xform& a, const xform& b) { return std::memcmp(&a, &b, sizeof(xform)) == 0; }
}  // namespace SkeletonPoseTests

using namespace SkeletonPoseTests;

TEST(SkeletonPose, WholePosesRoundTripAgainstADoublePrecisionWalk)
{
    KinemoBlockArenaAdapter arena(4096);
    const Skeleton& skeleton = HumanSkeleton(arena);
    // An ASSERT, since the vectors below are sized for 24 nodes and the test must not go on with
    // another count.
    ASSERT_EQ(24u, skeleton.m_Count);
    std::vector<xform> local = TurnedLocals(24), global(24), back(24);
    SkeletonPose localPose = PoseOver(local), globalPose = PoseOver(global), backPose = PoseOver(back);
    SkeletonPoseComputeGlobal(skeleton, localPose, globalPose);
    const std::vector<DoubleXform> expected = DoubleGlobals(skeleton, local);
    for (size_t i = 0; i < 24; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(expected[i].t[k], (&global[i].t.x)[k], 1e-5) << i;
            EXPECT_NEAR(expected[i].s[k], (&global[i].s.x)[k], 1e-5) << i;
        }
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(expected[i].q[k], (&global[i].q.x)[k], 1e-5) << i;
    }
    // Starts from the computed globals, so the result can match the first locals only if this
    // conversion inverts the one above.
    SkeletonPoseComputeLocal(skeleton, globalPose, backPose);
    for (size_t i = 0; i < 24; ++i)
        ExpectNear(local[i], back[i], 1e-5f, "local back", i);
}

TEST(SkeletonPose, ChainsRecomputeExactlyTheirNodes)
{
    KinemoBlockArenaAdapter arena(4096);
    const Skeleton& skeleton = HumanSkeleton(arena);
    std::vector<xform> local = TurnedLocals(24), full(24);
    SkeletonPose localPose = PoseOver(local), fullPose = PoseOver(full);
    SkeletonPoseComputeGlobal(skeleton, localPose, fullPose);
    // Left hand 17 up the arm: 17, 15, 13, 11, 8, 7, 0.
    struct Case
    {
        int node, stop;
        std::vector<int> touched;
    };
    // The stop node is itself converted: 17 to 13 covers 17, 15 and 13. With node and stop equal,
    // one node is converted.
    const Case cases[] = {
        {17, 17, {17}},
        {17, 13, {17, 15, 13}},
        {17, 0, {17, 15, 13, 11, 8, 7, 0}},
        {17, 2, {17, 15, 13, 11, 8, 7, 0}},  // stop is no ancestor: the walk ends at the root
        {0, 5, {0}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.node << " to " << test.stop);
        // Globals: untouched nodes keep their markers, touched ones match the whole-pose result
        // when their parents hold correct globals.
        std::vector<xform> global = full;
        // Just the nodes to be recomputed lose their globals; the parent above the chain, such as
        // 11 for the stop 13, stays correct. Going from 17 upward would read the marker in 15 as a
        // parent, so the chain must be computed from the top down.
        for (int n : test.touched)
            global[size_t(n)] = Marked(9.0f);
        std::vector<xform> before = global;
        SkeletonPose globalPose = PoseOver(global);
        SkeletonPoseComputeGlobalChain(skeleton, localPose, globalPose, test.node, test.stop);
        for (size_t i = 0; i < 24; ++i)
        {
            const bool touched = std::find(test.touched.begin(), test.touched.end(), int(i)) != test.touched.end();
            if (touched)
                ExpectNear(full[i], global[i], 1e-6f, "global chain", i);
            else
                EXPECT_TRUE(SameXform(before[i], global[i])) << i;
        }
        // Locals back from the correct globals, written over markers: exactly the same nodes.
        std::vector<xform> locals(24, Marked(7.0f));
        SkeletonPose localsPose = PoseOver(locals);
        // Reads the complete globals and writes to a separate pose, so the parent of the stop node
        // is available although its own local is not written.
        SkeletonPoseComputeLocalChain(skeleton, fullPose, localsPose, test.node, test.stop);
        for (size_t i = 0; i < 24; ++i)
        {
            const bool touched = std::find(test.touched.begin(), test.touched.end(), int(i)) != test.touched.end();
            if (touched)
                ExpectNear(local[i], locals[i], 1e-5f, "local chain", i);
            else
                EXPECT_TRUE(SameXform(Marked(7.0f), locals[i])) << i;
        }
    }
}

TEST(SkeletonPose, InPlaceChainsAndRotationChainsFollowTheWholePose)
{
    KinemoBlockArenaAdapter arena(4096);
    const Skeleton& skeleton = HumanSkeleton(arena);
    std::vector<xform> local = TurnedLocals(24), full(24);
    SkeletonPose localPose = PoseOver(local), fullPose = PoseOver(full);
    SkeletonPoseComputeGlobal(skeleton, localPose, fullPose);
    // The chain root..right toes (0, 2, 4, 6, 20) turned from local to global in place, and back.
    std::vector<xform> inPlace = local;
    SkeletonPose inPlacePose = PoseOver(inPlace);
    // Source and destination are the same pose. Each parent has to be global before its child is
    // converted, and each local must be read before it is overwritten.
    SkeletonPoseComputeGlobalChain(skeleton, inPlacePose, inPlacePose, 20, 0);
    for (int n : {0, 2, 4, 6, 20})
        ExpectNear(full[size_t(n)], inPlace[size_t(n)], 1e-6f, "in place to global", size_t(n));
    // Node 1 is off the chain and must still hold its local, byte for byte.
    EXPECT_TRUE(SameXform(local[1], inPlace[1]));
    // The way back needs the opposite order, child before parent: if node 2 became local first,
    // node 4 would be measured against a local instead of a global.
    SkeletonPoseComputeLocalChain(skeleton, inPlacePose, inPlacePose, 20, 0);
    for (int n : {0, 2, 4, 6, 20})
        ExpectNear(local[size_t(n)], inPlace[size_t(n)], 1e-5f, "in place to local", size_t(n));

    // Rotations only: q as the whole pose's, t and s left as they were.
    std::vector<xform> rotations(24, Marked(3.0f));
    SkeletonPose rotationPose = PoseOver(rotations);
    SkeletonPoseComputeGlobalRotationChain(skeleton, localPose, rotationPose, 10, 0);
    for (int n : {0, 7, 8, 9, 10})
    {
        const float* want = &full[size_t(n)].q.x;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(want[k], (&rotations[size_t(n)].q.x)[k], 1e-6f) << n;
        // 3 is the marker's translation and 1 its default scale, so neither was written along with
        // the rotation.
        EXPECT_EQ(3.0f, rotations[size_t(n)].t.x);
        EXPECT_EQ(1.0f, rotations[size_t(n)].s.x);
    }
    std::vector<xform> localRotations(24, Marked(4.0f));
    SkeletonPose localRotationPose = PoseOver(localRotations);
    // Stops at 8, whose local rotation still needs the global rotation of its parent 7. That is
    // read from fullPose, and node 7 itself keeps its marker.
    SkeletonPoseComputeLocalRotationChain(skeleton, fullPose, localRotationPose, 10, 8);
    for (int n : {8, 9, 10})
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR((&local[size_t(n)].q.x)[k], (&localRotations[size_t(n)].q.x)[k], 1e-5f) << n;
    EXPECT_TRUE(SameXform(Marked(4.0f), localRotations[7]));
}

TEST(SkeletonPose, CopiesTakeTheCommonPrefixAndLaterMappedSourcesWin)
{
    std::vector<xform> source = {Marked(1), Marked(2), Marked(3)}, small = {Marked(0), Marked(0)},
                       large = {Marked(0), Marked(0), Marked(0), Marked(0), Marked(0)};
    SkeletonPose sourcePose = PoseOver(source), smallPose = PoseOver(small), largePose = PoseOver(large);
    // The smaller count limits the copy: three sources into two slots write two, and three into
    // five leave the last two slots at 0.
    SkeletonPoseCopy(sourcePose, smallPose);
    EXPECT_EQ(2.0f, small[1].t.x);
    SkeletonPoseCopy(sourcePose, largePose);
    EXPECT_EQ(3.0f, large[2].t.x);
    EXPECT_EQ(0.0f, large[3].t.x);
    EXPECT_EQ(0.0f, large[4].t.x);
    // Indexed by source, holding destinations: sources 0 and 2 both go to slot 4, which therefore
    // ends with 3 rather than 1. Slots that are not named keep their value.
    const SInt32 map[3] = {4, 1, 4};
    std::vector<xform> mapped(5, Marked(0));
    SkeletonPose mappedPose = PoseOver(mapped);
    SkeletonPoseCopyMapped(sourcePose, mappedPose, 3, map);
    EXPECT_EQ(3.0f, mapped[4].t.x) << "the later source";
    EXPECT_EQ(2.0f, mapped[1].t.x);
    EXPECT_EQ(0.0f, mapped[0].t.x);
}

TEST(SkeletonPose, MarksClimbToTheStopAndTheAverageSkipsDeepNodes)
{
    KinemoBlockArenaAdapter arena(4096);
    const Skeleton& skeleton = HumanSkeleton(arena);
    std::vector<UInt32> flags(24, 0);
    // Climbs from 10 and includes the stop, so 10, 9 and 8 are marked and their parent 7 is not.
    SkeletonMarkAncestors(skeleton, flags.data(), 10, 8, kSkeletonRotationFlags);
    for (size_t i = 0; i < 24; ++i)
        EXPECT_EQ(i == 8 || i == 9 || i == 10 ? UInt32(kSkeletonRotationFlags) : 0u, flags[i]) << i;
    // Start and stop are the same node, so one node is marked and the climb does not reach node 1.
    SkeletonMarkAncestors(skeleton, flags.data(), 3, 3, 0x1u);
    EXPECT_EQ(0x1u, flags[3]);
    EXPECT_EQ(0u, flags[1]);

    std::vector<xform> pose(24);
    for (size_t i = 0; i < 24; ++i)
        pose[i].t = float4(float(i), 2.0f * float(i), 0.0f, 1.0f);
    SkeletonPose p = PoseOver(pose);
    // Nodes 8 (depth 2), 9 (3) and 10 (4) carry written-bits; node 3 only a bit outside them.
    float4 all = SkeletonAveragePosition(skeleton, p, flags.data(), -1);
    // (8 + 9 + 10) / 3 = 9. Counting node 3 as well would give 7.5. The limit of -1 means no depth
    // limit.
    EXPECT_FLOAT_EQ(9.0f, all.x);
    EXPECT_FLOAT_EQ(18.0f, all.y);
    EXPECT_FLOAT_EQ(1.0f, all.w);
    float4 shallow = SkeletonAveragePosition(skeleton, p, flags.data(), 4);
    // The depth limit is exclusive: node 10 at depth 4 drops out and (8 + 9) / 2 = 8.5 remains.
    EXPECT_FLOAT_EQ(8.5f, shallow.x);
    // No marked node within the depth: zero, not a division by zero.
    float4 none = SkeletonAveragePosition(skeleton, p, flags.data(), 1);
    EXPECT_EQ(0.0f, none.x);
    EXPECT_EQ(0.0f, none.w);
    EXPECT_TRUE(std::isfinite(none.y));
}

TEST(SkeletonPose, DestroyingAPoseFreesItsStorageThroughTheAllocator)
{
    KinemoMemoryAdapter heap(kMemAnimation);
    SkeletonPose* pose = KinemoNewRecords<SkeletonPose>(&heap, 1);
    ASSERT_NE(nullptr, pose);
    // The array is allocated from the same heap that is later handed to DestroySkeletonPose, which
    // has to release both the array and the record.
    ASSERT_TRUE(OffsetPtrArray<xform>(pose->m_Count, pose->m_X, &heap).Resize(3));
    DestroySkeletonPose(pose, heap);
    // A null pose is accepted, and so is one that never received an array, as in the next two
    // lines.
    DestroySkeletonPose(nullptr, heap);
    SkeletonPose* empty = KinemoNewRecords<SkeletonPose>(&heap, 1);
    DestroySkeletonPose(empty, heap);
}

TEST(SkeletonPose, ANodeWithoutParentKeepsItsLocalInEveryConversion)
{
    // Node 2 is a second root: it reads no parent's global (none exists).
    Node nodes[3];
    // Nodes 0 and 2 keep the default parent index, which this test relies on to mean no parent.
    nodes[1].m_ParentId = 0;
    Skeleton skeleton;
    skeleton.m_Count = 3;
    skeleton.m_Node.Set(nodes);
    std::vector<xform> local = TurnedLocals(3), global(3), back(3);
    SkeletonPose localPose = PoseOver(local), globalPose = PoseOver(global), backPose = PoseOver(back);
    SkeletonPoseComputeGlobal(skeleton, localPose, globalPose);
    // Exact equality: a root is copied, not multiplied by an identity, which could change the last
    // bits. Node 1 must differ, because the turned root 0 acts on it.
    EXPECT_TRUE(SameXform(local[2], global[2]));
    EXPECT_FALSE(SameXform(local[1], global[1]));
    SkeletonPoseComputeLocal(skeleton, globalPose, backPose);
    EXPECT_TRUE(SameXform(local[2], back[2]));
    ExpectNear(local[1], back[1], 1e-5f, "child of the first root", 1);
}
