// AnimationState: lifecycle, time and wrap, fades, mixing transforms, curve arrays, clip
// changes, and the event steps of each update (which events a step passes, per wrap mode and
// direction, and what a callback that re-times the state does to the pass).
#include "Runtime/Animation/AnimationState.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEventDispatch.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
int AnimationStateSign(float value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }

// Repeat in double precision; start for an empty range.
double AnimationStateRepeat(double t, double start, double stop)
{
    const double length = stop - start;
    if (length == 0.0)
        return start;
    // Flooring also brings times below start into range: t = -0.5 in [0, 2) gives -0.5 - 2 *
    // floor(-0.25) = 1.5.
    const double d = t - start;
    return start + (d - length * std::floor(d / length));
}

// The ping-pong pass number of a time: even while moving from start to stop.
int AnimationStatePingPongPass(double time, float start, float stop)
{
    // In the range [0, 2], time 3 is pass 1 and time -0.5 is pass -1; the low bit is set for
    // negative odd passes too.
    const double length = double(stop) - double(start);
    if (length <= 0.0)
        return 0;
    return int(std::floor((time - start) / length));
}
}  // namespace

float WrapTimeByMode(float t, float start, float stop, int wrapMode)
{
    // The upper bound is exclusive, so a time equal to stop goes through the mode: clamping
    // returns stop itself, while mode 0 returns its time unchanged, even outside the range.
    if (t >= start && t < stop)
        return t;
    switch (wrapMode)
    {
    case 2: return Repeat(t, start, stop);
    case 1:
    case 8: return std::min(std::max(t, start), stop);
    case 4: return PingPong(t, start, stop);
    default: return t;
    }
}

// ------------------------------------------------------------ lifecycle

AnimationState::AnimationState() { m_ClipNode.state = this; }

AnimationState::~AnimationState()
{
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    m_Name.clear();
    ReleaseCurves();
    m_ClipNode.RemoveFromList();
    if (m_ScriptingHandle != 0)
    {
        // The wrapper can outlive this state, so its native pointer, the first field after the
        // object header, is nulled before the handle is freed.
        if (MonoObject* wrapper = mono_gchandle_get_target(m_ScriptingHandle))
            *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize) = nullptr;
        mono_gchandle_free(m_ScriptingHandle);
        m_ScriptingHandle = 0;
    }
}

void AnimationState::Init(const EngineString& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone)
{
    m_Clip = clip;
    SetFlag(kIsClone, isClone);
    SetFlag(kHasEvents, false);
    if (clip != nullptr)
    {
        m_ClipRange = clip->GetRange();
        clip->GetStateList().push_back(m_ClipNode);
        m_Name = name;
        SetFlag(kHasEvents, !clip->GetEvents().empty());
    }
    m_Weight = m_FadeOutLength = m_WrappedTime = 0.0f;
    m_Flags &= ~(kFading | kEnabled | kStopWhenFaded | kAutoDestroy | kFadeOutStarted | kPendingDestruction);
    SetEventPosition(kEventReseek);
    m_Time = 0.0;
    m_BlendMode = kBlend;
    m_Layer = 0;
    m_LastGlobalTime = globalTime;
    m_Speed = m_SyncedSpeed = 1.0f;
    m_EventIndex = -1;
    m_WrapMode = wrapMode;
    // Needs the range and wrap mode set above: for a range of [0.5, 2], mode 1 starts at wrapped
    // time 0.5, not 0.
    m_WrappedTime = WrapTimeByMode(0.0f, m_ClipRange.first, m_ClipRange.second, m_WrapMode);
    UpdateEndTime();
    m_DirtyMask = kDirtyRebuild | kDirtySort;
}

void AnimationState::OnClipModified(AnimationClip* clip, List& states)
{
    if (states.empty())
        return;
    profiler_begin(&gAnimationModifyAnimationClip, nullptr);
    for (ListNode* node = states.front(); node != states.end();)
    {
        AnimationState& state = *static_cast<AnimationStateClipNode*>(node)->state;
        ListNode* next = node->GetNext();
        if (clip != nullptr)
        {
            state.m_ClipRange = clip->GetRange();
            state.SetFlag(kHasEvents, !clip->GetEvents().empty());
        }
        else
        {
            state.SetFlag(kHasEvents, false);
            state.m_Clip = nullptr;
        }
        state.m_DirtyMask |= kDirtyRebuild;
        node = next;
    }
    if (clip == nullptr)
        while (!states.empty())
            states.front()->RemoveFromList();
    profiler_end();
}

void AnimationState::InstallClipModifiedCallback() { AnimationClip::SetClipModifiedCallback(&AnimationState::OnClipModified); }

// ------------------------------------------------------------ time and speed

void AnimationState::SetEnabled(bool enabled)
{
    if (enabled && !GetEnabled())
    {
        // Without this, the first update after a pause would advance by the whole time spent
        // disabled. With no TimeManager the old clock value stays.
        TimeManager* time = GetTimeManagerPtr();
        m_LastGlobalTime = time != nullptr ? time->GetCurTime() : m_LastGlobalTime;
    }
    SetFlag(kEnabled, enabled);
}

void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_WrappedTime = WrapTimeByMode(time, m_ClipRange.first, m_ClipRange.second, m_WrapMode);
    SetEventPosition(kEventReseek);
}

void AnimationState::SetSpeed(float speed)
{
    // A held state stopped on an event that has already fired. Restarting moves the index one past
    // it in the direction of travel; in ping-pong, odd passes run down the clip, which flips that
    // direction for the event list.
    if (GetEventPosition() == kEventHeld && speed != 0.0f)
    {
        bool forward = speed > 0.0f;
        if (m_WrapMode == 4 && (AnimationStatePingPongPass(m_Time, m_ClipRange.first, m_ClipRange.second) & 1) != 0)
            forward = !forward;
        SetEventPosition(kEventIndexValid);
        m_EventIndex += forward ? 1 : -1;
    }
    else if (AnimationStateSign(m_Speed) != AnimationStateSign(speed))
        SetEventPosition(kEventReseek);
    m_Speed = m_SyncedSpeed = speed;
    UpdateEndTime();
}

void AnimationState::SetWrapMode(int wrapMode)
{
    m_WrapMode = wrapMode;
    m_WrappedTime = WrapTimeByMode(float(m_Time), m_ClipRange.first, m_ClipRange.second, m_WrapMode);
    UpdateEndTime();
}

void AnimationState::UpdateEndTime()
{
    // Only modes 0 and 1 get a finite end, and UpdateFading times its automatic fade-out from it.
    // Playing backwards, the end is the start of the range.
    const bool forward = m_Speed >= 0.0f;
    if (m_WrapMode == 0 || m_WrapMode == 1)
        m_EndTime = forward ? m_ClipRange.second : m_ClipRange.first;
    else
        m_EndTime = forward ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

void AnimationState::Stop()
{
    // Must read kEnabled before it is cleared below: a state that was already disabled isn't
    // marked for destruction here.
    if (GetEnabled() && (m_Flags & kAutoDestroy) != 0)
        m_Flags |= kPendingDestruction;
    m_Flags &= ~kEnabled;
    m_Time = 0.0;
    m_WrappedTime = WrapTimeByMode(0.0f, m_ClipRange.first, m_ClipRange.second, m_WrapMode);
    m_Flags &= ~(kFading | kStopWhenFaded);
    SetEventPosition(kEventReseek);
}

bool AnimationState::UpdateAnimation(double globalTime, Vorna::Component& owner)
{
    const float dt = float(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    // Time runs at the synced speed, while the fade below uses the unscaled dt, so a state at
    // speed 0 still fades.
    const float delta = dt * m_SyncedSpeed;
    if (delta != 0.0f)
    {
        // Advanced before the events fire, so a callback that sets the time isn't overwritten by
        // this step.
        m_Time += delta;
        const float start = m_ClipRange.first, stop = m_ClipRange.second;
        const float nw = m_WrappedTime + delta;
        float w;
        switch (m_WrapMode)
        {
        case 2: w = (start <= nw && nw < stop) ? nw : float(AnimationStateRepeat(m_Time, start, stop)); break;
        case 1:
        case 8: w = float(std::min(std::max(m_Time, double(start)), double(stop))); break;
        case 0: w = nw; break;
        case 4: w = stop > start ? PingPong(float(m_Time), start, stop) : start; break;
        default:
            ErrorString("Unknown wrapMode");
            w = nw;
            break;
        }
        const float before = m_WrappedTime;
        if ((m_Flags & kHasEvents) != 0 && m_Clip != nullptr)
            FireEventsForStep(m_Time - delta, m_Time, nw, w, owner);
        // A callback may have re-timed the state; its wrapped time then stands, and w is stored
        // only if the value is unchanged.
        if (m_WrappedTime == before)
            m_WrappedTime = w;
    }
    return UpdateFading(dt);
}

// ------------------------------------------------------------ weight and fades

void AnimationState::SetupFade(float target, float length, bool stopWhenFaded)
{
    // Weight 0 to 1 over 0.5 seconds gives 2 per second. Lengths up to 0.001 use a rate so steep
    // that the fade ends within about 0.00001 seconds.
    const float rate = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    // Repeating a request mid-fade must not slow it: at weight 0.5, asking again for 1 over 0.5
    // seconds would give rate 1, so the running rate of 2 is kept.
    const bool keepFaster = IsFading() && std::fabs(m_FadeTarget - target) < 0.0001f && std::fabs(rate) < std::fabs(m_FadeSpeed);
    if (!keepFaster)
        m_FadeSpeed = rate;
    // FadeCompleted needs the weight to pass the target, which a near-zero rate would hardly do.
    // The large rate overshoots on the next non-zero step, and CompleteFade snaps the weight back
    // to the target.
    if (std::fabs(m_FadeSpeed) < 0.0001f)
        m_FadeSpeed = 100000.0f;
    m_FadeTarget = target;
    m_Flags &= ~(kStopWhenFaded | kFadeOutStarted);
    if (stopWhenFaded)
        m_Flags |= kStopWhenFaded;
    m_Flags |= kFading;
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    m_Flags &= ~(kFading | kStopWhenFaded | kFadeOutStarted);
    if (stopWhenFaded)
        m_Flags |= kStopWhenFaded;
}

bool AnimationState::FadeCompleted() const
{
    // The comparison is strict, so a weight that lands exactly on the target completes only on a
    // later step.
    return m_FadeSpeed > 0.0f ? m_FadeTarget < m_Weight : m_FadeTarget > m_Weight;
}

bool AnimationState::CompleteFade()
{
    m_Weight = m_FadeTarget;
    m_Flags &= ~(kFading | kFadeOutStarted);
    if ((m_Flags & kStopWhenFaded) == 0)
        return false;
    // Saved before Stop rewinds the wrapped time; BeginFinalSample brings it back.
    m_StoppedWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

bool AnimationState::ApplyFadeStep(float x, bool forced)
{
    m_Weight += m_FadeSpeed * x;
    if (forced || FadeCompleted())
        return CompleteFade();
    return false;
}

bool AnimationState::UpdateFading(float dt)
{
    bool stopped = false;
    if ((m_Flags & kFadeOutStarted) == 0 && (m_WrapMode == 0 || m_WrapMode == 1))
    {
        // c is how far the time has passed the start of the fade-out: end 2, length 0.5 and time
        // 1.6 give 0.1, and so does time 0.4 when playing backwards to 0.
        const double c = m_Speed >= 0.0f ? m_Time - (double(m_EndTime) - m_FadeOutLength)
                                         : double(m_EndTime) + m_FadeOutLength - m_Time;
        if (c > 0.0)
        {
            SetupFade(0.0f, m_FadeOutLength, true);
            m_Flags |= kFadeOutStarted;
            stopped = ApplyFadeStep(float(c), m_FadeOutLength == 0.0f);
        }
    }
    if ((m_Flags & kFading) != 0)
    {
        // Loses no stop from above: a completed fade-out has cleared kFading and doesn't get here.
        stopped = false;
        m_Weight += m_FadeSpeed * dt;
        if (FadeCompleted())
            stopped = CompleteFade();
    }
    return stopped;
}

void AnimationState::BeginFinalSample()
{
    // Stop has rewound the wrapped time, so the saved one is swapped in until EndFinalSample. The
    // calls must pair up: a second Begin would save the tiny weight as the real one.
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_Flags |= kEnabled;
    m_SavedWeight = m_Weight;
    m_Weight = 0.0001001f;
}

void AnimationState::EndFinalSample()
{
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_Flags &= ~kEnabled;
    m_Weight = m_SavedWeight;
}

// ------------------------------------------------------------ events

bool AnimationState::FireEvents(float end, bool forward, Vorna::Component& owner, float originWrapped, double originTime,
                                bool mirrored)
{
    // Finds the first event at or after the wrapped time or, going backwards, the last at or
    // before it. With events at 0.2, 0.5 and 0.9 and time 0.5, both give index 1. This relies on
    // events in ascending time order.
    if (GetEventPosition() == kEventReseek)
    {
        const AnimationClip::Events& events = m_Clip->GetEvents();
        const int count = int(events.size());
        const float t = m_WrappedTime;
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < count && found < 0; ++i)
                if (events[size_t(i)].time >= t)
                    found = i;
        }
        else
        {
            for (int i = count - 1; i >= 0 && found < 0; --i)
                if (events[size_t(i)].time <= t)
                    found = i;
        }
        if (found >= 0)
        {
            m_EventIndex = found;
            SetEventPosition(kEventIndexValid);
        }
        else
            SetEventPosition(kEventNoneAhead);
    }

    const int sign = AnimationStateSign(m_SyncedSpeed);
    const float wrappedBefore = m_WrappedTime;
    // The clip's event list may be reallocated or the clip destroyed by a callback: every
    // step reads through m_Clip afresh and fires a copy of the event.
    while (m_Clip != nullptr && m_EventIndex >= 0 && m_EventIndex < int(m_Clip->GetEvents().size()))
    {
        AnimationEvent event = m_Clip->GetEvents()[size_t(m_EventIndex)];
        // An event exactly at end fires in this step; the index then moves past it, so the next
        // step doesn't fire it again.
        if (forward ? event.time > end : event.time < end)
            break;
        FireAnimationEvent(event, *this, owner);
        if (m_Clip == nullptr)
            return false;
        // The callback changed the time or the direction. If only the speed's sign changed, the
        // state goes back to the event's own time, with the index one step the other way, or held
        // at speed 0. Otherwise the next update searches again. Returning false makes the caller
        // skip the second leg of a wrap.
        if (GetEventPosition() == kEventReseek)
        {
            if (AnimationStateSign(m_SyncedSpeed) != sign && m_WrappedTime == wrappedBefore)
            {
                // originTime is the unwrapped time at originWrapped; mirrored is for a leg where
                // wrapped and unwrapped time run in opposite directions.
                const double offset = double(event.time) - originWrapped;
                m_Time = mirrored ? originTime - offset : originTime + offset;
                m_WrappedTime = event.time;
                if (m_SyncedSpeed == 0.0f)
                    SetEventPosition(kEventHeld);
                else
                {
                    SetEventPosition(kEventIndexValid);
                    m_EventIndex += forward ? -1 : 1;
                }
            }
            return false;
        }
        m_EventIndex += forward ? 1 : -1;
        if (m_EventIndex < 0)
            return true;
    }
    return true;
}

void AnimationState::FireEventsForStep(double previousTime, double time, float nw, float w, Vorna::Component& owner)
{
    const float start = m_ClipRange.first, stop = m_ClipRange.second, length = stop - start;
    const bool positive = m_SyncedSpeed >= 0.0f;
    const float t = float(time);
    switch (m_WrapMode)
    {
    case 1:
    case 8: FireEvents(t, positive, owner, start, start, false); return;
    case 2:
        if (start <= nw && nw < stop)
            FireEvents(nw, positive, owner, start, time - (nw - start), false);
        else if (nw >= stop)
        {
            // Crossing the end takes two legs: up to stop, then from the first event to w. In [0,
            // 2), going from 5.9 to 6.3 gives w = 0.3; the origins are 4.0 and 6.0, so an event at
            // 0.1 maps to 6.1.
            if (FireEvents(stop, positive, owner, start, time - (w - start) - length, false) && m_Clip != nullptr)
            {
                m_EventIndex = 0;
                SetEventPosition(kEventIndexValid);
                FireEvents(w, positive, owner, start, time - (w - start), false);
            }
        }
        else if (FireEvents(start, positive, owner, start, (stop - w) + time, false) && m_Clip != nullptr)
        {
            // Going backwards, the second leg starts from the last event. From 4.1 to 3.9 in [0,
            // 2), w = 1.9 and the origins are 4.0 and 2.0.
            m_EventIndex = int(m_Clip->GetEvents().size()) - 1;
            SetEventPosition(kEventIndexValid);
            FireEvents(w, positive, owner, start, (stop - w) + time - length, false);
        }
        return;
    case 4:
    {
        const int oldPass = AnimationStatePingPongPass(previousTime, start, stop);
        const int newPass = AnimationStatePingPongPass(time, start, stop);
        const bool movingUp = (newPass & 1) == 0 ? positive : !positive;
        if (oldPass == newPass)
            FireEvents(w, movingUp, owner, start, time - (w - start), false);
        else if (movingUp)
        {
            // The unwrapped time of the turn at start: in [0, 2], from 3.9 to 4.1, w = 0.1 and u1
            // = 4.0.
            const double u1 = positive ? time - (w - start) : time + (w - start);
            if (FireEvents(start, false, owner, start, u1, positive) && m_Clip != nullptr)
            {
                const AnimationClip::Events& events = m_Clip->GetEvents();
                // The descending leg has already fired an event exactly at start, so the climb
                // begins with the next one.
                m_EventIndex = !events.empty() && events.front().time == start ? 1 : 0;
                SetEventPosition(kEventIndexValid);
                FireEvents(w, true, owner, stop, u1, !positive);
            }
        }
        else
        {
            const double u2 = positive ? time - (stop - w) : time + (stop - w);
            if (FireEvents(stop, true, owner, stop, u2, !positive) && m_Clip != nullptr)
            {
                const AnimationClip::Events& events = m_Clip->GetEvents();
                const int count = int(events.size());
                // An event exactly at stop fired on the way up and is skipped on the way down:
                // with events at 0.5 and 2 in [0, 2], the index starts at 0.
                m_EventIndex = count > 0 && events.back().time == stop ? count - 2 : count - 1;
                SetEventPosition(kEventIndexValid);
                FireEvents(w, false, owner, start, u2, positive);
            }
        }
        return;
    }
    default: FireEvents(nw, positive, owner, start, start, false); return;
    }
}

// ------------------------------------------------------------ mixing transforms

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    profiler_begin(&gAnimationAddMixingTransform, nullptr);
    m_MixingTransforms.insert(std::make_pair(transform.GetInstanceID(), recursive));
    m_DirtyMask |= kDirtyRebuild;
    profiler_end();
}

void AnimationState::RemoveMixingTransform(Transform& transform)
{
    profiler_begin(&gAnimationRemoveMixingTransform, nullptr);
    if (m_MixingTransforms.erase(transform.GetInstanceID()) == 0)
        ErrorString(Format("RemoveMixingTransform couldn't find transform '%s' in a list of mixing transforms. You can "
                           "only remove transforms that have been added through AddMixingTransform",
                           transform.GetName()));
    m_DirtyMask |= kDirtyRebuild;
    profiler_end();
}

bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    for (const MixingTransforms::value_type& entry : m_MixingTransforms)
    {
        if (entry.second)
        {
            // Entries hold instance IDs, so a recursive entry whose transform no longer resolves
            // gives null and matches nothing.
            Transform* mixing = PPtr<Transform>(entry.first);
            if (mixing != nullptr && IsChildOrSameTransform(&transform, mixing))
                return true;
        }
        else if (entry.first == transform.GetInstanceID())
            return true;
    }
    return false;
}

// ------------------------------------------------------------ curves

void AnimationState::AllocateCurves(int count)
{
    ReleaseCurves();
    // A negative count is treated as 0. The new memory is uninitialised, so the loop below nulls
    // it.
    const int safeCount = std::max(count, 0);
    m_Curves = safeCount > 0 ? static_cast<CurvePtr*>(VORNA_MALLOC(kMemAnimation, sizeof(CurvePtr) * size_t(safeCount))) : nullptr;
    for (int i = 0; i < safeCount; ++i)
        m_Curves[i] = nullptr;
    m_CurveCount = safeCount;
    m_Flags |= kOwnsCurves;
}

void AnimationState::ShareCurves(const AnimationState& source)
{
    // The source must keep its array while this state uses it; once the source releases it,
    // m_Curves here would dangle.
    ReleaseCurves();
    m_Curves = source.m_Curves;
    m_CurveCount = source.m_CurveCount;
    m_Flags &= ~kOwnsCurves;
}

void AnimationState::ReleaseCurves()
{
    // Frees only an owned array; a shared one is just forgotten. Both fields are reset, so a
    // repeated call does nothing.
    if ((m_Flags & kOwnsCurves) != 0 && m_Curves != nullptr)
        VORNA_FREE(kMemAnimation, m_Curves);
    m_Curves = nullptr;
    m_CurveCount = 0;
    m_Flags &= ~kOwnsCurves;
}

// ------------------------------------------------------------ script properties

float AnimationState::GetNormalizedTime() const
{
    // The time is unwrapped, so the result goes beyond 1 after the first loop: time 6 with length
    // 4 gives 1.5.
    const float length = GetLength();
    return length != 0.0f ? float(m_Time) / length : 0.0f;
}

float AnimationState::GetNormalizedSpeed() const
{
    const float length = GetLength();
    return length != 0.0f ? m_Speed / length : 0.0f;
}
