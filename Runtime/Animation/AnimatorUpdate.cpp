// The Animator's frame update: the two halves over a list of animators as job batches (one job
// per animator, the main thread waiting after each), root motion and the OnAnimatorIK passes on
// the main thread between them, the write of the poses into the bound Transforms, and the
// root-motion settings and read-outs.
#include <algorithm>
#include <cmath>
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/kinemo/AvatarFinalPose.h"
#include "Runtime/kinemo/AvatarMemoryCopy.h"
#include "Runtime/kinemo/FixedBlockAllocator.h"
#include "Runtime/kinemo/AvatarRetargeting.h"
#include "Runtime/kinemo/HumanIK.h"
#include "Runtime/kinemo/HumanMuscleSpace.h"
#include "Runtime/kinemo/KinemoMath.h"
#include "Runtime/kinemo/LayerEvaluation.h"
#include "Runtime/kinemo/StateMachineEvaluation.h"

namespace
{
// Lists hold plain pointers and own nothing; they live in temporary memory for the length of one
// update.
typedef dynamic_array<Animator*> AnimatorList;
enum { kSkeletonScaleFlags = 0x700000 };

// Without a time manager the step is 0.
float AnimatorFrameDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

Vector3f AnimatorVector3(const float4& v) { return Vector3f(v.x, v.y, v.z); }
Quaternionf AnimatorQuaternion(const float4& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
float4 AnimatorFloat4(const Vector3f& v) { return float4(v.x, v.y, v.z, 0.0f); }
float4 AnimatorFloat4(const Quaternionf& q) { return float4(q.x, q.y, q.z, q.w); }

// A normalised rotation; a zero or non-finite one gives the identity, never non-finite lanes.
Quaternionf AnimatorNormalizedRotation(const float4& q)
{
    const float4 n = QuatNormalize(q);
    if (!(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) && std::isfinite(n.w)))
        return Quaternionf::identity();
    return AnimatorQuaternion(n);
}

// A run of consecutive animators of a batch, taken by one job.
struct AnimatorJobRange
{
    JobFunction job;
    Animator* const* first;
    size_t count;
};

// Job entry point for a range. The range is read through a pointer, so the array holding it must
// stay alive and unmoved until the group has been waited for.
int RunAnimatorJobRange(void* data)
{
    const AnimatorJobRange& range = *static_cast<const AnimatorJobRange*>(data);
    for (size_t i = 0; i < range.count; ++i)
        range.job(range.first[i]);
    return 0;
}

// The animators of the list on the job scheduler, waited for. Each job takes a run of
// consecutive animators, about kJobsPerThread jobs for every thread taking part (the workers and
// the waiting main thread): a claim, a completion and a wake-up per animator would cost more
// than a small animator's evaluation, while several jobs per thread still even out the load.
// When no group can be had (the scheduler is missing or all its groups are taken) the batch
// runs inline, so no animator is skipped.
void RunAnimatorBatch(ProfilerInformation& marker, const AnimatorList& list, JobFunction job)
{
    enum { kJobsPerThread = 4 };
    if (list.empty())
        return;
    PROFILER_AUTO(marker, nullptr);
    JobScheduler* scheduler = GetJobScheduler();
    // The extra 1 is the waiting main thread. Without a scheduler the count is 1, which also keeps
    // the line for the group from dereferencing a null scheduler.
    const size_t threads = scheduler != nullptr ? size_t(scheduler->GetWorkerCount()) + 1 : 1;
    // Never more jobs than animators, so no range is empty. With 3 workers there are 4 threads and
    // at most 16 jobs; a single animator gives one job and runs inline.
    const size_t jobCount = std::min(list.size(), threads * kJobsPerThread);
    const int group = threads > 1 && jobCount > 1 ? scheduler->BeginGroup(int(jobCount)) : -1;
    if (group < 0)
    {
        for (Animator* animator : list)
            job(animator);
        return;
    }
    dynamic_array<AnimatorJobRange> ranges(kMemAnimationTemp);
    // Sized once before any job is submitted, because the jobs keep pointers to its elements.
    ranges.resize_uninitialized(jobCount);
    for (size_t j = 0, first = 0; j < jobCount; ++j)
    {
        // Multiplying before dividing spreads the remainder: 100 animators over 16 jobs end at 6,
        // 12, 18, 25 and so on up to 100, giving runs of 6 or 7 with no gap or overlap.
        const size_t end = list.size() * (j + 1) / jobCount;
        ranges[j] = AnimatorJobRange{job, list.data() + first, end - first};
        first = end;
    }
    // A range the scheduler does not accept is run right here on the calling thread.
    for (AnimatorJobRange& range : ranges)
        if (!scheduler->SubmitJob(group, &RunAnimatorJobRange, &range, nullptr))
            RunAnimatorJobRange(&range);
    scheduler->WaitForGroup(group);
}

// Scripts run with immediate destruction refused, so no listed animator or Transform goes away
// while the update holds it.
class AnimatorScriptCallScope
{
public:
    // The previous setting is remembered and put back, so scopes can nest inside code that already
    // refuses immediate destruction.
    AnimatorScriptCallScope() : m_Was(GetDisableImmediateDestruction()) { SetDisableImmediateDestruction(true); }
    ~AnimatorScriptCallScope() { SetDisableImmediateDestruction(m_Was); }

private:
    bool m_Was;
};

// Drops the animators a script unbound (or made non-human, for the human list).
void KeepBoundAnimators(AnimatorList& list, bool human)
{
    // Compacts the list in place and keeps its order; the write position never passes the read
    // position, so no entry is overwritten before it is read.
    size_t kept = 0;
    for (Animator* a : list)
        if (a->IsBound() && (!human || a->IsHuman()))
            list[kept++] = a;
    list.resize_uninitialized(kept);
}
}  // namespace

// ------------------------------------------------------------ the update

void Animator::UpdateAvatars(Animator* const* animators, int count, float deltaTime, bool firstHalf, bool secondHalf)
{
    // Runs the first half, the second half or both. Work that calls scripts, looks up objects or
    // sends notifications stays on the calling thread between the batches; the jobs evaluate and
    // write poses with what was prepared for them. Each batch is waited for before the next step
    // reads its results.
    PROFILER_AUTO(gAnimatorUpdate, nullptr);
    AnimatorList all(kMemAnimationTemp);
    AnimatorList human(kMemAnimationTemp);
    if (firstHalf)
    {
        for (int i = 0; i < count; ++i)
        {
            // An animator that is still not bound after Prepare sits out this half.
            if (!animators[i]->IsBound())
                animators[i]->Prepare();
            if (animators[i]->IsBound())
                all.push_back(animators[i]);
        }
        // The jobs read their delta time and forced state time from m_Input, so it has to be
        // filled before the batch starts.
        for (Animator* animator : all)
            animator->SetFrameInput(deltaTime);
        RunAnimatorBatch(gFKStatemachine, all, &FKAndStateMachineJob);
        AnimatorScriptCallScope scripts;
        // The bound test is repeated for each animator because the move script of one may have
        // unbound another further down the list.
        for (Animator* animator : all)
            if (animator->IsBound())
                animator->UpdateRootMotion();
    }
    if (!secondHalf)
        return;

    // The lists are built again from the caller's array, as this half can be called on its own and
    // scripts of the first half may have changed bindings. Only here are invisible animators left
    // out: their state machine and root motion still advance, but their pose is not written.
    all.clear();
    int layers = 0;
    for (int i = 0; i < count; ++i)
    {
        Animator* animator = animators[i];
        if (!animator->IsBound())
            animator->Prepare();
        if (!animator->IsBound() || !animator->IsVisible())
            continue;
        // The largest layer count sets the number of IK passes. With animators of 1 and 3 layers
        // there are three, and the first animator sits out the last two.
        layers = std::max(layers, int(animator->m_ControllerConstant->m_LayerCount));
        all.push_back(animator);
        const bool isHuman = animator->IsHuman();
        if (isHuman)
            human.push_back(animator);
        // Humans are to be solved and written in the first pass. Other animators keep their write
        // flag until the final batch, which is where their pose gets written.
        animator->SetPassFlags(isHuman, true);
        // Done here because WriteJob only reads the cached pointers.
        animator->ResolveChangedWriteTransforms();
    }
    // Human poses are retargeted, solved and written once before any OnAnimatorIK call, so those
    // scripts find the Transforms in this frame's pose.
    RunAnimatorBatch(gAnimatorRetarget, human, &RetargetJob);
    RunAnimatorBatch(gIKFinalPoseComputation, human, &IKAndFinalPoseJob);
    for (Animator* animator : human)
        animator->PrepareChangeMarking();
    RunAnimatorBatch(gAnimatorWrite, human, &WriteJob);
    for (Animator* animator : human)
        if (animator->GetWriteFlag())
        {
            animator->SendTransformChanged();
            // Clearing the write flag keeps a human that takes part in no layer pass from being
            // written a second time by the final batch.
            animator->SetPassFlags(true, false);
        }

    // A layer is finished for all humans, from scripts to IK to write, before the next begins, so
    // scripts of layer 1 see the result of layer 0.
    for (int layer = 0; layer < layers; ++layer)
    {
        {
            AnimatorScriptCallScope scripts;
            for (Animator* animator : human)
            {
                // A script called for an earlier animator may have unbound this one or changed its
                // avatar.
                if (!animator->IsBound() || !animator->IsHuman())
                    continue;
                const ControllerConstant& controller = *animator->m_ControllerConstant;
                const bool pass = UInt32(layer) < controller.m_LayerCount && controller.m_HumanLayerArray[layer]->m_IKPass;
                Vorna::GameObject* go = animator->GetGameObjectPtr();
                // The message goes only to objects with a handler, but the flags below depend on
                // the layer's IK pass alone, so a layer with that pass is solved again even
                // without a script.
                if (pass && go != nullptr && (go->GetSupportedMessages() & Vorna::kHasOnAnimatorIK) != 0)
                {
                    MessageData data;
                    data.SetInt(layer);
                    go->SendMessageAny(kAnimatorIK, data);
                }
                // The animator's own script may have unbound it, and SetPassFlags needs its
                // workspace.
                if (animator->IsBound())
                    animator->SetPassFlags(pass, pass);
            }
        }
        // Both lists are filtered, since a script may unbind animators other than its own. One
        // that turned non-human leaves the human list but stays in the full one.
        KeepBoundAnimators(human, true);
        KeepBoundAnimators(all, false);
        for (Animator* animator : human)
        {
            // Scripts may have rebound an animator or changed the hierarchy, so both the Transform
            // cache and the marking root are refreshed before the jobs use them.
            animator->ResolveWriteTransformsAfterScripts();
            animator->PrepareChangeMarking();
        }
        RunAnimatorBatch(gIKFinalPoseComputation, human, &IKAndFinalPoseJob);
        RunAnimatorBatch(gAnimatorWrite, human, &WriteJob);
        for (Animator* animator : human)
            if (animator->GetWriteFlag())
            {
                animator->SendTransformChanged();
                animator->SetPassFlags(false, false);
            }
    }

    for (Animator* animator : all)
    {
        animator->ResolveWriteTransformsAfterScripts();
        animator->PrepareChangeMarking();
    }
    // Humans have had their write flag cleared by now, so this batch writes the non-human
    // animators.
    RunAnimatorBatch(gAnimatorWrite, all, &WriteJob);
    for (Animator* animator : all)
    {
        if (animator->GetWriteFlag())
        {
            animator->SendTransformChanged();
            animator->SetPassFlags(false, false);
        }
        // Recorded last, so the snapshot holds the finished frame. A negative speed rewinds
        // through the recording in SetFrameInput instead of adding to it.
        if (animator->IsBound() && animator->m_RecorderMode == kRecorderRecord && animator->m_Speed >= 0.0f)
            animator->m_Recorder.RecordFrame(animator->m_Speed * deltaTime, *animator->m_Memory, animator->m_BindingGeneration);
        // A step of zero length leaves the first evaluation pending.
        if (animator->IsBound() && deltaTime != 0.0f)
            animator->m_Memory->m_FirstEval = false;
    }
}

// Sets the flags and marking root that the second-half jobs read, without running any. It neither
// binds animators nor resolves Transforms: unbound ones are skipped, and WriteJob uses the
// Transform cache as it stands.
void Animator::PrepareSecondHalfJobs(Animator* const* animators, int count)
{
    for (int i = 0; i < count; ++i)
    {
        Animator* animator = animators[i];
        if (!animator->IsBound())
            continue;
        animator->SetPassFlags(animator->IsHuman(), true);
        animator->PrepareChangeMarking();
    }
}

// The workspace exists only while bound, so callers check that first. The first flag gates
// IKAndFinalPoseJob and the second WriteJob.
void Animator::SetPassFlags(bool ik, bool write)
{
    ControllerWorkspace& workspace = *m_Workspace->m_ControllerWorkspace;
    workspace.m_DoIK = ik;
    workspace.m_DoWrite = write;
}

bool Animator::GetWriteFlag() const { return IsBound() && m_Workspace->m_ControllerWorkspace->m_DoWrite; }

// Fills the evaluation input for one frame on a bound animator; the forced state time is handed
// over once and then cleared.
void Animator::SetFrameInput(float deltaTime)
{
    // Rewinds a recording: with the cursor at 2.0, a speed of -1 and a step of 0.02, the state
    // recorded for 1.98 is restored. It comes first because it sets the playback delta read below.
    if (m_RecorderMode == kRecorderRecord && m_Speed < 0.0f)
        PlayRecordedTime(m_Recorder.GetCursorTime() + m_Speed * deltaTime);
    m_Input->m_DeltaTime = deltaTime * m_Speed;
    if (IsPlayingBack())
    {
        // During playback the step is only the gap PlayRecordedTime left between the asked time
        // and the recorded frame. Zeroing it afterwards holds the pose still until a new time is
        // set.
        m_Input->m_DeltaTime = m_PlaybackDelta;
        m_PlaybackDelta = 0.0f;
    }
    m_Input->m_ForceStateTime = m_ForceStateTime;
    m_Input->m_StateTime = m_ForcedNormalizedTime;
    m_ForceStateTime = false;
}

// ------------------------------------------------------------ jobs

int Animator::FKAndStateMachineJob(void* animator)
{
    static_cast<Animator*>(animator)->EvaluateFKAndStateMachine();
    return 0;
}

// Does not test the IK flag, so it runs for each animator in its batch; UpdateAvatars calls it
// once per update, ahead of the IK passes.
int Animator::RetargetJob(void* data)
{
    Animator& a = *static_cast<Animator*>(data);
    EvaluateAvatarRetarget(*a.m_AvatarConstant, *a.m_Input, *a.m_Output, *a.m_Memory, *a.m_Workspace, a.m_ControllerConstant);
    return 0;
}

int Animator::IKAndFinalPoseJob(void* data)
{
    Animator& a = *static_cast<Animator*>(data);
    // Lets one human list serve all the layer passes: animators without an IK pass on the layer
    // drop out here.
    if (!a.m_Workspace->m_ControllerWorkspace->m_DoIK)
        return 0;
    EvaluateAvatarIK(*a.m_AvatarConstant, *a.m_Input, *a.m_Output, *a.m_Memory, *a.m_Workspace, a.m_ControllerConstant);
    EvaluateAvatarEnd(*a.m_AvatarConstant, *a.m_Input, *a.m_Output, *a.m_Memory, *a.m_Workspace);
    return 0;
}

int Animator::WriteJob(void* data)
{
    Animator& a = *static_cast<Animator*>(data);
    a.WritePoseToTransforms();
    // Marks the children only after the pose is written, and only if this pass writes at all. The
    // result tells SendTransformChanged whether the main thread still has to notify them.
    if (a.m_ChangeMarkingRoot != nullptr && a.m_Workspace->m_ControllerWorkspace->m_DoWrite)
        a.m_ChangesMarked = a.m_ChangeMarkingRoot->MarkChildrenChangedWithoutReceivers();
    return 0;
}

// The first-half job for one animator: steps the state machines, evaluates the motion, derives
// this frame's root delta and then runs forward kinematics. The deltas are reset first, so the
// previous frame's motion cannot be applied again.
void Animator::EvaluateFKAndStateMachine()
{
    m_DeltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_DeltaRotation = Quaternionf::identity();
    const AvatarConstant& avatar = *m_AvatarConstant;
    ControllerStateMachineStep(m_ControllerConstant, *m_Input, *m_Memory, *m_Workspace);
    EvaluateAvatarSM(avatar, *m_Input, *m_Output, *m_Memory, *m_Workspace, *m_ControllerConstant, *m_ClipTable, *m_ClipBindingTable);
    const bool human = IsHuman();
    float4 delta = m_Output->m_DX.t;
    if (human)
    {
        // Human motion is stored independent of body size, and the avatar's scale turns it into
        // scene units: a delta of 0.5 at scale 1.2 moves the root by 0.6.
        const float scale = avatar.m_Human->m_Scale;
        m_Output->m_TargetX.t = Float4Scale(m_Output->m_TargetX.t, scale);
        // Target matching takes place before the delta is read again below, so any correction it
        // makes to the root motion is included. The completion request is passed on for one
        // evaluation only.
        TargetMatchingStep(m_CompleteMatch);
        m_CompleteMatch = false;
        delta = Float4Scale(m_Output->m_DX.t, scale);
    }
    const float4 rootRotation = AnimatorFloat4(AnimatorNormalizedRotation(m_Memory->m_AvatarX.q));
    // The delta is relative to the root's heading, so it is turned by the root rotation before
    // use.
    m_DeltaPosition = AnimatorVector3(QuatMulVec(rootRotation, delta));
    m_DeltaRotation = AnimatorNormalizedRotation(m_Output->m_DX.q);
    EvaluateAvatarFK(avatar, *m_Input, *m_Output, *m_Memory, *m_Workspace);
    if (human)
    {
        // Computed after forward kinematics. The target and pivot are relative to the avatar root,
        // so they are rotated by it and offset by its position.
        const xform& x = m_Memory->m_AvatarX;
        m_TargetPosition = AnimatorVector3(Float4Add(x.t, QuatMulVec(x.q, m_Output->m_TargetX.t)));
        m_TargetRotation = AnimatorNormalizedRotation(QuatMul(x.q, m_Output->m_TargetX.q));
        m_PivotPosition = AnimatorVector3(Float4Add(x.t, QuatMulVec(x.q, m_Memory->m_Pivot)));
    }
}

// ------------------------------------------------------------ root motion

void Animator::UpdateRootMotion()
{
    Transform* own = GetOwnTransform();
    Vorna::GameObject* go = GetGameObjectPtr();
    if (own == nullptr || go == nullptr)
        return;
    if (IsPlayingBack())
    {
        own->SetPositionAndRotation(GetRootPosition(), GetRootRotation());
        return;
    }
    // A move handler replaces the built-in motion even when m_ApplyRootMotion is set. With
    // neither, the Transform stays where it is.
    if ((go->GetSupportedMessages() & Vorna::kHasOnAnimatorMove) != 0)
        go->SendMessage(kAnimatorMove);
    else if (m_ApplyRootMotion)
        ApplyBuiltinRootMotion();
    // The script may have unbound the animator or removed its Transform.
    if (IsBound() && (own = GetOwnTransform()) != nullptr)
        SetAvatarRootFromTransform(Transform::kPositionChanged | Transform::kRotationChanged);
}

// Offers the motion to the object's other components first and moves the Transform directly only
// if none of them sets didApply.
void Animator::ApplyBuiltinRootMotion()
{
    // The record lives on the stack, so receivers may use it only during the message.
    AnimatorMoveRecord record;
    record.deltaPosition = m_DeltaPosition;
    record.targetRotation = GetRootRotation();
    record.gravityWeight = GetGravityWeight();
    record.didApply = false;
    MessageData data;
    data.SetPointer(&record, kAnimatorMoveBuiltinMessageParameter);
    GetGameObject().SendMessageAny(kAnimatorMoveBuiltin, data);
    if (record.didApply)
        return;
    // The Transform is fetched after the message, and the rotation is taken from the record so
    // that a receiver's change to it counts.
    if (Transform* own = GetOwnTransform())
        own->SetPositionAndRotation(GetRootPosition(), record.targetRotation);
}

// ------------------------------------------------------------ write

void Animator::ResolveWriteTransforms()
{
    // The counters are noted so that ResolveChangedWriteTransforms can tell whether objects have
    // come or gone since this lookup.
    m_WriteTransformsRemovals = Object::GetIDMapRemovalCount();
    m_WriteTransformsInsertions = Object::GetIDMapInsertionCount();
    m_WriteTransformsMissing = false;
    m_WriteTransforms.resize_uninitialized(m_BoundTransforms.size());
    for (size_t i = 0; i < m_BoundTransforms.size(); ++i)
    {
        // Entry 0 is left null on purpose: the pose write starts at entry 1, and the root is moved
        // by root motion instead. It therefore does not count as missing.
        m_WriteTransforms[i] = i == 0 ? nullptr : DynamicObjectCast<Transform>(Object::IDToPointer(m_BoundTransforms[i]));
        m_WriteTransformsMissing |= i != 0 && m_WriteTransforms[i] == nullptr;
    }
    m_WriteTransformsGeneration = m_BindingGeneration;
}

// Refreshes the cached pointers only when they may be out of date. A removal could leave a pointer
// to a destroyed object, so it forces a new lookup; an insertion matters only while an entry is
// missing, since the new object may be the one looked for.
void Animator::ResolveChangedWriteTransforms()
{
    if (m_WriteTransformsGeneration != m_BindingGeneration || m_WriteTransforms.size() != m_BoundTransforms.size() ||
        m_WriteTransformsRemovals != Object::GetIDMapRemovalCount() ||
        (m_WriteTransformsMissing && m_WriteTransformsInsertions != Object::GetIDMapInsertionCount()))
        ResolveWriteTransforms();
}

// Needs no removal check, because the scripts ran with immediate destruction refused; only a new
// binding can make the cache stale here.
void Animator::ResolveWriteTransformsAfterScripts()
{
    if (m_WriteTransformsGeneration != m_BindingGeneration || m_WriteTransforms.size() != m_BoundTransforms.size())
        ResolveWriteTransforms();
}

namespace
{
void WriteTransformChannels(Transform& transform, const xform& x, UInt32 flags)
{
    // The setters send no notification, since this runs inside jobs; the change is announced later
    // through marking or SendTransformChanged.
    if (flags & kSkeletonTranslationFlags)
        transform.SetLocalPositionWithoutNotification(AnimatorVector3(x.t));
    if (flags & kSkeletonRotationFlags)
        transform.SetLocalRotationWithoutNotification(AnimatorNormalizedRotation(x.q));
    if (flags & kSkeletonScaleFlags)
    {
        transform.SetLocalScaleWithoutNotification(AnimatorVector3(x.s));
        // Must follow the new scale, so that the Transform's type is worked out from the value
        // just written.
        transform.RecalculateTransformType();
    }
}
}  // namespace

// Copies the final pose into the bound Transforms. Entry i of m_BoundNodes names the skeleton node
// whose pose goes to entry i of m_WriteTransforms.
void Animator::WritePoseToTransforms()
{
    if (!m_Workspace->m_ControllerWorkspace->m_DoWrite || m_Output->m_GenericPose == nullptr)
        return;
    const UInt32* flags = m_Workspace->m_SkeletonNodeFlags;
    const SkeletonPose& pose = *m_Output->m_GenericPose;
    const size_t n = std::min(m_BoundNodes.size(), m_WriteTransforms.size());
    for (size_t i = 1; i < n; ++i)
    {
        const int node = m_BoundNodes[i];
        // The node has to fit both the pose and the flag array; a negative node means there is
        // nothing to copy for this Transform.
        if (node < 0 || UInt32(node) >= pose.m_Count || UInt32(node) >= m_Workspace->m_SkeletonNodeCount)
            continue;
        // Nodes without a written flag keep the values that scripts or other systems gave them.
        if ((flags[node] & kSkeletonWrittenFlags) != 0 && m_WriteTransforms[i] != nullptr)
            WriteTransformChannels(*m_WriteTransforms[i], pose.m_X[node], flags[node]);
    }
}

// Decides whether WriteJob may mark the hierarchy as changed by itself. That needs a hierarchy no
// other animator's job marks at the same time; otherwise the root stays null and the main thread
// notifies.
void Animator::PrepareChangeMarking()
{
    m_ChangesMarked = false;
    m_ChangeMarkingRoot = nullptr;
    Vorna::GameObject* go = GetGameObjectPtr();
    Transform* own = go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr;
    if (own == nullptr)
        return;
    // Two animators on one object would both mark the same children, so the count must be exactly
    // one. Derived classes count as well.
    int animators = 0;
    for (int i = 0; i < go->GetComponentCount(); ++i)
        animators += Object::IsDerivedFromClassID(go->GetComponentClassIDAtIndex(i), CLASS_Animator) ? 1 : 0;
    if (animators != 1)
        return;
    // An animator further up also covers this subtree. If A is a parent of B, A may mark in its
    // job while B falls back to the main thread.
    for (Transform* up = own->GetParent(); up != nullptr; up = up->GetParent())
    {
        Vorna::GameObject* above = up->GetGameObjectPtr();
        if (above != nullptr && above->QueryComponent<Animator>() != nullptr)
            return;
    }
    m_ChangeMarkingRoot = own;
}

void Animator::SendTransformChanged()
{
    PROFILER_AUTO(gAnimatorSendTransfromChanged, this);
    // The job has already marked the children. The flag is used up here, so it cannot suppress the
    // notification of a later pass.
    if (m_ChangesMarked)
    {
        m_ChangesMarked = false;
        return;
    }
    Transform* own = GetOwnTransform();
    if (own == nullptr)
        return;
    // Starts at the children because the pose write skips the root entry. All three kinds of
    // change are reported, whichever channels were written.
    for (int i = 0; i < own->GetChildrenCount(); ++i)
        own->GetChild(i).SendTransformChanged(Transform::kPositionChanged | Transform::kRotationChanged | Transform::kScaleChanged);
}

// ------------------------------------------------------------ appearance update

void Animator::AppearanceUpdate()
{
    if (!IsBound())
        return;
    const bool firstEval = m_Memory->m_FirstEval;
    // Set after the old value was read, as that value decides about the first half. For a visible
    // animator UpdateAvatars clears it again at its end when the step is not zero.
    m_Memory->m_FirstEval = true;
    Animator* self = this;
    UpdateAvatars(&self, 1, AnimatorFrameDeltaTime(), firstEval, true);
}

// ------------------------------------------------------------ root motion settings and read-outs

Vector3f Animator::GetRootPosition() const { return m_Memory != nullptr ? AnimatorVector3(m_Memory->m_AvatarX.t) : Vector3f(0.0f, 0.0f, 0.0f); }

void Animator::SetRootPosition(const Vector3f& position)
{
    if (m_Memory != nullptr)
        m_Memory->m_AvatarX.t = AnimatorFloat4(position);
}

Quaternionf Animator::GetRootRotation() const { return m_Memory != nullptr ? AnimatorNormalizedRotation(m_Memory->m_AvatarX.q) : Quaternionf::identity(); }

// Stored as given; GetRootRotation normalises on reading and returns the identity for an unusable
// value.
void Animator::SetRootRotation(const Quaternionf& rotation)
{
    if (m_Memory != nullptr)
        m_Memory->m_AvatarX.q = AnimatorFloat4(rotation);
}

float Animator::GetGravityWeight() const { return IsBound() ? m_Output->m_GravityWeight : 0.0f; }
float Animator::GetPivotWeight() const { return m_Memory != nullptr ? m_Memory->m_PivotWeight : 0.0f; }
// This and the similar settings live in m_Input but also require m_Memory. Without both, getters
// return false or 0 and setters do nothing, so a value set too early is not remembered.
bool Animator::GetStabilizeFeet() const { return m_Input != nullptr && m_Memory != nullptr && m_Input->m_StabilizeFeet; }

void Animator::SetStabilizeFeet(bool stabilize)
{
    if (m_Input != nullptr && m_Memory != nullptr)
        m_Input->m_StabilizeFeet = stabilize;
}

float Animator::GetFeetPivotActive() const { return m_Input != nullptr && m_Memory != nullptr ? m_Input->m_FeetPivotActive : 0.0f; }

void Animator::SetFeetPivotActive(float active)
{
    if (m_Input != nullptr && m_Memory != nullptr)
        m_Input->m_FeetPivotActive = active;
}

bool Animator::GetLayersAffectMassCenter() const { return m_Input != nullptr && m_Memory != nullptr && m_Input->m_LayersAffectMassCenter; }

void Animator::SetLayersAffectMassCenter(bool affect)
{
    if (m_Input != nullptr && m_Memory != nullptr)
        m_Input->m_LayersAffectMassCenter = affect;
}

// Only human avatars have foot data; others report 0.
float Animator::GetLeftFeetBottomHeight() const { return IsHuman() ? HumanFootLength(*m_AvatarConstant->m_Human, true) : 0.0f; }
float Animator::GetRightFeetBottomHeight() const { return IsHuman() ? HumanFootLength(*m_AvatarConstant->m_Human, false) : 0.0f; }

// ------------------------------------------------------------ recorder

void Animator::StartRecording(int frameCount)
{
    // Recording and playback exclude each other: each refuses to start while the other is active,
    // and StopRecorderMode ends either. Starting again while recording initialises the recorder
    // anew.
    if (m_RecorderMode == kRecorderPlayback)
    {
        Warn("Can't call StartRecording while in playback mode. You must call StopPlayback.");
        return;
    }
    m_Recorder.Init(frameCount);
    m_RecorderMode = kRecorderRecord;
}

void Animator::StopRecorderMode() { m_RecorderMode = kRecorderOff; }

void Animator::StartPlayback()
{
    if (m_RecorderMode == kRecorderRecord)
    {
        Warn("Can't call StartPlayback while in record mode. You must call StopRecording.");
        return;
    }
    // Only switches the mode; no recorded state is restored until SetPlaybackTime is called.
    m_RecorderMode = kRecorderPlayback;
}

float Animator::GetPlaybackTime() const
{
    if (m_RecorderMode == kRecorderPlayback)
        return m_PlaybackTime;
    Warn("Can't call GetPlaybackTime while not in playback mode. You must call StartPlayback before.");
    // Outside playback -1 marks the result as invalid.
    return -1.0f;
}

void Animator::SetPlaybackTime(float time)
{
    if (m_RecorderMode == kRecorderPlayback)
        PlayRecordedTime(time);
    else
        Warn("Can't call SetPlaybackTime while not in playback mode. You must call StartPlayback before.");
}

// A frame of another binding (an earlier avatar or controller, another block size) is refused
// like a missing one: its layout is not the bound block's.
void Animator::PlayRecordedTime(float time)
{
    float frameTime = 0.0f;
    const AvatarPlayback::Frame* frame = m_Recorder.PlayFrame(time);
    if (frame != nullptr)
        frameTime = frame->time;
    // The size must match because the snapshot is copied over the bound memory block, and the
    // generation because equal sizes alone do not prove an equal layout.
    if (frame == nullptr || frame->snapshot == nullptr || !IsBound() || frame->generation != m_BindingGeneration ||
        frame->size != m_MemorySize)
    {
        Warn("Can't playback from recorder, no recorded data found");
        // Clearing the delta makes the next playback evaluation stand still instead of using a gap
        // left by an earlier request.
        m_PlaybackDelta = 0.0f;
        m_PlaybackTime = 0.0f;
        return;
    }
    m_PlaybackTime = time;
    // The snapshot is rebuilt inside the existing block, so no memory is allocated and the
    // recording stays available for another replay. If the copy fails, m_Memory keeps its old
    // pointer.
    FixedBlockAllocator block(m_Memory, m_MemorySize);
    UInt32 size = 0;
    if (AvatarMemory* restored = CopyAvatarMemory(*frame->snapshot, block, size))
        m_Memory = restored;
    // Frames exist only at recorded times, so the rest is evaluated forward: asking for 1.25 with
    // a frame at 1.20 leaves 0.05 for the next SetFrameInput.
    m_PlaybackDelta = time - frameTime;
}
