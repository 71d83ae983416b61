#pragma once
// What subsystem 16 answers for the scripting host: the clip's own wrap mode for
// GameObject.SampleAnimation. Installed once at start-up.
void InstallAnimationScriptingServices();
