#include "PlatformDependent/Win/MonoLoader.h"

#include <dlfcn.h>
#include <atomic>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

extern "C" {
#define MONO_FUNCTION(ret, name, params) ret(*name) params = nullptr;
MONO_FUNCTION_LIST
#undef MONO_FUNCTION
}
void* gMonoModule = nullptr;

namespace
{
InitializeMonoDomainCallback gInitializeMonoDomain = nullptr;

// One entry per slot, in slot order: the name to resolve and the slot to fill.
struct MonoSlot
{
    const char* name;
    void** slot;
};

const MonoSlot kMonoSlots[] = {
#define MONO_FUNCTION(ret, name, params) { #name, reinterpret_cast<void**>(&name) },
    MONO_FUNCTION_LIST
#undef MONO_FUNCTION
};
static_assert(sizeof(kMonoSlots) / sizeof(kMonoSlots[0]) == kMonoFunctionCount, "Mono function table size");

// Start-up failures are logged as errors; the player shell turns a failed load into its
// fatal "Failed to load mono" message.
void ReportMonoLoadError(const EngineString& text)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, kError);
}

void ClearMonoSlots()
{
    for (const MonoSlot& s : kMonoSlots)
        *s.slot = nullptr;
}

void ReleaseMonoLibrary()
{
    ClearMonoSlots();
    if (gMonoModule != nullptr)
    {
        dlclose(gMonoModule);
        gMonoModule = nullptr;
    }
}
}

void SetInitializeMonoDomainCallback(InitializeMonoDomainCallback callback)
{
    gInitializeMonoDomain = callback;
}

std::vector<EngineString, stl_allocator<EngineString, kMemMonoId> > GetProcessCommandLineUTF8()
{
    std::vector<EngineString, stl_allocator<EngineString, kMemMonoId> > args;
    FILE* f = std::fopen("/proc/self/cmdline", "rb");
    if (f == nullptr)
        return args;
    EngineString current;
    bool any = false;
    int c;
    while ((c = std::fgetc(f)) != EOF)
    {
        any = true;
        if (c == '\0')
        {
            args.push_back(current);
            current.clear();
        }
        else
            current.push_back(char(c));
    }
    // The last argument is terminated too; text after it means a truncated read.
    if (any && !current.empty())
        args.push_back(current);
    std::fclose(f);
    return args;
}

bool LoadMono(const MonoPathList& assemblyFolders, const EngineString& configFolder, const EngineString& libraryPath,
              const EngineString& unusedPath, bool playerConnectionDebugging)
{
    // RTLD_NODELETE: the runtime cannot be unloaded once started (its threads and exit
    // handlers stay), so releasing the handle never unmaps it.
    // Only a regular file is handed to the loader: it would wait on a FIFO for a writer.
    struct stat info;
    const bool regular = stat(libraryPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    void* module = regular ? dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) : nullptr;
    if (module == nullptr)
    {
        // dlopen sets no error number: a file that cannot be opened gives its own, any
        // other failure (not a loadable library, unresolved dependencies) ENOEXEC.
        int error = access(libraryPath.c_str(), R_OK) != 0 ? errno : ENOEXEC;
        ReportMonoLoadError(Format("Unable to load mono library from \"%s\" (error = %d).", libraryPath.c_str(), error));
        return false;
    }
    gMonoModule = module;

    bool missing = false;
    for (const MonoSlot& s : kMonoSlots)
    {
        *s.slot = dlsym(module, s.name);
        if (*s.slot == nullptr)
        {
            ReportMonoLoadError(EngineString("mono: function ") + s.name + " not found");
            missing = true;
        }
    }
    if (missing)
    {
        ReleaseMonoLibrary();
        return false;
    }

    // Each argument is copied at the size of its own UTF-8 form (no fixed buffer).
    std::vector<EngineString, stl_allocator<EngineString, kMemMonoId> > args = GetProcessCommandLineUTF8();
    int argc = int(args.size());
    const char** argv = nullptr;
    if (argc > 0)
    {
        argv = static_cast<const char**>(VORNA_MALLOC(kMemMono, sizeof(char*) * argc));
        for (int i = 0; i < argc; ++i)
        {
            char* copy = static_cast<char*>(VORNA_MALLOC(kMemMono, args[i].size() + 1));
            std::memcpy(copy, args[i].c_str(), args[i].size() + 1);
            argv[i] = copy;
        }
    }

    bool initialized = gInitializeMonoDomain != nullptr &&
                       gInitializeMonoDomain(assemblyFolders, EngineString(configFolder), argc, argv,
                                             playerConnectionDebugging);

    for (int i = 0; i < argc; ++i)
        VORNA_FREE(kMemMono, const_cast<char*>(argv[i]));
    if (argv != nullptr)
        VORNA_FREE(kMemMono, argv);

    if (initialized)
        return true;
    ReportMonoLoadError("mono: initialization failed");
    ReleaseMonoLibrary();
    return false;
}

void UnloadMono()
{
    ReleaseMonoLibrary();
}

namespace
{
// A runtime function outside the table, looked up in the loaded runtime library on first
// use and again whenever another library is loaded; null without a runtime or without it.
template<class Function>
Function ResolveBesideTable(const char* name, std::atomic<void*>& resolvedModule, std::atomic<Function>& resolved)
{
    // Callable from the loading thread too: the function is published before its module.
    void* module = gMonoModule;
    if (resolvedModule.load(std::memory_order_acquire) != module)
    {
        resolved.store(module != nullptr ? reinterpret_cast<Function>(dlsym(module, name)) : nullptr,
                       std::memory_order_relaxed);
        resolvedModule.store(module, std::memory_order_release);
    }
    return resolved.load(std::memory_order_relaxed);
}
}

void FreeParsedAssemblyName(MonoAssemblyName& name)
{
    typedef void (*FreeFunction)(MonoAssemblyName*);
    static std::atomic<void*> s_Module{ nullptr };
    static std::atomic<FreeFunction> s_Free{ nullptr };
    if (FreeFunction free = ResolveBesideTable("mono_assembly_name_free", s_Module, s_Free))
        free(&name);
}

void StoreScriptingArrayReference(MonoArray* array, void* slot, MonoObject* value)
{
    typedef void (*BarrierFunction)(MonoArray*, void*, MonoObject*);
    static std::atomic<void*> s_Module{ nullptr };
    static std::atomic<BarrierFunction> s_Barrier{ nullptr };
    if (BarrierFunction barrier = ResolveBesideTable("mono_gc_wbarrier_set_arrayref", s_Module, s_Barrier))
        barrier(array, slot, value);
    else
        *static_cast<MonoObject**>(slot) = value;
}

void StoreScriptingReference(void* slot, MonoObject* value)
{
    typedef void (*BarrierFunction)(void*, MonoObject*);
    static std::atomic<void*> s_Module{ nullptr };
    static std::atomic<BarrierFunction> s_Barrier{ nullptr };
    if (BarrierFunction barrier = ResolveBesideTable("mono_gc_wbarrier_generic_store", s_Module, s_Barrier))
        barrier(slot, value);
    else
        *static_cast<MonoObject**>(slot) = value;
}

bool AddRawInternalCall(const char* name, const void* function)
{
    typedef void (*AddFunction)(const char*, const void*);
    static std::atomic<void*> s_Module{ nullptr };
    static std::atomic<AddFunction> s_Add{ nullptr };
    AddFunction add = ResolveBesideTable("mono_dangerous_add_raw_internal_call", s_Module, s_Add);
    if (add == nullptr)
        return false;
    add(name, function);
    return true;
}
