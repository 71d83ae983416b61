#pragma once
// Function names from a module's own symbol table, read from its file with plain reads into
// fixed static buffers (signal-safe: no allocation, no loader lock, little stack; one lookup at a
// time). The full symbol table is used when
// the file has one, else the dynamic one. Names are the stored (mangled) names.
#include "Platform/DbgHelp/ModuleList.h"
#include <cstddef>

// The function of the module that holds address: its name (cut to nameSize - 1) and the
// address's distance from the function's start. False when no function symbol holds it.
bool FindFunctionSymbol(const ModuleInfo& module, uintptr_t address, char* name, size_t nameSize,
                        uintptr_t& displacement);

// One address to name; found, name and displacement are filled by FindFunctionSymbols.
struct FunctionSymbolLookup
{
    uintptr_t address;
    char* name;
    size_t nameSize;
    uintptr_t displacement;
    bool found;
};
// Names every lookup that lies in the module and is not found yet, in one pass over the
// module's symbol table (a walk's frames share few modules). At most kMaxSymbolLookups.
const int kMaxSymbolLookups = 128;
void FindFunctionSymbols(const ModuleInfo& module, FunctionSymbolLookup* lookups, int count);
