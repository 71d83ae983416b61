#pragma once
// The process's command-line arguments, kept for the whole run. An option is an
// argument "-" + name (ASCII case-insensitive); its values are the plain arguments
// that follow it. Filled once on the main thread, then read from any thread.
#include "Runtime/Utilities/StringUtility.h"

// Borrows argv (it and its strings must live for the rest of the process); entry 0 takes part like any other.
void SetCommandLineArguments(int argc, const char* const* argv);
bool HasCommandLineArgument(const EngineString& name);
// The values after the option's first occurrence, up to the next argument starting with '-'.
EngineStringVector GetCommandLineValues(const EngineString& name);
// The first of them, or an empty string.
EngineString GetFirstCommandLineValue(const EngineString& name);
// True when "batchmode" was given.
bool InBatchMode();
// False when "batchmode" or "automated" was given.
bool IsInteractive();

class CommandLineArgumentStore
{
public:
    void Set(int argc, const char* const* argv);
    bool Has(const EngineString& name) const;
    EngineStringVector Values(const EngineString& name) const;
    bool InBatchMode() const { return m_BatchMode; }
    bool IsAutomated() const { return m_Automated; }

private:
    int m_Argc = 0;
    const char* const* m_Argv = nullptr;
    bool m_BatchMode = false;
    bool m_Automated = false;
};
