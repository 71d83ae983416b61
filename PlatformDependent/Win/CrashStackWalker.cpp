#include "PlatformDependent/Win/CrashStackWalker.h"
#include "Platform/DbgHelp/ElfSymbols.h"
#include "Platform/DbgHelp/FramePointerChain.h"
#include "Platform/DbgHelp/SafeFormat.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Threads/AlternateSignalStack.h"
#include <cstdarg>
#include <cstdlib>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
// The walker's module table lives in static storage: the signal stack is too small for it and
// the heap may be what failed. One crash is processed at a time (the crash counter keeps any
// second one out).
const int kMaxModules = 512;
ModuleInfo s_Modules[kMaxModules];
int s_ModuleCount = 0;

// Static: the crash handler may run on a small signal stack (the managed runtime's).
char s_Line[4096];
char s_ExecutableFolder[1040];
struct utsname s_System;

int ParseNumber(const char*& p)
{
    int value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10 + (*p++ - '0');
    return value;
}
}

void CrashStackWalker::Print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const size_t length = SafeFormatV(s_Line, sizeof(s_Line), format, arguments);
    va_end(arguments);
    SafeWriteAll(m_OutputFd, s_Line, length);
}

void CrashStackWalker::LoadModules()
{
    const char* user = getenv("USER"); // reads the environment only
    char* folder = s_ExecutableFolder;
    const ssize_t length = readlink("/proc/self/exe", folder, sizeof(s_ExecutableFolder) - 1);
    folder[length > 0 ? length : 0] = 0;
    char* slash = nullptr;
    for (char* p = folder; *p != 0; ++p)
        if (*p == '/')
            slash = p;
    if (slash != nullptr)
        *slash = 0;
    // The symbols come from the modules' own files, so the search path is the executable's folder.
    Print("SymInit: Symbol-SearchPath: '%s', symOptions: %d, UserName: '%s'\n", folder, 0,
              user != nullptr ? user : "");
    struct utsname& system = s_System;
    if (uname(&system) == 0)
    {
        // Kernel release numbers as major.minor.build, the kernel's build text, no suite or product.
        const char* p = system.release;
        const int major = ParseNumber(p);
        const int minor = *p == '.' ? ParseNumber(++p) : 0;
        const int build = *p == '.' ? ParseNumber(++p) : 0;
        Print("OS-Version: %d.%d.%d (%s) 0x%x-0x%x\n", major, minor, build, system.version, 0u, 0u);
    }
    s_ModuleCount = 0;
    EnumerateModules(
        [](const ModuleInfo& module, void*) {
            if (s_ModuleCount >= kMaxModules)
                return false;
            s_Modules[s_ModuleCount++] = module;
            return true;
        },
        nullptr);
    for (int i = 0; i < s_ModuleCount; ++i)
    {
        const ModuleInfo& module = s_Modules[i];
        Print("%s:%s (%p), size: %d (result: %d), SymType: '%s', PDB: '%s'\n", module.path,
                  SafeLastPathComponent(module.path), reinterpret_cast<void*>(module.base), int(module.size), 0, "ELF",
                  "");
    }
    m_ModulesLoaded = true;
}

const ModuleInfo* CrashStackWalker::FindModule(uintptr_t address) const
{
    for (int i = 0; i < s_ModuleCount; ++i)
        if (address >= s_Modules[i].base && address - s_Modules[i].base < s_Modules[i].size)
            return &s_Modules[i];
    return nullptr;
}

int WalkCrashStack(CrashStackWalker& walker, const ExceptionContext& context)
{
    if (!walker.ModulesLoaded())
        walker.LoadModules();
    // Static like the module table: 100 names of 2048 characters do not belong on a signal stack.
    static char s_Names[kMaxCrashStackFrames][2048];
    static FunctionSymbolLookup s_Lookups[kMaxCrashStackFrames];
    static const ModuleInfo* s_FrameModules[kMaxCrashStackFrames];
    uintptr_t frames[kMaxCrashStackFrames];
    // The walk runs on the crashed thread: when the context's stack is this thread's recorded
    // stack, the chain may not leave it.
    uintptr_t stackLow = 0, stackHigh = 0;
    if (!GetCurrentThreadStackBounds(stackLow, stackHigh) || context.rsp < stackLow || context.rsp >= stackHigh)
        stackLow = stackHigh = 0;
    const int count = WalkFramePointerChain(uintptr_t(context.rip), uintptr_t(context.rbp), frames,
                                            kMaxCrashStackFrames, stackLow, stackHigh);
    for (int i = 0; i < count; ++i)
    {
        // A return address may be the first byte after its call's function: name the call.
        const uintptr_t lookup = i == 0 || frames[i] == 0 ? frames[i] : frames[i] - 1;
        s_Lookups[i] = {lookup, s_Names[i], sizeof(s_Names[i]), 0, false};
        s_FrameModules[i] = walker.FindModule(lookup);
    }
    // One pass over each module's symbols for all of its frames.
    for (int i = 0; i < count; ++i)
    {
        bool first = s_FrameModules[i] != nullptr;
        for (int j = 0; j < i && first; ++j)
            first = s_FrameModules[j] != s_FrameModules[i];
        if (first)
            FindFunctionSymbols(*s_FrameModules[i], s_Lookups, count);
    }
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const uintptr_t address = frames[i];
        if (address == 0)
            continue;
        const ModuleInfo* module = s_FrameModules[i];
        const bool named = s_Lookups[i].found;
        const uintptr_t displacement = named ? s_Lookups[i].displacement + (address - s_Lookups[i].address) : 0;
        const char* moduleName = module != nullptr ? SafeLastPathComponent(module->path) : "(module-name not available)";
        char* managed = nullptr;
        // No module and no symbol (and there are never source lines): ask the managed runtime.
        if (module == nullptr && !named && mono_pmip != nullptr)
            managed = mono_pmip(reinterpret_cast<void*>(address));
        if (managed != nullptr)
            moduleName = "Mono JIT code";
        walker.Print("(0x%p) (%s): %s: %s + 0x%0llx\n", reinterpret_cast<void*>(address), moduleName,
                  "(filename not available)",
                  managed != nullptr ? managed : named ? s_Names[i] : "(function-name not available)",
                  (unsigned long long)displacement);
        if (managed != nullptr && g_free != nullptr)
            g_free(managed);
        ++written;
    }
    return written;
}
