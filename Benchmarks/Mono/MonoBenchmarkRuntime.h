#pragma once
// The runtime of the Mono benchmarks, started once per process from the benchmark data
// folder, with the object model, the scripting classes and a Mono manager that loaded the
// engine assembly and the benchmark scripts.
#include "PlatformDependent/Win/MonoLoader.h"

class MonoBehaviour;
class MonoManager;
class MonoScript;
namespace benchmark { class State; }

// False when the runtime or the assemblies did not load.
bool StartBenchmarkRuntime();
MonoManager& GetBenchmarkMonoManager();
// A class of the benchmark scripts (namespace VornaBenchmarks).
MonoClass* GetBenchmarkClass(const char* name);
// A script of the benchmark scripts made in code (null when the class is no MonoBehaviour).
MonoScript* MakeBenchmarkScript(const char* className);
// An active game object with a Transform and one enabled behaviour running script.
MonoBehaviour* MakeBenchmarkBehaviour(MonoScript& script);
// Runs the static method with the arguments once per iteration; a raise ends the benchmark
// with an error.
void InvokeBenchmarkLoop(benchmark::State& state, MonoMethod* method, void** arguments);
