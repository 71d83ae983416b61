// AnimationClip editing and lifecycle: the range and its cache, SetCurve's branches and messages,
// events in time order, clearing, the users' messages and the destruction order, the clip's wrap
// mode for the scripting host, and curve copies over a time range.
#include <cmath>
#include "Runtime/Animation/AnimationClipUtility.h"
#include "Runtime/Animation/AnimationScriptingServices.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Scripting/ScriptingAnimationServices.h"
#include "Tests/Animation/AnimationClipTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace AnimationClipTests
{
AnimationCurve Line(float t0, float v0, float t1, float v1)
{
    AnimationCurve curve;
    curve.AddKey(KeyframeFloat(t0, v0));
    curve.AddKey(KeyframeFloat(t1, v1));
    return curve;
}

AnimationEvent EventAt(float time, const char* name)
{
    AnimationEvent e;
    e.time = time;
    e.functionName = name;
    return e;
}

// The null script reference, for curves that belong to no script. SetCurve also compares it when
// it looks for an existing float curve.
const PPtr<MonoScript> kNoScript;
}  // namespace AnimationClipTests

using namespace AnimationClipTests;

TEST(AnimationClip, RangeCoversCurvesAndEventsAndIsCached)
{
    // Without awakening nothing has computed the range, so the cache still gives 0 to 0 instead of
    // the 0 to 1 of an awoken empty clip.
    AnimationClip* fresh = ProduceClip();
    EXPECT_EQ(std::make_pair(0.0f, 0.0f), fresh->GetRange()) << "never awakened nor modified";
    DestroySingleObject(fresh);

    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), clip->GetRange()) << "no curves, no events";
    // A single event gives a range of zero length at its own time; the 0 to 1 fallback no longer
    // takes part.
    clip->AddEvent(EventAt(2.0f, "Only"));
    EXPECT_EQ(std::make_pair(2.0f, 2.0f), clip->GetRange());
    // The line runs from -0.5 to 1.5 and the event lies at 2, so the joint range takes its start
    // from the curves and its end from the event.
    const AnimationCurve line = Line(-0.5f, 0, 1.5f, 1);
    clip->SetCurve("Arm", CLASS_Transform, kNoScript, "m_LocalScale.y", &line);
    clip->SetCurve("", CLASS_MeshRenderer, kNoScript, "m_Enabled", &line);
    EXPECT_EQ(std::make_pair(-0.5f, 2.0f), clip->GetRange());
    // The range is kept until the clip changes: edits behind the clip's back are not seen.
    clip->GetFloatCurves()[0].curve.AddKey(KeyframeFloat(7.0f, 0.0f));
    EXPECT_EQ(std::make_pair(-0.5f, 2.0f), clip->GetRange());
    // Drops the cached range, so the key added at 7 now counts.
    clip->NotifyModified();
    EXPECT_EQ(std::make_pair(-0.5f, 7.0f), clip->GetRange());
    // With the curves gone, both -0.5 and 7 must leave the range, and the event at 2 alone decides
    // it again.
    clip->ClearCurves();
    EXPECT_EQ(1u, clip->GetEvents().size()) << "clearing keeps the events";
    EXPECT_EQ(std::make_pair(2.0f, 2.0f), clip->GetRange());
    DestroySingleObject(clip);
}

TEST(AnimationClip, SetCurveFillsRemovesAndRefusesAsTheBranchSays)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    const AnimationCurve x = Line(0, 0.1f, 1, 0.2f), w = Line(0, 1, 1, 0.9f);
    clip->SetCurve("Arm", CLASS_Transform, kNoScript, "m_LocalRotation.x", &x);
    // The property is accepted with or without its m_ prefix. Both lines have keys at 0 and 1, so
    // the components merge into two quaternion keys and not four.
    clip->SetCurve("Arm", CLASS_Transform, kNoScript, "localRotation.w", &w);
    ASSERT_EQ(1u, clip->GetRotationCurves().size()) << "both components fill one record";
    const KeyframeCurveQuat& q = clip->GetRotationCurves()[0].curve;
    ASSERT_EQ(2, q.GetKeyCount());
    // Key 1 takes x = 0.2 from the first line and w = 0.9 from the second; y was never given a
    // curve and stays 0.
    EXPECT_EQ(0.2f, q.GetKey(1).value.x);
    EXPECT_EQ(0.9f, q.GetKey(1).value.w);
    EXPECT_EQ(0.0f, q.GetKey(1).value.y);

    clip->SetCurve("Arm", CLASS_Transform, kNoScript, "m_LocalPosition.z", &x);
    {
        LogCapture log;
        // A null curve asks for removal. One component of a vector record can't be taken out
        // alone, so the call logs an error and leaves the record, which holds only z here.
        clip->SetCurve("Arm", CLASS_Transform, kNoScript, "localPosition.x", nullptr);
        EXPECT_TRUE(log.Contains("Can't remove individual position animation curve localPosition.x you must remove the "
                                 "entire animation curve with m_LocalPosition."));
        EXPECT_EQ(1u, clip->GetPositionCurves().size()) << "nothing removed";
        log.Clear();
        clip->SetCurve("Arm", CLASS_Transform, kNoScript, "m_LocalRotation.y", nullptr);
        EXPECT_TRUE(log.Contains("Can't remove individual animation rotation curve m_LocalRotation.y you must remove the "
                                 "entire animation curve with m_LocalRotation."));
        log.Clear();
        // No scale record exists at this point, yet the message still comes: the refusal depends
        // on the property name and not on what is stored.
        clip->SetCurve("Arm", CLASS_Transform, kNoScript, "m_LocalScale.y", nullptr);
        EXPECT_TRUE(log.Contains("Can't remove individual scale animation curve m_LocalScale.y you must remove the entire "
                                 "animation curve with m_LocalScale."));
    }
    clip->SetCurve("Arm", CLASS_Transform, kNoScript, "localPosition", nullptr);
    EXPECT_TRUE(clip->GetPositionCurves().empty()) << "the full name removes the record";

    {
        LogCapture log;
        // The record is appended before the missing component is noticed. It is the only scale
        // record, because the earlier scale call added none.
        clip->SetCurve("Leg", CLASS_Transform, kNoScript, "m_LocalScale", &x);
        EXPECT_TRUE(log.Contains("Can't assign curve because m_LocalScale is not a valid Transform property."));
        ASSERT_EQ(1u, clip->GetScaleCurves().size()) << "the appended record stays";
        EXPECT_EQ(0, clip->GetScaleCurves()[0].curve.GetKeyCount()) << "and stays empty";
        log.Clear();
        // Class -1 is no Component, so the call is refused before a record is appended and the
        // float curves stay empty.
        clip->SetCurve("Leg", -1, kNoScript, "m_Intensity", &x);
        EXPECT_TRUE(log.Contains("Can't assign curve because the type does not inherit from Component."));
    }
    EXPECT_TRUE(clip->GetFloatCurves().empty());

    // Other Transform properties are float curves, matched by class, path, attribute and script.
    clip->SetCurve("Arm", CLASS_Transform, kNoScript, "m_Enabled", &x);
    // Same class, path, attribute and script as the call before, so the curve is replaced: the
    // first key's value goes from 0.1 to 1.
    clip->SetCurve("Arm", CLASS_Transform, kNoScript, "m_Enabled", &w);
    ASSERT_EQ(1u, clip->GetFloatCurves().size());
    EXPECT_EQ(1.0f, clip->GetFloatCurves()[0].curve.GetKey(0).value) << "replaced";
    // Only the script differs from the stored curve, which is enough for the removal to find
    // nothing.
    clip->SetCurve("Arm", CLASS_Transform, PPtr<MonoScript>(42), "m_Enabled", nullptr);
    EXPECT_EQ(1u, clip->GetFloatCurves().size()) << "another script matches nothing";
    clip->SetCurve("Arm", CLASS_Transform, kNoScript, "m_Enabled", nullptr);
    EXPECT_TRUE(clip->GetFloatCurves().empty());
    DestroySingleObject(clip);
}

TEST(AnimationClip, EventsKeepTimeOrderWithTheLaterAddedFirstAmongEqualTimes)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    // The list grows as B, then A B, then A C B, then A C B D: a new event goes in front of the
    // first one whose time is not smaller than its own.
    clip->AddEvent(EventAt(1.0f, "B"));
    clip->AddEvent(EventAt(0.5f, "A"));
    clip->AddEvent(EventAt(1.0f, "C"));
    clip->AddEvent(EventAt(3.0f, "D"));
    const char* expected[] = {"A", "C", "B", "D"};
    ASSERT_EQ(4u, clip->GetEvents().size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], clip->GetEvents()[size_t(i)].functionName) << i;
    DestroySingleObject(clip);
}

TEST(AnimationClip, UsersHearOfChangesAndOfTheDestructionInOrder)
{
    ClipEventRecorder recorder;
    AnimationClip* clip = MakeFilledClip();
    ASSERT_NE(clip->GetMuscleConstant(), nullptr);
    ClipTestUser user(*clip);
    // Building and filling the clip may already have logged entries; clearing leaves just those of
    // the next step.
    ClipEventLog().clear();
    clip->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ((std::vector<std::string>{"message", "modified"}), ClipEventLog());
    ClipEventLog().clear();
    const AnimationCurve line = Line(0, 0, 1, 1);
    clip->SetCurve("", CLASS_Transform, kNoScript, "m_LocalScale.x", &line);
    // SetCurve accounts for "message" and the first "modified"; the continuity pass adds only the
    // second "modified".
    clip->EnsureQuaternionContinuity();
    EXPECT_EQ((std::vector<std::string>{"message", "modified", "modified"}), ClipEventLog())
        << "the continuity pass sends no message";
    ClipEventLog().clear();
    // The callback with null comes first, then the muscle constant is released, and only then are
    // the users told. A user reacting to the message therefore can't reach the constant any more.
    DestroyClipRecorded(clip);
    EXPECT_EQ((std::vector<std::string>{"destroyed", "message, constant gone"}), ClipEventLog());
    EXPECT_FALSE(user.handle.IsLinked()) << "the clip's list let go of its users";
}

TEST(AnimationClip, TheScriptingHostReadsTheClipsWrapMode)
{
    // The service table is shared by the whole process, so the copy taken here is put back at the
    // end for the tests that follow.
    const ScriptingAnimationServices saved = GetScriptingAnimationServices();
    InstallAnimationScriptingServices();
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    clip->SetWrapMode(4);
    ASSERT_NE(GetScriptingAnimationServices().getClipWrapMode, nullptr);
    EXPECT_EQ(4, GetScriptingAnimationServices().getClipWrapMode(*clip));
    // An object that is no clip gives 0, so the service checks the type before it reads a wrap
    // mode.
    Object* other = Object::Produce(CLASS_Animator);
    EXPECT_EQ(0, GetScriptingAnimationServices().getClipWrapMode(*other));
    DestroySingleObject(other);
    DestroySingleObject(clip);
    SetScriptingAnimationServices(saved);
}

TEST(AnimationClip, CurvesCopiedOverARangeStartAtZeroAndClamp)
{
    AnimationClip* source = CreateObjectFromCode<AnimationClip>();
    AnimationClip* part = CreateObjectFromCode<AnimationClip>();
    // Ten samples a second make one sample 0.1 long, which the looped copy below relies on.
    source->SetSampleRate(10.0f);
    // Each key's value equals its time, so a copied value shows which source time it came from.
    AnimationCurve ramp;
    for (int i = 0; i <= 4; ++i)
        ramp.AddKey(KeyframeFloat(float(i), float(i)));
    // Ends at 0.0001, well before the copied range starts at 1, so the cut leaves it no keys.
    const AnimationCurve constant = Line(0, 5, 0.0001f, 5);
    source->SetCurve("Arm", CLASS_Transform, kNoScript, "m_LocalPosition.x", &ramp);
    source->SetCurve("Arm", CLASS_Transform, kNoScript, "m_LocalRotation.w", &ramp);
    source->SetCurve("Arm", CLASS_MeshRenderer, kNoScript, "m_Enabled", &ramp);
    source->SetCurve("Leg", CLASS_MeshRenderer, kNoScript, "m_Enabled", &constant);
    // The bounds are given in reverse and still select 1 to 3. The keys at 1, 2 and 3 move to 0, 1
    // and 2 and keep their values.
    CopyAnimationClipCurves(*source, *part, 3.0f, 1.0f, false);
    ASSERT_EQ(1u, part->GetPositionCurves().size());
    ASSERT_EQ(1u, part->GetRotationCurves().size());
    ASSERT_EQ(1u, part->GetFloatCurves().size()) << "a curve the cut leaves empty is not copied";
    const FloatCurve& copied = part->GetFloatCurves()[0];
    EXPECT_EQ("Arm", copied.path);
    EXPECT_EQ("m_Enabled", copied.attribute);
    EXPECT_EQ(CLASS_MeshRenderer, copied.classID);
    ASSERT_EQ(3, copied.curve.GetKeyCount());
    EXPECT_EQ(0.0f, copied.curve.GetKey(0).time);
    EXPECT_EQ(1.0f, copied.curve.GetKey(0).value);
    EXPECT_EQ(2.0f, copied.curve.GetKey(2).time);
    EXPECT_EQ(8, copied.curve.GetPostInfinity()) << "clamped";

    // The target is not cleared first, so this copy appends a second position record, read at
    // index 1.
    CopyAnimationClipCurves(*source, *part, 1.0f, 3.0f, true);
    const KeyframeCurveVec3& looped = part->GetPositionCurves()[1].curve;
    // Three keys from the range plus a closing key that repeats the first value one sample past
    // the end: 2 + 0.1 = 2.1.
    ASSERT_EQ(4, looped.GetKeyCount());
    EXPECT_FLOAT_EQ(2.1f, looped.GetKey(3).time) << "one sample after the end";
    EXPECT_EQ(looped.GetKey(0).value.x, looped.GetKey(3).value.x);
    DestroySingleObject(source);
    DestroySingleObject(part);
}
