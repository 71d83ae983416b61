#pragma once
// The profiler's hooks into the managed runtime's lifecycle and the scripts' Profiler
// calls, installed by the profiler at start-up (null entries: nothing to do, queries answer
// false or empty).
#include "Runtime/Utilities/EngineString.h"

class Object;

struct ScriptingProfilerServices
{
    // Before the runtime starts: its collection and allocation callbacks (allocation
    // tracking can be switched on only then).
    void (*installRuntimeCallbacks)() = nullptr;
    // After the script assemblies were (re)loaded: method addresses may be reused.
    void (*assembliesReloaded)() = nullptr;

    // The scripts' control of the profiler manager (VornaEngine.Profiler).
    bool (*getEnabled)() = nullptr;
    void (*setEnabled)(bool enabled) = nullptr;
    bool (*getBinaryLog)() = nullptr;
    void (*setBinaryLog)(bool enabled) = nullptr;
    EngineString (*getLogFile)() = nullptr;
    void (*setLogFile)(const EngineString& path) = nullptr;
    // A script sample by name with its context object (null allowed); both do nothing
    // while the profiler does not record the current frame.
    void (*beginSample)(const char* name, const Object* context) = nullptr;
    void (*endSample)() = nullptr;
};

void SetScriptingProfilerServices(const ScriptingProfilerServices& services);
const ScriptingProfilerServices& GetScriptingProfilerServices();
