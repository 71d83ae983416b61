#pragma once
// Muscle space of the humanoid: the numbering of the 24 body bones, the 52 body and 2 x 20 hand
// muscles and the four goals; the conversions between a muscle triple and a node's local rotation
// through the node's Axes; the pose copy, the folding of the muscles of missing optional bones
// and the writing of a human pose's rotations into a human skeleton pose.
//
// Body bones: 0 hips, 1/2 left/right upper leg, 3/4 lower leg, 5/6 foot, 7 spine, 8 chest,
// 9 neck, 10 head, 11/12 shoulder, 13/14 upper arm, 15/16 lower arm, 17/18 hand, 19/20 toes,
// 21/22 eye, 23 jaw. Finger phalanges: 3f proximal, 3f + 1 intermediate, 3f + 2 distal of finger
// f; in the flat numbering the left hand's are bones 24..38, the right hand's 39..53. Muscle IDs:
// 0..51 body, 52..71 left hand (52 + hand muscle), 72..91 right hand. Axes 0, 1, 2 are x (twist),
// y, z. Goals: 0 left foot, 1 right foot, 2 left hand, 3 right hand.
#include "Runtime/kinemo/Human.h"
#include "Runtime/kinemo/HumanPose.h"

enum
{
    kHumanBodyBoneCount = 24,
    kHumanBodyMuscleCount = 52,
    kHumanHandMuscleCount = 20,
    kHumanMuscleCount = kHumanBodyMuscleCount + 2 * kHumanHandMuscleCount,
    kHumanLeftHandFirstBone = 24,
    kHumanRightHandFirstBone = 39,
    kHumanFlatBoneCount = 54,
    kHumanLeftHandFirstMuscle = 52,
    kHumanRightHandFirstMuscle = 72
};

// The body muscle of (bone 0..23, axis 0..2), -1 when there is none or the arguments are outside.
int HumanBodyMuscle(int bone, int axis);
// The body bone of a body muscle 0..51, -1 otherwise.
int HumanBodyMuscleBone(int muscle);
// The hand muscle of (phalanx 0..14, axis 0..2), -1 when none; the phalanx of a hand muscle 0..19.
int HumanHandMuscle(int phalanx, int axis);
int HumanHandMusclePhalanx(int muscle);
// The muscle ID of (flat bone 0..53, axis): body table, hand table + 52 or + 72; -1 otherwise.
int MuscleFromBoneDoF(int bone, int axis);
// The flat bone 0..53 of a muscle ID 0..91, -1 otherwise.
int HumanBoneFromMuscle(int muscleId);

// Per lane: a muscle value in [-1, 1] to an angle through the limit, and back.
float4 MuscleToAngle(const Limit& limit, const float4& m);
float4 AngleToMuscle(const Limit& limit, const float4& a);

// The local rotation of a node for the muscles (x, y, z) through its Axes, and back (w 0).
float4 MuscleToQuat(const float4& muscles, const Axes& axes);
float4 QuatToMuscle(const float4& q, const Axes& axes);
// The same on pose[node] of a skeleton; a node without Axes takes the muscles as a tangent vector.
void NodeMuscleToQuat(const Skeleton& skeleton, SkeletonPose& pose, const float4& muscles, int node);
float4 NodeQuatToMuscle(const Skeleton& skeleton, const SkeletonPose& pose, int node);

// Copies the root and the four goals' xforms (unless musclesOnly) and always the 52 body and
// both hands' 20 muscles; weights, look-at values, grab xforms and the hands' other floats stay.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool musclesOnly);
// Moves the muscles of a missing neck, chest or shoulder onto the neighbouring bone.
void HumanFoldMissingBones(const Human& human, HumanPose& pose);
// Writes the rotation of every node that plays body bone 1..23 and, for a hand whose flag is set,
// every present phalanx; translations and scales stay. local is a pose of the human skeleton.
void HumanPoseToSkeletonRotations(const Human& human, const HumanPose& pose, SkeletonPose& local);
// The m_Length of the left (bone 5) or right (bone 6) foot's Axes; 0 when the foot or its axes
// are missing.
float HumanFootLength(const Human& human, bool left);
// The fixed rotation of goal 0..3.
float4 HumanGoalFrame(int goal);
