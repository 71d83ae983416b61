#pragma once
// The Mono function table and the loader that fills it. The player does not link the
// managed runtime: LoadMono opens the runtime library by path, resolves every embedding
// function by name into the table below and hands over to the scripting host's runtime
// start-up. Every scripting call into the runtime goes through these pointers.
//
// Main thread only: the table is written by LoadMono and UnloadMono before any other
// engine thread exists and after all have ended; everyone else only reads it.
#include <vector>
#include "PlatformDependent/Win/MonoFunctions.h"
#include "Runtime/Utilities/EngineString.h"

// One slot per runtime function, named exactly like it; null while no runtime is loaded.
// The slots are not exported from the executable: on ELF a data symbol with a runtime
// function's name would take the place of that function inside the runtime itself.
extern "C" {
#define MONO_FUNCTION(ret, name, params) extern ret(*name) params;
MONO_FUNCTION_LIST
#undef MONO_FUNCTION
}
// Handle of the loaded runtime library; null while none is loaded.
extern void* gMonoModule;
// Frees the strings a parsed assembly name holds (mono_assembly_name_free,
// resolved beside the table when the runtime has it); the record itself stays the caller's.
void FreeParsedAssemblyName(MonoAssemblyName& name);
// Stores a reference into an element slot of a managed array through the collector's
// write barrier (mono_gc_wbarrier_set_arrayref, resolved beside the table).
void StoreScriptingArrayReference(MonoArray* array, void* slot, MonoObject* value);
// Stores a reference through a managed ref parameter (a field or a local) with the collector's
// write barrier (mono_gc_wbarrier_generic_store, resolved beside the table).
void StoreScriptingReference(void* slot, MonoObject* value);
// Registers an internal call that the runtime enters without switching the thread's
// collector state (mono_dangerous_add_raw_internal_call, resolved beside the table); false,
// with nothing registered, when the runtime has no such registration.
bool AddRawInternalCall(const char* name, const void* function);

// Folders from which assemblies load, in search order.
typedef std::vector<EngineString, stl_allocator<EngineString, kMemMonoId> > MonoPathList;

// The runtime start-up of the scripting host, called by LoadMono once every slot is
// filled: (assembly folders, configuration folder, argument count, UTF-8 argument vector
// (null when the count is 0), player-connection debugging flag). Returns true when the
// root domain exists. The argument strings are freed after the call returns.
typedef bool (*InitializeMonoDomainCallback)(const MonoPathList& assemblyFolders, const EngineString& configFolder,
                                             int argc, const char** argv, bool playerConnectionDebugging);
// Installed by the scripting host at start-up; null (the default) makes LoadMono fail
// with "mono: initialization failed".
void SetInitializeMonoDomainCallback(InitializeMonoDomainCallback callback);

// The runtime library's file name inside a data folder's "Mono" folder.
#define kMonoLibraryFileName "mono.dll"

// Loads the runtime library at libraryPath (UTF-8), fills every slot and runs the runtime
// start-up. unusedPath is ignored. On failure every reason has been logged (a missing
// library, each missing function in slot order, a failed start-up), the library is
// released and false is returned.
bool LoadMono(const MonoPathList& assemblyFolders, const EngineString& configFolder, const EngineString& libraryPath,
              const EngineString& unusedPath, bool playerConnectionDebugging);

// Clears every slot and releases the runtime library when one is loaded. Safe to call
// when nothing is loaded, and more than once.
void UnloadMono();

// The process command line as UTF-8 strings, one per argument (from /proc/self/cmdline).
// Empty when it cannot be read.
std::vector<EngineString, stl_allocator<EngineString, kMemMonoId> > GetProcessCommandLineUTF8();
