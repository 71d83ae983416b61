// Clips for data folders: curves, an event and a streamed muscle constant built from the curves.
#include "Tools/DataFolderBuilder/AnimationClipFiller.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/kinemo/NameHashing.h"
#include "Tools/KinemoBuilders/BoundAnimator.h"
#include "Tools/KinemoBuilders/KinemoBlobMeasure.h"

namespace
{
// Turns float curves and linear clip descriptions into the editor curves and muscle constants of
// animation clips. Curves become ClipFillerKey records, which are sorted by time, grouped into
// frames and packed into 32-bit words; the sway and humanoid clips go through a LinearClipDesc
// instead. Both ways clear the clip's old constant first, build the new one in the clip's own
// arena and measure its size at the end. The order matters, since the records live in that arena
// and the size covers all that the constant refers to.
struct ClipFillerKey
{
    float time;
    UInt32 curve;
    float coeff[4];
};

// Copies the bits and does not convert the value: 1.0f becomes 0x3F800000. memcpy avoids the
// undefined behaviour of reading a float through an integer pointer.
UInt32 ClipFillerFloatWord(float f)
{
    UInt32 w;
    std::memcpy(&w, &f, sizeof(w));
    return w;
}

// A curve through the points whose slopes are the neighbours' quotients (straight on straight data).
AnimationCurve ClipFillerCurveThrough(const float* times, const float* values, int count)
{
    AnimationCurve curve;
    for (int i = 0; i < count; ++i)
        curve.AddKey(KeyframeFloat(times[i], values[i]));
    // Slopes need both neighbours, so they are set in a second pass once all keys exist. An end
    // key uses itself for the missing neighbour, which gives a one-sided slope. For the values 0,
    // 0.5, 1 at times 0, 0.5, 1 the middle is (1 - 0) / (1 - 0) = 1 and the first is 0.5 / 0.5 =
    // 1. A single key has dt 0 and gets slope 0.
    for (int i = 0; i < count; ++i)
    {
        KeyframeFloat& key = curve.GetKey(i);
        const int l = i > 0 ? i - 1 : i, r = i + 1 < count ? i + 1 : i;
        const float dt = curve.GetKey(r).time - curve.GetKey(l).time;
        key.inSlope = key.outSlope = dt > 0.0f ? (curve.GetKey(r).value - curve.GetKey(l).value) / dt : 0.0f;
    }
    // The slopes were written through references to the keys, so the curve has to be told that
    // anything cached from them is stale.
    curve.InvalidateCache();
    return curve;
}
}  // namespace

bool BuildStreamedClip(const AnimationCurve* curves, int curveCount, StreamedClip& out, KinemoAllocator& allocator)
{
    // Three curves with keys at 0, 0.5 and 1 give four frames (-FLT_MAX, 0, 0.5, 1) of three keys.
    // A frame takes 2 words and a key 5, so that is 4 * (2 + 15) = 68 words, plus 2 for the
    // closing frame.
    std::vector<ClipFillerKey> keys;
    for (int c = 0; c < curveCount; ++c)
    {
        const AnimationCurve& curve = curves[c];
        const int n = curve.GetKeyCount();
        const float first = n > 0 ? curve.GetKey(0).value : 0.0f;
        // The value sits in the last coefficient, the constant term, with the higher terms zero,
        // so the curve is flat before its first key. A curve without keys is held at 0.
        keys.push_back({-FLT_MAX, UInt32(c), {0.0f, 0.0f, 0.0f, first}});
        for (int k = 0; k + 1 < n; ++k)
        {
            AnimationCurve::Cache segment;
            curve.CalculateCacheData(segment, k, k + 1, 0.0f);
            keys.push_back({curve.GetKey(k).time, UInt32(c),
                            {segment.coeff[0], segment.coeff[1], segment.coeff[2], segment.coeff[3]}});
        }
        // A flat key stops the last segment's cubic from running on past its end. With a single
        // key the frame at -FLT_MAX already holds the value, so none is added.
        if (n > 1)
            keys.push_back({curve.GetKey(n - 1).time, UInt32(c), {0.0f, 0.0f, 0.0f, curve.GetKey(n - 1).value}});
    }
    // Keys were added curve by curve, and a stable sort keeps that order among equal times, so the
    // curve indices rise within a frame.
    std::stable_sort(keys.begin(), keys.end(), [](const ClipFillerKey& a, const ClipFillerKey& b) { return a.time < b.time; });
    std::vector<UInt32> words;
    for (size_t i = 0; i < keys.size();)
    {
        size_t j = i;
        // Times are compared exactly: keys share a frame if their floats are equal, and nearly
        // equal times make separate frames.
        while (j < keys.size() && keys[j].time == keys[i].time)
            ++j;
        words.push_back(ClipFillerFloatWord(keys[i].time));
        words.push_back(UInt32(j - i));
        for (; i < j; ++i)
        {
            words.push_back(keys[i].curve);
            for (float c : keys[i].coeff)
                words.push_back(ClipFillerFloatWord(c));
        }
    }
    // The closing frame has a key count of 0. It also means that words is not empty even for zero
    // curves, so the copy below has data to work on.
    words.push_back(ClipFillerFloatWord(INFINITY));
    words.push_back(0);
    out.curveCount = UInt32(curveCount);
    if (!OffsetPtrArray<UInt32>(out.dataSize, out.data, &allocator).Resize(UInt32(words.size())))
        return false;
    std::memcpy(out.data.Get(), words.data(), words.size() * sizeof(UInt32));
    return true;
}

UInt32 MeasureMuscleClipSize(ClipMuscleConstant& constant, KinemoAllocator& allocator)
{
    return MeasureKinemoBlobSize(constant, allocator);
}

bool BuildStreamedMuscleClip(AnimationClip& clip, const AnimationCurve* curves, int curveCount)
{
    // A fresh arena and constant: the clip's earlier constant goes with its blocks.
    clip.ClearMuscleClip();
    KinemoBlockArenaAdapter& arena = clip.GetMuscleArena();
    ClipMuscleConstant* constant = clip.GetOrCreateMuscleConstant();
    if (constant == nullptr)
        return false;
    Clip* data = KinemoNewRecords<Clip>(&arena, 1);
    ValueArrayConstant* binding = KinemoNewRecords<ValueArrayConstant>(&arena, 1);
    if (data == nullptr || binding == nullptr || !BuildStreamedClip(curves, curveCount, data->m_StreamedClip, arena) ||
        !OffsetPtrArray<ValueConstant>(binding->m_Count, binding->m_ValueArray, &arena).Resize(UInt32(curveCount)))
        return false;
    // The limits start inverted so that the first range replaces both. With no curves they stay
    // inverted, and the test further down then leaves the constant's start and stop times as they
    // were.
    float start = INFINITY, stop = -INFINITY;
    for (int i = 0; i < curveCount; ++i)
    {
        ValueConstant& value = binding->m_ValueArray[size_t(i)];
        value.m_ID = UInt32(i);
        value.m_Type = kKinemoFloatType;
        value.m_Index = UInt32(i);
        const std::pair<float, float> range = curves[i].GetRange();
        start = std::min(start, range.first);
        stop = std::max(stop, range.second);
    }
    data->m_Binding.Set(binding);
    constant->m_Clip.Set(data);
    if (start <= stop)
    {
        constant->m_StartTime = start;
        constant->m_StopTime = stop;
    }
    // Measured after the clip and its binding are attached, because the size has to include them.
    clip.SetMuscleClipSize(MeasureMuscleClipSize(*constant, arena));
    return true;
}

bool FillAnimationClip(Object& object, std::string& error)
{
    AnimationClip* clip = DynamicObjectCast<AnimationClip>(&object);
    if (clip == nullptr)
    {
        error = "the animation clip filler needs an AnimationClip";
        return false;
    }
    const float times[3] = {0.0f, 0.5f, 1.0f};
    const float x[3] = {0.0f, 0.5f, 1.0f};
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    const AnimationCurve position[3] = {ClipFillerCurveThrough(times, x, 3), ClipFillerCurveThrough(times, zero, 3),
                                        ClipFillerCurveThrough(times, zero, 3)};
    const float s = std::sin(0.39269908f), c = std::cos(0.39269908f);
    // A quaternion holds the sine and cosine of half the angle. The middle key uses pi/8, half of
    // 45 degrees, and the last uses sqrt(0.5) for both parts, half of 90 degrees; the squares of y
    // and w add up to 1 at all three keys.
    const float qy[3] = {0.0f, s, std::sqrt(0.5f)};
    const float qw[3] = {1.0f, c, std::sqrt(0.5f)};
    const AnimationCurve rotationY = ClipFillerCurveThrough(times, qy, 3);
    const AnimationCurve rotationW = ClipFillerCurveThrough(times, qw, 3);
    const AnimationCurve rotationZero = ClipFillerCurveThrough(times, zero, 3);
    const char* axes[3] = {"m_LocalPosition.x", "m_LocalPosition.y", "m_LocalPosition.z"};
    for (int i = 0; i < 3; ++i)
        clip->SetCurve("", CLASS_Transform, PPtr<MonoScript>(), axes[i], &position[i]);
    clip->SetCurve("", CLASS_Transform, PPtr<MonoScript>(), "m_LocalRotation.x", &rotationZero);
    clip->SetCurve("", CLASS_Transform, PPtr<MonoScript>(), "m_LocalRotation.y", &rotationY);
    clip->SetCurve("", CLASS_Transform, PPtr<MonoScript>(), "m_LocalRotation.z", &rotationZero);
    clip->SetCurve("", CLASS_Transform, PPtr<MonoScript>(), "m_LocalRotation.w", &rotationW);
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "OnClipEvent";
    event.data = "half";
    clip->AddEvent(event);
    // The muscle constant is built from the position curves; the rotation stays in the curves set
    // above.
    if (!BuildStreamedMuscleClip(*clip, position, 3))
    {
        error = "the animation clip's muscle constant could not be built";
        return false;
    }
    return true;
}

namespace
{
// The clip's muscle constant made anew from the description, over its one second.
bool FillLinearMuscleClip(AnimationClip& clip, const LinearClipDesc& desc)
{
    // Clearing must come before BuildLinearClip, which allocates in the same arena; done
    // afterwards it would drop the new records.
    clip.ClearMuscleClip();
    ClipMuscleConstant* built = BuildLinearClip(clip.GetMuscleArena(), desc);
    ClipMuscleConstant* constant = built != nullptr ? clip.GetOrCreateMuscleConstant() : nullptr;
    if (constant == nullptr)
        return false;
    *constant = *built;
    // Set after the copy, which overwrites the whole root record.
    constant->m_StartTime = 0.0f;
    constant->m_StopTime = 1.0f;
    clip.SetMuscleClipSize(MeasureMuscleClipSize(*constant, clip.GetMuscleArena()));
    return true;
}

// A looping generic clip of one second whose one curve moves the box avatar's "Box" in x
// from start to stop.
bool FillSwayClip(Object& object, float start, float stop, std::string& error)
{
    AnimationClip* clip = DynamicObjectCast<AnimationClip>(&object);
    if (clip == nullptr)
    {
        error = "the sway clip filler needs an AnimationClip";
        return false;
    }
    clip->SetAnimationType(kSwayClipGenericType);
    LinearClipDesc desc;
    desc.curves.push_back(NodeCurve(0, 0, start, stop));
    desc.loop = true;
    if (!FillLinearMuscleClip(*clip, desc))
    {
        error = "the sway clip's muscle constant could not be built";
        return false;
    }
    // The one curve is the box avatar's node "Box" (its ID the path's CRC) and its x position.
    ClipMuscleConstant& constant = *clip->GetOrCreateMuscleConstant();
    // The description above holds exactly one curve, so its value is entry 0. The IDs are written
    // after the build because building makes the binding anew.
    ValueConstant& value = constant.m_Clip->m_Binding->m_ValueArray[0];
    value.m_ID = CRC32OfCString("Box");
    value.m_TypeID = CRC32OfCString("PositionX");
    clip->SetMuscleClipSize(MeasureMuscleClipSize(constant, clip->GetMuscleArena()));
    return true;
}
}  // namespace

bool FillHumanoidStepClip(Object& object, std::string& error)
{
    AnimationClip* clip = DynamicObjectCast<AnimationClip>(&object);
    if (clip == nullptr)
    {
        error = "the humanoid step clip filler needs an AnimationClip";
        return false;
    }
    clip->SetAnimationType(AnimationClip::kHumanoid);
    // Slots 7-9 the body's position, 13 its rotation's w; slot 42 + 21 the left knee's bend.
    LinearClipDesc desc;
    // A slot's two numbers are its values at the start and the end. Equal ones hold it still, so
    // the body stays at height 1 while x goes from 0 to 2, passing 1 halfway.
    desc.curves = {SlotCurve(7, 0.0f, 2.0f), SlotCurve(8, 1.0f, 1.0f), SlotCurve(9, 0.0f, 0.0f),
                   SlotCurve(13, 1.0f, 1.0f), SlotCurve(42 + 21, 0.0f, 1.0f)};
    // This replaces the whole constant, so the start transform must be written after it.
    if (!FillLinearMuscleClip(*clip, desc))
    {
        error = "the humanoid step clip's muscle constant could not be built";
        return false;
    }
    // The body's place at the clip's start: the motion references stand on the ground below it.
    clip->GetOrCreateMuscleConstant()->m_StartX.t = float4(0.0f, 1.0f, 0.0f, 0.0f);
    return true;
}

// The idle range 0 to 0.5 and the move range 1 to 2 do not overlap, so the box's x tells which
// clip is playing unless the two are blended.
bool FillIdleSwayClip(Object& object, std::string& error) { return FillSwayClip(object, 0.0f, 0.5f, error); }
bool FillMoveSwayClip(Object& object, std::string& error) { return FillSwayClip(object, 1.0f, 2.0f, error); }
