#pragma once
// The scripting host's answers to the lower subsystems' seams: the classes it owns
// (TextAsset, MonoScript, MonoBehaviour), the GC handles of wrappers, the script entries
// of the game-object utilities, the scripts' execution order, the loaded scripts that
// bundles are checked against. Installed once at start-up (main thread).

// Puts the scripting classes in place of their placeholders; before RegisterAllClasses.
void RegisterScriptingClasses();
// Fills the seams named above.
void InstallScriptingServices();
