// Damaged stored curves: an asset holding a float, a position and a rotation curve is fed damaged
// stored forms through both readers, and every curve is evaluated over a table of times by every
// evaluator and searched and cut as clips do; AddressSanitizer runs catch a read off the keys.
// Also: a truncated curve loads empty with the reader's error while the fields after it keep
// their values.
#include <cmath>
#include <limits>
#include "Runtime/Animation/CurveUtility.h"
#include "Tests/Animation/CurveTestSupport.h"
#include "Tests/Serialize/StoredBytesMutator.h"
#include "Tests/Utilities/LogCapture.h"

using CurveTestClasses::TextAsset;

namespace
{
const float kProbeTimes[] = { -std::numeric_limits<float>::infinity(), -1e30f, -3.0f, -0.5f, 0.0f, 0.25f, 0.5f, 1.0f,
                              1.75f, 2.0f, 3.5f, 1e30f, std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN() };

template<class T>
void ProbeCurve(KeyframeCurve<T>& curve)
{
    const int count = curve.GetKeyCount();
    for (float t : kProbeTimes)
    {
        curve.Evaluate(t);
        curve.EvaluateClamp(t);
        curve.EvaluateWithoutCache(t);
        curve.WrapTime(t);
        for (int which : { 0, 1 })
            if (count > 0)
            {
                EXPECT_GE(curve.GetCache(which).index, 0);
                EXPECT_LT(curve.GetCache(which).index, count);
            }
        int hint = count;
        const int index = curve.FindIndex(hint, t);
        if (count >= 2)
        {
            EXPECT_GE(index, 0);
            EXPECT_LE(index, count - 2);
        }
        else
            EXPECT_EQ(-1, index);
        InterpolateKeyframe(curve, t);
        FindClosestKeyIndex(curve, t);
    }
    KeyframeCurve<T> cut;
    CutCurve(curve, cut, 0.25f, 1.75f);
    cut.EvaluateClamp(0.5f);
}

TextAsset* MakeCurveAsset()
{
    TextAsset* asset = static_cast<TextAsset*>(Object::Produce(TextAsset::GetClassIDStatic()));
    asset->Reset();
    const float times[] = { 0.0f, 0.5f, 1.0f, 2.0f };
    for (int i = 0; i < 4; ++i)
    {
        KeyframeFloat f(times[i], float(i));
        f.inSlope = f.outSlope = i == 1 ? std::numeric_limits<float>::infinity() : 0.5f;
        asset->m_Float.AddKey(f);
        asset->m_Position.AddKey(TestKey<Vector3f>(times[i], float(i), 1.0f, -1.0f));
        asset->m_Rotation.AddKey(TestKey<Quaternionf>(times[i], float(i) * 0.25f, 0.5f, 0.5f));
    }
    asset->m_Float.SetPreInfinity(2);
    asset->m_Float.SetPostInfinity(4);
    asset->m_Position.SetPostInfinity(2);
    asset->m_Rotation.SetPreInfinity(4);
    asset->m_After = 0x5A5A;
    return asset;
}
}  // namespace

TEST(StoredCurveFuzz, DamagedCurvesLoadAndEvaluateOnTheirKeys)
{
    LogCapture quiet;  // damaged inputs log by design
    TextAsset* asset = MakeCurveAsset();
    ProbeStoredObject(*asset, [](Object& o) {
        TextAsset& a = static_cast<TextAsset&>(o);
        ProbeCurve(a.m_Float);
        ProbeCurve(a.m_Position);
        ProbeCurve(a.m_Rotation);
        a.m_Float.MoveKey(0, KeyframeFloat(0.75f, 1.0f));
    }, 400, 112);
    DestroySingleObject(asset);
}

TEST(StoredCurveFuzz, ATruncatedCurveLoadsEmptyAndNothingIsReadOutOfStep)
{
    TextAsset* asset = MakeCurveAsset();
    const ByteArray stored = WriteObject(*asset);
    TypeTree tree;
    BuildObjectTree(*asset, tree);
    // The position curve's count follows the name and the float curve (4 keys of 16 bytes).
    uint32_t nameLength = 0;
    std::memcpy(&nameLength, &stored[0], 4);
    const size_t at = ((4 + nameLength + 3) & ~size_t(3)) + 4 + 4 * 16 + 8;
    uint32_t count = 0;
    std::memcpy(&count, &stored[at], 4);
    ASSERT_EQ(4u, count) << "the position curve's key count";

    ByteArray tooMany = stored;
    const uint32_t thousand = 1000;
    std::memcpy(&tooMany[at], &thousand, 4);
    ByteArray truncated = stored;
    truncated.resize_uninitialized(at + 4 + 2 * 40 + 7);  // inside the third key
    for (const ByteArray* damaged : { &tooMany, &truncated })
        for (bool safe : { false, true })
        {
            TextAsset* read = static_cast<TextAsset*>(Object::Produce(TextAsset::GetClassIDStatic()));
            {
                LogCapture log;
                ReadDamaged(*read, safe, tree, *damaged);
                EXPECT_FALSE(log.Lines().empty()) << "the reader reports the damage";
            }
            EXPECT_EQ(4, read->m_Float.GetKeyCount()) << "the curve before it is whole";
            EXPECT_EQ(0, read->m_Position.GetKeyCount());
            EXPECT_EQ(0u, read->m_Position.GetKeys().capacity()) << "nothing allocated";
            EXPECT_EQ(Vector3f::zero, read->m_Position.EvaluateClamp(1.0f));
            if (safe)
            {
                // The fields after it are left as they were, not filled from the keys' bytes.
                EXPECT_EQ(0, read->m_Rotation.GetKeyCount());
                EXPECT_EQ(0, read->m_After);
            }
            DestroySingleObject(read);
        }
    DestroySingleObject(asset);
}
