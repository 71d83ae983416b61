#pragma once
// What subsystem 16 answers for the scripting host: the clip's own wrap mode for
// GameObject.SampleAnimation. Installed once at start-up.
void InstallAnimationScriptingServices();
// The legacy animation's seams: the frame loop's AnimationManager step and the culling type that
// a stored skinned renderer of the oldest form gives its Animation. Installed once at start-up.
void InstallLegacyAnimationServices();
