#include "Runtime/Mono/MonoDomainStartup.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstring>
#include <climits>
#include <cstdlib>
#include "PlatformDependent/Win/File.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/Mono/MonoDomainAllocationRoot.h"
#include "Runtime/Scripting/ScriptingProfilerServices.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
MonoPathList& AssemblyDirectories()
{
    static MonoPathList directories;
    return directories;
}

bool gMonoStartedInProcess = false;
// Set while the runtime runs: cleared by its shutdown, which cannot be undone in this process.
bool gMonoRunning = false;

EngineString FullPathWithForwardSlashes(const EngineString& path)
{
    char resolved[PATH_MAX];
    EngineString result = realpath(path.c_str(), resolved) != nullptr ? EngineString(resolved) : path;
    for (char& c : result)
        if (c == '\\')
            c = '/';
    return result;
}

// The runtime's root: the first assembly folder that holds its corlib as a regular file. The
// runtime ends the process when corlib is missing and would wait on a FIFO in its place, so
// start-up stops here instead; a corlib that is not a regular file is named in an error.
const EngineString* FindRuntimeRoot(const MonoPathList& folders)
{
    for (const EngineString& folder : folders)
    {
        const EngineString corlib = folder + "/mono/4.5/mscorlib.dll";
        const RegularFileResult result = FindRegularFile(corlib);
        if (result == kRegularFileOK)
            return &folder;
        if (result != kRegularFileMissing)
            ErrorString(Format("The Mono class library '%s' is not used: %s.", corlib.c_str(),
                               DescribeRegularFileResult(result)));
    }
    return nullptr;
}

enum { kMaxRuntimeFolderDepth = 8, kMaxRuntimeFolderEntries = 20000 };

// The runtime opens its class libraries itself, with opens that wait on a FIFO, and no hook
// lets the player refuse one, so the private runtime folder is checked before it starts: every
// entry must be a regular file or a folder (links followed). The first other entry is named in
// an error and start-up stops; entries is what remains of the bound on entries walked.
bool RuntimeFolderHoldsOnlyFiles(const EngineString& folder, int depth, int& entries)
{
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return true;
    bool sound = true;
    while (dirent* entry = readdir(listing))
    {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // A folder tree deeper or larger than any runtime's is not walked further (links to a
        // parent folder make it endless); the runtime finds nothing it needs that deep.
        if (--entries < 0)
            break;
        const EngineString path = folder + "/" + entry->d_name;
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        {
            if (depth < kMaxRuntimeFolderDepth && !RuntimeFolderHoldsOnlyFiles(path, depth + 1, entries))
            {
                sound = false;
                break;
            }
            continue;
        }
        if (FindRegularFile(path) == kRegularFileNotRegular)
        {
            ErrorString(Format("The Mono class library '%s' is not used: it is not a regular file.", path.c_str()));
            sound = false;
            break;
        }
    }
    closedir(listing);
    return sound;
}

// The runtime looks for a referenced class library by name in every assembly folder before the
// runtime root (the game's "Managed" first) and opens what it finds there itself: an entry that
// bears a class library's name and is not a regular file is named in an error and start-up
// stops. The game's own assemblies are loaded (and checked) by the player, not here.
bool FolderShadowsNoClassLibraryWithASpecialFile(const EngineString& folder, const EngineString& runtimeRoot)
{
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return true;
    bool sound = true;
    int entries = kMaxRuntimeFolderEntries;
    while (dirent* entry = readdir(listing))
    {
        if (--entries < 0)
            break;
        const EngineString name = entry->d_name;
        const size_t dot = name.rfind('.');
        if (dot == EngineString::npos || dot == 0)
            continue;
        const EngineString path = folder + "/" + name;
        if (FindRegularFile(path) != kRegularFileNotRegular || IsDirectoryCreated(path))
            continue;
        const bool classLibrary = FindRegularFile(runtimeRoot + "/mono/4.5/" + name) == kRegularFileOK ||
                                  IsDirectoryCreated(runtimeRoot + "/mono/gac/" + name.substr(0, dot));
        if (classLibrary)
        {
            ErrorString(Format("The Mono class library '%s' is not used: it is not a regular file.", path.c_str()));
            sound = false;
            break;
        }
    }
    closedir(listing);
    return sound;
}

void SetupMonoPaths(const MonoPathList& folders, const EngineString& configFolder, const EngineString& runtimeRoot)
{
    for (size_t i = 0; i < folders.size(); ++i)
        LogPrintf("Mono path[%d] = '%s'\n", int(i), folders[i].c_str());
    LogPrintf("Mono config path = '%s'\n", configFolder.c_str());

    // The framework assemblies live in the GAC layout below the runtime root, which the
    // runtime finds only there.
    mono_set_dirs(runtimeRoot.c_str(), configFolder.c_str());
    EngineString joined;
    for (size_t i = 0; i < folders.size(); ++i)
    {
        if (i != 0)
            joined += ':';
        joined += folders[i];
    }
    mono_set_assemblies_path(joined.c_str());

    MonoPathList& directories = AssemblyDirectories();
    directories.clear();
    for (const EngineString& folder : folders)
        directories.push_back(FullPathWithForwardSlashes(folder));
}

// The runtime reads its configuration file itself and would wait on a FIFO there or read a
// device without end: a configuration file that is not a regular file is reported and the
// runtime starts without it, as without one at all. The runtime is given the private
// configuration by name, so that it reads no other (without a name it reads the user's
// "~/.mono/config" as well, a file outside the data folder that no check here covers).
void ParseMonoConfiguration(const EngineString& configFolder)
{
    const EngineString path = configFolder + "/mono/config";
    const RegularFileResult result = FindRegularFile(path);
    if (result == kRegularFileMissing)
        return;
    if (result == kRegularFileOK)
    {
        mono_config_parse(path.c_str());
        return;
    }
    ErrorString(Format("The Mono configuration file '%s' is not used: %s.", path.c_str(),
                       DescribeRegularFileResult(result)));
}

// Under preemptive suspension the collector stops threads wherever they are, and the state
// switches the runtime wraps around an ordinary internal call do nothing there but still cost
// two calls into the runtime each time: the calls are registered without them. Under a
// cooperative or hybrid mode a user chose, a call that blocks needs them, and they stay.
bool gRawInternalCalls = false;

void AddInternalCall(const char* name, const void* function)
{
    if (!gRawInternalCalls || !AddRawInternalCall(name, function))
        mono_add_internal_call(name, function);
}

// The abort action in place before the runtime's own (the crash handler's, when installed).
struct sigaction s_AbortActionBeforeMonoStartup = {};

// An abort raised by this process (abort(), raise(), a runtime assertion) carries this
// process's id; one that no process sent (si_code above 0) is the kernel's, hence ours too.
// Only an abort that another process sent is survived.
bool AbortRaisedByThisProcess(const siginfo_t* info)
{
    return info == nullptr || info->si_code > 0 || info->si_pid == getpid();
}

// The runtime chains the aborts outside managed code to this handler. It logs every abort;
// one raised by the process itself goes on to the previous action, so the crash handler writes
// its report and the process still ends by the signal; one sent from outside is only logged.
void HandleAbortSignal(int signalNumber, siginfo_t* info, void* context)
{
    LogPrintf("Received abort signal from the operating system\n");
    if (!AbortRaisedByThisProcess(info))
        return;
    const struct sigaction& previous = s_AbortActionBeforeMonoStartup;
    if ((previous.sa_flags & SA_SIGINFO) != 0)
    {
        if (previous.sa_sigaction != nullptr)
            previous.sa_sigaction(signalNumber, info, context);
    }
    else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr)
        previous.sa_handler(signalNumber);
    // With no handler before, abort() itself goes on to end the process.
}

void InstallAbortSignalHandler()
{
    struct sigaction action = {};
    action.sa_sigaction = &HandleAbortSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    struct sigaction previous = {};
    if (sigaction(SIGABRT, &action, &previous) != 0)
        return;
    // A second start-up attempt must not chain the handler to itself.
    if ((previous.sa_flags & SA_SIGINFO) == 0 || previous.sa_sigaction != &HandleAbortSignal)
        s_AbortActionBeforeMonoStartup = previous;
}

MonoPlayerConnectionServices& PlayerConnectionServices()
{
    static MonoPlayerConnectionServices s_Services;
    return s_Services;
}

void SetupMonoDebuggerOptions(bool playerConnectionDebugging)
{
    // Without "MONO_ARGUMENTS" the player connection starts here, so that the agent's port
    // follows the connection's own player identifier and debugging flag.
    const char* arguments = std::getenv("MONO_ARGUMENTS");
    bool scriptDebugging = playerConnectionDebugging;
    unsigned playerIdentifier = 0;
    if (arguments == nullptr || arguments[0] == '\0')
    {
        const MonoPlayerConnectionServices& connection = PlayerConnectionServices();
        if (connection.initialize)
            connection.initialize(playerConnectionDebugging);
        if (connection.scriptDebugging)
            scriptDebugging = connection.scriptDebugging();
        if (connection.playerIdentifier)
            playerIdentifier = connection.playerIdentifier();
    }
    EngineString options = BuildMonoDebuggerOptions(scriptDebugging, playerIdentifier);
    if (!options.empty())
    {
        LogPrintf("Using monoOptions %s\n", options.c_str());
        char* option = const_cast<char*>(options.c_str());
        mono_jit_parse_options(1, &option);
    }
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);
}
}

void SetMonoPlayerConnectionServices(const MonoPlayerConnectionServices& services)
{
    PlayerConnectionServices() = services;
}
const MonoPlayerConnectionServices& GetMonoPlayerConnectionServices() { return PlayerConnectionServices(); }

EngineString BuildMonoDebuggerOptions(bool scriptDebugging, unsigned playerIdentifier)
{
    const char* arguments = std::getenv("MONO_ARGUMENTS");
    if (arguments != nullptr && arguments[0] != '\0')
        return arguments;
    if (!scriptDebugging)
        return EngineString();
    // The agent accepts any debugger that connects: it listens on the loopback interface
    // only; MONO_ARGUMENTS gives any other address. It listens for a debugger without waiting
    // for one (this runtime knows no "embedding" or "defer" option: it would print its usage and
    // end the process).
    return Format("--debugger-agent=transport=dt_socket,address=127.0.0.1:%u,server=y,suspend=n",
                  56000u + playerIdentifier % 1000u);
}

bool InitializeMonoDomain(const MonoPathList& assemblyFolders, const EngineString& configFolder, int argc,
                          const char** argv, bool playerConnectionDebugging)
{
    if (gMonoStartedInProcess)
        return false;
    // Everything the start-up allocates is charged to the runtime's own root.
    CreateMonoDomainAllocationRoot();
    MonoDomainAllocationRootScope chargeToMonoDomain;
    const EngineString* runtimeRoot = FindRuntimeRoot(assemblyFolders);
    if (runtimeRoot == nullptr)
        return false;
    int entries = kMaxRuntimeFolderEntries;
    if (!RuntimeFolderHoldsOnlyFiles(*runtimeRoot + "/mono", 0, entries))
        return false;
    for (const EngineString& folder : assemblyFolders)
        if (&folder != runtimeRoot && !FolderShadowsNoClassLibraryWithASpecialFile(folder, *runtimeRoot))
            return false;

    SetupMonoPaths(assemblyFolders, configFolder, *runtimeRoot);
    ParseMonoConfiguration(configFolder);

    InstallAbortSignalHandler();
    mono_set_signal_chaining(1);
    mono_set_defaults(0, mono_parse_default_optimizations(nullptr));
    SetupMonoDebuggerOptions(playerConnectionDebugging);

    static const char* kEmptyArguments[] = { "" };
    if (argv == nullptr)
        mono_set_commandline_arguments(1, kEmptyArguments, nullptr);
    else
        mono_set_commandline_arguments(argc, argv, nullptr);

    // The default suspend mode aborts when an exception is turned into text and slows
    // every native/managed transition several times; a user's own choice is kept.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 0);
    const char* suspend = std::getenv("MONO_THREADS_SUSPEND");
    gRawInternalCalls = suspend != nullptr && std::strcmp(suspend, "preemptive") == 0;
    if (GetScriptingProfilerServices().installRuntimeCallbacks != nullptr)
        GetScriptingProfilerServices().installRuntimeCallbacks();
    // This runtime ships only the 4.x profile; asking for another one only adds a warning.
    MonoDomain* domain = mono_jit_init_version("Vorna Root Domain", "v4.0.30319");
    if (domain == nullptr)
        return false;
    gMonoStartedInProcess = true;
    gMonoRunning = true;

    mono_thread_set_main(mono_thread_current());
    mono_vorna_set_embeddinghostname("Vorna");
    mono_runtime_unhandled_exception_policy_set(0);
    SetAddInternalCallFunction(AddInternalCall);
    RegisterAllInternalCalls();
    return true;
}

void CleanupMono()
{
    if (!gMonoRunning)
        return;
    gMonoRunning = false;
    SetLogPreprocessHook(nullptr);
    mono_runtime_set_shutting_down();
    mono_threads_set_shutting_down();
    mono_thread_pool_cleanup();
    mono_thread_suspend_all_other_threads();
    mono_jit_cleanup(mono_get_root_domain());
    AssemblyDirectories().clear();
    DestroyMonoDomainAllocationRoot();
}

void InstallMonoDomainStartup()
{
    SetInitializeMonoDomainCallback(InitializeMonoDomain);
}

const MonoPathList& GetMonoAssemblyDirectories()
{
    return AssemblyDirectories();
}
