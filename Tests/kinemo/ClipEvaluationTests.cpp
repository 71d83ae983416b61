// Clip evaluation on dense clips made here: clip times with cycle offsets, loops and reverse; dense
// extrapolation before the first row; root motion deltas within a cycle and across the loop; bound
// curves with their node flag bits and the root-motion bone; the humanoid leaf's mirror, target
// and root motion.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/ClipEvaluation.h"
#include "Runtime/kinemo/PoseBlending.h"
#include "Tests/kinemo/KinemoAnimatorTestSupport.h"
#include "Tools/KinemoBuilders/AvatarBuilder.h"

namespace ClipEvaluationTests
{
// Eight dense curves over 0..1 s at 10 rows a second: curves 0-6 the motion xform (x = 2 t, the
// identity rotation), curve 7 = 10 + t. The motion runs from x 0 (start) to x 2 (stop).
class ClipFixture
{
public:
    // Both ends of the second have a row, so ten rows a second need eleven: row 0 at 0 s, row 10
    // at 1 s.
    enum { kCurves = 8, kRows = 11 };
    // Fills the clip records in the arena first; the memory and bindings come last because both
    // are created from the finished clip.
    ClipFixture()
    {
        clip = KinemoNewRecords<ClipMuscleConstant>(&arena, 1);
        Clip* data = KinemoNewRecords<Clip>(&arena, 1);
        ValueArrayConstant* binding = KinemoNewRecords<ValueArrayConstant>(&arena, 1);
        // Resize sets the count along with the array, which is why no line here writes m_Count.
        EXPECT_TRUE(OffsetPtrArray<ValueConstant>(binding->m_Count, binding->m_ValueArray, &arena).Resize(kCurves));
        // The binding needs a value for each curve: IsValidClipMuscleConstant refuses a clip with
        // more curves than binding values.
        for (UInt32 i = 0; i < kCurves; ++i)
            binding->m_ValueArray[i] = {i, 0, kKinemoFloatType, i};
        DenseClip& dense = data->m_DenseClip;
        dense.m_FrameCount = kRows;
        dense.m_CurveCount = kCurves;
        dense.m_SampleRate = 10.0f;
        // Rows lie one after another, so curve c of row r is at r * kCurves + c. That makes 11 * 8
        // = 88 floats, with curve 7 of row 5 (10.5) at 5 * 8 + 7 = 47.
        EXPECT_TRUE(OffsetPtrArray<float>(dense.m_SampleArraySize, dense.m_SampleArray, &arena).Resize(kRows * kCurves));
        for (int r = 0; r < kRows; ++r)
        {
            float* row = dense.m_SampleArray.Get() + r * kCurves;
            const float t = 0.1f * float(r);
            const float values[kCurves] = {2.0f * t, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 10.0f + t};
            std::copy(values, values + kCurves, row);
        }
        data->m_Binding.Set(binding);
        clip->m_Clip.Set(data);
        // Slots 0 to 6 take the motion curves of the same number; -1 marks a slot without a curve.
        for (int s = 0; s < ClipMuscleConstant::kIndexArraySize; ++s)
            clip->m_IndexArray[s] = s < 7 ? s : -1;
        // Has to agree with the last dense row, where x is 2, because a step across the loop is
        // measured up to this stop and then on from the start.
        clip->m_MotionStopX.t = float4(2.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_TRUE(BuildHumanoidAvatar(arena, false, avatar));
        memory = CreateClipMemory(*clip, heap);
        bindings = CreateClipBindings(*clip, false, *avatar.constant, heap);
    }
    // Frees only what came from the heap; the records belong to the arena. HumanoidLeafFixture
    // replaces both pointers, and its replacements are then freed here.
    ~ClipFixture()
    {
        DestroyClipMemory(memory, heap);
        DestroyClipBindings(bindings, heap);
    }

    // Plays the generic leaf between two times and returns the root motion delta. The other
    // results stay in memory, where a test can read them until the next call. The clip runs from 0
    // to 1 s, so normalized times and seconds are the same numbers here.
    xform Step(float previous, float time)
    {
        ClipInput input;
        input.m_PreviousTime = previous;
        input.m_Time = time;
        EvaluateGenericLeaf(*clip, input, *memory, *bindings);
        return memory->m_DX;
    }

    KinemoBlockArenaAdapter arena{4096};
    KinemoMemoryAdapter heap{kMemAnimation};
    // Points into the arena, so nothing deletes it; tests change its fields in place between
    // steps.
    ClipMuscleConstant* clip = nullptr;
    BuiltAvatar avatar;
    ClipMemory* memory = nullptr;
    ClipBindings* bindings = nullptr;
};

// The clip starts at 1 s and lasts 2 s so that fractions and seconds differ: fraction 0.15 is 1 +
// 2 * 0.15 = 1.3 s.
TEST(ClipEvaluation, ClipTimesApplyCycleOffsetsToLoopsOnlyAndReverse)
{
    ClipMuscleConstant clip;
    clip.m_StartTime = 1.0f;
    clip.m_StopTime = 3.0f;
    // A loop adds the offset and wraps: 0.9 + 0.25 = 1.15 gives fraction 0.15 and one finished
    // cycle. Without a loop the offset is ignored and the time is clamped, so 1.7 gives 1 and no
    // cycle. Reverse turns a fraction n into 1 - n, so 0.2 gives 0.8.
    const struct
    {
        bool loop, reverse;
        float cycle, time, normalized;
        int cycles;
    } cases[] = {
        {true, false, 0.25f, 0.9f, 0.15f, 1}, {false, false, 0.25f, 0.9f, 0.9f, 0},  {false, true, 0.0f, 0.2f, 0.8f, 0},
        {false, false, 0.0f, 1.7f, 1.0f, 0},  {true, false, 0.0f, 2.25f, 0.25f, 2},  {true, true, 0.0f, 0.25f, 0.75f, 0},
    };
    for (const auto& c : cases)
    {
        clip.m_LoopBlend = c.loop;
        // Both outputs start at -1, which no case expects, so an output left unwritten fails the
        // checks.
        float n = -1.0f;
        int cycles = -1;
        const float t = ComputeClipTime(clip, c.time, c.cycle, c.reverse, n, cycles);
        EXPECT_NEAR(n, c.normalized, 1e-6f) << c.loop << c.reverse << " " << c.time;
        EXPECT_NEAR(t, 1.0f + 2.0f * c.normalized, 1e-5f);
        EXPECT_EQ(cycles, c.cycles);
    }
}

TEST(ClipEvaluation, DenseSamplesExtrapolateLessThanARowBeforeTheBeginAndHoldTheFirstRowFurther)
{
    ClipFixture f;
    const DenseClip& dense = f.clip->m_Clip->m_DenseClip;
    float out[ClipFixture::kCurves];
    // Rows are 0.1 s apart. Half a row early, at -0.05, the slope of the first rows carries on to
    // 9.95; two rows early, at -0.2, the value is row 0's 10. Past the end the last row's 11
    // holds, while 0.999 still lies between 10.9 and 11.
    const struct { float time, expected; } cases[] = {{0.05f, 10.05f}, {-0.05f, 9.95f}, {-0.2f, 10.0f}, {2.0f, 11.0f}, {0.999f, 10.999f}};
    for (const auto& c : cases)
    {
        SampleDenseClip(dense, c.time, out);
        EXPECT_NEAR(out[7], c.expected, 1e-5f) << c.time;
    }
}

TEST(ClipEvaluation, RootMotionDeltasFollowTheClipAndCrossTheLoopThroughStopAndStart)
{
    // The steps share one fixture, and a flag set on its clip stays set for the steps after it, so
    // their order matters.
    ClipFixture f;
    // With x = 2 t, 1.2 at time 0.6 less 0.8 at time 0.4 leaves 0.4.
    EXPECT_NEAR(f.Step(0.4f, 0.6f).t.x, 0.4f, 1e-5f) << "P⁻¹ ∘ C within the cycle";
    // No time passes, so the delta is compared with the identity exactly, not within a tolerance.
    const xform same = f.Step(0.5f, 0.5f);
    EXPECT_EQ(same.t.x, 0.0f) << "equal times on a clip that does not loop";
    EXPECT_EQ(same.q.w, 1.0f);
    f.clip->m_LoopBlend = true;
    // Subtracting the two sampled positions alone would give 0.1 - 1.9 = -1.8, a jump back by
    // nearly the whole clip.
    EXPECT_NEAR(f.Step(0.95f, 1.05f).t.x, 0.2f, 1e-5f) << "1.9 to the stop at 2, then 0.1 from the start";
    EXPECT_NEAR(f.memory->m_CycleFraction, 0.05f, 1e-5f);
    // Unlike the delta, this is the motion xform itself at the wrapped time: 2 * 0.05 = 0.1.
    EXPECT_NEAR(f.memory->m_MotionX.t.x, 0.1f, 1e-5f);
    EXPECT_NEAR(f.memory->m_Values->m_Values->m_FloatValues[7], 10.05f, 1e-5f) << "the values are sampled at the current time";
    // The loop-blended x leaves the delta.
    f.clip->m_LoopBlendPositionXZ = true;
    EXPECT_EQ(f.Step(0.4f, 0.6f).t.x, 0.0f);
    // A clip without a motion curve has no root motion.
    f.clip->m_IndexArray[0] = -1;
    EXPECT_EQ(f.Step(0.2f, 0.7f).t.x, 0.0f);
}

TEST(ClipEvaluation, BoundCurvesSetTheirFlagBitsAndNodesBeforeTheRootMotionBoneTakeTheDefault)
{
    ClipFixture f;
    // A target is a node index and a component number. Both are written over what
    // CreateClipBindings chose, before ApplyGenericCurves reads them.
    f.bindings->m_CurveBinding->m_Targets[7] = {3, 7};  // curve 7 -> "QuaternionW" of node 3
    f.bindings->m_CurveBinding->m_Targets[0] = {1, 0};  // curve 0 -> "PositionX" of node 1
    f.avatar.constant->m_RootMotionBoneIndex = 2;
    // Has to run before ApplyGenericCurves, which takes the sampled values from memory: at 0.5
    // curve 7 is 10.5 and curve 0 is 1.
    f.Step(0.0f, 0.5f);
    KinemoMemoryAdapter& heap = f.heap;
    const Skeleton* skeleton = f.avatar.constant->m_Skeleton.Get();
    SkeletonPose* leaf = CreateSkeletonPose(skeleton, heap);
    SkeletonPose* global = CreateSkeletonPose(skeleton, heap);
    SkeletonPose* second = CreateSkeletonPose(skeleton, heap);
    SkeletonPose* third = CreateSkeletonPose(skeleton, heap);
    // The nodes start with the enabled bit alone, so a further bit found below was set by
    // ApplyGenericCurves.
    std::vector<UInt32> flags(skeleton->m_Count, kSkeletonNodeMaskEnabled);
    const SkeletonPose& defaults = *f.avatar.constant->m_SkeletonPose;
    // A translation of 5 makes the reset of node 0 visible; a node left alone would fail the check
    // for 0.
    leaf->m_X[0].t = float4(5.0f, 5.0f, 5.0f, 0.0f);
    ApplyGenericCurves(*f.avatar.constant, *leaf, *global, flags.data(), *second, *third, defaults, *f.clip, *f.memory, *f.bindings);
    // Bit 7 is the component number of the target bound to node 3.
    EXPECT_EQ(flags[3], kSkeletonNodeMaskEnabled | (1u << 7) | (1u << 19) | (1u << 25));
    // 0x7F7 is bits 0 to 10 without bit 3, so bit 0 of the curve bound to node 1 would show here.
    EXPECT_EQ(flags[1] & 0x7F7u, 0u) << "node 1 lies before the root-motion bone";
    EXPECT_EQ(leaf->m_X[1].t.x, defaults.m_X[1].t.x) << "and keeps the default";
    EXPECT_EQ(leaf->m_X[0].t.x, 0.0f) << "node 0 ends as the identity";
    EXPECT_EQ(leaf->m_X[0].q.w, 1.0f);
    EXPECT_EQ(leaf->m_X[3].q.w, 1.0f) << "10.5 alone normalizes to 1";
    EXPECT_EQ(leaf->m_X[4].t.y, defaults.m_X[4].t.y) << "unbound nodes take the default";
    for (SkeletonPose* pose : {leaf, global, second, third})
        DestroySkeletonPose(pose, heap);
}
// A humanoid clip of 1 s: the body moves 2 a second along x, the left foot goal rises from 0 to 1
// along x, the right foot stands at (-0.3, 0.4); left leg muscle 18 is 0.5, right leg muscle 26 -0.25.
class HumanoidLeafFixture : public ClipFixture
{
public:
    // The base constructor has already made a generic clip with its memory and bindings. The
    // arena, heap and avatar are kept and the rest is replaced.
    HumanoidLeafFixture()
    {
        using namespace KinemoAnimatorTestSupport;
        TestClip desc;
        // SlotCurve takes a slot and the values at the start and the end. An xform fills seven
        // slots: the body from 7, the left foot goal from 14, the right foot goal from 21, with
        // its y at 22. Muscles begin at slot 42, so muscle 18 is slot 60 and muscle 26 is slot 68.
        desc.curves = {SlotCurve(7, 0.0f, 2.0f),  SlotCurve(14, 0.0f, 1.0f),       SlotCurve(21, -0.3f, -0.3f),
                       SlotCurve(22, 0.4f, 0.4f), SlotCurve(42 + 18, 0.5f, 0.5f), SlotCurve(42 + 26, -0.25f, -0.25f)};
        // Both belong to the base's clip, so they go before their pointers are overwritten; the
        // old clip itself stays in the arena.
        DestroyClipMemory(memory, heap);
        DestroyClipBindings(bindings, heap);
        clip = MakeTestClip(arena, desc);
        memory = CreateClipMemory(*clip, heap);
        bindings = CreateClipBindings(*clip, false, *avatar.constant, heap);
    }
};

TEST(ClipEvaluation, MirroringAHumanoidLeafSwapsItsFeetAndLegs)
{
    // The two flags combine as an exclusive or: mirroring a clip that is already mirrored gives
    // the plain pose back.
    const struct { bool clipMirror, inputMirror, mirrored; } cases[] = {
        {false, false, false}, {false, true, true}, {true, false, true}, {true, true, false}};
    for (const auto& c : cases)
    {
        HumanoidLeafFixture f;
        f.clip->m_Mirror = c.clipMirror;
        ClipInput input;
        input.m_PreviousTime = 0.4f;
        input.m_Time = 0.5f;
        input.m_Mirror = c.inputMirror;
        EvaluateHumanoidLeaf(*f.clip, input, *f.memory, *f.bindings);
        const HumanPose& pose = f.memory->m_HumanPose;
        // Goals around the body's current reference: the body itself stands at its reference.
        const float left = c.mirrored ? 0.3f : 0.5f, right = c.mirrored ? -0.5f : -0.3f;
        // At 0.5 the left goal has x 0.5 and the right one -0.3. Mirroring swaps them and negates
        // x, so the left becomes 0.3 and the right -0.5. The y of 0.4 moves to the left foot with
        // its sign kept.
        EXPECT_NEAR(pose.m_GoalArray[0].m_X.t.x, left, 1e-5f) << c.clipMirror << c.inputMirror;
        EXPECT_NEAR(pose.m_GoalArray[0].m_X.t.y, c.mirrored ? 0.4f : 0.0f, 1e-5f);
        EXPECT_NEAR(pose.m_GoalArray[1].m_X.t.x, right, 1e-5f);
        EXPECT_NEAR(pose.m_GoalArray[c.mirrored ? 0 : 1].m_X.q.y, c.mirrored ? 1.0f : 0.0f, 1e-6f) << "a half-turn about y";
        // The leg muscles trade places with their signs kept, unlike the x of the goals.
        EXPECT_EQ(pose.m_DoFArray[18], c.mirrored ? -0.25f : 0.5f);
        EXPECT_EQ(pose.m_DoFArray[26], c.mirrored ? 0.5f : -0.25f);
        // At the previous time, 0.4, the left foot is at 0.4 and the right at -0.3; mirrored, they
        // become 0.3 and -0.4.
        EXPECT_NEAR(f.memory->m_LeftFootPrevX.t.x, c.mirrored ? 0.3f : 0.4f, 1e-5f) << "the previous feet swap too";
        EXPECT_NEAR(f.memory->m_RightFootPrevX.t.x, c.mirrored ? -0.4f : -0.3f, 1e-5f);
        EXPECT_NEAR(f.memory->m_DX.t.x, c.mirrored ? -0.2f : 0.2f, 1e-5f) << "the body's step from 0.8 to 1.0";
        // The body is at x 1 by now, but the pose is relative to its reference and the travel is
        // in m_DX, so the root stays at 0.
        EXPECT_NEAR(pose.m_RootX.t.x, 0.0f, 1e-6f);
        EXPECT_NEAR(f.memory->m_CycleFraction, 0.5f, 1e-6f);
    }
}

TEST(ClipEvaluation, TheHumanoidTargetIsTheIndexedPartAtTheTargetTimeSeenFromTheCurrentReference)
{
    // The expected x is the body's way from 0.5 to 0.8, 1.6 - 1.0 = 0.6, plus the goal's own x at
    // 0.8: 0.6 + 0.8 = 1.4 for the left foot, 0.6 - 0.3 = 0.3 for the right. Mirroring makes index
    // 2 use the right foot and negates its 0.3.
    const struct
    {
        int index;
        bool mirror;
        float x;
    } cases[] = {
        {0, false, 0.6f},   // the body reference at 0.8 (x 1.6) seen from the one at 0.5 (x 1.0)
        {1, false, 0.6f},   // the body sits on its reference
        {2, false, 1.4f},   // the left foot at 0.8 lies 0.8 beyond the body
        {3, false, 0.3f},   // the right foot stands at -0.3
        {2, true, -0.3f},   // mirrored, the left foot target samples the right foot
        {-1, false, 0.6f},  // no target index counts as the root reference
    };
    for (const auto& c : cases)
    {
        HumanoidLeafFixture f;
        ClipInput input;
        input.m_PreviousTime = 0.4f;
        input.m_Time = 0.5f;
        input.m_TargetIndex = c.index;
        input.m_TargetTime = 0.8f;
        input.m_Mirror = c.mirror;
        EvaluateHumanoidLeaf(*f.clip, input, *f.memory, *f.bindings);
        EXPECT_NEAR(f.memory->m_TargetX.t.x, c.x, 1e-5f) << c.index << c.mirror;
    }
}
// Streamed data keeps floats inside UInt32 words, so the bits are copied; reading them through a
// cast pointer would break the aliasing rules.
UInt32 WordOfFloat(float f)
{
    UInt32 w;
    std::memcpy(&w, &f, 4);
    return w;
}

// The hardest clip the validation lets through, each array in a heap block of its exact size:
// every humanoid slot bound (the last curve too), streamed frames from -1e30 to an infinite
// closing frame that ends the data exactly, an empty frame, one dense row. Sampled through both
// leaf kinds at times forward, backward, beyond both ends, infinite and not a number.
TEST(ClipEvaluation, TheWorstValidClipSamplesInsideItsData)
{
    KinemoMemoryAdapter heap(kMemAnimation);
    // With 134 index slots this makes 137 streamed and 3 dense curves, 140 in total.
    const UInt32 streamed = ClipMuscleConstant::kIndexArraySize + 3, dense = 3, total = streamed + dense;
    std::vector<UInt32> words;
    const float times[] = {-1e30f, 0.0f, 0.5f, 1.0f, INFINITY};
    for (float t : times)
    {
        words.push_back(WordOfFloat(t));
        // A frame is its time, its key count and five words a key. The counts here are 137, 1, 0,
        // 137 and 1, so the data has 5 * 2 + 276 * 5 = 1390 words.
        const UInt32 keys = t == 0.5f ? 0 : t == 0.0f || t == INFINITY ? 1 : streamed;
        words.push_back(keys);
        for (UInt32 k = 0; k < keys; ++k)
        {
            // A lone key goes to the last streamed curve, 136, the highest index a key may have.
            const UInt32 curve = keys == 1 ? streamed - 1 : k;
            const UInt32 key[5] = {curve, WordOfFloat(0.0f), WordOfFloat(0.0f), WordOfFloat(0.5f), WordOfFloat(0.01f * float(k))};
            words.insert(words.end(), key, key + 5);
        }
    }
    ClipMuscleConstant* clip = KinemoNewRecords<ClipMuscleConstant>(&heap, 1);
    Clip* data = KinemoNewRecords<Clip>(&heap, 1);
    ValueArrayConstant* binding = KinemoNewRecords<ValueArrayConstant>(&heap, 1);
    ASSERT_TRUE(clip != nullptr && data != nullptr && binding != nullptr);
    StreamedClip& s = data->m_StreamedClip;
    // The block holds the words and nothing more, so reading one word too many would leave it,
    // where a memory checker can see it.
    ASSERT_TRUE(OffsetPtrArray<UInt32>(s.dataSize, s.data, &heap).Resize(UInt32(words.size())));
    std::copy(words.begin(), words.end(), s.data.Get());
    s.curveCount = streamed;
    DenseClip& d = data->m_DenseClip;
    // A single row leaves the sampler no next row to interpolate towards.
    d.m_FrameCount = 1;
    d.m_CurveCount = dense;
    d.m_SampleRate = 30.0f;
    ASSERT_TRUE(OffsetPtrArray<float>(d.m_SampleArraySize, d.m_SampleArray, &heap).Resize(dense));
    ASSERT_TRUE(OffsetPtrArray<ValueConstant>(binding->m_Count, binding->m_ValueArray, &heap).Resize(total));
    for (UInt32 i = 0; i < total; ++i)
        binding->m_ValueArray[i] = {i, 0, kKinemoFloatType, i};
    data->m_Binding.Set(binding);
    clip->m_Clip.Set(data);
    // Slot 0 gets curve 139, the last one, and slot 1 gets curve 6. Steps of 7 through 140 curves
    // repeat after 20 slots, so slots share curves and none is left at -1.
    for (int slot = 0; slot < ClipMuscleConstant::kIndexArraySize; ++slot)
        clip->m_IndexArray[slot] = SInt32((UInt32(slot) * 7u + total - 1) % total);
    ASSERT_TRUE(OffsetPtrArray<SInt32>(clip->m_AdditionalCurveIndexCount, clip->m_AdditionalCurveIndexArray, &heap).Resize(1));
    clip->m_AdditionalCurveIndexArray[0] = SInt32(total - 1);
    clip->m_HeightFromFeet = true;
    const char* why = nullptr;
    ASSERT_TRUE(IsValidClipMuscleConstant(*clip, &why)) << why;

    BuiltAvatar humanoid;
    KinemoBlockArenaAdapter arena(1 << 14);
    ASSERT_TRUE(BuildHumanoidAvatar(arena, true, humanoid));
    const Skeleton* skeleton = humanoid.constant->m_Skeleton.Get();
    ClipMemory* memory = CreateClipMemory(*clip, heap);
    ClipBindings* bindings = CreateClipBindings(*clip, false, *humanoid.constant, heap);
    ASSERT_TRUE(memory != nullptr && bindings != nullptr);
    // Spreads the curves over the nodes and over components 0 to 10, with 2 standing in for 3.
    for (UInt32 j = 0; j < total; ++j)
        bindings->m_CurveBinding->m_Targets[j] = {SInt32(j % skeleton->m_Count), SInt32(j % 11 == 3 ? 2 : j % 11)};
    SkeletonPose* poses[4];
    for (SkeletonPose*& pose : poses)
        pose = CreateSkeletonPose(skeleton, heap);
    std::vector<UInt32> flags(skeleton->m_Count, kSkeletonNodeMaskEnabled);
    const float inputs[] = {0.3f, 0.999f, -1.0f, 1.0f, 1.5f, 1e30f, -INFINITY, INFINITY, NAN, 0.0f, 0.7f, 0.2f};
    int step = 0;
    // The 2 * 12 * 3 = 72 runs share one memory and one set of bindings, so a sample starts from
    // wherever the run before left the streamed cache.
    for (bool loop : {false, true})
        for (float previous : inputs)
            for (float time : {0.25f, NAN, 2.5f})
            {
                clip->m_LoopBlend = loop;
                ClipInput input;
                input.m_PreviousTime = previous;
                input.m_Time = time;
                // Remainders of the step vary the settings at different paces; a combination comes
                // back after 12 steps, while the times and the loop flag go on changing.
                input.m_Reverse = step % 3 == 0;
                input.m_Mirror = step % 2 == 0;
                input.m_TargetIndex = step % 6;
                input.m_TargetTime = step % 4 == 0 ? 1.0f : previous;
                input.m_CycleOffset = 0.5f;
                ++step;
                EvaluateHumanoidLeaf(*clip, input, *memory, *bindings);
                // Runs after the humanoid leaf because both write the same memory and
                // ApplyGenericCurves needs the values of the generic one.
                EvaluateGenericLeaf(*clip, input, *memory, *bindings);
                ApplyGenericCurves(*humanoid.constant, *poses[0], *poses[1], flags.data(), *poses[2], *poses[3],
                                   *humanoid.constant->m_SkeletonPose, *clip, *memory, *bindings);
                // The position counts words and may equal dataSize once all data is read. The step
                // has already been counted up, so the message numbers runs from 1.
                EXPECT_LE(bindings->m_CurveBinding->m_StreamedCache.position, s.dataSize) << step;
            }
    for (SkeletonPose* pose : poses)
        DestroySkeletonPose(pose, heap);
    DestroyClipMemory(memory, heap);
    DestroyClipBindings(bindings, heap);
    // The list is built in full before the first Deallocate, so the array pointers inside binding,
    // data and clip are read while those blocks still exist.
    for (void* block : {static_cast<void*>(s.data.Get()), static_cast<void*>(d.m_SampleArray.Get()),
                        static_cast<void*>(binding->m_ValueArray.Get()), static_cast<void*>(clip->m_AdditionalCurveIndexArray.Get()),
                        static_cast<void*>(binding), static_cast<void*>(data), static_cast<void*>(clip)})
        heap.Deallocate(block);
}
}  // namespace ClipEvaluationTests
