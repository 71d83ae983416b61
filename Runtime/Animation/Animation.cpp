// Animation: the stored form, the states and their queue, the update step, clips, culling and
// the manager lists. Sampling is in AnimationSampling.cpp.
#include "Runtime/Animation/Animation.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipUtility.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationScratch.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Animation)
INSTANTIATE_TEMPLATE_TRANSFER(Animation)

namespace
{
double AnimationCurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}
}  // namespace

// ------------------------------------------------------------ lifecycle and stored form

Animation::Animation(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
    m_ManagerNode.owner = this;
}

// Undoes what points back to this object: the renderer callbacks carry it as user data, and the
// manager node names it as owner.
Animation::~Animation()
{
    ClearCullingRenderers();
    DestroyAnimationStates();
    ClearBoundCurves();
    m_CullingNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
}

// Lets stored data with the alternative field names land in the fields that Transfer reads.
// m_AnimateOnlyIfVisible is read only in the version 2 branch there, which turns it into
// m_CullingType.
void Animation::InitializeClass()
{
    SafeBinaryRead::RegisterFieldNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    SafeBinaryRead::RegisterFieldNameConversion("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    AnimationState::InstallClipModifiedCallback();
}

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", 0x800);
    transfer.Transfer(m_Animations, "m_Animations", 0x800);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", 0x800);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // Version 2 data has a bool in place of the culling type: true becomes kBasedOnRenderers,
        // false kAlwaysAnimate. The branch is compiled for SafeBinaryRead only.
        if (transfer.IsOldVersion(2))
        {
            bool onlyIfVisible = false;
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
            m_CullingType = onlyIfVisible ? kBasedOnRenderers : kAlwaysAnimate;
        }
    }
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    transfer.Transfer(m_UserAABB, "m_UserAABB");
}

// The load may have changed the culling type, so existing registrations are dropped first and then
// made again for the current type. With kBasedOnRenderers and no states yet nothing is registered
// here; BuildAnimationStates does it when it creates the states.
void Animation::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ClearCullingRenderers();
    m_CullingNode.RemoveFromList();
    if (m_CullingType == kBasedOnRenderers && !m_AnimationStates.empty())
        RefreshCullingRenderers();
    else if (m_CullingType == kBasedOnClipBounds || m_CullingType == kBasedOnUserBounds)
    {
        // The clip bounds are computed before registering, because the scene client's box is read
        // from m_ClipBounds.
        if (m_CullingType == kBasedOnClipBounds)
            RecomputeClipBounds();
        GetScene().AddBoundsClient(m_CullingNode, *this);
    }
    Vorna::GameObject* go = GetGameObjectPtr();
    if (m_PlayAutomatically && (int(mode) & 0xD) != 0 && go != nullptr && go->IsActive() && IsWorldPlaying())
        PlayDefaultAnimation(kStopAll);
}

void Animation::Deactivate(Vorna::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Operation 1 leaves the states, the queue and the curve bindings as they are. Other values
    // stop playback and drop the bindings.
    if (int(operation) == 1)
        return;
    PROFILER_AUTO(gAnimationDeactivate, this);
    Stop();
    ClearBoundCurves();
}

// ------------------------------------------------------------ states

void Animation::DestroyState(AnimationState* state)
{
    // The caller has already taken the state out of m_AnimationStates. Queue entries hold the same
    // raw pointer, so they have to go before the delete.
    for (size_t i = m_QueuedAnimations.size(); i-- > 0;)
        if (m_QueuedAnimations[i].state == state)
            m_QueuedAnimations.erase(m_QueuedAnimations.begin() + std::ptrdiff_t(i));
    VORNA_DELETE(state, MemLabelId(kMemNewDeleteId));
    m_DirtyMask |= kDirtySort;
    m_ActiveAnimationStatesSize = 0;
}

void Animation::DestroyAnimationStates()
{
    m_QueuedAnimations.clear();
    for (AnimationState* state : m_AnimationStates)
        VORNA_DELETE(state, MemLabelId(kMemNewDeleteId));
    m_AnimationStates.clear();
    m_ActiveAnimationStatesSize = 0;
}

// Deletes the states that pred accepts, or only marks them while UpdateAnimation walks the list,
// which then deletes them itself. Going from the back keeps the indices still to be visited valid
// after an erase.
template<class Pred>
void Animation::DestroyStatesWhere(Pred pred)
{
    for (size_t i = m_AnimationStates.size(); i-- > 0;)
    {
        AnimationState* state = m_AnimationStates[i];
        if (!pred(*state))
            continue;
        if (m_Updating)
        {
            // A callback of the walk: the state may be the one firing; it goes after the walk.
            state->Stop();
            state->MarkPendingDestruction();
            continue;
        }
        m_AnimationStates.erase(m_AnimationStates.begin() + std::ptrdiff_t(i));
        DestroyState(state);
    }
    DropQueueEntriesOfPendingStates();
}

// Marked states stay in memory for a while, so their entries are dropped here to keep the queue
// from starting them again.
void Animation::DropQueueEntriesOfPendingStates()
{
    m_QueuedAnimations.erase(std::remove_if(m_QueuedAnimations.begin(), m_QueuedAnimations.end(),
                                            [](const QueuedAnimation& q) { return q.state->IsPendingDestruction(); }),
                             m_QueuedAnimations.end());
}

// Null stays null without a message, while a clip of another type is refused with a warning.
// Callers therefore need just one null test.
AnimationClip* Animation::CheckLegacyClip(AnimationClip* clip)
{
    if (clip == nullptr)
        return nullptr;
    if (clip->GetAnimationType() == AnimationClip::kLegacy)
        return clip;
    DebugStringToFile(Format("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                             clip->GetName(), GetName()),
                      0, __FILE__, __LINE__, kScriptingWarning, clip->GetInstanceID());
    return nullptr;
}

// Runs on demand from the state accessors, cloning and PlayDefaultAnimation, and returns at once
// while any state exists. A missing or non-legacy clip gets no state, so state indices need not
// match those of m_Animations.
void Animation::BuildAnimationStates()
{
    if (!m_AnimationStates.empty() || m_Animations.empty())
        return;
    PROFILER_AUTO(gAnimationRebuildInternalState, this);
    DestroyAnimationStates();
    m_AnimationStates.reserve(m_Animations.size());
    const double now = AnimationCurrentTime();
    for (const PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* clip = CheckLegacyClip(CheckedPPtrCast<AnimationClip>(entry));
        if (clip == nullptr)
            continue;
        AnimationState* state = VORNA_NEW(AnimationState, MemLabelId(kMemNewDeleteId))();
        m_AnimationStates.push_back(state);
        // A clip's own wrap mode wins; 0 falls through to the component's m_WrapMode.
        state->Init(clip->GetName(), clip, now, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false);
    }
    // The states have to be in the list by now: becoming visible links the component to the
    // manager, and in a playing world AddToManager refuses an empty list.
    if (m_CullingType == kBasedOnRenderers)
        RefreshCullingRenderers();
    m_DirtyMask |= kDirtyRebuild;
    AddToManager();
}

// Returns the first match. Clones carry the suffix " - Queued Clone" in their own name, so a
// search for the source's name does not return them.
AnimationState* Animation::GetState(const EngineString& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    return index >= 0 && size_t(index) < m_AnimationStates.size() ? m_AnimationStates[size_t(index)] : nullptr;
}

int Animation::GetStateCount()
{
    BuildAnimationStates();
    return int(m_AnimationStates.size());
}

bool Animation::HasState(const AnimationState& state) const
{
    return std::find(m_AnimationStates.begin(), m_AnimationStates.end(), &state) != m_AnimationStates.end();
}

void Animation::ReportNotFound(const EngineString& name) const
{
    DebugStringToFile(Format("The animation state %s could not be played because it couldn't be found!\nPlease attach an "
                             "animation clip with the name '%s' or call this function only for existing animations.",
                             name.c_str(), name.c_str()),
                      0, __FILE__, __LINE__, kError, GetInstanceID());
}

void Animation::ReportNotAttached(const AnimationState& state) const
{
    DebugStringToFile(Format("The animation state %s could not be played because it is not attached to the animation "
                             "component!\nYou have to provide an animation state that is attached to the same animation "
                             "component.",
                             state.GetName().c_str()),
                      0, __FILE__, __LINE__, kError, GetInstanceID());
}

// Makes a second state that plays independently of the source but shares its curves. The source's
// name is kept as parent name, which is how Stop and IsPlaying by name reach the clone. Returns
// null for a state that is not in this component's list.
AnimationState* Animation::CloneAnimationState(AnimationState& source)
{
    BuildAnimationStates();
    if (!HasState(source))
        return nullptr;
    PROFILER_AUTO(gAnimationClone, this);
    AnimationState* copy = VORNA_NEW(AnimationState, MemLabelId(kMemNewDeleteId))();
    copy->Init(source.GetName() + " - Queued Clone", source.GetClip(), AnimationCurrentTime(), source.GetWrapMode(), true);
    copy->SetParentName(source.GetName());
    copy->SetLayer(source.GetLayer());
    copy->ShareCurves(source);
    copy->ClearDirtyMask();
    m_AnimationStates.push_back(copy);
    m_DirtyMask |= kDirtySort;
    return copy;
}

// ------------------------------------------------------------ playing

bool Animation::Play(const EngineString& name, int mode)
{
    // The fade length of 0 makes both paths switch without a blend. A queued start then waits
    // until the remaining time of the others has reached 0.
    if (mode == kPlayQueued)
        QueueCrossFade(name, 0.0f, kCompleteOthers, kStopSameLayer);
    else
        CrossFade(name, 0.0f, mode);
    return true;
}

bool Animation::PlayDefaultAnimation(int mode)
{
    AnimationClip* clip = CheckedPPtrCast<AnimationClip>(m_Animation);
    if (clip == nullptr)
        return false;
    BuildAnimationStates();
    AnimationState* found = nullptr;
    for (AnimationState* state : m_AnimationStates)
        if (state->GetClip() == clip)
        {
            found = state;
            break;
        }
    if (found == nullptr)
    {
        DebugStringToFile("Default clip could not be found in attached animations list.", 0, __FILE__, __LINE__, kLog,
                          GetInstanceID());
        return false;
    }
    if (mode == kPlayQueued)
        QueueCrossFade(*found, 0.0f, kCompleteOthers, kStopSameLayer);
    else
        CrossFade(*found, 0.0f, mode, true);
    return true;
}

void Animation::CrossFade(const EngineString& name, float fadeLength, int mode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name);
        return;
    }
    CrossFade(*state, fadeLength, mode, true);
}

// Starts the target and fades out or stops the others; without kStopAll in mode, states on other
// layers are left alone. Fade lengths up to 0.001 count as no fade: the target gets weight 1 at
// once and the others are stopped with weight 0, while a real fade leaves them running towards 0.
void Animation::CrossFade(AnimationState& target, float fadeLength, int mode, bool purgeQueue)
{
    const bool all = (mode & kStopAll) != 0;
    for (AnimationState* s : m_AnimationStates)
    {
        if (!all && s->GetLayer() != target.GetLayer())
            continue;
        if (s == &target)
        {
            s->SetEnabled(true);
            if (fadeLength > 0.001f)
                s->SetupFade(1.0f, fadeLength, false);
            else
                s->SetWeightImmediate(1.0f, false);
            s->SetFadeOutLength(fadeLength);
        }
        else if (fadeLength > 0.001f)
            s->SetupFade(0.0f, fadeLength, true);
        else
        {
            s->Stop();
            s->SetWeight(0.0f);
        }
    }
    // ProcessQueue passes false, since starting one queued entry must not discard those waiting
    // behind it.
    if (purgeQueue)
    {
        for (size_t i = 0; i < m_QueuedAnimations.size();)
        {
            AnimationState& queued = *m_QueuedAnimations[i].state;
            if (!all && queued.GetLayer() != target.GetLayer())
            {
                ++i;
                continue;
            }
            // The clone is only marked, because it is still in m_AnimationStates and a walk in
            // progress may be using it. UpdateAnimation deletes it later.
            queued.Stop();
            queued.SetAutoDestroy(true);
            queued.MarkPendingDestruction();
            m_QueuedAnimations.erase(m_QueuedAnimations.begin() + std::ptrdiff_t(i));
        }
    }
    if (!HasState(target))
        ReportNotAttached(target);
}

void Animation::Blend(const EngineString& name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name);
        return;
    }
    Blend(*state, targetWeight, fadeLength);
}

void Animation::Blend(AnimationState& state, float targetWeight, float fadeLength)
{
    // Unlike CrossFade, this touches no other state and leaves the queue alone, so several states
    // can run side by side with weights of their own.
    if (!HasState(state))
    {
        ReportNotAttached(state);
        return;
    }
    state.SetEnabled(true);
    state.SetupFade(targetWeight, fadeLength, false);
    state.SetFadeOutLength(fadeLength);
}

AnimationState* Animation::QueueCrossFade(const EngineString& name, float fadeLength, int queueMode, int mode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name);
        return nullptr;
    }
    return QueueCrossFade(*state, fadeLength, queueMode, mode);
}

// Plays a clone, so an animation can follow itself: queueing a state that is running does not
// disturb its time or weight. With a queue mode other than kCompleteOthers the clone starts now,
// and the CrossFade also drops the queue entries within its reach.
AnimationState* Animation::QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int mode)
{
    AnimationState* copy = CloneAnimationState(state);
    if (copy == nullptr)
    {
        ReportNotAttached(state);
        return nullptr;
    }
    copy->SetAutoDestroy(true);
    if (queueMode != kCompleteOthers)
        CrossFade(*copy, fadeLength, mode, true);
    else
    {
        QueuedAnimation entry;
        entry.mode = mode;
        entry.fadeLength = fadeLength;
        entry.state = copy;
        m_QueuedAnimations.push_back(entry);
    }
    return copy;
}

void Animation::Stop()
{
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    m_QueuedAnimations.clear();
}

void Animation::Stop(const EngineString& name)
{
    // Clones match by parent name because their own name has the suffix. The queue is filtered
    // too, otherwise a stopped animation could still start later.
    for (AnimationState* state : m_AnimationStates)
        if ((!state->IsClone() && state->GetName() == name) || (state->IsClone() && state->GetParentName() == name))
            state->Stop();
    m_QueuedAnimations.erase(std::remove_if(m_QueuedAnimations.begin(), m_QueuedAnimations.end(),
                                            [&](const QueuedAnimation& q) { return q.state->GetParentName() == name; }),
                             m_QueuedAnimations.end());
}

void Animation::Stop(AnimationState& state)
{
    state.Stop();
}

void Animation::Rewind()
{
    for (AnimationState* state : m_AnimationStates)
        state->SetTime(0.0f);
}

void Animation::Rewind(const EngineString& name)
{
    // GetState would build the states first, and freshly built ones have nothing to rewind.
    if (m_AnimationStates.empty())
        return;
    if (AnimationState* state = GetState(name))
        state->SetTime(0.0f);
}

// Applies the states as they stand, without advancing time. Their dirty flags are collected in
// m_DirtyMask before being cleared, so no change is lost, even when no state has enough weight to
// need a sample now.
void Animation::Sample()
{
    bool needed = false;
    for (AnimationState* state : m_AnimationStates)
    {
        m_DirtyMask |= state->GetDirtyMask();
        state->ClearDirtyMask();
        needed = needed || (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > 0.0001f);
    }
    if (needed)
        SampleInternal();
}

bool Animation::IsPlaying() const
{
    for (const AnimationState* state : m_AnimationStates)
        if (state->GetEnabled())
            return true;
    return false;
}

bool Animation::IsPlaying(const EngineString& name)
{
    if (AnimationState* state = GetState(name))
        if (state->GetEnabled())
            return true;
    for (const AnimationState* state : m_AnimationStates)
        if (state->IsClone() && state->GetEnabled() && state->GetParentName() == name)
            return true;
    return false;
}

void Animation::SyncLayer(int layer)
{
    // Keeps the list sorted and free of duplicates, so a layer requested twice is averaged only
    // once per update.
    auto at = std::lower_bound(m_SyncedLayers.begin(), m_SyncedLayers.end(), layer);
    if (at == m_SyncedLayers.end() || *at != layer)
        m_SyncedLayers.insert(at, layer);
}

// Brings the enabled states of a layer to a common normalised time and speed, both averaged by
// weight. Take lengths 2 and 4, weights 0.5, speeds 1 and both times 1: speedSum and timeSum are
// 0.375 each with a weightSum of 1. The states get speeds 0.75 and 1.5 and times 0.75 and 1.5, so
// they reach their ends together.
void Animation::SyncLayerTime(int layer)
{
    float weightSum = 0.0f, speedSum = 0.0f, timeSum = 0.0f;
    for (AnimationState* state : m_AnimationStates)
    {
        const float length = state->GetLength();
        if (!state->GetEnabled() || state->GetLayer() != layer || length == 0.0f)
            continue;  // a length-0 state has no normalised time to share
        const float w = std::max(state->GetWeight(), 0.0f);
        weightSum += w;
        speedSum += w * state->GetSpeed() / length;
        timeSum += w * float(state->GetTime()) / length;
    }
    if (weightSum <= 0.0001f)
        return;
    for (AnimationState* state : m_AnimationStates)
    {
        const float length = state->GetLength();
        // The filter has to match the one in the first loop, so that exactly the states that were
        // averaged are written.
        if (!state->GetEnabled() || state->GetLayer() != layer || length == 0.0f)
            continue;
        state->SetSyncedSpeed(length * (speedSum / weightSum));
        state->SetTime(length * (timeSum / weightSum));
    }
}

// Finds the longest time left among the enabled states, over all layers and within one. A wrap
// mode other than 0 or 1 counts as infinite, so an animation queued behind such a state waits
// until it is disabled. A state past its end would give a negative value, which the maximum with 0
// removes. With nothing enabled both results are 0.
void Animation::CalculateRemainingPlayTime(int layer, float& all, float& inLayer) const
{
    all = inLayer = 0.0f;
    for (const AnimationState* state : m_AnimationStates)
    {
        if (!state->GetEnabled())
            continue;
        const int wrap = state->GetWrapMode();
        if (wrap == 0 || wrap == 1)
        {
            const float remaining = state->GetClipRange().second - float(state->GetTime());
            all = std::max(all, remaining);
            if (state->GetLayer() == layer)
                inLayer = std::max(inLayer, remaining);
        }
        else
        {
            all = std::numeric_limits<float>::infinity();
            if (state->GetLayer() == layer)
                inLayer = std::numeric_limits<float>::infinity();
        }
    }
}

// Starts an entry once the states it waits for have no more time left than its fade length, so the
// fade overlaps their end. With a range end of 2.0 and a fade of 0.3, the entry starts when the
// running state's time reaches 1.7. A value of -1 means not measured yet.
void Animation::ProcessQueue(bool& sampleNeeded)
{
    float remainingAll = -1.0f, remainingLayer = -1.0f;
    int cachedLayer = -1;
    for (size_t i = 0; i < m_QueuedAnimations.size();)
    {
        // Taken as a copy, because the erase below would invalidate a reference before CrossFade
        // uses it.
        const QueuedAnimation entry = m_QueuedAnimations[i];
        const int layer = entry.state->GetLayer();
        bool start;
        if ((entry.mode & kStopAll) != 0)
        {
            if (remainingAll < 0.0f)
                CalculateRemainingPlayTime(layer, remainingAll, remainingLayer);
            start = remainingAll <= entry.fadeLength;
        }
        else
        {
            if (layer != cachedLayer || remainingLayer < 0.0f)
            {
                CalculateRemainingPlayTime(layer, remainingAll, remainingLayer);
                cachedLayer = layer;
            }
            start = remainingLayer <= entry.fadeLength;
        }
        if (!start)
        {
            ++i;
            continue;
        }
        // The index stays where it is after the erase, since the next entry moves into this place.
        m_QueuedAnimations.erase(m_QueuedAnimations.begin() + std::ptrdiff_t(i));
        CrossFade(*entry.state, entry.fadeLength, entry.mode, false);
        // The started state now counts as running, so the times are measured again. An entry
        // behind it on the same layer then waits for it.
        remainingAll = remainingLayer = -1.0f;
        sampleNeeded = true;
    }
}

// Performs one step of the component: synced layers are aligned, enabled states advance, marked
// states are deleted, the queue is served and the pose is sampled at most once. The queue comes
// after the walk so that it sees the advanced times, and before the sampling so that a state
// started now is part of this step's pose.
void Animation::UpdateAnimation(double time)
{
    PROFILER_AUTO(gAnimationUpdate, this);
    for (int layer : m_SyncedLayers)
        SyncLayerTime(layer);

    // Holds raw pointers, so each deletion below first takes the state out of this list.
    std::vector<AnimationState*, stl_allocator<AnimationState*, kMemAnimationTempId> > stopped;
    bool sampleNeeded = false;
    // While this is set, DestroyStatesWhere marks states instead of erasing them, so a callback
    // that removes a clip cannot shift the list under the walk.
    m_Updating = true;
    // Walked by index with the size read anew each time, because a callback may append clones and
    // so move the array's storage.
    for (size_t i = 0; i < m_AnimationStates.size();)
    {
        AnimationState* state = m_AnimationStates[i];
        if (state->GetEnabled() && !state->IsPendingDestruction())
            if (state->UpdateAnimation(time, *this) && !state->IsPendingDestruction())
                stopped.push_back(state);
        if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > 0.0001f)
            sampleNeeded = true;
        m_DirtyMask |= state->GetDirtyMask();
        state->ClearDirtyMask();
        if (state->IsPendingDestruction())
        {
            stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
            m_AnimationStates.erase(m_AnimationStates.begin() + std::ptrdiff_t(i));
            DestroyState(state);
            continue;
        }
        ++i;
    }
    m_Updating = false;
    // States that callbacks destroyed behind the walk's position.
    for (size_t i = m_AnimationStates.size(); i-- > 0;)
    {
        AnimationState* state = m_AnimationStates[i];
        if (!state->IsPendingDestruction())
            continue;
        stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
        m_AnimationStates.erase(m_AnimationStates.begin() + std::ptrdiff_t(i));
        DestroyState(state);
    }

    ProcessQueue(sampleNeeded);
    if (!stopped.empty())
    {
        // The states that ended in this step are prepared together, so a single SampleInternal
        // serves them and the running states. That is why sampleNeeded matters only when none has
        // ended.
        for (AnimationState* state : stopped)
            state->BeginFinalSample();
        SampleInternal();
        for (AnimationState* state : stopped)
            state->EndFinalSample();
    }
    else if (sampleNeeded)
        SampleInternal();
}

// ------------------------------------------------------------ clips

AnimationClip* Animation::GetClip() const
{
    return CheckedPPtrCast<AnimationClip>(m_Animation);
}

void Animation::SetClip(AnimationClip* clip)
{
    m_Animation = clip;
}

void Animation::SetWrapMode(int mode)
{
    // Existing states take the new mode even if their clip brought its own. States built later
    // still prefer the clip's mode.
    m_WrapMode = mode;
    for (AnimationState* state : m_AnimationStates)
        state->SetWrapMode(mode);
}

// Leaves the source unchanged, since cutting or renaming works on a copy. The clip list gets the
// result in any case, but a state is made here only if others exist already; otherwise
// BuildAnimationStates makes it from the list later.
void Animation::AddClip(AnimationClip& source, const EngineString& name, int firstFrame, int lastFrame, bool addLoopFrame)
{
    PROFILER_AUTO(gAnimationAddClip, this);
    AnimationClip* clip = CheckLegacyClip(&source);
    if (clip == nullptr)
        return;
    const EngineString clipName = name.empty() ? EngineString(source.GetName()) : name;
    // The smallest and the largest int mean no limit at that end, so a clip with both and no loop
    // frame is not cut.
    const bool cut = addLoopFrame || firstFrame != -2147483647 - 1 || lastFrame != 2147483647;
    if (cut || clipName != source.GetName())
    {
        AnimationClip* copy = CreateObjectFromCode<AnimationClip>(kDefaultAwakeFromLoad, MemLabelId(kMemBaseObjectId));
        CopySerialized(source, *copy);
        copy->SetName(clipName.c_str());
        if (cut)
        {
            const float rate = source.GetSampleRate();
            // Frames are turned into seconds: frames 30 to 90 at a sample rate of 60 give 0.5 to
            // 1.5.
            CopyAnimationClipCurves(source, *copy, float(firstFrame) / rate, float(lastFrame) / rate, addLoopFrame);
        }
        clip = copy;
    }
    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* existing = CheckedPPtrCast<AnimationClip>(entry);
        if (existing != nullptr && clipName == existing->GetName())
        {
            entry = clip;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(clip));
    if (!m_AnimationStates.empty())
    {
        m_DirtyMask |= kDirtyRebuild;
        auto named = std::find_if(m_AnimationStates.begin(), m_AnimationStates.end(),
                                  [&](const AnimationState* s) { return s->GetName() == clipName; });
        if (named != m_AnimationStates.end())
        {
            // The pointer is copied out because the erase in DestroyStatesWhere invalidates the
            // iterator. Comparing addresses limits the removal to this one state.
            AnimationState* first = *named;
            DestroyStatesWhere([first](const AnimationState& s) { return &s == first; });
        }
        AnimationState* state = VORNA_NEW(AnimationState, MemLabelId(kMemNewDeleteId))();
        m_AnimationStates.push_back(state);
        state->Init(clipName, clip, AnimationCurrentTime(), clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode,
                    false);
        m_DirtyMask |= kDirtySort;
        m_ActiveAnimationStatesSize = 0;
    }
    if (m_CullingType == kBasedOnClipBounds)
        RecomputeClipBounds();
}

void Animation::RemoveClip(AnimationClip& clip)
{
    PROFILER_AUTO(gAnimationRemoveClip, this);
    const size_t before = m_Animations.size();
    for (size_t i = m_Animations.size(); i-- > 0;)
        if (m_Animations[i].GetInstanceID() == clip.GetInstanceID())
            m_Animations.erase(m_Animations.begin() + std::ptrdiff_t(i));
    if (m_Animations.size() == before)
        return;
    // Matching by clip also catches the queued clones, which refer to the same clip as their
    // source.
    DestroyStatesWhere([&](const AnimationState& s) { return s.GetClip() == &clip; });
    if (m_CullingType == kBasedOnClipBounds)
        RecomputeClipBounds();
    m_DirtyMask |= kDirtyRebuild;
}

void Animation::RemoveClip(const EngineString& name)
{
    PROFILER_AUTO(gAnimationRemoveClip, this);
    const size_t before = m_Animations.size();
    // Goes from the back so that an erase does not shift entries still to be checked. A name may
    // be listed more than once, and all its entries go.
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        AnimationClip* clip = CheckedPPtrCast<AnimationClip>(m_Animations[i]);
        if (clip != nullptr && name == clip->GetName())
            m_Animations.erase(m_Animations.begin() + std::ptrdiff_t(i));
    }
    if (m_Animations.size() == before)
        return;
    DestroyStatesWhere([&](const AnimationState& s) { return s.GetName() == name; });
    if (m_CullingType == kBasedOnClipBounds)
        RecomputeClipBounds();
    m_DirtyMask |= kDirtyRebuild;
}

// ------------------------------------------------------------ culling and the manager

void Animation::AddToManager()
{
    // Unlinking first makes this a fresh decision on each call: a component that fails one of the
    // tests below ends up on neither list.
    m_ManagerNode.RemoveFromList();
    AnimationManager* manager = GetAnimationManagerPtr();
    Vorna::GameObject* go = GetGameObjectPtr();
    if (manager == nullptr || go == nullptr || !go->IsActive())
        return;
    // Outside a playing world the component goes to the frame list whatever its enabled flag, its
    // visibility or its number of states.
    if (!IsWorldPlaying())
    {
        manager->AddToFrameList(m_ManagerNode);
        return;
    }
    if (!GetEnabled() || (!m_Visible && m_CullingType != kAlwaysAnimate) || m_AnimationStates.empty())
        return;
    if (m_AnimatePhysics)
        manager->AddToFixedList(m_ManagerNode);
    else
        manager->AddToFrameList(m_ManagerNode);
}

void Animation::RemoveFromManager()
{
    m_ManagerNode.RemoveFromList();
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    // Only a linked component changes lists here. An unlinked one gets the right list from the
    // flag when AddToManager next accepts it.
    const bool linked = m_ManagerNode.IsInList();
    m_ManagerNode.RemoveFromList();
    m_AnimatePhysics = animatePhysics;
    AnimationManager* manager = GetAnimationManagerPtr();
    if (!linked || manager == nullptr)
        return;
    if (m_AnimatePhysics)
        manager->AddToFixedList(m_ManagerNode);
    else
        manager->AddToFrameList(m_ManagerNode);
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    const bool wasLinked = m_ManagerNode.IsInList();
    AddToManager();
    // A component that was just linked is updated at once instead of waiting for the manager, so
    // it does not come into view with a stale pose.
    if (m_ManagerNode.IsInList() && !wasLinked)
        UpdateAnimation(AnimationCurrentTime());
}

void Animation::SetCullingType(int type)
{
    if (type == m_CullingType)
        return;
    // What the present type registered is undone before the new type is set up. Leaving
    // kAlwaysAnimate also unlinks the component from the manager; under the other types SetVisible
    // links it again once it is seen.
    if (m_CullingType == kAlwaysAnimate)
        RemoveFromManager();
    else if (m_CullingType == kBasedOnRenderers)
        ClearCullingRenderers();
    else
        m_CullingNode.RemoveFromList();
    m_CullingType = type;
    if (type == kBasedOnClipBounds || type == kBasedOnUserBounds)
    {
        if (type == kBasedOnClipBounds)
            RecomputeClipBounds();
        if (!m_CullingNode.IsInList())
            GetScene().AddBoundsClient(m_CullingNode, *this);
    }
    else if (type == kBasedOnRenderers)
    {
        if (!m_AnimationStates.empty())
            RefreshCullingRenderers();
    }
    else if (type == kAlwaysAnimate && !m_ManagerNode.IsInList())
        AddToManager();
}

void Animation::SetUserAABB(const AABB& bounds)
{
    // The box is stored before the switch, since SetCullingType may register the component with
    // the scene. If the type is set already, that call returns early and just the box changes.
    m_UserAABB = bounds;
    SetCullingType(kBasedOnUserBounds);
}

AABB Animation::GetLocalAABB() const
{
    if (m_CullingType == kBasedOnClipBounds)
        return m_ClipBounds;
    if (m_CullingType == kBasedOnUserBounds)
        return m_UserAABB;
    return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

Vorna::GameObject* Animation::GetBoundsGameObject()
{
    return GetGameObjectPtr();
}

void Animation::GetWorldCullingBounds(AABB& bounds)
{
    const AABB local = GetLocalAABB();
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryComponentExactType<Transform>() : nullptr;
    if (transform == nullptr)
    {
        bounds = local;
        return;
    }
    TransformAABB(local, transform->GetLocalToWorldMatrix(), bounds);
}

void Animation::RecomputeClipBounds()
{
    MinMaxBounds box;
    box.Init();
    for (const PPtr<AnimationClip>& entry : m_Animations)
        if (AnimationClip* clip = CheckedPPtrCast<AnimationClip>(entry))
            box.Encapsulate(clip->GetBounds());
    // Without any clip the box stays as Init left it and is not valid, so an empty box at the
    // origin takes its place.
    m_ClipBounds = box.IsValid() ? AABB(box) : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void Animation::ClearCullingRenderers()
{
    for (Renderer* renderer : m_CullingRenderers)
        renderer->RemoveEvent(&Animation::OnRendererEvent, this);
    m_CullingRenderers.clear();
}

void Animation::CollectCullingRenderers(Transform& transform)
{
    // Goes through the whole hierarchy below the transform, so renderers on descendants keep the
    // animation running too.
    if (Vorna::GameObject* go = transform.GetGameObjectPtr())
        if (Renderer* renderer = static_cast<Renderer*>(go->QueryComponentImplementation(CLASS_Renderer)))
        {
            m_CullingRenderers.push_back(renderer);
            renderer->AddEvent(&Animation::OnRendererEvent, this);
        }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectCullingRenderers(transform.GetChild(i));
}

void Animation::RefreshCullingRenderers()
{
    // Clearing first keeps a renderer from being registered twice. The check at the end is needed
    // because the events report later changes, not the visibility the renderers have now.
    ClearCullingRenderers();
    Vorna::GameObject* go = GetGameObjectPtr();
    if (Transform* root = go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr)
        CollectCullingRenderers(*root);
    CheckRendererVisibility();
}

void Animation::CheckRendererVisibility()
{
    // One visible renderer is enough. With an empty list the result is false, so a component
    // without renderers counts as invisible.
    bool visible = false;
    for (Renderer* renderer : m_CullingRenderers)
        if (renderer->IsVisibleInScene())
        {
            visible = true;
            break;
        }
    SetVisible(visible);
}

void Animation::OnRendererEvent(void* userData, void* sender, int eventCode)
{
    // Code 0 makes the component visible without a search, because one visible renderer settles
    // the question. Code 1 has to ask the whole list, as another renderer may still be visible.
    // Code 2 takes the sender off the list before asking.
    Animation& self = *static_cast<Animation*>(userData);
    if (eventCode == 0)
        self.SetVisible(true);
    else if (eventCode == 1)
        self.CheckRendererVisibility();
    else if (eventCode == 2)
    {
        CullingRenderers& list = self.m_CullingRenderers;
        // The sender arrives as an untyped pointer. Each renderer is converted to Object* before
        // the comparison, because the address of a base class part can differ from that of the
        // whole object.
        auto found = std::find_if(list.begin(), list.end(),
                                  [sender](Renderer* r) { return static_cast<void*>(static_cast<Object*>(r)) == sender; });
        if (found != list.end())
        {
            *found = list.back();
            // Moving the last entry into the gap is enough, since the order of the list has no
            // meaning for the visibility test.
            list.pop_back();
        }
        self.CheckRendererVisibility();
    }
}
