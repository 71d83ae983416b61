#pragma once
// Installs the profiler into the seams of the lower subsystems: the player loop's
// profiler steps and by-name samples, the object model's thread-safe samples and
// the engine start-up's profiler creation, and object sizes from the memory
// profiler. Main thread, at start-up.
void InstallProfilerServices();
// The scripts' Profiler calls alone (part of InstallProfilerServices).
void InstallProfilerScriptServices();

// The managed runtime's collection and allocation callbacks; before the runtime starts.
void InstallManagedRuntimeCallbacks();
