#pragma once
// The crashed thread's call stack for the log: the modules and their symbols, then one line per
// frame of the frame-pointer chain (native names from the modules' symbol tables, managed frames
// from the runtime's description of the method). Runs inside the crash signal handler: it
// allocates nothing itself and writes with plain writes (the runtime's description is the one
// exception: the runtime allocates it, as it does for every caller).
#include "Platform/DbgHelp/ExceptionInfo.h"
#include "Platform/DbgHelp/ModuleList.h"

class CrashStackWalker
{
public:
    // Writes to the file descriptor (the log is the process's standard output once it is open).
    explicit CrashStackWalker(int outputFd = 1) : m_OutputFd(outputFd) {}

    // Reads the module list once and writes the "SymInit:", "OS-Version:" and per-module lines.
    void LoadModules();
    bool ModulesLoaded() const { return m_ModulesLoaded; }
    // The loaded module that holds address, or null.
    const ModuleInfo* FindModule(uintptr_t address) const;
    int GetOutputFd() const { return m_OutputFd; }
    // Formats one line (at most 4095 bytes) into static storage and writes it.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    int m_OutputFd;
    bool m_ModulesLoaded = false;
};

// The most frames a walk prints.
const int kMaxCrashStackFrames = 100;

// Walks from the context's instruction and frame pointers and writes one line per frame with an
// address other than 0: "(0x%p) (%s): %s: %s + 0x%0llx\n" (module, "(filename not available)",
// function, displacement). A frame that no module holds goes to the managed runtime (mono_pmip),
// and with its text reads module "Mono JIT code". Returns the number of frames written.
int WalkCrashStack(CrashStackWalker& walker, const ExceptionContext& context);
