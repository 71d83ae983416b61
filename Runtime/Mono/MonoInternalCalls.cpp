/*
 * Fills the master table of internal calls, the native functions that managed engine classes call.
 * Each generated header supplies one binding table, and the constants below give the slot it goes
 * into. Nothing is registered with the runtime here; the tables are only put in place for the
 * runtime's start-up to pick up, so the function has to run before that.
 */
#include "Runtime/Mono/MonoInternalCalls.h"

#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "BaseClassBindings.gen.h"
#include "VornaEngineGradientBindings.gen.h"
#include "VornaEngineBehaviourBindings.gen.h"
#include "VornaEngineMonoBehaviourBindings.gen.h"
#include "VornaEngineApplicationBindings.gen.h"
#include "VornaEngineComponentBindings.gen.h"
#include "VornaEngineGameObjectBindings.gen.h"
#include "VornaEngineTransformBindings.gen.h"
#include "VornaEngineObjectBindings.gen.h"
#include "VornaEngineTimeBindings.gen.h"
#include "VornaEngineDebugBindings.gen.h"
#include "UtilsBindings.gen.h"
#include "VornaEngineAsyncOperationBindings.gen.h"
#include "VornaEngineInputBindings.gen.h"
#include "MathBindings.gen.h"
#include "VornaEngineRandomBindings.gen.h"
#include "ScriptAssetsBindings.gen.h"

namespace
{
// Routine numbers of the master table.
enum
{
    // The numbers are slot positions, not a running count: they have gaps (1, then 4, then 14) and
    // are not listed in strict order (31 stands before 30). Adding a table needs a number no other
    // entry uses, since two tables with one number would compete for the same slot.
    kBaseClassBindingsRoutine = 1,
    kGradientBindingsRoutine = 4,
    kMathBindingsRoutine = 14,
    kAsyncOperationBindingsRoutine = 16,
    kObjectBindingsRoutine = 17,
    kComponentBindingsRoutine = 19,
    kGameObjectBindingsRoutine = 21,
    kMonoBehaviourBindingsRoutine = 22,
    kTransformBindingsRoutine = 23,
    kTimeBindingsRoutine = 25,
    kBehaviourBindingsRoutine = 26,
    kDebugBindingsRoutine = 27,
    kInputBindingsRoutine = 31,
    kRandomBindingsRoutine = 30,
    kApplicationBindingsRoutine = 32,
    kScriptAssetsBindingsRoutine = 39,
    kUtilsBindingsRoutine = 41,
};
}

void InstallScriptingInternalCalls()
{
    // The slot number, not the position in this list, decides where a table lands. Each constant
    // above is used exactly once, so a new constant also needs its include and its line here.
    SetInternalCallTable(kBaseClassBindingsRoutine, GetBaseClassBindingsTable());
    SetInternalCallTable(kGradientBindingsRoutine, GetVornaEngineGradientBindingsTable());
    SetInternalCallTable(kObjectBindingsRoutine, GetVornaEngineObjectBindingsTable());
    SetInternalCallTable(kMonoBehaviourBindingsRoutine, GetVornaEngineMonoBehaviourBindingsTable());
    SetInternalCallTable(kBehaviourBindingsRoutine, GetVornaEngineBehaviourBindingsTable());
    SetInternalCallTable(kApplicationBindingsRoutine, GetVornaEngineApplicationBindingsTable());
    SetInternalCallTable(kComponentBindingsRoutine, GetVornaEngineComponentBindingsTable());
    SetInternalCallTable(kGameObjectBindingsRoutine, GetVornaEngineGameObjectBindingsTable());
    SetInternalCallTable(kTransformBindingsRoutine, GetVornaEngineTransformBindingsTable());
    SetInternalCallTable(kTimeBindingsRoutine, GetVornaEngineTimeBindingsTable());
    SetInternalCallTable(kDebugBindingsRoutine, GetVornaEngineDebugBindingsTable());
    SetInternalCallTable(kUtilsBindingsRoutine, GetUtilsBindingsTable());
    SetInternalCallTable(kAsyncOperationBindingsRoutine, GetVornaEngineAsyncOperationBindingsTable());
    SetInternalCallTable(kInputBindingsRoutine, GetVornaEngineInputBindingsTable());
    SetInternalCallTable(kMathBindingsRoutine, GetMathBindingsTable());
    SetInternalCallTable(kRandomBindingsRoutine, GetVornaEngineRandomBindingsTable());
    SetInternalCallTable(kScriptAssetsBindingsRoutine, GetScriptAssetsBindingsTable());
}
