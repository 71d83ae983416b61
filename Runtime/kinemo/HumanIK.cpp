// Human IK: look-at over the spine, head and eyes, and the four limb goals.
#include "Runtime/kinemo/HumanIK.h"
#include <algorithm>
#include <cmath>
#include "Runtime/kinemo/HumanMuscleSpace.h"
#include "Runtime/kinemo/KinemoMath.h"

namespace
{
// Top, middle and end bone of each goal's limb.
const int kHumanIKLimbs[HumanPose::kGoalCount][3] = {{1, 3, 5}, {2, 4, 6}, {13, 15, 17}, {14, 16, 18}};

float HumanIKLength3(const float4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float HumanIKClamp01(float w) { return std::min(std::max(w, 0.0f), 1.0f); }
float4 HumanIKPosition(const SkeletonPose& pose, int node)
{
    // w is cleared so that sums and differences of positions carry nothing in it.
    float4 t = pose.m_X[size_t(node)].t;
    t.w = 0.0f;
    return t;
}

// Null means the node has no axes, so callers must test the result before using it.
const Axes* HumanIKNodeAxes(const Skeleton& skeleton, int node)
{
    const int axesId = skeleton.m_Node[size_t(node)].m_AxesId;
    return axesId == -1 ? nullptr : &skeleton.m_AxesArray[size_t(axesId)];
}

// normalise(global q ⊗ m_PostQ): the node's rotation in its own axes frame.
float4 HumanIKAxesRotation(const Skeleton& skeleton, const SkeletonPose& global, int node)
{
    const Axes* axes = HumanIKNodeAxes(skeleton, node);
    const float4& q = global.m_X[size_t(node)].q;
    return axes == nullptr ? QuatNormalize(q) : QuatNormalize(QuatMul(q, axes->m_PostQ));
}

// Turns the node's global rotation by delta and takes its local rotation from it.
void HumanIKUpdate(const Skeleton& skeleton, SkeletonPose& H0, SkeletonPose& H1, int node, const float4& delta)
{
    // Multiplying delta on the left applies it in global space. Globals of nodes below this one
    // are not updated here, so callers refresh the chain before reading them.
    H1.m_X[size_t(node)].q = QuatNormalize(QuatMul(delta, H1.m_X[size_t(node)].q));
    SkeletonPoseComputeLocalRotationChain(skeleton, H1, H0, node, node);
}

// The point the head looks from: the centre of the eyes' default places under the head when
// both eyes exist, else the head itself.
float4 HumanIKEyeCenter(const Human& human, const SkeletonPose& H1)
{
    const int head = human.m_HumanBoneIndex[10];
    const int left = human.m_HumanBoneIndex[21], right = human.m_HumanBoneIndex[22];
    if (left == -1 || right == -1 || human.m_SkeletonPose.IsNull())
        return HumanIKPosition(H1, head);
    const SkeletonPose& defaults = *human.m_SkeletonPose;
    // The midpoint comes from the default pose, not the current one, so turning the eyes does not
    // move the point the head aims from.
    const float4 mid = Float4Scale(Float4Add(defaults.m_X[size_t(left)].t, defaults.m_X[size_t(right)].t), 0.5f);
    float4 e = XformMulPoint(H1.m_X[size_t(head)], float4(mid.x, mid.y, mid.z, 0.0f));
    e.w = 0.0f;
    return e;
}

// LookAtRotation looks along the negative of the axis it is given, so this makes the head look
// along -Y of its axes frame.
const float4 kHumanIKUp(0.0f, 1.0f, 0.0f, 0.0f);

// Works from the body outwards: limit the target, then turn spine and chest, neck and head, and
// finally the eyes. H0 holds the locals being edited and H1 the globals, which must be current on
// entry. Each stage aims from what the earlier ones left, so the order matters.
void HumanIKLookAt(const Human& human, const HumanPose& pose, SkeletonPose& H0, SkeletonPose& H1)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const float c = HumanIKClamp01(pose.m_LookAtWeight.x), b = HumanIKClamp01(pose.m_LookAtWeight.y);
    const float h = HumanIKClamp01(pose.m_LookAtWeight.z), e = HumanIKClamp01(pose.m_LookAtWeight.w);
    const int spine = human.m_HumanBoneIndex[7], chest = human.m_HumanBoneIndex[8];
    const int neck = human.m_HumanBoneIndex[9], head = human.m_HumanBoneIndex[10];
    float4 T = pose.m_LookAtPosition;
    T.w = 0.0f;
    // Every stage needs the head or comes after this test, so without a head the eyes do not turn
    // either.
    if (head == -1)
        return;
    // The x weight limits how far the target may lie from the present look direction: 0.5 allows
    // 90 degrees, and 1 allows none, which puts the target straight ahead.
    if (c > 0.0f)
    {
        const float4 E = HumanIKEyeCenter(human, H1);
        const float4 f = Float4Sub(T, E);
        // The look vector gets the length of f, so the moved target stays at its original distance
        // from the eyes.
        const float4 look = QuatMulVec(HumanIKAxesRotation(skeleton, H1, head), float4(0.0f, -HumanIKLength3(f), 0.0f, 0.0f));
        // The clamp returns an unnormalised quaternion; rotating by it would scale and skew the
        // look vector, so the target is moved by its normalised form.
        const float4 r = QuatNormalize(QuatClampAngle(QuatNormalize(QuatFromTo(look, f)), (1.0f - c) * 180.0f * 0.017453292f));
        T = Float4Add(E, QuatMulVec(r, look));
        T.w = 0.0f;
    }
    if (b > 0.0f && spine != -1)
    {
        // With a chest present the spine takes half the weight and the chest then takes the full
        // weight on what is left; without one the spine takes it all.
        HumanIKUpdate(skeleton, H0, H1, spine,
                      LookAtRotation(HumanIKPosition(H1, spine), HumanIKPosition(H1, head), HumanIKAxesRotation(skeleton, H1, head),
                                     kHumanIKUp, T, chest != -1 ? b * 0.5f : b));
        if (chest != -1)
        {
            // The spine's turn moved everything above it, so the chest and head globals must be
            // rebuilt before the chest aims.
            SkeletonPoseComputeGlobalChain(skeleton, H0, H1, head, spine);
            HumanIKUpdate(skeleton, H0, H1, chest,
                          LookAtRotation(HumanIKPosition(H1, chest), HumanIKPosition(H1, head),
                                         HumanIKAxesRotation(skeleton, H1, head), kHumanIKUp, T, b));
        }
    }
    if (h > 0.0f)
    {
        SkeletonPoseComputeGlobalChain(skeleton, H0, H1, head, spine);
        if (neck != -1)
        {
            HumanIKUpdate(skeleton, H0, H1, neck,
                          LookAtRotation(HumanIKPosition(H1, neck), HumanIKEyeCenter(human, H1),
                                         HumanIKAxesRotation(skeleton, H1, head), kHumanIKUp, T, h * 0.5f));
        }
        // Turning the head also moves the eye centre, which changes the aim, so the turn is
        // repeated from the new place. The weight is squared: 0.5 gives 0.25 in each pass.
        for (int i = 0; i < 3; ++i)
        {
            HumanIKUpdate(skeleton, H0, H1, head,
                          LookAtRotation(HumanIKPosition(H1, head), HumanIKEyeCenter(human, H1),
                                         HumanIKAxesRotation(skeleton, H1, head), kHumanIKUp, T, h * h));
            // Refreshing the head alone is enough between passes, because the eye centre is
            // derived from the head's global and the default pose, not from the eye nodes.
            SkeletonPoseComputeGlobalChain(skeleton, H0, H1, head, head);
        }
    }
    if (e > 0.0f)
        for (int bone = 21; bone <= 22; ++bone)
        {
            const int eye = human.m_HumanBoneIndex[bone];
            if (eye == -1)
                continue;
            // Earlier stages refreshed the chain only as far as the head, so the eye's own global
            // is rebuilt here.
            SkeletonPoseComputeGlobalChain(skeleton, H0, H1, eye, spine);
            const float4 P = HumanIKPosition(H1, eye);
            // The eye is both pivot and viewpoint, so no offset enters the aim. The negative X
            // axis makes it look along +X of its axes frame.
            HumanIKUpdate(skeleton, H0, H1, eye,
                          LookAtRotation(P, P, HumanIKAxesRotation(skeleton, H1, eye), float4(-1.0f, 0.0f, 0.0f, 0.0f), T, e));
        }
}

// On false the remaining entries of nodes are left unset, so the caller must not use them.
bool HumanIKLimbNodes(const Human& human, int goal, int nodes[3])
{
    for (int k = 0; k < 3; ++k)
    {
        nodes[k] = human.m_HumanBoneIndex[kHumanIKLimbs[goal][k]];
        if (nodes[k] == -1)
            return false;
    }
    return true;
}
}  // namespace

float4 LookAtRotation(const float4& position, const float4& eye, const float4& axesRotation, const float4& axis,
                      const float4& target, float weight)
{
    // The aim point is placed on the present line of sight, as far from the eye as the target is.
    // The result turns the direction from the pivot to that point towards the direction from the
    // pivot to the target, scaled by weight, which allows for an eye that sits away from the
    // pivot. It is a global rotation, to be multiplied on the left.
    const float d = HumanIKLength3(Float4Sub(target, eye));
    const float4 aim = Float4Sub(Float4Sub(eye, QuatMulVec(axesRotation, Float4Scale(axis, d))), position);
    const float4 want = Float4Sub(target, position);
    return QuatScaleWeight(QuatNormalize(QuatFromTo(aim, want)), weight);
}

void LimbStretch(const Skeleton&, int top, int middle, int end, const float4& target, float stretch, SkeletonPose& H0,
                 const SkeletonPose& H1)
{
    const float4 pTop = HumanIKPosition(H1, top), pMid = HumanIKPosition(H1, middle), pEnd = HumanIKPosition(H1, end);
    const float reach = HumanIKLength3(Float4Sub(pMid, pTop)) + HumanIKLength3(Float4Sub(pEnd, pMid));
    const float ratio = HumanIKLength3(Float4Sub(target, pTop)) / reach;
    // Stretching starts just before full reach: at a ratio of 0.95 for a stretch of 0.05. The
    // negated test also returns when the ratio is not a number.
    if (!(ratio > 1.0f - stretch))
        return;
    // x runs from 0 to 1 over a ratio range of twice the stretch, and squaring it eases the start.
    // With stretch 0.05 and ratio 1, x is 0.5 and f is 1.0125; from ratio 1.05 on, f stays at
    // 1.05. A stretch of 0 gives f = 1.
    const float x = HumanIKClamp01((ratio - (1.0f - stretch)) / (2.0f * stretch));
    const float f = 1.0f + stretch * x * x;
    // Scaling both local translations lengthens the two bones by the same factor. H1 is not
    // changed, so the caller must rebuild the limb's globals.
    H0.m_X[size_t(middle)].t = Float4Scale(H0.m_X[size_t(middle)].t, f);
    H0.m_X[size_t(end)].t = Float4Scale(H0.m_X[size_t(end)].t, f);
}

// Bends the middle joint until the end is as far from the top as the goal is, then swings the top
// so that the end points at the goal. H1 must hold current globals for the limb and the top's
// parent.
void TwoBoneIK(const Skeleton& skeleton, int top, int middle, int end, const HumanGoal& goal, float weight, SkeletonPose& H0,
               SkeletonPose& H1)
{
    // The original locals are kept because the final blends go back to them, not to the adjusted
    // middle pose set next.
    const float4 qTop = H0.m_X[size_t(top)].q, qMid = H0.m_X[size_t(middle)].q;
    // The solve starts from an adjusted middle joint: muscle x is kept, y is zeroed and z, the
    // bend, is cut to nine tenths.
    NodeMuscleToQuat(skeleton, H0, Float4Mul(NodeQuatToMuscle(skeleton, H0, middle), float4(1.0f, 0.0f, 0.9f, 0.0f)), middle);
    SkeletonPoseComputeGlobalChain(skeleton, H0, H1, end, middle);
    float4 goalT = goal.m_X.t;
    goalT.w = 0.0f;
    const float4 pTop = HumanIKPosition(H1, top), pMid = HumanIKPosition(H1, middle), pEnd = HumanIKPosition(H1, end);
    const float4 upper = Float4Sub(pMid, pTop), lower = Float4Sub(pEnd, pMid);
    const float a = HumanIKLength3(upper), b = HumanIKLength3(lower);
    const float c = HumanIKLength3(Float4Sub(pEnd, pTop)), d = HumanIKLength3(Float4Sub(goalT, pTop));
    // One call yields two angles: x for the present distance c between top and end, y for the
    // wanted distance d.
    const float4 theta = LawOfCosinesAngle(float4(a, a, 0.0f, 0.0f), float4(b, b, 0.0f, 0.0f), float4(c, d, 0.0f, 0.0f));
    float4 axis;
    const float4 cross = KinemoStore(KinemoCross3(KinemoLoad(upper), KinemoLoad(lower)));
    const float crossLength = HumanIKLength3(cross);
    // The cross product's length is a * b times the sine of the bend, so scaling the threshold by
    // a * b makes the test independent of limb size.
    if (crossLength > 1e-6f * a * b)
        axis = Float4Scale(cross, 1.0f / crossLength);
    else
    {
        // A straight limb gives no bend plane: bend about the middle bone's own z (bend) axis.
        axis = QuatMulVec(HumanIKAxesRotation(skeleton, H1, middle), float4(0.0f, 0.0f, 1.0f, 0.0f));
    }
    // A quaternion holds half its turning angle. If the angles are 120 and 90 degrees, k is 15 and
    // the turn is 30 degrees.
    const float k = (theta.x - theta.y) * 0.5f;
    const float s = std::sin(k);
    const float4 turn(s * axis.x, s * axis.y, s * axis.z, std::cos(k));
    H1.m_X[size_t(middle)].q = QuatNormalize(QuatMul(turn, H1.m_X[size_t(middle)].q));
    SkeletonPoseComputeLocalChain(skeleton, H1, H0, middle, middle);
    H0.m_X[size_t(middle)].q = QuatLerp(qMid, H0.m_X[size_t(middle)].q, float4(weight, weight, weight, weight));

    // The top must aim with the blended middle joint, so the end's position is recomputed after
    // the blend.
    SkeletonPoseComputeGlobalChain(skeleton, H0, H1, end, middle);
    const float4 r = QuatNormalize(QuatFromTo(Float4Sub(HumanIKPosition(H1, end), pTop), Float4Sub(goalT, pTop)));
    H1.m_X[size_t(top)].q = QuatNormalize(QuatMul(r, H1.m_X[size_t(top)].q));
    SkeletonPoseComputeLocalChain(skeleton, H1, H0, top, top);
    // The share of the old top rotation falls with the fourth power: at weight 0.5 only 0.0625 of
    // it is kept, so the top swings towards the goal much sooner than the middle bends.
    const float keep = (1.0f - weight) * (1.0f - weight) * (1.0f - weight) * (1.0f - weight);
    H0.m_X[size_t(top)].q = QuatLerp(H0.m_X[size_t(top)].q, qTop, float4(keep, keep, keep, keep));
}

// Swings newRotation so that its axes-frame X axis lies on that of oldRotation again; what
// survives of the change is the roll about that axis. A node without axes is left as it is.
void KeepTwistAxis(const Skeleton& skeleton, const float4& oldRotation, float4& newRotation, int node)
{
    const Axes* axes = HumanIKNodeAxes(skeleton, node);
    if (axes == nullptr)
        return;
    const float4 a0 = QuatXAxis(QuatMul(oldRotation, axes->m_PostQ));
    const float4 a1 = QuatXAxis(QuatMul(newRotation, axes->m_PostQ));
    newRotation = QuatNormalize(QuatMul(QuatFromTo(a1, a0), newRotation));
}

float4 ChainEndRotationBelowParent(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& S, int top, int end)
{
    const int P = skeleton.m_Node[size_t(top)].m_ParentId;
    // An identity parent makes the rotations in S relative to the parent of top. This overwrites
    // that entry of S, so S must be a scratch pose.
    if (P != -1)
        S.m_X[size_t(P)].q = float4(0.0f, 0.0f, 0.0f, 1.0f);
    SkeletonPoseComputeGlobalRotationChain(skeleton, local, S, end, top);
    return S.m_X[size_t(end)].q;
}

// Completes ChainEndRotationBelowParent after joints between top and end have changed: the end's
// local is recomputed so that its rotation is G again. It relies on the identity parent which that
// call left in S.
void RestoreChainEndRotation(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& S, int top, int end, const float4& G)
{
    SkeletonPoseComputeGlobalRotationChain(skeleton, local, S, end, top);
    S.m_X[size_t(end)].q = G;
    SkeletonPoseComputeLocalRotationChain(skeleton, S, local, end, end);
}

void MoveTwistToMiddle(const Human& human, SkeletonPose& H0, SkeletonPose& S, int middleBone, int endBone)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int m = human.m_HumanBoneIndex[middleBone], n = human.m_HumanBoneIndex[endBone];
    if (m == -1 || n == -1)
        return;
    const Axes* axesM = HumanIKNodeAxes(skeleton, m);
    const Axes* axesN = HumanIKNodeAxes(skeleton, n);
    if (axesM == nullptr || axesN == nullptr)
        return;
    // The end's rotation is recorded before any local changes, since the last step must restore
    // it.
    const float4 G = ChainEndRotationBelowParent(skeleton, H0, S, m, n);
    const float4 q0 = H0.m_X[size_t(m)].q;
    // Both joints are put at the rotation of a default muscle value, so that Z is the end's
    // rotation in that reference pose.
    H0.m_X[size_t(m)].q = MuscleToQuat(float4(), *axesM);
    H0.m_X[size_t(n)].q = MuscleToQuat(float4(), *axesN);
    SkeletonPoseComputeGlobalRotationChain(skeleton, H0, S, n, m);
    const float4 Z = S.m_X[size_t(n)].q;
    // G times the inverse of Z is the whole turn of the end away from the reference pose, and the
    // middle joint takes all of it. KeepTwistAxis then puts the bone's X axis back where q0 had
    // it, so only the twist stays in the middle.
    H0.m_X[size_t(m)].q = QuatNormalize(QuatMul(QuatMul(G, QuatConj(Z)), H0.m_X[size_t(m)].q));
    KeepTwistAxis(skeleton, q0, H0.m_X[size_t(m)].q, m);
    RestoreChainEndRotation(skeleton, H0, S, m, n, G);
}

// q is the wanted global rotation of the end node. H1 must hold the parent's current global, whose
// inverse turns q into a local rotation. H2 is scratch for the twist step, which alters the middle
// joint but keeps the end's rotation.
void SetGoalRotation(const Human& human, const float4& q, int goal, SkeletonPose& H0, const SkeletonPose& H1, SkeletonPose& H2)
{
    const int end = human.m_HumanBoneIndex[kHumanIKLimbs[goal][2]];
    if (end == -1)
        return;
    const int p = human.m_Skeleton->m_Node[size_t(end)].m_ParentId;
    H0.m_X[size_t(end)].q = p == -1 ? QuatNormalize(q) : QuatNormalize(QuatMul(QuatConj(H1.m_X[size_t(p)].q), q));
    MoveTwistToMiddle(human, H0, H2, kHumanIKLimbs[goal][1], kHumanIKLimbs[goal][2]);
}

namespace
{
// Runs step(goal index, clamped weight, limb nodes) for each goal whose weight is above 0 and
// whose limb is complete, after bringing the limb's globals up to date from the hips.
template<class Step>
void HumanIKForEachGoal(const Human& human, const HumanPose& pose, float HumanGoal::*weight, SkeletonPose& H0, SkeletonPose& H1,
                        Step step)
{
    for (int i = 0; i < HumanPose::kGoalCount; ++i)
    {
        const float w = pose.m_GoalArray[i].*weight;
        int nodes[3];
        if (!(w > 0.0f) || !HumanIKLimbNodes(human, i, nodes))
            continue;
        // Look-at and earlier goals may have changed locals above this limb, so its globals are
        // rebuilt for each goal rather than reused.
        SkeletonPoseComputeGlobalChain(*human.m_Skeleton, H0, H1, nodes[2], human.m_HumanBoneIndex[0]);
        step(i, HumanIKClamp01(w), nodes);
    }
}
}  // namespace

// Edits the locals in H0 in place, with H1 as the matching globals and H2 as scratch. Look-at goes
// first because the spine carries the arms. All position goals come before the rotation goals,
// since solving a limb's position turns its end bone and would undo a rotation already set.
void HumanIK(const Human& human, const HumanPose& pose, SkeletonPose& H0, SkeletonPose& H1, SkeletonPose& H2)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    HumanIKLookAt(human, pose, H0, H1);
    HumanIKForEachGoal(human, pose, &HumanGoal::m_WeightT, H0, H1, [&](int i, float w, const int* nodes) {
        const float4 pEnd = HumanIKPosition(H1, nodes[2]);
        float4 goalT = pose.m_GoalArray[i].m_X.t;
        goalT.w = 0.0f;
        // The stretch measures against a target already moved by the weight, while TwoBoneIK gets
        // the raw goal and applies the weight in its blends.
        const float4 target = Float4Add(pEnd, Float4Scale(Float4Sub(goalT, pEnd), w));
        // Goals 0 and 1 are legs, 2 and 3 arms. The weight also scales the stretch, so an arm
        // stretch of 0.05 at weight 0.5 acts as 0.025.
        LimbStretch(skeleton, nodes[0], nodes[1], nodes[2], target, w * (i >= 2 ? human.m_ArmStretch : human.m_LegStretch), H0, H1);
        SkeletonPoseComputeGlobalChain(skeleton, H0, H1, nodes[2], nodes[0]);
        TwoBoneIK(skeleton, nodes[0], nodes[1], nodes[2], pose.m_GoalArray[i], w, H0, H1);
    });
    HumanIKForEachGoal(human, pose, &HumanGoal::m_WeightR, H0, H1, [&](int i, float w, const int* nodes) {
        const float4 a = HumanIKAxesRotation(skeleton, H1, nodes[2]);
        const float4 g = pose.m_GoalArray[i].m_X.q;
        // A quaternion and its negative are the same rotation; taking the one on the same side as
        // a makes the blend go the short way.
        const float4 kg = Float4Dot(a, g) >= 0.0f ? g : Float4Scale(g, -1.0f);
        const float4 r = QuatNormalize(Float4Add(Float4Scale(Float4Sub(kg, a), w), a));
        const Axes* axes = HumanIKNodeAxes(skeleton, nodes[2]);
        // The blend was done in the axes frame, so m_PostQ is taken off again to get the node's
        // own global rotation.
        SetGoalRotation(human, axes == nullptr ? r : QuatNormalize(QuatMul(r, QuatConj(axes->m_PostQ))), i, H0, H1, H2);
    });
}

void EvaluateAvatarIK(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory,
                      AvatarWorkspace& workspace, const ControllerConstant* controller)
{
    // This return leaves the goals, their weights and the stored foot transforms as they were.
    if (controller == nullptr || !AvatarConstantHasHuman(avatar))
        return;
    const Human& human = *avatar.m_Human;
    SkeletonPose* H0 = workspace.m_HumanSkeletonPose[0];
    SkeletonPose* H1 = workspace.m_HumanSkeletonPose[1];
    SkeletonPose* H2 = workspace.m_HumanSkeletonPose[2];
    HumanPose& pose = output.m_HumanPose;
    if (H0 != nullptr && H1 != nullptr && H2 != nullptr && H0->m_Count > 0)
    {
        bool active = pose.m_LookAtWeight.x > 0.0f || pose.m_LookAtWeight.y > 0.0f || pose.m_LookAtWeight.z > 0.0f ||
                      pose.m_LookAtWeight.w > 0.0f;
        for (int i = 0; i < HumanPose::kGoalCount; ++i)
            active = active || pose.m_GoalArray[i].m_WeightT > 0.0f || pose.m_GoalArray[i].m_WeightR > 0.0f;
        // The root is written even when no goal is active, so H0 receives the pose's root either
        // way.
        H0->m_X[0] = pose.m_RootX;
        if (active)
        {
            // Look-at reads globals at once, so the whole of H1 is computed first; with nothing
            // active this cost is skipped.
            SkeletonPoseComputeGlobal(*human.m_Skeleton, *H0, *H1);
            HumanIK(human, pose, *H0, *H1, *H2);
        }
    }
    // The foot goals are stored whether or not the solve ran.
    memory.m_LeftFootX = pose.m_GoalArray[0].m_X;
    memory.m_RightFootX = pose.m_GoalArray[1].m_X;
    // Weights are cleared after use, so a goal acts again only if its weight is set anew; the goal
    // transforms themselves stay.
    pose.m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < HumanPose::kGoalCount; ++i)
        pose.m_GoalArray[i].m_WeightT = pose.m_GoalArray[i].m_WeightR = 0.0f;
}
