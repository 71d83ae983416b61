// The stored clip: compressed rotation curves and their negative-time message, the renamed
// compression flag, the muscle constant's arena and exact reserve, the readers' agreement, the
// streamed constant sampled against its curves, damaged constants refused while the curves load,
// stored sizes and counts from damaged files, script references of another class, and lists read
// to exactly their stored size and order.
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Filters/Mesh/CompressedAnimationCurve.h"
#include "Tests/Animation/AnimationClipTestSupport.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tools/DataFolderBuilder/AnimationClipFiller.h"

namespace AnimationClipTransferTests
{
// Starts after the clip's name, so it matches the message whichever clip caused it.
const char kNegativeTimeText[] = "contains negative time keys. This may cause your animation to look wrong, as negative "
                                 "time keys are not supported in compressed animation clips!";

int CountLines(const LogCapture& log, const char* text)
{
    int n = 0;
    // Counts lines and not occurrences: a line holding the text twice adds 1.
    for (const CapturedLine& line : log.Lines())
        n += line.text.find(text) != std::string::npos;
    return n;
}

// A clip with two rotation curves, the first starting at firstTime.
AnimationClip* RotationClip(float firstTime)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    clip->SetName("Turn");
    for (int r = 0; r < 2; ++r)
    {
        QuaternionCurve record;
        record.path = r == 0 ? "Arm" : "Arm/Hand";
        // Turns about the y axis in radians. The quaternion uses half of each, so 0.6 gives y =
        // sin 0.3 and w = cos 0.3.
        const float angles[3] = {0.0f, 0.6f, 1.2f};
        for (int k = 0; k < 3; ++k)
        {
            // Both curves put their first key at firstTime and the others at 0.5 and 1, so a
            // negative firstTime gives two curves with a negative key.
            KeyframeCurveQuat::Keyframe key(k == 0 ? firstTime : 0.5f * float(k),
                                            Quaternionf(0, std::sin(angles[k] * 0.5f), 0, std::cos(angles[k] * 0.5f)));
            // The y slope is 0.3 in the first curve and 0.6 in the second, and w is -0.1 in both.
            // These bounds set the slope tolerance used in ExpectRotationsNear.
            key.inSlope = key.outSlope = Quaternionf(0, 0.3f * float(r + 1), 0, -0.1f);
            record.curve.AddKey(key);
        }
        record.curve.SetPostInfinity(2);
        clip->GetRotationCurves().push_back(record);
    }
    // The flag decides how the curves are written; in memory they stay plain, so the clip can be
    // compared with what is read back.
    clip->SetCompressed(true);
    return clip;
}

void ExpectRotationsNear(const AnimationClip& a, const AnimationClip& b)
{
    // A failing ASSERT returns from this helper only, and the calling test goes on. It still keeps
    // the loops from indexing past the shorter list.
    ASSERT_EQ(a.GetRotationCurves().size(), b.GetRotationCurves().size());
    for (size_t r = 0; r < a.GetRotationCurves().size(); ++r)
    {
        const KeyframeCurveQuat& ca = a.GetRotationCurves()[r].curve;
        const KeyframeCurveQuat& cb = b.GetRotationCurves()[r].curve;
        EXPECT_EQ(a.GetRotationCurves()[r].path, b.GetRotationCurves()[r].path);
        EXPECT_EQ(ca.GetPostInfinity(), cb.GetPostInfinity());
        ASSERT_EQ(ca.GetKeyCount(), cb.GetKeyCount());
        for (int k = 0; k < ca.GetKeyCount(); ++k)
        {
            // Times in hundredths, rotations packed to about 0.004, slopes in 63 steps of their range.
            EXPECT_NEAR(ca.GetKey(k).time, cb.GetKey(k).time, 0.01f);
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_NEAR(ca.GetKey(k).value[c], cb.GetKey(k).value[c], 4e-3f) << r << " " << k << " " << c;
                // The slopes span -0.1 to 0.6, a range of 0.7, so one of 63 steps is about 0.011,
                // which is the error allowed.
                EXPECT_NEAR(ca.GetKey(k).outSlope[c], cb.GetKey(k).outSlope[c], 0.7f / 63.0f) << r << " " << k;
            }
        }
    }
}

// Byte offset of the word after the clip's name and its type and compression fields: the
// rotation curve count.
size_t RotationCountOffset(const ByteArray& bytes)
{
    uint32_t nameLength = 0;
    std::memcpy(&nameLength, &bytes[0], 4);
    // The name is padded to a multiple of 4 after its length word. For "Turn", 4 + 4 + 3 = 11
    // rounds down to 8, and two 4-byte fields bring the count to offset 16. The length is read in
    // native byte order, so bytes written with the swap flag don't fit.
    return ((4 + nameLength + 3) & ~size_t(3)) + 4 + 4;
}
}  // namespace AnimationClipTransferTests

using namespace AnimationClipTransferTests;

TEST(AnimationClipTransfer, CompressedRotationCurvesLoadThroughEveryReader)
{
    AnimationClip* clip = RotationClip(0.0f);
    const ByteArray stored = WriteObject(*clip);
    // Starts at 1, so the expected 0 can only come from the stored bytes.
    uint32_t rotationCount = 1;
    std::memcpy(&rotationCount, &stored[RotationCountOffset(stored)], 4);
    EXPECT_EQ(0u, rotationCount) << "a compressed clip stores no plain rotation curves";
    TypeTree tree;
    BuildObjectTree(*clip, tree);
    AnimationClip* streamed = ReadClip(stored);
    AnimationClip* safe = ReadClip(stored, true, &tree);
    AnimationClip* swapped = ProduceClip();
    // Written and read with the swap flag set on both sides. This clip is never awoken, so its
    // rotation curves must already be unpacked by the read itself.
    ReadObject(*swapped, WriteObject(*clip, true), true);
    for (AnimationClip* back : {streamed, safe, swapped})
    {
        EXPECT_TRUE(back->GetCompressed());
        ExpectRotationsNear(*clip, *back);
        DestroySingleObject(back);
    }

    // The old field name is accepted through the stored tree.
    FindField(tree, "m_Compressed").m_Name = "m_UseCompression";
    // The bytes are the same as before and only the tree's field name differs, so the flag is
    // found by its old name and still leads to the compressed curves.
    AnimationClip* renamed = ReadClip(stored, true, &tree);
    EXPECT_TRUE(renamed->GetCompressed());
    ExpectRotationsNear(*clip, *renamed);
    DestroySingleObject(renamed);
    DestroySingleObject(clip);
}

TEST(AnimationClipTransfer, NegativeKeyTimesAreReportedOncePerWrite)
{
    AnimationClip* negative = RotationClip(-0.5f);
    // Slightly below zero but within the tolerance of 0.00001, so it counts as rounding and not as
    // a negative time.
    AnimationClip* barely = RotationClip(-0.000005f);
    LogCapture log;
    WriteObject(*negative);
    EXPECT_EQ(1, CountLines(log, kNegativeTimeText)) << "two negative curves, one message";
    EXPECT_TRUE(log.Contains("Animation Clip Turn contains negative time keys."));
    WriteObject(*negative);
    EXPECT_EQ(2, CountLines(log, kNegativeTimeText));
    // The count stays at 2 through both remaining writes: this clip is within the tolerance, and
    // the other one no longer uses the compressed form that the message is about.
    WriteObject(*barely);
    negative->SetCompressed(false);
    WriteObject(*negative);
    EXPECT_EQ(2, CountLines(log, kNegativeTimeText)) << "within -0.00001, or uncompressed: no message";
    DestroySingleObject(negative);
    DestroySingleObject(barely);
}

TEST(AnimationClipTransfer, TheMuscleConstantLoadsIntoOneBlockOfItsStoredSize)
{
    AnimationClip* clip = MakeFilledClip();
    // The size stored with the clip, which the reader uses to reserve the arena before it loads
    // the constant.
    const UInt32 size = clip->GetMuscleClipSize();
    ASSERT_GT(size, 0u);
    const ByteArray stored = WriteObject(*clip);
    AnimationClip* back = ReadClip(stored);
    EXPECT_EQ(size, back->GetMuscleClipSize());
    ASSERT_NE(back->GetMuscleClip(), nullptr);
    ASSERT_EQ(1u, back->GetMuscleArena().GetBlockCount());
    EXPECT_EQ(size_t(size), back->GetMuscleArena().GetBlockCapacity(0));
    // Reading the same clip again reuses the constant; its arrays get fresh storage behind it.
    const ClipMuscleConstant* first = back->GetMuscleClip();
    const UInt32* firstData = first->m_Clip->m_StreamedClip.data.Get();
    // Reads into an object that already holds a constant, as happens when a loaded clip is read
    // again.
    ReadObject(*back, stored);
    EXPECT_EQ(first, back->GetMuscleClip());
    EXPECT_NE(firstData, back->GetMuscleClip()->m_Clip->m_StreamedClip.data.Get());
    // The first block was reserved to the exact size and has no room left, so the new arrays open
    // a second one, of the default capacity.
    EXPECT_EQ(2u, back->GetMuscleArena().GetBlockCount());
    EXPECT_EQ(size_t(AnimationClip::kMuscleArenaCapacity), back->GetMuscleArena().GetBlockCapacity(1));
    DestroySingleObject(back);

    // A stored size of 0 reserves nothing: the constant opens a first block of the default capacity.
    clip->SetMuscleClipSize(0);
    AnimationClip* unsized = ReadClip(WriteObject(*clip));
    ASSERT_NE(unsized->GetMuscleClip(), nullptr);
    ASSERT_EQ(1u, unsized->GetMuscleArena().GetBlockCount());
    EXPECT_EQ(size_t(AnimationClip::kMuscleArenaCapacity), unsized->GetMuscleArena().GetBlockCapacity(0));
    DestroySingleObject(unsized);

    // A damaged size is a hint: the reserve is capped at the object's stored bytes.
    clip->SetMuscleClipSize(0xFFFFFF00u);
    const ByteArray huge = WriteObject(*clip);
    AnimationClip* capped = ReadClip(huge);
    ASSERT_NE(capped->GetMuscleClip(), nullptr);
    // Nearly 4 GB was asked for, but the constant can't take more than the object's own bytes, so
    // their number bounds the reserve.
    EXPECT_EQ(huge.size(), capped->GetMuscleArena().GetBlockCapacity(0));
    DestroySingleObject(capped);
    DestroySingleObject(clip);
}

TEST(AnimationClipTransfer, ReadersAgreeAndTheStreamedConstantSamplesItsCurves)
{
    // Everything read back is compared with this clip, which also goes through the loop itself and
    // so shows that the expectations hold before any transfer.
    AnimationClip* clip = MakeFilledClip();
    const ByteArray stored = WriteObject(*clip);
    TypeTree tree;
    BuildObjectTree(*clip, tree);
    AnimationClip* streamed = ReadClip(stored);
    AnimationClip* safe = ReadClip(stored, true, &tree);
    AnimationClip* swapped = ProduceClip();
    ReadObject(*swapped, WriteObject(*clip, true), true);
    swapped->AwakeFromLoad(kDidLoadFromDisk);
    const StreamedClip& source = clip->GetMuscleClip()->m_Clip->m_StreamedClip;
    // Supplies the sampling state of each clip; the same adapter has to release it.
    KinemoMemoryAdapter heap(kMemAnimation);
    for (AnimationClip* back : {clip, streamed, safe, swapped})
    {
        EXPECT_EQ(1u, back->GetEvents().size());
        EXPECT_EQ("half", back->GetEvents()[0].data);
        ASSERT_EQ(1u, back->GetPositionCurves().size());
        ASSERT_EQ(1u, back->GetRotationCurves().size());
        EXPECT_EQ(std::make_pair(0.0f, 1.0f), back->GetRange());
        const ClipMuscleConstant* constant = back->GetMuscleClip();
        ASSERT_NE(constant, nullptr);
        EXPECT_EQ(1.0f, constant->m_StopTime);
        const StreamedClip& streamedClip = constant->m_Clip->m_StreamedClip;
        ASSERT_EQ(source.dataSize, streamedClip.dataSize);
        // dataSize counts 4-byte words, hence the factor 4.
        EXPECT_EQ(0, std::memcmp(source.data.Get(), streamedClip.data.Get(), source.dataSize * 4));
        // One binding for each of the three streamed curves, the x, y and z of the position; the
        // last is checked to be a float.
        ASSERT_EQ(3u, constant->m_Clip->m_Binding->m_Count);
        EXPECT_EQ(UInt32(kKinemoFloatType), constant->m_Clip->m_Binding->m_ValueArray[2].m_Type);

        // Forward at key times and between them, then back to the start: the curves' values.
        StreamedClipMemory memory;
        ASSERT_TRUE(CreateStreamedClipMemory(streamedClip, memory, heap));
        // A copy, so evaluating it leaves the clip's own curve alone.
        KeyframeCurveVec3 position = back->GetPositionCurves()[0].curve;
        // One memory serves the whole list, so the order matters: the times rise to 2 and then
        // fall to 0.3, which makes the sampler go back. -0.5 and 2 lie outside the curve and must
        // give its end values.
        for (float t : {-0.5f, 0.0f, 0.1f, 0.25f, 0.5f, 0.6f, 0.99f, 1.0f, 2.0f, 0.3f})
        {
            float out[3];
            SampleStreamedClip(streamedClip, memory, t, out);
            const Vector3f expected = position.EvaluateClamp(t);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(expected[c], out[c], 1e-6f) << t << " " << c;
        }
        DestroyStreamedClipMemory(memory, heap);
    }
    // The source clip was part of the loop above but is not in this list; it is destroyed once, on
    // its own.
    for (AnimationClip* back : {streamed, safe, swapped})
        DestroySingleObject(back);
    DestroySingleObject(clip);
}

TEST(AnimationClipTransfer, ADamagedConstantIsDroppedWhileTheCurvesLoad)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*damage)(ClipMuscleConstant&);
    };
    // The filled clip has three curves, so valid curve indices are 0 to 2: 99 is far outside and 3
    // is the first bad one. Each case breaks a single rule, so a missing check shows up under its
    // own name.
    const Case cases[] = {
        {"a key's curve index past the curves", [](ClipMuscleConstant& c) { c.m_Clip->m_StreamedClip.data[2] = 99; }},
        {"a key count past the data", [](ClipMuscleConstant& c) { c.m_Clip->m_StreamedClip.data[1] = 0x00FFFFFF; }},
        {"dense curves without rows", [](ClipMuscleConstant& c) { c.m_Clip->m_DenseClip.m_CurveCount = 2; }},
        {"an index entry past the curves", [](ClipMuscleConstant& c) { c.m_IndexArray[7] = 3; }},
    };
    for (const Case& c : cases)
    {
        AnimationClip* clip = MakeFilledClip();
        // The constant is damaged in memory and then written normally, so the stored bytes are
        // well formed and only their content is wrong.
        c.damage(*clip->GetMuscleConstant());
        const ByteArray stored = WriteObject(*clip);
        TypeTree tree;
        BuildObjectTree(*clip, tree);
        // Both readers must refuse the constant. The streamed one gets the tree too but ReadClip
        // does not use it there.
        for (bool safe : {false, true})
        {
            LogCapture log;
            AnimationClip* back = ReadClip(stored, safe, &tree);
            EXPECT_EQ(nullptr, back->GetMuscleClip()) << c.name;
            EXPECT_EQ(nullptr, back->GetMuscleConstant()) << c.name;
            // Exactly one line per load, naming the clip "Walk", the name MakeFilledClip gives it.
            EXPECT_EQ(1, CountLines(log, "Animation Clip Walk has a damaged muscle clip")) << c.name;
            ASSERT_EQ(1u, back->GetPositionCurves().size()) << c.name;
            EXPECT_EQ(3, back->GetPositionCurves()[0].curve.GetKeyCount()) << c.name;
            EXPECT_EQ(1u, back->GetEvents().size()) << "the fields after the constant still load: " << c.name;
            // Writing it again gives a default constant, not the damaged one.
            const ByteArray again = WriteObject(*back);
            // Read back without a tree: had the writer left the constant out, the fields behind it
            // would be misplaced.
            AnimationClip* rewritten = ReadClip(again);
            EXPECT_NE(nullptr, rewritten->GetMuscleConstant());
            EXPECT_EQ(nullptr, rewritten->GetMuscleClip()) << "a default constant holds no curve";
            DestroySingleObject(rewritten);
            DestroySingleObject(back);
        }
        DestroySingleObject(clip);
    }
}

TEST(AnimationClipTransfer, HugeStoredCountsFailWithNothingAllocated)
{
    AnimationClip* clip = RotationClip(0.0f);
    // Uncompressed, so the curves are stored plainly and the word at this offset holds their real
    // count of 2, ready to be overwritten.
    clip->SetCompressed(false);
    ByteArray stored = WriteObject(*clip);
    // 268,435,456 records, far more than the few stored bytes can hold.
    const uint32_t huge = 0x10000000u;
    std::memcpy(&stored[RotationCountOffset(stored)], &huge, 4);
    LogCapture log;
    AnimationClip* back = ReadClip(stored);
    EXPECT_FALSE(log.Lines().empty());
    EXPECT_TRUE(back->GetRotationCurves().empty());
    // Zero capacity, and not just zero size, shows that the count was refused before memory was
    // taken for it.
    EXPECT_EQ(0u, back->GetRotationCurves().capacity());
    DestroySingleObject(back);
    DestroySingleObject(clip);
}

TEST(AnimationClipTransfer, ScriptReferencesOfAnotherClassReadAsNone)
{
    Object* animator = Object::Produce(CLASS_Animator);
    Object* script = Object::Produce(CLASS_MonoScript);
    // Script references are stored as instance IDs, so both objects need one before a curve can
    // refer to them.
    Object::AllocateAndAssignInstanceID(animator);
    Object::AllocateAndAssignInstanceID(script);
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    AnimationCurve line;
    line.AddKey(KeyframeFloat(0, 1));
    // The three curves share path, class and attribute; the script alone keeps them apart, so they
    // make three records, stored in this order.
    clip->SetCurve("", CLASS_MonoBehaviour, PPtr<MonoScript>(animator->GetInstanceID()), "speed", &line);
    clip->SetCurve("", CLASS_MonoBehaviour, PPtr<MonoScript>(script->GetInstanceID()), "speed", &line);
    // No object has this ID, so its class can't be checked. Such a reference is kept, unlike one
    // to an existing object of the wrong class.
    clip->SetCurve("", CLASS_MonoBehaviour, PPtr<MonoScript>(-1000000), "speed", &line);
    AnimationClip* back = ReadClip(WriteObject(*clip));
    ASSERT_EQ(3u, back->GetFloatCurves().size());
    EXPECT_TRUE(back->GetFloatCurves()[0].script.IsNull()) << "an animator is no script";
    EXPECT_EQ(script->GetInstanceID(), back->GetFloatCurves()[1].script.GetInstanceID());
    EXPECT_EQ(-1000000, back->GetFloatCurves()[2].script.GetInstanceID()) << "a missing object stays as stored";
    DestroySingleObject(back);
    DestroySingleObject(clip);
    DestroySingleObject(script);
    DestroySingleObject(animator);
    // Every object left registered is alive (under the address sanitizer a freed one would show).
    std::vector<Object*> all;
    // Visits every registered object after the four are destroyed; an entry left behind by one of
    // them would be touched here.
    Object::FindObjectsOfType(CLASS_Object, &all);
    for (Object* o : all)
        EXPECT_NE(0, o->GetInstanceID());
}

TEST(AnimationClipTransfer, ListsReadToTheirStoredSizeAndOrder)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    for (float t : {3.0f, 1.0f, 2.0f})
    {
        AnimationEvent e;
        e.time = t;
        // Pushed straight into the list, because AddEvent would sort by time and the stored order
        // could not be told from a sorted one.
        clip->GetEvents().push_back(e);
    }
    const ByteArray stored = WriteObject(*clip);
    AnimationClip* back = ProduceClip();
    // The target starts with more elements than are stored, ten events against three and four
    // position curves against none, so the read has to shrink both lists.
    back->GetEvents().resize(10);
    back->GetPositionCurves().resize(4);
    ReadObject(*back, stored);
    ASSERT_EQ(3u, back->GetEvents().size());
    // Capacity 3 and not 10: the old storage is replaced by one of the exact size. With nothing
    // stored, as for the position curves, it is given up completely.
    EXPECT_EQ(3u, back->GetEvents().capacity());
    EXPECT_EQ(0u, back->GetPositionCurves().capacity());
    const float order[] = {3.0f, 1.0f, 2.0f};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(order[i], back->GetEvents()[size_t(i)].time) << "stored order is kept";
    DestroySingleObject(back);
    DestroySingleObject(clip);
}

TEST(AnimationClipTransfer, AnOlderLayoutWithoutAMuscleClipLoadsQuietly)
{
    // Has no events, so the stored object ends with the constant followed by the 4-byte event
    // count of 0. The cut below depends on that.
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    clip->SetWrapMode(8);
    const ByteArray stored = WriteObject(*clip);
    TypeTree tree;
    BuildObjectTree(*clip, tree);
    // The older layout: the tree without the field, the bytes without the default constant (1688
    // bytes before the empty event list's count).
    const size_t constantBytes = 1688;
    // The sizes are unsigned, so a shorter object would wrap around in the subtraction below.
    ASSERT_GT(stored.size(), constantBytes + 4);
    ByteArray older(kMemAnimation);
    // Keeps all bytes before the constant; the loop then adds the last four, the event count, so
    // only the constant is missing.
    older.assign(stored.data(), stored.data() + stored.size() - (constantBytes + 4));
    for (size_t i = stored.size() - 4; i < stored.size(); ++i)
        older.push_back(stored[i]);
    for (auto it = tree.m_Children.begin(); it != tree.m_Children.end(); ++it)
        if (it->m_Name == "m_MuscleClip")
        {
            // Erasing invalidates the iterator, so the loop must stop at once.
            tree.m_Children.erase(it);
            break;
        }
    ASSERT_EQ(nullptr, FindNodeByFieldPath(tree, "m_MuscleClip"));
    LogCapture log;
    // Only the safe reader can load this layout, as it follows the stored tree; the streamed one
    // would take the event count for the start of the constant.
    AnimationClip* back = ReadClip(older, true, &tree);
    // A field absent from the tree is normal for old data, unlike a damaged constant, and must not
    // log anything.
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
    EXPECT_EQ(8, back->GetWrapMode());
    EXPECT_EQ(nullptr, back->GetMuscleClip());
    DestroySingleObject(back);
    DestroySingleObject(clip);
}
