// The muscle clip records: defaults, the all-zero Clip written for a null pointer, agreement of the
// three readers, the type tree's offset-pointer nodes, surplus goals, the checks that refuse a
// constant that cannot be sampled safely, and the streamed clip sampler's walk.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/ClipMuscleConstant.h"
#include "Tests/kinemo/KinemoRecordTestSupport.h"

namespace ClipMuscleConstantTests
{
// The constant is not const because writing can change it: a null m_Clip is replaced by the
// default Clip that was written.
template<bool kSwap>
ByteArray WriteConstant(ClipMuscleConstant& constant, KinemoAllocator& allocator)
{
    return KinemoWriteRecord<kSwap>(constant, allocator);
}

// kSwap has to be the one the data was written with, since nothing here detects the byte order.
template<bool kSwap, class T>
void ReadRecord(T& record, const ByteArray& data, KinemoAllocator& allocator)
{
    EXPECT_TRUE(KinemoReadRecord<kSwap>(record, data, allocator));
}

// The tree has to describe the layout of the data, not of the record: the test with six goals
// passes the writer's tree and reads into a HumanPose.
template<class T>
void SafeReadRecord(T& record, const TypeTree& tree, const ByteArray& data, KinemoAllocator& allocator)
{
    KinemoSafeReadRecord(record, tree, data, allocator);
}

// The tree follows from the type, so a default record is enough, and a null m_Clip stays null.
template<class T>
void BuildRecordTree(T& record, TypeTree& tree, KinemoAllocator& allocator)
{
    KinemoBuildRecordTree(record, tree, allocator);
}

// Gives the bits of a float as a word, since times and coefficients share one UInt32 array with
// counts and curve indices.
UInt32 FloatWord(float f)
{
    UInt32 w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Two curves: curve 0 is 1 + t from 0 on, curve 1 is 5 then, from time 1, 2 t; closed at +infinity.
std::vector<UInt32> TwoCurveFrames()
{
    // A frame is a time, a key count and five words a key: the curve, three coefficients from the
    // cubic down to the linear one, and the value at the frame's time. The frames start at words
    // 0, 12, 19 and 26 of 28, and the tests that damage or shorten the data rely on these places.
    // Curve 1 at time 3 is 2 * (3 - 1) + 2 = 6.
    return {FloatWord(-1e30f), 2, 0, 0, 0, 0, FloatWord(1.0f), 1, 0, 0, 0, FloatWord(5.0f),
            FloatWord(0.0f), 1, 0, 0, 0, FloatWord(1.0f), FloatWord(1.0f),
            FloatWord(1.0f), 1, 1, 0, 0, FloatWord(2.0f), FloatWord(2.0f),
            FloatWord(INFINITY), 0};
}

// Returns void because ASSERT_TRUE can only be used in such a function; a failure leaves this
// helper, not the test that called it.
void SetWords(StreamedClip& clip, const std::vector<UInt32>& words, UInt32 curves, KinemoAllocator& allocator)
{
    ASSERT_TRUE(OffsetPtrArray<UInt32>(clip.dataSize, clip.data, &allocator).Resize(UInt32(words.size())));
    // dataSize counts words, so the byte count is four times as large.
    std::memcpy(clip.data.Get(), words.data(), words.size() * 4);
    clip.curveCount = curves;
}

// A sampled constant: a streamed clip, two dense rows of one curve, a binding, index arrays.
ClipMuscleConstant* FilledConstant(KinemoBlockArenaAdapter& arena)
{
    // The parts have to agree for the constant to be valid: two streamed curves and one dense
    // curve make three, the binding has three values, and index entries run up to 2.
    ClipMuscleConstant* c = KinemoNewRecords<ClipMuscleConstant>(&arena, 1);
    Clip* clip = KinemoNewRecords<Clip>(&arena, 1);
    c->m_Clip.Set(clip);
    SetWords(clip->m_StreamedClip, TwoCurveFrames(), 2, arena);
    DenseClip& dense = clip->m_DenseClip;
    dense.m_FrameCount = 2;
    dense.m_CurveCount = 1;
    dense.m_SampleRate = 30.0f;
    // A begin time other than 0 shows whether the readers carry the field over.
    dense.m_BeginTime = 0.5f;
    OffsetPtrArray<float>(dense.m_SampleArraySize, dense.m_SampleArray, &arena).Resize(2);
    dense.m_SampleArray[0] = 3.0f;
    dense.m_SampleArray[1] = 4.0f;
    ValueArrayConstant* binding = KinemoNewRecords<ValueArrayConstant>(&arena, 1);
    OffsetPtrArray<ValueConstant>(binding->m_Count, binding->m_ValueArray, &arena).Resize(3);
    // Only the last value gets an ID and a type; the first keeps its defaults, which
    // ExpectSameConstant checks as well.
    binding->m_ValueArray[2].m_ID = 77;
    binding->m_ValueArray[2].m_Type = kKinemoFloatType;
    clip->m_Binding.Set(binding);
    // Entries 0 and 133 are the first and last of the index array, so a reader that shifts or
    // shortens it is noticed. The entries between stay at -1.
    c->m_IndexArray[0] = 2;
    c->m_IndexArray[133] = 1;
    OffsetPtrArray<SInt32>(c->m_AdditionalCurveIndexCount, c->m_AdditionalCurveIndexArray, &arena).Resize(1);
    c->m_AdditionalCurveIndexArray[0] = 0;
    OffsetPtrArray<ValueDelta>(c->m_ValueArrayDeltaCount, c->m_ValueArrayDelta, &arena).Resize(1);
    c->m_ValueArrayDelta[0].m_Stop = 9.0f;
    // Goal 3 and, below, muscle 51 are the last of their arrays, so a reader that falls out of
    // step inside the pose gets them wrong.
    c->m_DeltaPose.m_GoalArray[3].m_WeightR = 0.25f;
    c->m_DeltaPose.m_RightHandPose.m_DoFArray[19] = -2.0f;
    c->m_DeltaPose.m_DoFArray[51] = 1.5f;
    // The rotation is left at the identity, and the comparison expects its w of 1 back.
    c->m_MotionStopX.t = float4(1, 2, 3, 0);
    c->m_AverageSpeed = float4(0.5f, 0, 0, 0);
    c->m_StopTime = 2.0f;
    c->m_LoopBlend = true;
    c->m_HeightFromFeet = true;
    return c;
}

// Compares what was read, b, with what was written, a. Many expected values are literals from
// FilledConstant, so this fits only a constant made there.
void ExpectSameConstant(const ClipMuscleConstant& a, const ClipMuscleConstant& b)
{
    ASSERT_FALSE(b.m_Clip.IsNull());
    const Clip& ca = *a.m_Clip;
    const Clip& cb = *b.m_Clip;
    // Asserted, not just expected: memcmp below reads this many words from both arrays and would
    // run past the shorter one if the sizes differed.
    ASSERT_EQ(ca.m_StreamedClip.dataSize, cb.m_StreamedClip.dataSize);
    EXPECT_EQ(0, std::memcmp(ca.m_StreamedClip.data.Get(), cb.m_StreamedClip.data.Get(), ca.m_StreamedClip.dataSize * 4));
    EXPECT_EQ(ca.m_StreamedClip.curveCount, cb.m_StreamedClip.curveCount);
    EXPECT_EQ(ca.m_DenseClip.m_FrameCount, cb.m_DenseClip.m_FrameCount);
    EXPECT_EQ(ca.m_DenseClip.m_SampleRate, cb.m_DenseClip.m_SampleRate);
    EXPECT_EQ(ca.m_DenseClip.m_BeginTime, cb.m_DenseClip.m_BeginTime);
    // The same holds for the arrays that follow: the size is asserted before an element is read.
    ASSERT_EQ(2u, cb.m_DenseClip.m_SampleArraySize);
    EXPECT_EQ(4.0f, cb.m_DenseClip.m_SampleArray[1]);
    ASSERT_FALSE(cb.m_Binding.IsNull());
    ASSERT_EQ(3u, cb.m_Binding->m_Count);
    EXPECT_EQ(77u, cb.m_Binding->m_ValueArray[2].m_ID);
    // The first binding value was never given a type, so this is the default after a round trip.
    EXPECT_EQ(6u, cb.m_Binding->m_ValueArray[0].m_Type);
    for (int i = 0; i < ClipMuscleConstant::kIndexArraySize; ++i)
        EXPECT_EQ(a.m_IndexArray[i], b.m_IndexArray[i]) << i;
    ASSERT_EQ(1u, b.m_AdditionalCurveIndexCount);
    EXPECT_EQ(0, b.m_AdditionalCurveIndexArray[0]);
    ASSERT_EQ(1u, b.m_ValueArrayDeltaCount);
    EXPECT_EQ(9.0f, b.m_ValueArrayDelta[0].m_Stop);
    EXPECT_EQ(0.25f, b.m_DeltaPose.m_GoalArray[3].m_WeightR);
    EXPECT_EQ(-2.0f, b.m_DeltaPose.m_RightHandPose.m_DoFArray[19]);
    EXPECT_EQ(1.5f, b.m_DeltaPose.m_DoFArray[51]);
    EXPECT_EQ(3.0f, b.m_MotionStopX.t.z);
    EXPECT_EQ(1.0f, b.m_MotionStopX.q.w);
    EXPECT_EQ(0.5f, b.m_AverageSpeed.x);
    EXPECT_EQ(2.0f, b.m_StopTime);
    EXPECT_TRUE(b.m_LoopBlend);
    EXPECT_TRUE(b.m_HeightFromFeet);
    // FilledConstant sets neither this flag nor m_Mirror, so they come back with their defaults,
    // one true and one false.
    EXPECT_TRUE(b.m_KeepOriginalPositionY);
    EXPECT_FALSE(b.m_Mirror);
}

// Looks at direct children only and returns the first with this name, or null. The result points
// into the tree, so it is good only while the tree lives and its children stay in place.
const TypeTree* Child(const TypeTree& node, const char* name)
{
    for (const TypeTree& child : node.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

// A HumanPose as a writer with six goals would store it.
struct WideGoalPose
{
    xform m_RootX;
    float4 m_LookAtPosition;
    float4 m_LookAtWeight;
    StaticArray<HumanGoal, 6> m_GoalArray;
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    StaticArray<float, 52> m_DoFArray;
    // The tree carries this name, so the stored pose presents itself as a HumanPose although the
    // struct is another type.
    static const char* GetTypeString() { return "HumanPose"; }
    // The order of these calls is the order of the bytes. It has to match that of HumanPose, so
    // that the number of goals is the one difference the readers meet.
    template<class TF> void Transfer(TF& t)
    {
        t.Transfer(m_RootX, "m_RootX");
        t.Transfer(m_LookAtPosition, "m_LookAtPosition");
        t.Transfer(m_LookAtWeight, "m_LookAtWeight");
        TransferStaticArray(m_GoalArray, "m_GoalArray", t);
        t.Transfer(m_LeftHandPose, "m_LeftHandPose");
        t.Transfer(m_RightHandPose, "m_RightHandPose");
        TransferStaticArray(m_DoFArray, "m_DoFArray", t);
    }
};
}  // namespace ClipMuscleConstantTests

using namespace ClipMuscleConstantTests;

TEST(ClipMuscleConstant, DefaultsAndTheAllZeroClipOfANullPointer)
{
    KinemoBlockArenaAdapter arena(4096);
    ClipMuscleConstant* constant = KinemoNewRecords<ClipMuscleConstant>(&arena, 1);
    ASSERT_NE(constant, nullptr);
    // The arena has to hand out records on 16-byte boundaries.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(constant) % 16);
    EXPECT_EQ(1.0f, constant->m_StopTime);
    EXPECT_EQ(0.0f, constant->m_StartTime);
    EXPECT_TRUE(constant->m_KeepOriginalPositionY);
    // Eight flags that start false and m_KeepOriginalPositionY, which starts true, are the nine
    // flags counted in the size below.
    const bool others[] = {constant->m_Mirror, constant->m_LoopBlend, constant->m_LoopBlendOrientation,
                           constant->m_LoopBlendPositionY, constant->m_LoopBlendPositionXZ,
                           constant->m_KeepOriginalOrientation, constant->m_KeepOriginalPositionXZ, constant->m_HeightFromFeet};
    for (bool flag : others)
        EXPECT_FALSE(flag);
    for (int i = 0; i < ClipMuscleConstant::kIndexArraySize; ++i)
        EXPECT_EQ(-1, constant->m_IndexArray[i]) << i;
    // A default xform is the identity, so w of the rotation and the scale are 1, not 0.
    EXPECT_EQ(1.0f, constant->m_DeltaPose.m_GoalArray[0].m_X.q.w);
    EXPECT_EQ(1.0f, constant->m_StartX.s.y);
    EXPECT_TRUE(constant->m_Clip.IsNull());

    // m_Clip is still null here, and the write has to put a whole Clip in its place, since the
    // data has no mark for a null pointer.
    const ByteArray data = WriteConstant<false>(*constant, arena);
    // The delta pose (816 bytes), five xforms and the average speed come first; then the Clip:
    // an empty streamed clip (count, curve count), a dense clip of zeros (four words and a count)
    // and an empty binding (its count), eight zero words; then m_StartTime 0 and m_StopTime 1.
    const size_t clipAt = 816 + 5 * 48 + 16;
    // clipAt is 816 + 240 + 16 = 1072. The assertion keeps the reads below, which go up to byte
    // 1112, inside the data.
    ASSERT_GT(data.size(), clipAt + 10 * 4);
    // Nine words: the eight of the empty Clip and the start time, which is 0 as well. The first
    // word that is not zero is the stop time at 1072 + 36 = 1108.
    for (size_t i = clipAt; i < clipAt + 9 * 4; ++i)
        EXPECT_EQ(0, data[i]) << i;
    float stop = 0.0f;
    std::memcpy(&stop, &data[clipAt + 9 * 4], 4);
    EXPECT_EQ(1.0f, stop);
    // 134 index entries and their count, two empty arrays, nine flags aligned to 12 bytes.
    EXPECT_EQ(clipAt + 8 * 4 + 6 * 4 + 4 + 134 * 4 + 8 + 12, data.size());
    ASSERT_FALSE(constant->m_Clip.IsNull()) << "writing keeps the default Clip it wrote";

    // Reading does not bring the null pointer back: the zero words become a Clip and a binding
    // that exist but are empty.
    ClipMuscleConstant back;
    ReadRecord<false>(back, data, arena);
    ASSERT_FALSE(back.m_Clip.IsNull());
    ASSERT_FALSE(back.m_Clip->m_Binding.IsNull());
    EXPECT_EQ(0u, back.m_Clip->GetCurveCount());
    EXPECT_EQ(0u, back.m_Clip->m_Binding->m_Count);
    // An array with no elements reads back as a null pointer, so code has to go by the count
    // before it touches the data.
    EXPECT_TRUE(back.m_Clip->m_Binding->m_ValueArray.IsNull());
}

TEST(ClipMuscleConstant, NativeSwappedAndSafeReadsAgree)
{
    KinemoBlockArenaAdapter arena(4096);
    ClipMuscleConstant* written = FilledConstant(arena);
    const ByteArray native = WriteConstant<false>(*written, arena);
    // The same record in the other byte order; only a reader with kSwap true gets the values back
    // from it.
    const ByteArray swapped = WriteConstant<true>(*written, arena);
    TypeTree tree;
    // Describes the layout alone, so it need not hold the written values; the safe reader then
    // takes those from the native data.
    ClipMuscleConstant describe;
    BuildRecordTree(describe, tree, arena);
    ClipMuscleConstant a, b, c;
    ReadRecord<false>(a, native, arena);
    ReadRecord<true>(b, swapped, arena);
    SafeReadRecord(c, tree, native, arena);
    ExpectSameConstant(*written, a);
    ExpectSameConstant(*written, b);
    ExpectSameConstant(*written, c);
    // Validation runs on a constant that was read, which shows that the rebuilt pointers and
    // counts still fit together.
    const char* why = nullptr;
    EXPECT_TRUE(IsValidClipMuscleConstant(a, &why)) << why;
}

TEST(ClipMuscleConstant, TypeTreeHasOffsetPointerNodesWithData)
{
    KinemoBlockArenaAdapter arena(4096);
    ClipMuscleConstant constant;
    TypeTree tree;
    BuildRecordTree(constant, tree, arena);
    EXPECT_EQ("ClipMuscleConstant", tree.m_Type);
    // An offset pointer is a node of its own with the record it points to under a child named
    // data, so the way to the binding is m_Clip, data, m_Binding, data.
    const TypeTree* clip = Child(tree, "m_Clip");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ("OffsetPtr", clip->m_Type);
    const TypeTree* clipData = Child(*clip, "data");
    ASSERT_NE(clipData, nullptr);
    EXPECT_EQ("Clip", clipData->m_Type);
    const TypeTree* binding = Child(*clipData, "m_Binding");
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ("OffsetPtr", binding->m_Type);
    ASSERT_NE(Child(*binding, "data"), nullptr);
    EXPECT_EQ("ValueArrayConstant", Child(*binding, "data")->m_Type);
    const TypeTree* indices = Child(tree, "m_IndexArray");
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ("staticvector", indices->m_Type);
    const TypeTree* additional = Child(tree, "m_AdditionalCurveIndexArray");
    ASSERT_NE(additional, nullptr);
    EXPECT_EQ("vector", additional->m_Type);
    const TypeTree* goals = Child(*Child(tree, "m_DeltaPose"), "m_GoalArray");
    ASSERT_NE(goals, nullptr);
    ASSERT_FALSE(goals->m_Children.empty());
    // The elements lie one level deeper than the array's own node: its first child holds them, and
    // data describes one element.
    const TypeTree* goal = Child(goals->m_Children.front(), "data");
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ("HumanGoal", goal->m_Type);
    EXPECT_TRUE(constant.m_Clip.IsNull()) << "describing never follows the pointer";
}

TEST(ClipMuscleConstant, AStoredPoseWithMoreThanFourGoalsKeepsTheFirstFour)
{
    KinemoBlockArenaAdapter arena(4096);
    WideGoalPose wide;
    // Goals 0 to 5 get the weights 1 to 6, so the four that are kept show 1 to 4, and a 5 or 6
    // would reveal a wrong choice.
    for (int i = 0; i < 6; ++i)
        wide.m_GoalArray[i].m_WeightT = float(i + 1);
    // Lies after the goals in the data, like the muscle below. A reader that took four goals and
    // did not skip the other two would read goal bytes here.
    wide.m_RightHandPose.m_Grab = 7.0f;
    wide.m_DoFArray[51] = 8.0f;
    const ByteArray data = WriteValue<false>(wide);
    TypeTree tree;
    BuildTree(wide, tree);
    // Two ways to the same result: one reader goes through the data in HumanPose's own order, the
    // other follows the tree with six goals.
    HumanPose streamed, safe;
    ReadRecord<false>(streamed, data, arena);
    SafeReadRecord(safe, tree, data, arena);
    for (const HumanPose* pose : {&streamed, &safe})
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(float(i + 1), pose->m_GoalArray[i].m_WeightT) << i;
        EXPECT_EQ(7.0f, pose->m_RightHandPose.m_Grab) << "the fields after the goals stay in step";
        EXPECT_EQ(8.0f, pose->m_DoFArray[51]);
    }
}

TEST(ClipMuscleConstant, ConstantsThatCannotBeSampledSafelyAreRefused)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; they work on the
        // constant they are given.
        void (*damage)(ClipMuscleConstant&, KinemoAllocator&);
    };
    // The damage uses FilledConstant's numbers. Word 1 is the first frame's key count and word 12
    // the second frame's time, so -2e30 there falls before the first frame's -1e30. One word less
    // leaves the closing frame a time without a key count. Three dense rows need three samples
    // where two exist, and index 3 is the first past the three curves.
    const Case cases[] = {
        {"a key's curve index at the curve count", [](ClipMuscleConstant& c, KinemoAllocator&) { c.m_Clip->m_StreamedClip.curveCount = 1; }},
        {"a key count past the data", [](ClipMuscleConstant& c, KinemoAllocator&) { c.m_Clip->m_StreamedClip.data[1] = 1000000; }},
        {"a frame cut off", [](ClipMuscleConstant& c, KinemoAllocator&) { c.m_Clip->m_StreamedClip.dataSize -= 1; }},
        {"times out of order", [](ClipMuscleConstant& c, KinemoAllocator&) { c.m_Clip->m_StreamedClip.data[12] = FloatWord(-2e30f); }},
        {"a NaN time", [](ClipMuscleConstant& c, KinemoAllocator&) { c.m_Clip->m_StreamedClip.data[12] = FloatWord(NAN); }},
        {"no dense rows for its curves", [](ClipMuscleConstant& c, KinemoAllocator&) { c.m_Clip->m_DenseClip.m_FrameCount = 0; }},
        {"dense rows the samples do not fill", [](ClipMuscleConstant& c, KinemoAllocator&) { c.m_Clip->m_DenseClip.m_FrameCount = 3; }},
        {"a negative row count", [](ClipMuscleConstant& c, KinemoAllocator&) { c.m_Clip->m_DenseClip.m_FrameCount = -2; }},
        {"an infinite dense rate", [](ClipMuscleConstant& c, KinemoAllocator&) { c.m_Clip->m_DenseClip.m_SampleRate = INFINITY; }},
        {"an index entry at the curve count", [](ClipMuscleConstant& c, KinemoAllocator&) { c.m_IndexArray[5] = 3; }},
        {"an index entry below -1", [](ClipMuscleConstant& c, KinemoAllocator&) { c.m_IndexArray[5] = -2; }},
        {"more curves than binding values", [](ClipMuscleConstant& c, KinemoAllocator&) { c.m_Clip->m_Binding->m_Count = 2; }},
        {"a huge streamed curve count", [](ClipMuscleConstant& c, KinemoAllocator&) { c.m_Clip->m_StreamedClip.curveCount = 0xFFFFFFF0u; }},
        {"no binding", [](ClipMuscleConstant& c, KinemoAllocator&) { c.m_Clip->m_Binding.Set(nullptr); }},
        {"an additional curve index past the curves", [](ClipMuscleConstant& c, KinemoAllocator&) { c.m_AdditionalCurveIndexArray[0] = 40; }},
    };
    for (const Case& c : cases)
    {
        // A new arena and constant for each case, so that damages do not add up.
        KinemoBlockArenaAdapter arena(4096);
        ClipMuscleConstant* constant = FilledConstant(arena);
        const char* why = nullptr;
        // The undamaged constant has to pass first; otherwise a refusal below would not show that
        // the damage caused it.
        ASSERT_TRUE(IsValidClipMuscleConstant(*constant, &why)) << why;
        c.damage(*constant, arena);
        EXPECT_FALSE(IsValidClipMuscleConstant(*constant, &why)) << c.name;
    }
    // A null m_Clip is accepted, while a Clip without a binding is refused above.
    ClipMuscleConstant withoutClip;
    const char* why = nullptr;
    EXPECT_TRUE(IsValidClipMuscleConstant(withoutClip, &why)) << "an older layout's constant has nothing to sample";
}

TEST(StreamedClip, SamplesForwardRestartsForEarlierTimesAndStopsAtTheDataEnd)
{
    KinemoBlockArenaAdapter arena(4096);
    StreamedClip clip;
    SetWords(clip, TwoCurveFrames(), 2, arena);
    KinemoMemoryAdapter heap(kMemAnimation);
    // memory is kept through all the cases and remembers where the walk stopped; fresh is made
    // anew for each and always starts at the first frame.
    StreamedClipMemory memory, fresh;
    ASSERT_TRUE(CreateStreamedClipMemory(clip, memory, heap));
    struct Case { float time; float curve0; float curve1; };
    // Curve 0: 1 until time 0 (its frame applies only after it), then 1 + t; curve 1: 5, then 2 t after 1.
    const Case cases[] = {{-5.0f, 1.0f, 5.0f}, {0.0f, 1.0f, 5.0f}, {0.5f, 1.5f, 5.0f}, {1.0f, 2.0f, 5.0f},
                          {3.0f, 4.0f, 6.0f}, {0.25f, 1.25f, 5.0f}, {2.0f, 3.0f, 4.0f}};
    // The times rise to 3, fall back to 0.25 and rise again to 2, so the kept memory goes through
    // forward steps and a restart. A time equal to a frame's still uses the keys before it: at 1
    // curve 1 is 5, and at 3 it is 6.
    for (const Case& c : cases)
    {
        // No case expects a negative value, so a curve that was not written shows up as -1.
        float out[2] = {-1.0f, -1.0f}, again[2] = {-1.0f, -1.0f};
        SampleStreamedClip(clip, memory, c.time, out);
        EXPECT_FLOAT_EQ(c.curve0, out[0]) << c.time;
        EXPECT_FLOAT_EQ(c.curve1, out[1]) << c.time;
        ASSERT_TRUE(CreateStreamedClipMemory(clip, fresh, heap));
        SampleStreamedClip(clip, fresh, c.time, again);
        // Compared exactly: both samplers should end on the same keys and do the same arithmetic,
        // so not even rounding may differ.
        EXPECT_EQ(out[0], again[0]) << "the walk from where it stopped equals a fresh sampler";
        EXPECT_EQ(out[1], again[1]);
        DestroyStreamedClipMemory(fresh, heap);
    }
    // Without its closing frame (and with the last frame cut short) the walk stops at the end.
    for (UInt32 size : {UInt32(clip.dataSize - 2), UInt32(clip.dataSize - 4), 1u, 0u})
    {
        // Of the 28 words, 26 lack the closing frame, 24 also lose the last two words of the final
        // key, 1 is a time without a key count, and 0 is no data at all.
        StreamedClip open;
        std::vector<UInt32> words = TwoCurveFrames();
        words.resize(size);
        // With size 0 the clip keeps its default null data, so the sampler also meets a clip
        // without an array.
        if (!words.empty())
            SetWords(open, words, 2, arena);
        // Repeated here for size 0, where SetWords did not run; the sampler still has two outputs
        // to deal with.
        open.curveCount = 2;
        StreamedClipMemory m;
        ASSERT_TRUE(CreateStreamedClipMemory(open, m, heap));
        float out[2];
        // 1e30 lies after all the finite frames, so the walk goes on until the data ends it.
        SampleStreamedClip(open, m, 1e30f, out);
        // The position is an index in words, and equal to dataSize means all was read. The values
        // are not checked, only where the walk stopped.
        EXPECT_LE(m.position, open.dataSize);
        DestroyStreamedClipMemory(m, heap);
    }
    DestroyStreamedClipMemory(memory, heap);
}
