#pragma once
// The execution order of script behaviours, answered by the scripting host: awakening
// after loading, activation and cloning runs scripts by ascending order (equal orders:
// higher instance ID first). Without the host every object answers 0.
class Object;

typedef int ScriptExecutionOrderFunction(Object& behaviour);
// Installed at start-up (main thread); null removes it.
void SetScriptExecutionOrderHook(ScriptExecutionOrderFunction* function);
// The order of an object of class 114 (0 for other objects and without the host).
int GetScriptExecutionOrder(Object& object);
// Sorts instance IDs of script behaviours for awakening: ascending order, then descending
// ID; IDs that name no object sort with order 0.
void SortScriptsForAwake(int* instanceIDs, int count);
