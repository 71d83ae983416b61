// The builder's humanoid with hands (92 muscles on 53 nodes, axes of type 1): muscles to node
// rotations and back against the same conversions written with Eigen in double; a half-weight
// human pose blend against memcpy of one pose (the floor); streamed against dense sampling of a
// 200-curve clip. Compare times within a group.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <Eigen/Geometry>
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/ClipEvaluation.h"
#include "Runtime/kinemo/HumanMuscleSpace.h"
#include "Runtime/kinemo/KinemoMath.h"
#include "Runtime/kinemo/PoseBlending.h"
#include "Tools/KinemoBuilders/AvatarBuilder.h"

namespace MuscleBenchmarks
{
// One node's conversion: its axes and the pose muscles that drive its three lanes (-1 none;
// body muscles as numbered, right-hand muscles from 100, left-hand muscles from 200).
struct MuscleNode
{
    // Index into the skeleton's nodes, used both to read a rotation and to find the node's axes.
    int node;
    int muscle[3];
    bool hand;
};

// The avatar, its test pose and the list of driven nodes, shared by both implementations so that
// they convert identical data. The constructor overwrites the axes after building the avatar, so
// limits come from the builder but rotations and signs come from here.
struct Humanoid
{
    // Must stay ahead of built: the avatar is built in this arena, and members are destroyed in
    // reverse order, so the arena goes last.
    KinemoBlockArenaAdapter arena{4096};
    BuiltAvatar built;
    HumanPose pose;
    std::vector<MuscleNode> nodes;
    Human* human = nullptr;

    Humanoid()
    {
        if (!BuildHumanoidAvatar(arena, true, built))
            std::abort();
        human = built.constant->m_Human.Get();
        Skeleton& skeleton = *human->m_Skeleton;
        // All axes get the same settings. Neither pre nor post rotation is the identity and the
        // second lane is mirrored, so each step of the conversion has an effect.
        for (UInt32 a = 0; a < skeleton.m_AxesCount; ++a)
        {
            Axes& axes = skeleton.m_AxesArray[a];
            axes.m_Type = 1;
            axes.m_PreQ = QuatNormalize(float4(0.1f, 0.2f, 0.0f, 1.0f));
            axes.m_PostQ = QuatNormalize(float4(0.0f, -0.1f, 0.3f, 1.0f));
            axes.m_Sgn = float4(1.0f, -1.0f, 1.0f, 1.0f);
        }
        // Sine and cosine give values of both signs within -1 to 1, so the negative and the
        // positive limits are both used. Muscle 4, for example, is about -0.76.
        for (int m = 0; m < HumanPose::kDoFCount; ++m)
            pose.m_DoFArray[m] = std::sin(float(m));
        for (int m = 0; m < HandPose::kDoFCount; ++m)
            pose.m_LeftHandPose.m_DoFArray[m] = pose.m_RightHandPose.m_DoFArray[m] = std::cos(float(m));
        // Starts at 1, so bone 0 gets no entry and is not converted by the Eigen loops.
        for (int bone = 1; bone < kHumanBodyBoneCount; ++bone)
            nodes.push_back({human->m_HumanBoneIndex[bone],
                             {HumanBodyMuscle(bone, 0), HumanBodyMuscle(bone, 1), HumanBodyMuscle(bone, 2)},
                             false});
        for (int side = 0; side < 2; ++side)
            for (int p = 0; p < Hand::kBoneCount; ++p)
            {
                const Hand& hand = side == 0 ? *human->m_LeftHand : *human->m_RightHand;
                const int offset = side == 0 ? 200 : 100;
                // Lane 0 of a hand bone has no muscle, and lane 1 may have none. Lane 2 is offset
                // without a check, so HumanHandMuscle(p, 2) must be valid for every hand bone.
                nodes.push_back({hand.m_HandBoneIndex[p],
                                 {-1, HumanHandMuscle(p, 1) < 0 ? -1 : offset + HumanHandMuscle(p, 1), offset + HumanHandMuscle(p, 2)},
                                 true});
            }
    }

    // Turns the packed numbering back into a pose value: 45 is body muscle 45, 103 is right-hand
    // muscle 3, 203 is left-hand muscle 3, and -1 reads as 0.
    float Muscle(int id) const
    {
        if (id < 0)
            return 0.0f;
        // The larger range is tested first. An id of 203 would also pass the test for 100 and then
        // index far past the right hand's array.
        if (id >= 200)
            return pose.m_LeftHandPose.m_DoFArray[id - 200];
        if (id >= 100)
            return pose.m_RightHandPose.m_DoFArray[id - 100];
        return pose.m_DoFArray[id];
    }
    // The lookup is indirect, node to axes id to axes, and does not check the id. Call it just for
    // nodes that have axes.
    const Axes& AxesOf(int node) const
    {
        const Skeleton& skeleton = *human->m_Skeleton;
        return skeleton.m_AxesArray[skeleton.m_Node[node].m_AxesId];
    }
};

// One mutable instance for all benchmarks here. Several of them write into its skeleton pose, so
// none may assume what an earlier one left there.
Humanoid& TheHumanoid()
{
    static Humanoid humanoid;
    return humanoid;
}

// ------------------------------------------------------------ Eigen reference (double)
double LaneAngle(double m, double lo, double hi)
{
    // Scales a muscle by the limit on its own side: m = -0.5 with lo = -0.8 gives -0.4, and m =
    // 0.5 with hi = 1.2 gives 0.6. A limit of exactly 0 locks that side, and a limit of the wrong
    // sign passes the value through unscaled.
    if (m < 0.0)
        return lo < 0.0 ? -m * lo : (lo > 0.0 ? m : 0.0);
    return hi > 0.0 ? m * hi : (hi < 0.0 ? m : 0.0);
}

// Inverse of LaneAngle: -0.4 with lo = -0.8 gives back -0.5. The branches keep a zero limit from
// being a divisor; a side locked that way returns 0, so its muscle value cannot be recovered.
double LaneMuscle(double a, double lo, double hi)
{
    if (a < 0.0)
        return lo < 0.0 ? -a / lo : (lo > 0.0 ? a : 0.0);
    return hi > 0.0 ? a / hi : (hi < 0.0 ? a : 0.0);
}

Eigen::Quaterniond ToEigen(const float4& q) { return Eigen::Quaterniond(q.w, q.x, q.y, q.z); }

Eigen::Quaterniond EigenMuscleToQuat(const double m[3], const Axes& axes)
{
    // The three lanes are indexed from the address of x, so x, y and z must lie next to each other
    // in float4.
    const float* lo = &axes.m_Limit.m_Min.x;
    const float* hi = &axes.m_Limit.m_Max.x;
    const float* sgn = &axes.m_Sgn.x;
    double t[3];
    // Each lane becomes the tangent of its half angle. Tangent is odd, so applying the sign
    // afterwards equals negating the angle. signbit also treats -0.0 as negative.
    for (int i = 0; i < 3; ++i)
        t[i] = (std::signbit(sgn[i]) ? -1.0 : 1.0) * std::tan(0.5 * LaneAngle(m[i], lo[i], hi[i]));
    // Multiplies the y/z part by the x part, both with w = 1. With tangents (a, b, c) the product
    // is w = 1 and (a, b + ca, c - ab), not yet unit length, hence the normalisation on the next
    // line.
    const Eigen::Quaterniond q = Eigen::Quaterniond(1.0, 0.0, t[1], t[2]) * Eigen::Quaterniond(1.0, t[0], 0.0, 0.0);
    return (ToEigen(axes.m_PreQ) * q.normalized() * ToEigen(axes.m_PostQ).conjugate()).normalized();
}

void EigenQuatToMuscle(const Eigen::Quaterniond& r, const Axes& axes, double out[3])
{
    // Moves the pre and post rotations to the other side, which leaves the product built in
    // EigenMuscleToQuat.
    const Eigen::Quaterniond q = (ToEigen(axes.m_PreQ).conjugate() * r * ToEigen(axes.m_PostQ)).normalized();
    // Dividing by w brings the scalar part back to 1 and makes q and -q give the same answer. A
    // half turn has w = 0, and the small substitute avoids a division by zero.
    const double w = q.w() == 0.0 ? 1e-6 : q.w();
    const double ux = q.x() / w, uy = q.y() / w, uz = q.z() / w, d = ux * ux + 1.0;
    // Solves the product for its tangents. From (0.5, 0.2, 0.1) the forward step gives u = (0.5,
    // 0.25, 0); here d = 1.25, so y = 0.25 / 1.25 = 0.2 and z = 0.125 / 1.25 = 0.1.
    const double t[3] = {ux, (uy - uz * ux) / d, (uy * ux + uz) / d};
    const float* lo = &axes.m_Limit.m_Min.x;
    const float* hi = &axes.m_Limit.m_Max.x;
    const float* sgn = &axes.m_Sgn.x;
    for (int i = 0; i < 3; ++i)
        out[i] = LaneMuscle(2.0 * std::atan(t[i] * (std::signbit(sgn[i]) ? -1.0 : 1.0)), lo[i], hi[i]);
}

// ------------------------------------------------------------ muscles to rotations
void MuscleToQuat_Kinemo(benchmark::State& state)
{
    Humanoid& h = TheHumanoid();
    // The human's own skeleton pose serves as the output buffer, so its earlier contents are lost.
    SkeletonPose& local = *h.human->m_SkeletonPose;
    for (auto _ : state)
    {
        HumanPoseToSkeletonRotations(*h.human, h.pose, local);
        benchmark::ClobberMemory();
    }
    // Both directions and both implementations count muscles, so their rates share a unit.
    state.SetItemsProcessed(int64_t(state.iterations()) * kHumanMuscleCount);
}

void MuscleToQuat_EigenDouble(benchmark::State& state)
{
    Humanoid& h = TheHumanoid();
    std::vector<Eigen::Quaterniond> out(h.nodes.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < h.nodes.size(); ++i)
        {
            const MuscleNode& n = h.nodes[i];
            // Gathering the three muscles is part of the timed work, since the Kinemo call also
            // starts from the whole pose.
            const double m[3] = {h.Muscle(n.muscle[0]), h.Muscle(n.muscle[1]), h.Muscle(n.muscle[2])};
            out[i] = EigenMuscleToQuat(m, h.AxesOf(n.node));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kHumanMuscleCount);
}

void QuatToMuscle_Kinemo(benchmark::State& state)
{
    Humanoid& h = TheHumanoid();
    SkeletonPose& local = *h.human->m_SkeletonPose;
    // Fills the rotations before timing, so the result does not depend on a forward benchmark
    // having run first.
    HumanPoseToSkeletonRotations(*h.human, h.pose, local);
    std::vector<float4> out(h.nodes.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < h.nodes.size(); ++i)
            out[i] = QuatToMuscle(local.m_X[h.nodes[i].node].q, h.AxesOf(h.nodes[i].node));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kHumanMuscleCount);
}

void QuatToMuscle_EigenDouble(benchmark::State& state)
{
    Humanoid& h = TheHumanoid();
    SkeletonPose& local = *h.human->m_SkeletonPose;
    HumanPoseToSkeletonRotations(*h.human, h.pose, local);
    // Takes the rotations produced by the Kinemo conversion and widens them to double beforehand,
    // so both inverse benchmarks start from the same values.
    std::vector<Eigen::Quaterniond> rotations;
    for (const MuscleNode& n : h.nodes)
        rotations.push_back(ToEigen(local.m_X[n.node].q));
    std::vector<double> out(h.nodes.size() * 3);
    for (auto _ : state)
    {
        // Every node owns three consecutive outputs; node 2 writes elements 6 to 8.
        for (size_t i = 0; i < h.nodes.size(); ++i)
            EigenQuatToMuscle(rotations[i], h.AxesOf(h.nodes[i].node), &out[3 * i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kHumanMuscleCount);
}

// ------------------------------------------------------------ human pose blend
void HumanPoseBlend_Kinemo(benchmark::State& state)
{
    Humanoid& h = TheHumanoid();
    HumanPose destination;
    const HumanPoseMask full = HumanPoseFullMask();
    for (auto _ : state)
    {
        // The destination is not reset, so each pass blends onto the result of the one before.
        HumanPoseBlendOverride(destination, h.pose, 0.5f, full);
        benchmark::DoNotOptimize(&destination);
        benchmark::ClobberMemory();
    }
}

void HumanPoseBlend_MemcpyFloor(benchmark::State& state)
{
    Humanoid& h = TheHumanoid();
    HumanPose destination;
    for (auto _ : state)
    {
        // The cast to void pointer marks the raw byte copy as intended, as compilers may warn
        // about memcpy onto a class type.
        std::memcpy(static_cast<void*>(&destination), &h.pose, sizeof(HumanPose));
        benchmark::DoNotOptimize(&destination);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(MuscleToQuat_Kinemo);
BENCHMARK(MuscleToQuat_EigenDouble);
BENCHMARK(QuatToMuscle_Kinemo);
BENCHMARK(QuatToMuscle_EigenDouble);
BENCHMARK(HumanPoseBlend_Kinemo);
BENCHMARK(HumanPoseBlend_MemcpyFloor);
}  // namespace MuscleBenchmarks

// ------------------------------------------------------------ streamed against dense sampling
namespace ClipSamplingBenchmarks
{
// 200 curves over one second: 31 key frames (every curve keyed in each) for the streamed form
// and 31 rows for the dense form; a pass samples 60 increasing times, as a clip played forward.
struct SampledClips
{
    enum { kCurves = 200, kFrames = 31, kSamples = 60 };
    // These vectors, like keys below, own the memory that the clips and the cache point to. A
    // copied object would still refer to the original's storage, so build it in place.
    std::vector<UInt32> words;
    std::vector<float> rows;
    StreamedClip streamed;
    DenseClip dense;
    std::vector<StreamedClipCurveKey> keys;
    StreamedClipMemory cache;

    SampledClips() : keys(kCurves)
    {
        // A key frame is its time, the curve count, then an index and four coefficients per curve:
        // 2 + 200 * 5 = 1,002 words, or 31,062 for all frames.
        for (int f = 0; f < kFrames; ++f)
        {
            const float time = float(f) / float(kFrames - 1);
            UInt32 bits;
            // Floats go into the word stream as raw bits, so memcpy is used and not a numeric
            // conversion.
            std::memcpy(&bits, &time, 4);
            words.push_back(bits);
            words.push_back(kCurves);
            for (UInt32 c = 0; c < kCurves; ++c)
            {
                // Read with the constant term last, this is a line of slope 1 through c + time, so
                // both forms describe the same curve. Curve 7 at time 0.5 is 7.5 in the key and in
                // the dense row.
                const float coefficients[4] = {0.0f, 0.0f, 1.0f, float(c) + time};
                words.push_back(c);
                for (float k : coefficients)
                {
                    std::memcpy(&bits, &k, 4);
                    words.push_back(bits);
                }
                rows.push_back(float(c) + time);
            }
        }
        // Sizes and pointers are taken after the last push_back, because growing a vector can move
        // its storage.
        streamed.dataSize = UInt32(words.size());
        streamed.data.Set(words.data());
        streamed.curveCount = kCurves;
        dense.m_FrameCount = kFrames;
        dense.m_CurveCount = kCurves;
        // 31 frames span 30 intervals, so a rate of 30 puts the last row at exactly one second.
        dense.m_SampleRate = float(kFrames - 1);
        dense.m_SampleArraySize = UInt32(rows.size());
        dense.m_SampleArray.Set(rows.data());
        cache.curveCount = kCurves;
        cache.keys = keys.data();
    }
};

void ClipSampling_Streamed(benchmark::State& state)
{
    // A clip set of its own means this benchmark starts with an unused key cache.
    SampledClips clips;
    std::vector<float> out(SampledClips::kCurves);
    for (auto _ : state)
    {
        // Times run from 0 to 59/60 and then start again, so the cache meets one backward jump per
        // pass after the first.
        for (int s = 0; s < SampledClips::kSamples; ++s)
            SampleStreamedClip(clips.streamed, clips.cache, float(s) / float(SampledClips::kSamples), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // One pass counts 60 * 200 = 12,000 curve samples.
    state.SetItemsProcessed(int64_t(state.iterations()) * SampledClips::kSamples * SampledClips::kCurves);
}

void ClipSampling_Dense(benchmark::State& state)
{
    SampledClips clips;
    std::vector<float> out(SampledClips::kCurves);
    for (auto _ : state)
    {
        // Takes no cache: the row position follows from the time. Sample 1 falls at 1/60 * 30 =
        // 0.5, between rows 0 and 1, and the last at 29.5, still inside the 31 rows.
        for (int s = 0; s < SampledClips::kSamples; ++s)
            SampleDenseClip(clips.dense, float(s) / float(SampledClips::kSamples), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SampledClips::kSamples * SampledClips::kCurves);
}

BENCHMARK(ClipSampling_Streamed);
BENCHMARK(ClipSampling_Dense);
}  // namespace ClipSamplingBenchmarks
