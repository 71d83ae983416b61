// Human IK on the builder's humanoid: which requests run and are cleared, limb goals reached,
// straightened or folded, limb stretch, weight clamping, the neck's and head's look-at and the
// end-bone rotation goal with its twist moved onto the middle bone (or not, without Axes).
// Expected positions and rotations are worked out in double precision from the pose itself.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/kinemo/HumanIK.h"
#include "Runtime/kinemo/KinemoMath.h"
#include "Tests/kinemo/KinemoAnimatorTestSupport.h"

namespace HumanIKTests
{
using namespace KinemoAnimatorTestSupport;

// Expected values are computed in double so that their rounding stays far below the tolerances,
// which are meant for the float results of the runtime.
struct V3
{
    double x, y, z;
};
V3 ToV3(const float4& v) { return {v.x, v.y, v.z}; }
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Scale(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(V3 a) { return std::sqrt(Dot(a, a)); }
// atan2 of the cross and dot products needs no unit vectors and stays accurate near 0 and 180
// degrees, where acos of a dot product loses digits. The tests rely on this for limits down to
// 1e-4.
double AngleBetween(V3 a, V3 b) { return std::atan2(Length(Cross(a, b)), Dot(a, b)); }

float4 AxisAngle(float x, float y, float z, float degrees)
{
    // Half the angle in radians: 30 degrees become 30 * pi / 360 = 0.2618, which is 15 degrees.
    const double h = degrees * 3.14159265358979 / 360.0;
    // Dividing by the axis length lets callers pass axes such as (1, 0, 1) without normalising
    // them. The axis must not be zero.
    const double s = std::sin(h) / std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    return float4(float(x * s), float(y * s), float(z * s), float(std::cos(h)));
}

// The angle between two rotations, either sign of the quaternion.
double RotationDistance(const float4& a, const float4& b)
{
    // q and -q are the same rotation, so the sign of the dot product is dropped. Rounding can lift
    // the result slightly above 1, where acos would give NaN, hence the min below.
    const double d = std::fabs(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w);
    return 2.0 * std::acos(std::min(1.0, d));
}

// A bound humanoid whose local human pose H0 is the default pose with bent elbows and knees, its
// global pose in H1; every goal placed at its end bone with weight 0.
class IKRig : public AnimatorRig
{
public:
    IKRig() : AnimatorRig(IdleLayers(1), true, {})
    {
        SkeletonPoseCopy(*GetHuman().m_SkeletonPose, H0());
        // The bends give each limb a plane to fold in; a test that wants a straight limb has to
        // undo them itself.
        H0().m_X[15].q = AxisAngle(0.0f, 1.0f, 0.0f, 30.0f);  // left elbow
        H0().m_X[16].q = AxisAngle(0.0f, 1.0f, 0.0f, -30.0f); // right elbow
        H0().m_X[3].q = AxisAngle(1.0f, 0.0f, 0.0f, -30.0f);  // knees
        H0().m_X[4].q = AxisAngle(1.0f, 0.0f, 0.0f, -30.0f);
        HumanPose& pose = output->m_HumanPose;
        // Evaluation writes m_RootX into node 0, so the root starts equal to it. Otherwise the
        // whole body would shift and positions taken before the call would no longer apply.
        pose.m_RootX = H0().m_X[0];
        // The goals below are read from H1, so the global pose has to be computed from the bent H0
        // first.
        Refresh();
        // Goals 0 and 1 are the left and right foot (nodes 5 and 6), goals 2 and 3 the left and
        // right hand (nodes 17 and 18).
        const int ends[4] = {5, 6, 17, 18};
        for (int i = 0; i < 4; ++i)
            pose.m_GoalArray[i].m_X = H1().m_X[ends[i]];
    }

    Human& GetHuman() { return *avatar.constant->m_Human; }
    const Skeleton& GetSkeleton() { return *GetHuman().m_Skeleton; }
    SkeletonPose& H0() { return *workspace->m_HumanSkeletonPose[0]; }
    SkeletonPose& H1() { return *workspace->m_HumanSkeletonPose[1]; }
    SkeletonPose& H2() { return *workspace->m_HumanSkeletonPose[2]; }
    // H1 does not follow H0 by itself. After a test edits H0 or calls Evaluate, it has to call
    // this before it reads Position or a global rotation.
    void Refresh() { SkeletonPoseComputeGlobal(GetSkeleton(), H0(), H1()); }
    V3 Position(int node) { return ToV3(H1().m_X[node].t); }
    void Evaluate() { EvaluateAvatarIK(*avatar.constant, *input, *output, *memory, *workspace, &Constant()); }
};

std::vector<xform> PoseCopy(const SkeletonPose& pose) { return std::vector<xform>(pose.m_X.Get(), pose.m_X.Get() + pose.m_Count); }

// Bitwise equality of every xform from node first on.
void ExpectSamePose(const std::vector<xform>& a, const std::vector<xform>& b, size_t first, const char* what)
{
    // ASSERT_EQ leaves only this helper, not the test that called it, but it does keep the loop
    // from reading past the shorter pose.
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = first; i < a.size(); ++i)
        EXPECT_EQ(0, std::memcmp(&a[i], &b[i], sizeof(xform))) << what << ": node " << i;
}

TEST(HumanIK, RequestsRunOnceAndTheFeetGoalsAreKeptEvenWhenNothingIsActive)
{
    const struct
    {
        bool handGoal;
        const char* what;
    } cases[] = {{false, "all weights 0"}, {true, "a left hand goal at weight 1"}};
    for (const auto& c : cases)
    {
        IKRig rig;
        HumanPose& pose = rig.output->m_HumanPose;
        // The root and both foot goals get values that differ from the pose, so the checks below
        // can tell a copied value from one that happened to be there already.
        pose.m_RootX.t = float4(0.5f, 1.5f, -2.0f, 0.0f);
        pose.m_GoalArray[0].m_X.t = float4(-0.1f, 0.02f, 0.3f, 0.0f);
        pose.m_GoalArray[1].m_X.t = float4(0.1f, 0.04f, -0.3f, 0.0f);
        pose.m_LookAtWeight = float4(0.0f, -1.0f, 0.0f, 0.0f);  // negative lanes request nothing
        if (c.handGoal)
        {
            pose.m_GoalArray[2].m_X.t = float4(0.0f, 0.0f, 0.0f, 0.0f);
            pose.m_GoalArray[2].m_WeightT = 1.0f;
            // The right hand asks for a rotation only, so the clearing of m_WeightR is checked on
            // a goal that was really requested.
            pose.m_GoalArray[3].m_WeightR = 1.0f;
        }
        const std::vector<xform> saved = PoseCopy(rig.H0());
        rig.Evaluate();
        EXPECT_EQ(0, std::memcmp(&rig.H0().m_X[0], &pose.m_RootX, sizeof(xform))) << c.what << ": node 0 takes the root";
        // The comparison starts at node 1 because node 0 has just taken the new root.
        if (!c.handGoal)
            ExpectSamePose(PoseCopy(rig.H0()), saved, 1, c.what);
        else
            EXPECT_NE(0, std::memcmp(&rig.H0().m_X[13], &saved[13], sizeof(xform))) << c.what << ": the upper arm turned";
        // The foot goals have weight 0 in both cases, yet their transforms must reach the memory,
        // so storing them may not depend on an active request.
        EXPECT_EQ(0, std::memcmp(&rig.memory->m_LeftFootX, &pose.m_GoalArray[0].m_X, sizeof(xform))) << c.what;
        EXPECT_EQ(0, std::memcmp(&rig.memory->m_RightFootX, &pose.m_GoalArray[1].m_X, sizeof(xform))) << c.what;
        EXPECT_EQ(pose.m_LookAtWeight.y, 0.0f) << c.what << ": look-at weights cleared";
        for (int i = 0; i < HumanPose::kGoalCount; ++i)
        {
            EXPECT_EQ(pose.m_GoalArray[i].m_WeightT, 0.0f) << c.what;
            EXPECT_EQ(pose.m_GoalArray[i].m_WeightR, 0.0f) << c.what;
        }
    }
    // With a null controller constant the call must return before it consumes anything: the weight
    // stays 1 instead of being cleared.
    IKRig rig;
    rig.output->m_HumanPose.m_GoalArray[2].m_WeightT = 1.0f;
    EvaluateAvatarIK(*rig.avatar.constant, *rig.input, *rig.output, *rig.memory, *rig.workspace, nullptr);
    EXPECT_EQ(rig.output->m_HumanPose.m_GoalArray[2].m_WeightT, 1.0f) << "nothing at all without a controller";
}

TEST(HumanIK, PositionGoalsAreReachedOrTheLimbStraightensOrFoldsAndAims)
{
    // Offsets of the goal from the limb's top joint; arm reach 0.28 + 0.25, leg 0.45 + 0.42.
    enum Expect { kReach, kStraight, kFold };
    // The lengths follow from the bones: a straight arm is 0.28 + 0.25 = 0.53, a folded one 0.28 -
    // 0.25 = 0.03, and a leg stretched by 5 % is 0.87 * 1.05 = 0.9135. The fold case puts its goal
    // about 0.014 from the shoulder, nearer than the arm can fold.
    const struct
    {
        int goal;
        float dx, dy, dz;
        float armStretch, legStretch;
        Expect expect;
        double length;  // of top to end for kStraight and kFold
        const char* what;
        bool straightStart = false;
    } cases[] = {
        {2, -0.3f, -0.2f, 0.15f, 0.05f, 0.05f, kReach, 0.0, "left hand within reach"},
        {2, -0.3f, -0.2f, 0.15f, 0.05f, 0.05f, kReach, 0.0, "left hand from a straight arm (no bend plane)", true},
        {3, 0.25f, 0.1f, -0.2f, 0.05f, 0.05f, kReach, 0.0, "right hand within reach"},
        {1, 0.05f, -0.7f, 0.1f, 0.05f, 0.05f, kReach, 0.0, "right foot within 95 % of the reach"},
        {2, -1.0f, -0.5f, 0.3f, 0.0f, 0.05f, kStraight, 0.53, "left hand far beyond reach, no stretch"},
        {0, 0.3f, -2.0f, 0.4f, 0.05f, 0.05f, kStraight, 0.87 * 1.05, "left foot far beyond: the leg stretched by 5 %"},
        {2, 0.0f, -0.01f, 0.01f, 0.0f, 0.05f, kFold, 0.03, "left hand nearer than the bones' difference"},
    };
    // Top, middle and end node of each limb, indexed by goal number.
    const int limbs[4][3] = {{1, 3, 5}, {2, 4, 6}, {13, 15, 17}, {14, 16, 18}};
    for (const auto& c : cases)
    {
        IKRig rig;
        rig.GetHuman().m_ArmStretch = c.armStretch;
        rig.GetHuman().m_LegStretch = c.legStretch;
        const int top = limbs[c.goal][0], end = limbs[c.goal][2];
        if (c.straightStart)
        {
            // An identity rotation at the middle joint lines up both bones, so the solver cannot
            // take the bend plane from the pose and has to find another one.
            rig.H0().m_X[limbs[c.goal][1]].q = float4(0.0f, 0.0f, 0.0f, 1.0f);
            rig.Refresh();
        }
        // The goal is set relative to the top joint, so the distance to reach is just the length
        // of the offset: the first case asks for about 0.39 of the arm's 0.53.
        const V3 goal = Add(rig.Position(top), {c.dx, c.dy, c.dz});
        HumanGoal& g = rig.output->m_HumanPose.m_GoalArray[c.goal];
        g.m_X.t = float4(float(goal.x), float(goal.y), float(goal.z), 0.0f);
        g.m_WeightT = 1.0f;
        const V3 topBefore = rig.Position(top);
        rig.Evaluate();
        rig.Refresh();
        const V3 topP = rig.Position(top), endP = rig.Position(end);
        EXPECT_LT(Length(Sub(topP, topBefore)), 1e-6) << c.what << ": the top joint stays";
        if (c.expect == kReach)
        {
            // The tolerance grows with the limb: 0.53 mm for an arm and 0.87 mm for a leg if a
            // unit is a metre.
            const double reach = c.goal >= 2 ? 0.53 : 0.87;
            EXPECT_LT(Length(Sub(endP, goal)), 1e-3 * reach) << c.what;
        }
        else
        {
            EXPECT_NEAR(Length(Sub(endP, topP)), c.length, 1e-4) << c.what;
            // A goal that cannot be reached still fixes the direction: the line from top to end
            // must point at it, whatever length the limb ends up with.
            EXPECT_LT(AngleBetween(Sub(endP, topP), Sub(goal, topP)), 2e-3) << c.what << ": the limb aims at the goal";
        }
        for (int n = 0; n < int(rig.H0().m_Count); ++n)
            EXPECT_TRUE(std::isfinite(rig.H0().m_X[n].q.x) && std::isfinite(rig.H0().m_X[n].t.x)) << c.what << ": node " << n;
    }
}

TEST(HumanIK, LimbStretchStartsBeyondItsShareOfTheReachAndAddsAtMostTheShare)
{
    // Straight left leg (top 1, middle 3, end 5); target along the leg at ratio x the reach.
    const struct
    {
        // The expected factor is 1 + 0.05 * t * t with t = (ratio - 0.95) / 0.1, held between 0
        // and 1. Ratio 0.97 gives t = 0.2 and a factor of 1.002, ratio 1.05 gives t = 1 and 1.05,
        // and ratio 3 adds no more than that.
        float ratio, factor;
    } cases[] = {{0.94f, 1.0f}, {0.95f, 1.0f}, {0.97f, 1.0f + 0.05f * 0.2f * 0.2f}, {1.05f, 1.05f}, {3.0f, 1.05f}};
    for (const auto& c : cases)
    {
        IKRig rig;
        // The default pose replaces the bent knees of the constructor, because the ratios are
        // meant for a straight leg.
        SkeletonPoseCopy(*rig.GetHuman().m_SkeletonPose, rig.H0());
        rig.Refresh();
        // Stretch shows in the local offsets of the middle and end nodes, since these are the
        // lengths of the upper and lower bone. Both must grow by the same factor.
        const float4 before3 = rig.H0().m_X[3].t, before5 = rig.H0().m_X[5].t;
        const V3 top = rig.Position(1);
        const V3 target = Add(top, Scale({0.0, -1.0, 0.0}, 0.87 * c.ratio));
        LimbStretch(rig.GetSkeleton(), 1, 3, 5, float4(float(target.x), float(target.y), float(target.z), 0.0f), 0.05f, rig.H0(),
                    rig.H1());
        EXPECT_NEAR(rig.H0().m_X[3].t.y, before3.y * c.factor, 1e-6f) << "ratio " << c.ratio;
        EXPECT_NEAR(rig.H0().m_X[5].t.y, before5.y * c.factor, 1e-6f) << "ratio " << c.ratio;
        EXPECT_EQ(rig.H0().m_X[1].t.y, rig.GetHuman().m_SkeletonPose->m_X[1].t.y) << "the top bone keeps its length";
    }
}

TEST(HumanIK, WeightsAboveOneActAsOneAndNegativeWeightsDisableTheGoal)
{
    const struct
    {
        float weight;
        bool likeOne;
    } cases[] = {{3.0f, true}, {1.0f, true}, {-1.0f, false}, {0.0f, false}};
    IKRig reference;
    std::vector<xform> one;
    const std::vector<xform> untouched = PoseCopy(reference.H0());
    // Weight 3 stands before weight 1 in the table, so the first pass only records the result for
    // weight 1 and the second one compares all cases with it.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& c : cases)
        {
            IKRig rig;
            HumanGoal& g = rig.output->m_HumanPose.m_GoalArray[2];
            // The goal lies about 0.39 from the upper arm node, within reach, so weight 1 visibly
            // changes the arm and differs from the untouched pose.
            g.m_X.t = Float4Add(rig.H1().m_X[13].t, float4(-0.3f, -0.2f, 0.15f, 0.0f));
            g.m_X.q = AxisAngle(1.0f, 0.0f, 1.0f, 50.0f);
            g.m_WeightT = g.m_WeightR = c.weight;
            rig.Evaluate();
            const std::vector<xform> got = PoseCopy(rig.H0());
            // Only the first result is kept, so the weight 1 case of the second pass compares two
            // separate evaluations.
            if (c.weight == 1.0f && one.empty())
                one = got;
            if (pass == 0)
                continue;
            ExpectSamePose(got, c.likeOne ? one : untouched, 1, c.likeOne ? "acts as weight 1" : "disabled");
        }
}

TEST(HumanIK, TheNeckTakesHalfTheHeadWeightAndTheHeadEndsLookingAtTheTarget)
{
    // Head weight 0.5: the neck turns by the look rotation scaled by 0.25, worked out here from
    // the neck, the eye centre and the head's look axis (-y, the head's axes being the identity).
    {
        IKRig rig;
        const V3 neck = rig.Position(9);
        const V3 eyes = Scale(Add(rig.Position(21), rig.Position(22)), 0.5);
        const V3 target = Add(eyes, {0.3, 0.2, 1.0});
        HumanPose& pose = rig.output->m_HumanPose;
        pose.m_LookAtPosition = float4(float(target.x), float(target.y), float(target.z), 0.0f);
        // The z lane holds the head weight. The neck takes half of it, 0.25, and the x lane used
        // for clamping stays 0.
        pose.m_LookAtWeight = float4(0.0f, 0.0f, 0.5f, 0.0f);
        const float4 neckBefore = rig.H1().m_X[9].q;
        rig.Evaluate();
        rig.Refresh();
        const double d = Length(Sub(target, eyes));
        // aim runs from the neck to the point on the current look line that is as far from the
        // eyes as the target is. The full neck rotation would carry this point towards the
        // target's direction.
        const V3 aim = Sub(Add(eyes, {0.0, -d, 0.0}), neck), want = Sub(target, neck);
        const V3 axis = Cross(aim, want);
        const double angle = AngleBetween(aim, want);
        // Only the vector part is scaled, and the quaternion is normalised afterwards, so the
        // result is not a quarter of the angle: a full turn of 90 degrees would give about 28.1
        // degrees and not 22.5.
        const V3 u = Scale(axis, std::sin(angle / 2.0) / Length(axis) * 0.25);
        const double w = std::cos(angle / 2.0), n = std::sqrt(Dot(u, u) + w * w);
        const float4 expected(float(u.x / n), float(u.y / n), float(u.z / n), float(w / n));
        // Multiplying by the conjugate of the old rotation leaves the turn in global space, the
        // space in which the expected rotation was worked out.
        const float4 delta = QuatMul(rig.H1().m_X[9].q, QuatConj(neckBefore));
        EXPECT_LT(RotationDistance(delta, expected), 1e-4);
    }
    // Full head weight: after the three head passes the look line from the eye centre (or from
    // the head itself without eyes) passes through the target.
    for (bool eyes : {true, false})
    {
        IKRig rig;
        // An index of -1 marks a bone as absent. Its node stays in the skeleton, so only the
        // choice of the look origin changes.
        if (!eyes)
            rig.GetHuman().m_HumanBoneIndex[21] = rig.GetHuman().m_HumanBoneIndex[22] = -1;
        const V3 target = Add(rig.Position(10), {0.4, 0.3, 1.2});
        HumanPose& pose = rig.output->m_HumanPose;
        pose.m_LookAtPosition = float4(float(target.x), float(target.y), float(target.z), 0.0f);
        pose.m_LookAtWeight = float4(0.0f, 0.0f, 1.0f, 0.0f);
        rig.Evaluate();
        rig.Refresh();
        // The origin is read after the evaluation because the eyes move with the head; the old eye
        // centre would give a wrong look line.
        const V3 from = eyes ? Scale(Add(rig.Position(21), rig.Position(22)), 0.5) : rig.Position(10);
        const V3 look = ToV3(QuatMulVec(rig.H1().m_X[10].q, float4(0.0f, -1.0f, 0.0f, 0.0f)));
        EXPECT_LT(AngleBetween(look, Sub(target, from)), 1e-2) << (eyes ? "from the eyes" : "from the head");
    }
}

TEST(HumanIK, TheClampWeightLimitsHowFarTheTargetMayLieFromTheHeadsLookLine)
{
    // Clamp weight 0.5 allows 90 degrees: a target 116.6 degrees from the head's look (-y) is
    // turned by the clamped rotation (pulled to n.xyz (1 - f), w (1 - c) f + c with c = cos 45
    // degrees, then taken as a unit rotation) at its own distance from the eyes; the head at full
    // weight then looks at that point.
    IKRig rig;
    const V3 eyes = Scale(Add(rig.Position(21), rig.Position(22)), 0.5);
    const V3 f = {0.0, 0.5, 1.0};
    const V3 target = Add(eyes, f);
    // The look vector gets the length of the offset to the target, so rotating it keeps the
    // target's distance from the eyes.
    const V3 look = {0.0, -Length(f), 0.0};
    const V3 axis = Scale(Cross(look, f), 1.0 / Length(Cross(look, f)));
    const double angle = AngleBetween(look, f), c = std::cos(3.14159265358979 / 4.0);
    // The f of the text above is (c - nw) / c here, not the vector f. With nw = 0.526 and c =
    // 0.707 it is 0.257, so the vector part keeps 0.743 of its length.
    const double nw = std::cos(angle / 2.0), keep = 1.0 - (c - nw) / c;
    const double clampedW = (1.0 - c) * (c - nw) / c + c;
    // atan2 takes the angle from the unnormalised pair, which does the job of normalising: 0.632
    // and 0.782 give about 77.9 degrees in place of the free 116.6.
    const double clampedAngle = 2.0 * std::atan2(std::sin(angle / 2.0) * keep, clampedW);
    // look rotated about axis by the clamped angle (Rodrigues; axis is perpendicular to look).
    const V3 turned = Add(Scale(look, std::cos(clampedAngle)), Scale(Cross(axis, look), std::sin(clampedAngle)));
    const V3 clampedTarget = Add(eyes, turned);
    HumanPose& pose = rig.output->m_HumanPose;
    pose.m_LookAtPosition = float4(float(target.x), float(target.y), float(target.z), 0.0f);
    // The x lane is the clamp weight and the z lane the head weight; the body lanes stay 0 so that
    // nothing else moves the eyes on purpose.
    pose.m_LookAtWeight = float4(0.5f, 0.0f, 1.0f, 0.0f);
    rig.Evaluate();
    rig.Refresh();
    const V3 from = Scale(Add(rig.Position(21), rig.Position(22)), 0.5);
    const V3 headLook = ToV3(QuatMulVec(rig.H1().m_X[10].q, float4(0.0f, -1.0f, 0.0f, 0.0f)));
    EXPECT_LT(AngleBetween(headLook, Sub(clampedTarget, from)), 1e-4) << "rotated by the clamped rotation, normalised";
    EXPECT_GT(AngleBetween(headLook, Sub(target, from)), 0.2) << "the free target is not reached";
}

TEST(HumanIK, ARotationGoalTurnsTheEndBoneAndMovesItsTwistOntoTheMiddleBoneWhenItHasAxes)
{
    for (bool middleAxes : {true, false})
    {
        IKRig rig;
        Skeleton& skeleton = *rig.GetHuman().m_Skeleton;
        // A post-rotation of 20 degrees makes the hand's axes differ from its bone rotation. A
        // goal applied to the bone itself would then miss the check below by that angle.
        skeleton.m_AxesArray[17].m_PostQ = AxisAngle(0.0f, 0.0f, 1.0f, 20.0f);
        if (!middleAxes)
            skeleton.m_Node[15].m_AxesId = -1;
        const float4 middleBefore = rig.H1().m_X[15].q;
        HumanGoal& g = rig.output->m_HumanPose.m_GoalArray[2];
        // The goal combines 60 degrees about x, the twist axis the checks below use, with 25
        // degrees about z, so there is both a twist to hand over and a bend that must stay in the
        // hand.
        g.m_X.q = QuatMul(AxisAngle(1.0f, 0.0f, 0.0f, 60.0f), AxisAngle(0.0f, 0.0f, 1.0f, 25.0f));
        g.m_WeightR = 1.0f;
        rig.Evaluate();
        rig.Refresh();
        const float4 handAxes = QuatNormalize(QuatMul(rig.H1().m_X[17].q, skeleton.m_AxesArray[17].m_PostQ));
        EXPECT_LT(RotationDistance(handAxes, g.m_X.q), 1e-4) << "the hand's axes take the goal rotation";
        // A rotation about the x axis leaves that axis where it was, so an unchanged x axis proves
        // that the lower arm was only twisted and not bent.
        const V3 twistBefore = ToV3(QuatXAxis(middleBefore)), twistAfter = ToV3(QuatXAxis(rig.H1().m_X[15].q));
        EXPECT_LT(AngleBetween(twistBefore, twistAfter), 1e-4) << "the lower arm keeps its twist axis";
        // The limit of 0.1 radians, about 5.7 degrees, asks for a clear share of the twist without
        // fixing its exact size.
        if (middleAxes)
            EXPECT_GT(RotationDistance(middleBefore, rig.H1().m_X[15].q), 0.1) << "the lower arm takes part of the twist";
        else
            EXPECT_EQ(0, std::memcmp(&middleBefore, &rig.H1().m_X[15].q, sizeof(float4))) << "no twist transfer without Axes";
    }
}

TEST(HumanIK, AStoredHumanWithoutSomeBonesSkipsWhatNeedsThemAndStaysFinite)
{
    const struct
    {
        int bone;
        int untouchedNode;  // a node whose local rotation must stay (-1: none checked)
        const char* what;
    } cases[] = {
        {10, 9, "no head: no look-at at all, the neck stays"},
        {7, -1, "no spine"},
        {8, -1, "no chest"},
        {9, -1, "no neck"},
        {21, -1, "one eye missing: the head looks from itself"},
        {15, 13, "no left lower arm: the left hand goal is skipped, the upper arm stays"},
        {5, 1, "no left foot: the left foot goal is skipped"},
    };
    for (const auto& c : cases)
    {
        IKRig rig;
        // Only the mapping from bone to node is cut. Nodes and bones share their numbers on this
        // humanoid, so node 10 can still be read below when the head bone is absent.
        rig.GetHuman().m_HumanBoneIndex[c.bone] = -1;
        HumanPose& pose = rig.output->m_HumanPose;
        pose.m_LookAtPosition = Float4Add(rig.H1().m_X[10].t, float4(0.5f, 0.4f, 1.0f, 0.0f));
        // Every look-at lane and every goal weight is set, so each case runs all the parts that
        // could touch the absent bone.
        pose.m_LookAtWeight = float4(0.5f, 1.0f, 1.0f, 1.0f);
        for (int i = 0; i < HumanPose::kGoalCount; ++i)
        {
            // Moving the goals by 0.1 on each axis gives the solvers real work; a goal left at its
            // end bone could pass without turning anything.
            pose.m_GoalArray[i].m_X.t = Float4Add(pose.m_GoalArray[i].m_X.t, float4(0.1f, 0.1f, 0.1f, 0.0f));
            pose.m_GoalArray[i].m_X.q = AxisAngle(0.0f, 1.0f, 0.0f, 30.0f);
            pose.m_GoalArray[i].m_WeightT = pose.m_GoalArray[i].m_WeightR = 1.0f;
        }
        const std::vector<xform> before = PoseCopy(rig.H0());
        rig.Evaluate();
        for (UInt32 n = 0; n < rig.H0().m_Count; ++n)
        {
            const xform& x = rig.H0().m_X[n];
            EXPECT_TRUE(std::isfinite(x.q.x) && std::isfinite(x.q.y) && std::isfinite(x.q.z) && std::isfinite(x.q.w) &&
                        std::isfinite(x.t.x) && std::isfinite(x.t.y) && std::isfinite(x.t.z))
                << c.what << ": node " << n;
        }
        if (c.untouchedNode >= 0)
        {
            // The whole local transform must be bit-identical, so a skipped part may not even
            // rewrite the node with a slightly rounded value.
            EXPECT_EQ(0, std::memcmp(&rig.H0().m_X[c.untouchedNode], &before[size_t(c.untouchedNode)], sizeof(xform))) << c.what;
        }
    }
}
}  // namespace HumanIKTests
