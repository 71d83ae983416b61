#pragma once
// Copies of a clip's curves over a time range, as the legacy component makes a clip of part of
// another clip. Main thread.
class AnimationClip;

// Every curve of source cut to [min(time1, time2), max(time1, time2)] (times from 0) and appended
// to destination's list of the same kind, clamped at both ends; with addLoopFrame each copy gains
// a loop key one sample (1 / the source's m_SampleRate) after its end. Curves the cut leaves
// empty (fewer than two keys, a range under 0.001) are not copied.
void CopyAnimationClipCurves(const AnimationClip& source, AnimationClip& destination, float time1, float time2,
                             bool addLoopFrame);
