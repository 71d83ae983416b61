// Compressed rotation curves: time steps in hundredths, slopes stored once when they agree, and
// records whose counts do not fit their keys.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Filters/Mesh/CompressedAnimationCurve.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Compresses small rotation curves into packed integer vectors, unpacks them and compares times,
// values and slopes within the error of the packing. The curves are built from a list of times,
// with values and slopes derived from the key's position in the list. Damaged copies of a sound
// record are then decompressed, which has to fail with a log message and leave the target curve as
// it was.
QuaternionCurve Curve(const std::vector<float>& times)
{
    QuaternionCurve curve;
    curve.path = "Root/Arm";
    curve.curve.SetPreInfinity(2);
    curve.curve.SetPostInfinity(8);
    for (size_t i = 0; i < times.size(); ++i)
    {
        KeyframeCurveQuat::Keyframe key;
        key.time = times[i];
        // Both rotations have unit length (0.6 * 0.6 + 0.8 * 0.8 = 1), and alternating them makes
        // swapped neighbours show up.
        key.value = i % 2 ? Quaternionf(0, 0.6f, 0, 0.8f) : Quaternionf(0, 0, 0, 1);
        // Equal in and out slopes are what lets a record store them once. For three keys x runs 0,
        // 0.5, 1, so all components lie in -1 .. 1.
        key.inSlope = key.outSlope = Quaternionf(0.5f * float(i), -1, 0, 1);
        curve.curve.GetKeys().push_back(key);
    }
    return curve;
}

std::vector<UInt32> Ints(const PackedIntVector& v)
{
    // UnpackInts gets a bare pointer, so the output must already have room for every item.
    std::vector<UInt32> out(v.m_NumItems);
    UnpackInts(v, out.data());
    return out;
}
}  // namespace

TEST(CompressedAnimationCurve, TimeKeysAreStepsInHundredths)
{
    struct Case
    {
        std::vector<float> times;
        std::vector<UInt32> items;
        std::vector<float> back;
    };
    // Each item is the distance to the previous key: 1.25 - 0.5 = 0.75 is stored as 75.
    // Decompression adds the steps up from 0, so the start offset is lost.
    const Case cases[] = {
        { { 0, 0.5f, 1.25f }, { 0, 50, 75 }, { 0, 0.5f, 1.25f } },
        // Negative times: measured from the earliest, which comes back at 0.
        { { -0.5f, 0, 1 }, { 0, 50, 100 }, { 0, 0.5f, 1.5f } },
        { {}, {}, {} },
    };
    for (const Case& c : cases)
    {
        CompressedAnimationCurve record;
        const QuaternionCurve curve = Curve(c.times);
        record.CompressTimeKeys(curve.curve.GetKeys());
        EXPECT_EQ(c.items, Ints(record.m_Times));
        // The container starts empty and is sized by the record; zero items count as success.
        KeyframeCurveQuat::KeyframeContainer keys(kMemAnimation);
        ASSERT_TRUE(record.DecompressTimeKeys(keys));
        ASSERT_EQ(c.back.size(), keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_FLOAT_EQ(c.back[i], keys[i].time) << i;
    }
}

TEST(CompressedAnimationCurve, RotationCurvesComeBackWithTheirSlopes)
{
    QuaternionCurve curve = Curve({ 0, 0.25f, 1 });
    for (bool differing : { false, true })
    {
        // The edit stays in the shared curve, so the pass with equal slopes has to run first.
        if (differing)
            curve.curve.GetKeys()[1].outSlope = Quaternionf(1, 1, 1, 1);
        CompressedAnimationCurve record;
        record.CompressQuatCurve(curve);
        // Three keys * 4 components = 12. One differing key is enough to store out slopes for all
        // keys, giving 24.
        EXPECT_EQ(differing ? 24u : 12u, record.m_Slopes.m_NumItems);
        EXPECT_EQ(6, record.m_Slopes.m_BitSize);
        // Rotations are counted whole, not per component.
        EXPECT_EQ(3u, record.m_Values.m_NumItems);

        QuaternionCurve back;
        ASSERT_TRUE(record.DecompressQuatCurve(back));
        EXPECT_EQ("Root/Arm", back.path);
        EXPECT_EQ(2, back.curve.GetPreInfinity());
        EXPECT_EQ(8, back.curve.GetPostInfinity());
        ASSERT_EQ(3u, back.curve.GetKeys().size());
        EXPECT_FLOAT_EQ(0.25f, back.curve.GetKeys()[1].time);
        // Slopes span -1 .. 1 (or 1 more with the differing key) in 63 steps.
        const float step = 2.0f / 63.0f;
        for (size_t i = 0; i < 3; ++i)
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_NEAR(curve.curve.GetKeys()[i].value[c], back.curve.GetKeys()[i].value[c], 4e-3) << i << " " << c;
                EXPECT_NEAR(curve.curve.GetKeys()[i].inSlope[c], back.curve.GetKeys()[i].inSlope[c], step) << i << " " << c;
                EXPECT_NEAR(curve.curve.GetKeys()[i].outSlope[c], back.curve.GetKeys()[i].outSlope[c], step) << i << " " << c;
            }
    }
}

TEST(CompressedAnimationCurve, CountsThatDoNotFitTheKeysAreRefused)
{
    CompressedAnimationCurve sound;
    // With two keys, 8 or 16 slope items are valid. Six is neither, while 16 has a valid count but
    // only the bytes of 8. Rotations take 4 bytes each, so 7 bytes fall short of two.
    sound.CompressQuatCurve(Curve({ 0, 1 }));
    const struct
    {
        const char* name;
        void (*corrupt)(CompressedAnimationCurve&);
    } cases[] = {
        { "more rotations than keys", [](CompressedAnimationCurve& r) { r.m_Values.m_NumItems = 3; r.m_Values.m_Data.resize_initialized(12); } },
        { "rotation bytes short", [](CompressedAnimationCurve& r) { r.m_Values.m_Data.resize_uninitialized(7); } },
        { "slopes of neither 4 nor 8 per key", [](CompressedAnimationCurve& r) { r.m_Slopes.m_NumItems = 6; } },
        { "slope bytes short", [](CompressedAnimationCurve& r) { r.m_Slopes.m_NumItems = 16; } },
        { "time width 33", [](CompressedAnimationCurve& r) { r.m_Times.m_BitSize = 33; } },
    };
    for (const auto& c : cases)
    {
        CompressedAnimationCurve record = sound;
        c.corrupt(record);
        // The key at time 5 appears in no record, so a write made before the refusal would show.
        QuaternionCurve curve = Curve({ 5 });
        LogCapture log;
        EXPECT_FALSE(record.DecompressQuatCurve(curve)) << c.name;
        EXPECT_TRUE(log.Contains("Compressed rotation curve 'Root/Arm' is corrupt")) << c.name;
        ASSERT_EQ(1u, curve.curve.GetKeys().size()) << c.name;
        EXPECT_EQ(5.0f, curve.curve.GetKeys()[0].time) << c.name;
    }
}
