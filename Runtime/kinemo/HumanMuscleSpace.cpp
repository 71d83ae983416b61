// The humanoid's bone and muscle tables and the muscle <-> rotation conversions.
#include "Runtime/kinemo/HumanMuscleSpace.h"
#include <cmath>
#include "Runtime/kinemo/KinemoMath.h"

namespace
{
// Muscle per body bone and axis (x twist, y, z); -1 none.
const signed char kBodyMuscle[kHumanBodyBoneCount][3] = {
    {-1, -1, -1}, {20, 19, 18}, {28, 27, 26}, {22, -1, 21}, {30, -1, 29}, {-1, 24, 23}, {-1, 32, 31}, {2, 1, 0},
    {5, 4, 3},    {8, 7, 6},    {11, 10, 9},  {-1, 35, 34}, {-1, 44, 43}, {38, 37, 36}, {47, 46, 45}, {40, -1, 39},
    {49, -1, 48}, {-1, 42, 41}, {-1, 51, 50}, {-1, -1, 25}, {-1, -1, 33}, {-1, 13, 12}, {-1, 15, 14}, {-1, 17, 16}};
// Hand muscle offset within a finger per phalanx kind (proximal, intermediate, distal) and axis.
const signed char kPhalanxMuscle[3][3] = {{-1, 1, 0}, {-1, -1, 2}, {-1, -1, 3}};

float MuscleLane(const float4& v, int i) { return (&v.x)[i]; }

// Tests the sign bit instead of comparing with 0, so a stored -0.0 gives -1 while +0.0 gives 1.
// The result holds no zeros, so multiplying by it twice restores a value, which QuatToMuscle
// relies on.
float4 MuscleSigns(const Axes& axes)
{
    float4 s;
    for (int i = 0; i < 4; ++i)
        (&s.x)[i] = std::signbit(MuscleLane(axes.m_Sgn, i)) ? -1.0f : 1.0f;
    return s;
}

// The muscles' rotation in the node's own frame, before the reference rotations are applied.
float4 MuscleToFrameQuat(const float4& m, const Axes& axes)
{
    if (axes.m_Type == 3)
        return EulerToQuat(m);
    // The limits turn muscles into angles first; the tangents of the half angles are then the x,
    // y, z of a quaternion whose w is 1, so twist and swing can be combined without more
    // trigonometry.
    const float4 t = Float4Mul(MuscleSigns(axes), HalfTan(MuscleToAngle(axes.m_Limit, m)));
    // This is the product swing (0, y, z, 1) times twist (x, 0, 0, 1) multiplied out. For t = (1,
    // 0.5, 0) it gives (1, 0.5, -0.5, 1) before normalizing.
    if (axes.m_Type == 1)
        return QuatNormalize(float4(t.x, t.y + t.z * t.x, t.z - t.y * t.x, 1.0f));
    // The opposite order, twist times swing, which flips the sign of both cross terms.
    // QuatToMuscle has a matching inverse for each order, so the two must change together.
    if (axes.m_Type == 2)
        return QuatNormalize(float4(t.x, t.y - t.x * t.z, t.z + t.x * t.y, 1.0f));
    return TanVectorToQuat(t);
}

// Clearing the source keeps the amount from being counted twice: folding the same pair again adds
// nothing.
void FoldMuscle(float& target, float& source, float factor)
{
    target = float(double(target) + double(factor) * double(source));
    source = 0.0f;
}
}  // namespace

int HumanBodyMuscle(int bone, int axis)
{
    if (bone < 0 || bone >= kHumanBodyBoneCount || axis < 0 || axis > 2)
        return -1;
    return kBodyMuscle[bone][axis];
}

// Searches the table backwards. The muscle >= 0 test matters because -1 would otherwise match the
// hips' empty entries and return bone 0.
int HumanBodyMuscleBone(int muscle)
{
    for (int bone = 0; bone < kHumanBodyBoneCount; ++bone)
        for (int axis = 0; axis < 3; ++axis)
            if (muscle >= 0 && kBodyMuscle[bone][axis] == muscle)
                return bone;
    return -1;
}

// Each finger owns four consecutive muscles, two of them on the proximal phalanx. Phalanx 7 is
// finger 2, intermediate, so its z axis gives 4 * 2 + 2 = 10.
int HumanHandMuscle(int phalanx, int axis)
{
    if (phalanx < 0 || phalanx >= Hand::kBoneCount || axis < 0 || axis > 2)
        return -1;
    const int offset = kPhalanxMuscle[phalanx % 3][axis];
    return offset < 0 ? -1 : 4 * (phalanx / 3) + offset;
}

int HumanHandMusclePhalanx(int muscle)
{
    if (muscle < 0 || muscle >= kHumanHandMuscleCount)
        return -1;
    const int finger = muscle / 4, k = muscle % 4;
    // Offsets 0 and 1 both belong to the proximal phalanx, 2 and 3 to the next two. Muscle 10 has
    // finger 2 and k 2, giving phalanx 7.
    return 3 * finger + (k <= 1 ? 0 : k - 1);
}

int MuscleFromBoneDoF(int bone, int axis)
{
    if (bone >= 0 && bone < kHumanBodyBoneCount)
        return HumanBodyMuscle(bone, axis);
    if (bone >= kHumanLeftHandFirstBone && bone < kHumanRightHandFirstBone)
    {
        const int m = HumanHandMuscle(bone - kHumanLeftHandFirstBone, axis);
        // A missing muscle must be caught before the offset is added: -1 + 52 would be 51, a valid
        // body muscle.
        return m < 0 ? -1 : m + kHumanLeftHandFirstMuscle;
    }
    if (bone >= kHumanRightHandFirstBone && bone < kHumanFlatBoneCount)
    {
        const int m = HumanHandMuscle(bone - kHumanRightHandFirstBone, axis);
        return m < 0 ? -1 : m + kHumanRightHandFirstMuscle;
    }
    return -1;
}

// Undoes MuscleFromBoneDoF: muscle 82 is right hand muscle 10, phalanx 7, flat bone 46.
int HumanBoneFromMuscle(int muscleId)
{
    if (muscleId >= 0 && muscleId < kHumanBodyMuscleCount)
        return HumanBodyMuscleBone(muscleId);
    if (muscleId >= kHumanLeftHandFirstMuscle && muscleId < kHumanRightHandFirstMuscle)
        return HumanHandMusclePhalanx(muscleId - kHumanLeftHandFirstMuscle) + kHumanLeftHandFirstBone;
    if (muscleId >= kHumanRightHandFirstMuscle && muscleId < kHumanMuscleCount)
        return HumanHandMusclePhalanx(muscleId - kHumanRightHandFirstMuscle) + kHumanRightHandFirstBone;
    return -1;
}

float4 MuscleToAngle(const Limit& limit, const float4& m)
{
    float4 a;
    for (int i = 0; i < 4; ++i)
    {
        const float v = MuscleLane(m, i), lo = MuscleLane(limit.m_Min, i), hi = MuscleLane(limit.m_Max, i);
        float r;
        if (v < 0.0f)
            r = lo < 0.0f ? -v * lo : (lo > 0.0f ? v : 0.0f);
        else
            r = hi > 0.0f ? v * hi : (hi < 0.0f ? v : 0.0f);
        (&a.x)[i] = r;
    }
    return a;
}

// Divides where MuscleToAngle multiplies, picking the limit by the angle's sign; -0.4 with minimum
// -0.8 gives -0.5. A zero limit gives 0 instead of a division by zero, and angles past a limit
// give values beyond 1 in size.
float4 AngleToMuscle(const Limit& limit, const float4& a)
{
    float4 m;
    for (int i = 0; i < 4; ++i)
    {
        const float v = MuscleLane(a, i), lo = MuscleLane(limit.m_Min, i), hi = MuscleLane(limit.m_Max, i);
        float r;
        if (v < 0.0f)
            r = lo < 0.0f ? -v / lo : (lo > 0.0f ? v : 0.0f);
        else
            r = hi > 0.0f ? v / hi : (hi < 0.0f ? v : 0.0f);
        (&m.x)[i] = r;
    }
    return m;
}

// Zero muscles leave the frame rotation at the identity, so the node rests at m_PreQ times the
// conjugate of m_PostQ, not at the identity.
float4 MuscleToQuat(const float4& muscles, const Axes& axes)
{
    return QuatNormalize(QuatMul(QuatMul(axes.m_PreQ, MuscleToFrameQuat(muscles, axes)), QuatConj(axes.m_PostQ)));
}

float4 QuatToMuscle(const float4& q, const Axes& axes)
{
    const float4 local = QuatNormalize(QuatMul(QuatMul(QuatConj(axes.m_PreQ), q), axes.m_PostQ));
    float4 angles;
    if (axes.m_Type == 3)
        angles = QuatToEuler(local);
    else
    {
        const float4 u = QuatToTanVector(local);
        const float4 sgn = MuscleSigns(axes);
        // Solves the twist and swing products of MuscleToFrameQuat for y and z; d is at least 1,
        // so the divisions cannot fail. For type 1, u = (1, 0.5, -0.5) gives d = 2, y = (0.5 +
        // 0.5) / 2 = 0.5 and z = 0.
        const float d = u.x * u.x + 1.0f;
        float4 t;
        if (axes.m_Type == 1)
            t = float4(u.x, (u.y - u.z * u.x) / d, (u.y * u.x + u.z) / d, 0.0f);
        else if (axes.m_Type == 2)
            t = float4(u.x, (u.z * u.x + u.y) / d, (u.z - u.y * u.x) / d, 0.0f);
        else
            t = float4(u.x, u.y, u.z, 0.0f);
        angles = DoubleAtan(Float4Mul(t, sgn));
    }
    float4 m = AngleToMuscle(axes.m_Limit, angles);
    m.w = 0.0f;
    return m;
}

void NodeMuscleToQuat(const Skeleton& skeleton, SkeletonPose& pose, const float4& muscles, int node)
{
    // node must be a valid index. Only the rotation is written.
    const int axesId = skeleton.m_Node[node].m_AxesId;
    pose.m_X[node].q = axesId != -1 ? MuscleToQuat(muscles, skeleton.m_AxesArray[axesId])
                                    : TanVectorToQuat(float4(muscles.x, muscles.y, muscles.z, 0.0f));
}

float4 NodeQuatToMuscle(const Skeleton& skeleton, const SkeletonPose& pose, int node)
{
    const int axesId = skeleton.m_Node[node].m_AxesId;
    return axesId != -1 ? QuatToMuscle(pose.m_X[node].q, skeleton.m_AxesArray[axesId]) : QuatToTanVector(pose.m_X[node].q);
}

void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool musclesOnly)
{
    if (!musclesOnly)
    {
        destination.m_RootX = source.m_RootX;
        // Copied field by field, since assigning a whole goal would also overwrite the
        // destination's weights.
        for (int g = 0; g < HumanPose::kGoalCount; ++g)
            destination.m_GoalArray[g].m_X = source.m_GoalArray[g].m_X;
    }
    destination.m_DoFArray = source.m_DoFArray;
    destination.m_LeftHandPose.m_DoFArray = source.m_LeftHandPose.m_DoFArray;
    destination.m_RightHandPose.m_DoFArray = source.m_RightHandPose.m_DoFArray;
}

// Must run before HumanPoseToSkeletonRotations, which skips missing bones and would lose their
// muscles. Sums are not clamped, so neck 0.7 and head 0.6 give the head 1.3.
void HumanFoldMissingBones(const Human& human, HumanPose& pose)
{
    StaticArray<float, HumanPose::kDoFCount>& m = pose.m_DoFArray;
    // Neck muscles 6..8 go to head muscles 9..11. Both triples list their axes in the same order,
    // so equal offsets are equal axes.
    if (human.m_HumanBoneIndex[9] == -1)
        for (int i = 0; i < 3; ++i)
            FoldMuscle(m[9 + i], m[6 + i], 1.0f);
    if (human.m_HumanBoneIndex[8] == -1)
        for (int i = 0; i < 3; ++i)
            FoldMuscle(m[i], m[3 + i], 1.0f);
    // The shoulder has no twist muscle, so only the upper arm's z and y receive a share: shoulder
    // z 1 adds 0.15 to muscle 36.
    if (human.m_HumanBoneIndex[11] == -1)
    {
        FoldMuscle(m[36], m[34], 0.15f);
        FoldMuscle(m[37], m[35], 0.28125f);
    }
    if (human.m_HumanBoneIndex[12] == -1)
    {
        FoldMuscle(m[45], m[43], 0.15f);
        FoldMuscle(m[46], m[44], 0.28125f);
    }
}

namespace
{
void HandToSkeletonRotations(const Skeleton& skeleton, const Hand& hand, const HandPose& pose, SkeletonPose& local)
{
    for (int p = 0; p < Hand::kBoneCount; ++p)
    {
        const int node = hand.m_HandBoneIndex[p];
        if (node < 0)
            continue;
        // Every phalanx has a z muscle but only the proximal one has y, so only y needs the check.
        const int y = HumanHandMuscle(p, 1), z = HumanHandMuscle(p, 2);
        const float4 m(0.0f, y < 0 ? 0.0f : pose.m_DoFArray[y], pose.m_DoFArray[z], 0.0f);
        NodeMuscleToQuat(skeleton, local, m, node);
    }
}
}  // namespace

void HumanPoseToSkeletonRotations(const Human& human, const HumanPose& pose, SkeletonPose& local)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    // Starts after the hips, which have no muscles: writing them would replace their rotation with
    // the zero-muscle one.
    for (int bone = 1; bone < kHumanBodyBoneCount; ++bone)
    {
        const int node = human.m_HumanBoneIndex[bone];
        if (node == -1)
            continue;
        float4 m;
        for (int axis = 0; axis < 3; ++axis)
        {
            // An axis without a muscle counts as 0, so the rotation is rebuilt completely and
            // keeps nothing of the node's old one.
            const int muscle = kBodyMuscle[bone][axis];
            (&m.x)[axis] = muscle < 0 ? 0.0f : pose.m_DoFArray[muscle];
        }
        NodeMuscleToQuat(skeleton, local, m, node);
    }
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        HandToSkeletonRotations(skeleton, *human.m_LeftHand, pose.m_LeftHandPose, local);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        HandToSkeletonRotations(skeleton, *human.m_RightHand, pose.m_RightHandPose, local);
}

float HumanFootLength(const Human& human, bool left)
{
    const int node = human.m_HumanBoneIndex[left ? 5 : 6];
    // Checked before the skeleton is read; a foot node that exists can still lack Axes, hence the
    // second test below.
    if (node < 0 || human.m_Skeleton.IsNull())
        return 0.0f;
    const int axesId = human.m_Skeleton->m_Node[node].m_AxesId;
    return axesId < 0 ? 0.0f : human.m_Skeleton->m_AxesArray[axesId].m_Length;
}

// Both feet share one frame, while the hands differ. Any number outside 0..2 gets the frame of
// goal 3.
float4 HumanGoalFrame(int goal)
{
    switch (goal)
    {
        case 0:
        case 1: return float4(0.5f, -0.5f, 0.5f, 0.5f);
        case 2: return float4(0.70710677f, 0.0f, 0.70710677f, 0.0f);
        default: return float4(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    }
}
