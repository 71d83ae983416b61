#include "Runtime/Mono/MonoInternalCalls.h"

#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "BaseClassBindings.gen.h"
#include "VornaEngineBehaviourBindings.gen.h"
#include "VornaEngineMonoBehaviourBindings.gen.h"

namespace
{
// Routine numbers of the master table.
enum { kBaseClassBindingsRoutine = 1, kMonoBehaviourBindingsRoutine = 22, kBehaviourBindingsRoutine = 26 };
}

void InstallScriptingInternalCalls()
{
    SetInternalCallTable(kBaseClassBindingsRoutine, GetBaseClassBindingsTable());
    SetInternalCallTable(kMonoBehaviourBindingsRoutine, GetVornaEngineMonoBehaviourBindingsTable());
    SetInternalCallTable(kBehaviourBindingsRoutine, GetVornaEngineBehaviourBindingsTable());
}
