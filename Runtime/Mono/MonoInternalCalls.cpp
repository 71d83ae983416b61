#include "Runtime/Mono/MonoInternalCalls.h"

#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "VornaEngineBehaviourBindings.gen.h"

namespace
{
// Routine numbers of the master table.
enum { kBehaviourBindingsRoutine = 26 };
}

void InstallScriptingInternalCalls()
{
    SetInternalCallTable(kBehaviourBindingsRoutine, GetVornaEngineBehaviourBindingsTable());
}
