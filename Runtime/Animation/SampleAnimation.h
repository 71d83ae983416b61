#pragma once
// Poses a game object's hierarchy as a clip's legacy curves stand at one time: every curve of
// two keys or more is bound below the game object and its target set to the curve's value.
// Keeps nothing between calls. Main thread only.
class AnimationClip;
namespace Vorna { class GameObject; }

// The time is mapped into the clip's range by the wrap mode (1 once and 8 clamp forever: the
// nearer end; 2 loop; 4 ping-pong; otherwise unchanged). Targets that do not bind are skipped.
void SampleAnimation(Vorna::GameObject& go, AnimationClip& clip, float time, int wrapMode);

// The time SampleAnimation samples; an empty range gives its start for loop and ping-pong.
float SampleAnimationWrapTime(float time, float start, float stop, int wrapMode);
