// Damaged stored clips: the filled clip (curves, an event, a streamed muscle constant) and a
// compressed one are fed damaged stored forms through both readers; each copy's range, curves
// and, when it kept one, its muscle constant are walked by the sampler over a table of times.
// AddressSanitizer runs catch a read off the data; each rejected constant is logged once, and a
// kept one's curve count is bounded by its binding, so the sampler's state is sized from the data.
#include <cmath>
#include <limits>
#include "Tests/Animation/AnimationClipTestSupport.h"
#include "Tests/Serialize/StoredBytesMutator.h"
#include "Tests/Utilities/LogCapture.h"

namespace StoredClipFuzzTests
{
const float kClipProbeTimes[] = {-std::numeric_limits<float>::infinity(), -1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 3.0f, 1e30f,
                                 std::numeric_limits<float>::infinity(), 0.1f};

int CountRejections(const LogCapture& log)
{
    int n = 0;
    for (const CapturedLine& line : log.Lines())
        n += line.text.find("has a damaged muscle clip") != std::string::npos;
    return n;
}

void ProbeClip(Object& object, const LogCapture& log, int& rejectionsSeen)
{
    AnimationClip& clip = static_cast<AnimationClip&>(object);
    const int rejections = CountRejections(log);
    EXPECT_LE(rejections - rejectionsSeen, 1) << "a rejected constant is logged once";
    rejectionsSeen = rejections;
    clip.GetRange();
    for (QuaternionCurve& c : clip.GetRotationCurves())
        for (float t : kClipProbeTimes)
            c.curve.Evaluate(t);
    for (Vector3Curve& c : clip.GetPositionCurves())
        for (float t : kClipProbeTimes)
            c.curve.EvaluateClamp(t);
    const ClipMuscleConstant* constant = clip.GetMuscleClip();
    if (constant == nullptr)
        return;
    const StreamedClip& streamed = constant->m_Clip->m_StreamedClip;
    KinemoMemoryAdapter heap(kMemAnimation);
    StreamedClipMemory memory;
    if (!CreateStreamedClipMemory(streamed, memory, heap))
        return;
    std::vector<float> out(streamed.curveCount + 1);
    for (float t : kClipProbeTimes)
        SampleStreamedClip(streamed, memory, t, out.data());
    DestroyStreamedClipMemory(memory, heap);
}
}  // namespace StoredClipFuzzTests

using namespace StoredClipFuzzTests;

TEST(StoredClipFuzz, DamagedClipsLoadAndSampleInsideTheirData)
{
    LogCapture log;  // damaged inputs log by design
    int rejectionsSeen = 0;
    AnimationClip* clip = MakeFilledClip();
    ProbeStoredObject(*clip, [&](Object& o) { ProbeClip(o, log, rejectionsSeen); }, 300, 114);
    clip->SetCompressed(true);
    ProbeStoredObject(*clip, [&](Object& o) { ProbeClip(o, log, rejectionsSeen); }, 150, 1140);
    DestroySingleObject(clip);
}
