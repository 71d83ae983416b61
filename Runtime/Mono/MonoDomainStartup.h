#pragma once
// Process-wide start and stop of the managed runtime. The Mono loader calls
// InitializeMonoDomain once every runtime entry point has been resolved; CleanupMono
// runs once when the player quits. The runtime can start only once per process.
#include "PlatformDependent/Win/MonoLoader.h"

// Sets up paths, configuration, signal chaining, debugger options and the command line,
// then creates the root domain "Vorna Root Domain" and makes the calling thread the
// runtime's main thread, then registers every internal call (RegisterAllInternalCalls:
// every installed binding table, then the modules'). False (with nothing started) when no assembly folder holds the
// runtime's corlib ("mono/4.5/mscorlib.dll" below it), when that folder's "mono" holds an
// entry that is neither a regular file nor a folder (named in an error), when the runtime was started
// before in this process, or when the root domain cannot be created.
bool InitializeMonoDomain(const MonoPathList& assemblyFolders, const EngineString& configFolder, int argc,
                          const char** argv, bool playerConnectionDebugging);

// Marks the runtime as shutting down and cleans up the root domain.
void CleanupMono();

// Installs InitializeMonoDomain as the Mono loader's runtime start-up.
void InstallMonoDomainStartup();

// The assembly folders of the running runtime as absolute paths with "/" separators.
const MonoPathList& GetMonoAssemblyDirectories();

// What the runtime's start-up needs of the player connection, which sits above it: start the
// connection (with the player-connection debugging flag), then read its script-debugging flag
// and local player identifier, which pick the debugger agent's port. Null entries: no
// connection is started, debugging follows the flag, the identifier is 0.
struct MonoPlayerConnectionServices
{
    void (*initialize)(bool debugging) = nullptr;
    bool (*scriptDebugging)() = nullptr;
    unsigned (*playerIdentifier)() = nullptr;
};
void SetMonoPlayerConnectionServices(const MonoPlayerConnectionServices& services);
const MonoPlayerConnectionServices& GetMonoPlayerConnectionServices();

// The option string of the debugger agent: "MONO_ARGUMENTS" when set and not empty, else,
// with script debugging on, the agent listening on 127.0.0.1 at port 56000 + (player
// identifier % 1000); empty otherwise.
EngineString BuildMonoDebuggerOptions(bool scriptDebugging, unsigned playerIdentifier);
