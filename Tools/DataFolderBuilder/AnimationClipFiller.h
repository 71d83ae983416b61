#pragma once
// The data-folder tool's "animationClip" filler and the clip builders behind it, for data folders
// and for tests of clips and of what plays them.
//
// "animationClip": an AnimationClip of one second at 60 samples per second on the animated object
// itself (path ""): m_LocalPosition x rises 0, 0.5, 1 at times 0, 0.5, 1 (y and z stay 0),
// m_LocalRotation turns about y from the identity to 90 degrees, and one event at 0.5 calls
// "OnClipEvent" with the string "half". Its muscle constant holds the three position curves as a
// streamed clip (bound as floats 0, 1, 2), with m_StopTime 1 and m_MuscleClipSize its exact size.
#include <string>
#include "Runtime/Utilities/BaseTypes.h"

class AnimationClip;
template<class T> class KeyframeCurve;
typedef KeyframeCurve<float> AnimationCurve;
class KinemoAllocator;
class Object;
struct ClipMuscleConstant;
struct StreamedClip;

bool FillAnimationClip(Object& object, std::string& error);

// "idleSwayClip" and "moveSwayClip": generic clips (m_AnimationType 2) of one second whose muscle
// constant is a dense looping clip (m_LoopBlend: its time wraps) of one curve, the x position of
// the box avatar's node "Box" (value ID the CRC of "Box", type ID the CRC of "PositionX"),
// rising in a straight line from 0 to 0.5 (idle) or from 1 to 2 (move); m_MuscleClipSize their
// exact size. They have no editor curves and no events.
bool FillIdleSwayClip(Object& object, std::string& error);
bool FillMoveSwayClip(Object& object, std::string& error);
const int kSwayClipGenericType = 2;

// "humanoidStepClip": a humanoid clip (m_AnimationType 3) of one second that does not loop, a dense
// clip of the body and one muscle: the body moves in a straight line from (0, 1, 0) to (2, 1, 0)
// unturned, and the left knee's bend (body muscle 21, about the lower leg's z axis) rises from 0
// to 1; its m_StartX is the body at the start; no goals, no events.
bool FillHumanoidStepClip(Object& object, std::string& error);

// Streamed key frames of the curves (curve i is curve index i), clamped at both ends: a first frame
// at -FLT_MAX holds each curve's first value, a frame per key time holds the Hermite segments that
// start there (a curve's last key as a constant), and a closing frame at +infinity ends the data.
// False when the allocator fails.
bool BuildStreamedClip(const AnimationCurve* curves, int curveCount, StreamedClip& out, KinemoAllocator& allocator);

// The clip's muscle constant made anew from the float curves: a streamed clip, a binding of one
// float value per curve (m_ID the curve index, m_Index the curve index), m_StartTime and
// m_StopTime from the curves' range, and m_MuscleClipSize set to the bytes a load of it needs in
// one block. False when an allocation fails.
bool BuildStreamedMuscleClip(AnimationClip& clip, const AnimationCurve* curves, int curveCount);

// The capacity of one block that holds the whole constant as a load allocates it (the arena's fit
// test allows alignment - 1 bytes on each request).
UInt32 MeasureMuscleClipSize(ClipMuscleConstant& constant, KinemoAllocator& allocator);
