#pragma once
// The profiler's hooks into the managed runtime's lifecycle, installed by the
// profiler at start-up (null entries: nothing to do).
struct ScriptingProfilerServices
{
    // Before the runtime starts: its collection and allocation callbacks (allocation
    // tracking can be switched on only then).
    void (*installRuntimeCallbacks)() = nullptr;
    // After the script assemblies were (re)loaded: method addresses may be reused.
    void (*assembliesReloaded)() = nullptr;
};

void SetScriptingProfilerServices(const ScriptingProfilerServices& services);
const ScriptingProfilerServices& GetScriptingProfilerServices();
