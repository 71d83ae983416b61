// The Animator's IK goals, look-at and body values in the final human pose, the avatar target,
// target matching of the root motion, and the Transforms of human bones.
#include <cmath>
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/kinemo/AvatarRuntime.h"
#include "Runtime/kinemo/KinemoMath.h"

namespace
{
// The fixed rotation of each goal's axes (scripts see goal rotations with it applied).
const float4 kGoalAxis[HumanPose::kGoalCount] = {
    float4(0.5f, -0.5f, 0.5f, 0.5f), float4(0.5f, -0.5f, 0.5f, 0.5f), float4(0.707107f, 0.0f, 0.707107f, 0.0f),
    float4(0.0f, 0.707107f, 0.0f, 0.707107f)};

const float4 kIdentityRotation(0.0f, 0.0f, 0.0f, 1.0f);

Vector3f IKVector3(const float4& v) { return Vector3f(v.x, v.y, v.z); }
float4 IKFloat4(const Vector3f& v) { return float4(v.x, v.y, v.z, 0.0f); }
float4 IKFloat4(const Quaternionf& q) { return float4(q.x, q.y, q.z, q.w); }

// Normalised; a zero or non-finite rotation gives the identity.
Quaternionf IKRotation(const float4& q)
{
    const float4 n = QuatNormalize(q);
    if (!(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) && std::isfinite(n.w)))
        return Quaternionf::identity();
    return Quaternionf(n.x, n.y, n.z, n.w);
}

bool ValidGoal(int goal)
{
    if (goal >= 0 && goal < HumanPose::kGoalCount)
        return true;
    ErrorString("Invalid Goal Index");
    return false;
}

// Accepts 0 to 5. TargetMatchingStep takes 1 as the body and 2 to 5 as goals 0 to 3.
bool ValidTarget(int target)
{
    if (target >= 0 && target <= 5)
        return true;
    ErrorString("Invalid Target Index");
    return false;
}
}  // namespace

// Gives a pointer into the output pose itself, so the setters write straight into it. Null makes
// the getters return a neutral value and the setters do nothing. The index is tested first, so a
// bad one is logged even when there are no records.
HumanGoal* Animator::Goal(int goal) const
{
    if (!ValidGoal(goal) || m_Memory == nullptr || m_Output == nullptr)
        return nullptr;
    return &m_Output->m_HumanPose.m_GoalArray[goal];
}

Vector3f Animator::GetGoalPosition(int goal) const
{
    const HumanGoal* g = Goal(goal);
    return g != nullptr ? IKVector3(g->m_X.t) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Animator::SetGoalPosition(int goal, const Vector3f& position)
{
    if (HumanGoal* g = Goal(goal))
        g->m_X.t = IKFloat4(position);
}

Quaternionf Animator::GetGoalRotation(int goal) const
{
    const HumanGoal* g = Goal(goal);
    // The stored rotation is without the goal's axis rotation. It is multiplied on here from the
    // right, and SetGoalRotation takes it off with the conjugate, so a unit rotation that is set
    // and read back comes out the same up to rounding. A non-null g also means that goal is a
    // valid index into kGoalAxis.
    return g != nullptr ? IKRotation(QuatNormalize(QuatMul(g->m_X.q, kGoalAxis[goal]))) : Quaternionf::identity();
}

void Animator::SetGoalRotation(int goal, const Quaternionf& rotation)
{
    if (HumanGoal* g = Goal(goal))
        g->m_X.q = IKFloat4(IKRotation(QuatMul(IKFloat4(rotation), QuatConj(kGoalAxis[goal]))));
}

float Animator::GetGoalWeightPosition(int goal) const
{
    const HumanGoal* g = Goal(goal);
    return g != nullptr ? g->m_WeightT : 0.0f;
}

void Animator::SetGoalWeightPosition(int goal, float weight)
{
    if (HumanGoal* g = Goal(goal))
        g->m_WeightT = weight;
}

float Animator::GetGoalWeightRotation(int goal) const
{
    const HumanGoal* g = Goal(goal);
    return g != nullptr ? g->m_WeightR : 0.0f;
}

void Animator::SetGoalWeightRotation(int goal, float weight)
{
    if (HumanGoal* g = Goal(goal))
        g->m_WeightR = weight;
}

void Animator::SetLookAtPosition(const Vector3f& position)
{
    if (m_Memory != nullptr && m_Output != nullptr)
        m_Output->m_HumanPose.m_LookAtPosition = IKFloat4(position);
}

// The four look-at weights share one float4: clamp in x, body in y, head in z and eyes in w. Each
// setter leaves the other three alone.
void Animator::SetLookAtClampWeight(float weight)
{
    if (m_Memory != nullptr && m_Output != nullptr)
        m_Output->m_HumanPose.m_LookAtWeight.x = weight;
}

void Animator::SetLookAtBodyWeight(float weight)
{
    if (m_Memory != nullptr && m_Output != nullptr)
        m_Output->m_HumanPose.m_LookAtWeight.y = weight;
}

void Animator::SetLookAtHeadWeight(float weight)
{
    if (m_Memory != nullptr && m_Output != nullptr)
        m_Output->m_HumanPose.m_LookAtWeight.z = weight;
}

void Animator::SetLookAtEyesWeight(float weight)
{
    if (m_Memory != nullptr && m_Output != nullptr)
        m_Output->m_HumanPose.m_LookAtWeight.w = weight;
}

// ------------------------------------------------------------ body

Vector3f Animator::GetBodyPosition() const
{
    if (!IsBound())
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (IsHuman())
        return IKVector3(m_Output->m_HumanPose.m_RootX.t);
    const Skeleton* skeleton = m_AvatarConstant->m_Skeleton.Get();
    SkeletonPose* scratch = m_Workspace->m_BodySkeletonPose[0];
    if (skeleton == nullptr || scratch == nullptr || m_Output->m_GenericPose == nullptr)
        return IKVector3(m_Memory->m_AvatarX.t);
    float4 p;
    const int bone = m_AvatarConstant->m_RootMotionBoneIndex;
    // With a valid root motion bone only that bone's chain is computed; without one the whole
    // skeleton is needed for an average position.
    if (bone >= 0 && UInt32(bone) < skeleton->m_Count)
    {
        SkeletonPoseComputeGlobalChain(*skeleton, *m_Output->m_GenericPose, *scratch, bone, 0);
        p = scratch->m_X[bone].t;
    }
    else
    {
        SkeletonPoseComputeGlobal(*skeleton, *m_Output->m_GenericPose, *scratch);
        p = SkeletonAveragePosition(*skeleton, *scratch, m_Workspace->m_SkeletonNodeFlags, 8);
    }
    const xform& x = m_Memory->m_AvatarX;
    // Takes the point from the avatar's space to the world: scale, then rotation, then
    // translation. With p (0, 1, 0), scale 2, no rotation and the avatar at (5, 0, 0), the result
    // is (5, 2, 0).
    return IKVector3(Float4Add(x.t, QuatMulVec(x.q, Float4Mul(x.s, p))));
}

void Animator::SetBodyPosition(const Vector3f& position)
{
    if (m_Memory != nullptr && m_Output != nullptr)
        m_Output->m_HumanPose.m_RootX.t = IKFloat4(position);
}

bool Animator::GetBodyRotation(Quaternionf& rotation) const
{
    if (!IsBound())
        return false;
    if (IsHuman())
    {
        rotation = IKRotation(m_Output->m_HumanPose.m_RootX.q);
        return true;
    }
    const Skeleton* skeleton = m_AvatarConstant->m_Skeleton.Get();
    SkeletonPose* scratch = m_Workspace->m_BodySkeletonPose[0];
    const int bone = m_AvatarConstant->m_RootMotionBoneIndex;
    // Without a usable bone the answer is the identity and still true; false is kept for an
    // Animator that is not bound.
    if (bone < 0 || skeleton == nullptr || scratch == nullptr || m_Output->m_GenericPose == nullptr || UInt32(bone) >= skeleton->m_Count)
    {
        rotation = Quaternionf::identity();
        return true;
    }
    SkeletonPoseComputeGlobalChain(*skeleton, *m_Output->m_GenericPose, *scratch, bone, 0);
    // Takes the avatar's stored rotation for the bone off the posed one, so a bone that stands
    // exactly in its stored rotation gives the avatar's own rotation.
    const float4 local = QuatMul(scratch->m_X[bone].q, QuatConj(m_AvatarConstant->m_RootMotionBoneX.q));
    rotation = IKRotation(QuatMul(m_Memory->m_AvatarX.q, local));
    return true;
}

void Animator::SetBodyRotation(const Quaternionf& rotation)
{
    if (m_Memory != nullptr && m_Output != nullptr)
        m_Output->m_HumanPose.m_RootX.q = IKFloat4(rotation);
}

// ------------------------------------------------------------ targets and matching

void Animator::SetTarget(int target, float targetNormalizedTime)
{
    if (!ValidTarget(target) || !IsBound())
        return;
    if (IsMatchingTarget())
        ErrorString("Calling Animator::SetTarget while already Matching Target does not have any effect");
    m_Input->m_TargetIndex = target;
    m_Input->m_TargetNormalizedTime = targetNormalizedTime;
}

Quaternionf Animator::GetTargetRotationForScripts() const
{
    // Only targets 2 to 5 are goals with an axis rotation, so target 3 uses kGoalAxis[1]. Other
    // targets are returned as stored.
    if (!IsBound() || m_Input->m_TargetIndex < 2 || m_Input->m_TargetIndex > 5)
        return m_TargetRotation;
    return IKRotation(QuatMul(IKFloat4(m_TargetRotation), QuatNormalize(kGoalAxis[m_Input->m_TargetIndex - 2])));
}

void Animator::MatchTarget(const Vector3f& position, const Quaternionf& rotation, int target, const Vector3f& positionWeight,
                           float rotationWeight, float start, float end)
{
    if (!ValidTarget(target) || IsMatchingTarget() || !IsBound() || GetLayerCount() == 0)
        return;
    const StateMachineMemory& machine = LayerStateMachineMemory(0);
    const float t = machine.m_CurrentStateIndex < machine.m_StateMemoryCount
                        ? machine.m_StateMemoryArray[machine.m_CurrentStateIndex]->m_PreviousTime
                        : 0.0f;
    const float whole = std::trunc(t);
    const float fraction = t - whole;
    // The whole part of t counts finished loops, while start and end are fractions of one loop.
    // The match cannot begin in the past: at t = 2.3 a start of 0.5 gives 2.5, but a start of 0.1
    // gives 2.3.
    const float s = whole + std::max(fraction, start);
    float e = whole + end;
    AnimatorStateInfo info;
    // A state that does not loop will not reach end again once it has passed it: at t = 0.6 with
    // end 0.4 the call changes nothing.
    if ((!GetAnimatorStateInfo(0, true, info) || info.loop == 0) && end < s)
        return;
    m_MatchPositionWeight = positionWeight;
    m_MatchRotationWeight = rotationWeight;
    m_MatchStartTime = s;
    m_MatchPosition = position;
    // Only a rotation of no length is replaced; any other non-zero one is kept without being
    // normalised.
    const float length = rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
    m_MatchRotation = length > 0.0f ? rotation : Quaternionf::identity();
    m_Input->m_TargetIndex = target;
    // An end that lies behind the start means the next loop: t = 2.7, start 0.1 and end 0.3 give s
    // = 2.7 and e = 2.3, which becomes 3.3.
    if (e < s)
        e += 1.0f;
    m_Input->m_TargetNormalizedTime = e;
}

void Animator::InterruptMatchTarget(bool complete)
{
    // Completing only raises a flag and leaves the match active. Otherwise the negative start time
    // ends it at once, since TargetMatchingStep does nothing below zero.
    if (complete)
        m_CompleteMatch = true;
    else
        m_MatchStartTime = -1.0f;
}

// Inside the animator's own job: corrects this frame's root motion delta toward the match.
void Animator::TargetMatchingStep(bool complete)
{
    // Written as a negated comparison so that a NaN start time also counts as no match.
    if (!IsBound() || !(m_MatchStartTime >= 0.0f))
        return;
    const float scale = IsHuman() ? m_AvatarConstant->m_Human->m_Scale : 1.0f;
    xform delta = m_Output->m_DX;
    delta.t = Float4Scale(delta.t, scale);
    const xform predicted = XformMul(m_Memory->m_AvatarX, delta);
    float time = 0.0f, duration = 1.0f;
    if (m_ControllerConstant->m_LayerCount > 0)
    {
        const StateMachineMemory& machine = LayerStateMachineMemory(0);
        if (machine.m_StateMemoryCount > 0 && machine.m_CurrentStateIndex < machine.m_StateMemoryCount)
        {
            const StateMemory& state = *machine.m_StateMemoryArray[machine.m_CurrentStateIndex];
            time = state.m_PreviousTime;
            duration = state.m_Duration;
        }
    }
    // Too early: the match stays pending and this frame's delta is left as it is.
    if (time < m_MatchStartTime)
        return;
    // A state of no length counts as one second, so the weight stays finite.
    if (!(duration > 0.0f))
        duration = 1.0f;
    const float remaining = std::max(m_Input->m_TargetNormalizedTime - time, 0.0f);
    // The share of the remaining error to correct now is this frame's progress divided by the
    // progress still left. With a delta time of 0.02, a duration of 1, time 0.4 and target time
    // 0.5, it is 0.02 / 0.1 = 0.2. The share grows as the end nears, and at or past the target
    // time it is 1.
    float w = remaining > 0.0f ? (m_Input->m_DeltaTime / duration) / remaining : 1.0f;
    w = std::min(std::max(w, 0.0f), 1.0f);
    const int target = m_Input->m_TargetIndex;
    xform goal;
    if (complete)
    {
        // Completing corrects the whole weighted error in one step, and for the body and the goals
        // it measures from the final human pose instead of m_TargetX.
        w = 1.0f;
        if (target == 1)
            goal = m_Output->m_HumanPose.m_RootX;
        else if (target >= 2 && target <= 5)
            goal = m_Output->m_HumanPose.m_GoalArray[target - 2].m_X;
    }
    else
        goal = m_Output->m_TargetX;
    // The rotation to match carries the goal's axis rotation, as scripts see it, so the goal needs
    // it too before the two are compared.
    if (target >= 2 && target <= 5)
        goal.q = QuatNormalize(QuatMul(goal.q, kGoalAxis[target - 2]));
    xform match;
    match.t = IKFloat4(m_MatchPosition);
    match.q = IKFloat4(m_MatchRotation);
    const xform local = XformInvMul(predicted, match);
    xform correction;
    // Scales each axis on its own: with w = 0.2 and position weights (1, 0, 1), a fifth of the
    // error in x and z is corrected and y stays free.
    const float4 weight(m_MatchPositionWeight.x * w, m_MatchPositionWeight.y * w, m_MatchPositionWeight.z * w, 0.0f);
    correction.t = Float4Mul(Float4Sub(local.t, goal.t), weight);
    const float4 error = QuatMul(local.q, QuatConj(goal.q));
    const float r = m_MatchRotationWeight * w;
    correction.q = QuatLerp(kIdentityRotation, error, float4(r, r, r, r));
    m_Output->m_DX = XformMul(m_Output->m_DX, correction);
    // A full step leaves nothing to spread over later frames, so the match ends here.
    if (w >= 1.0f)
        m_MatchStartTime = -1.0f;
}

// ------------------------------------------------------------ bones

Transform* Animator::GetBoneTransform(int humanBoneId) const
{
    const Avatar* avatar = GetAvatar();
    const AvatarConstant* constant = avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
    if (constant == nullptr || !AvatarConstantHasHuman(*constant))
        return nullptr;
    const int node = avatar->GetHumanSkeletonNodeIndex(humanBoneId);
    const Skeleton& human = *constant->m_Human->m_Skeleton;
    if (node < 0 || UInt32(node) >= human.m_Count)
        return nullptr;
    // Two skeletons are involved: node counts in the human one, n in the avatar's full one, and
    // the node ID they share links them.
    const int n = FindSkeletonNodeIndex(constant->m_Skeleton.Get(), human.m_ID[node]);
    if (n < 0)
        return nullptr;
    // Searched by value, because BindSkeleton leaves out nodes it found no Transform for, and the
    // position in the list is then not the node index. A bone left out in that way gives null.
    for (size_t i = 0; i < m_BoundNodes.size(); ++i)
        if (m_BoundNodes[i] == n)
            return DynamicObjectCast<Transform>(PPtrToObject(m_BoundTransforms[i]));
    return nullptr;
}
