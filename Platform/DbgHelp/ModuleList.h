#pragma once
// The process's loaded objects, read from procfs's maps file with plain reads into a fixed static
// buffer (signal-safe: no allocation, no loader lock; one enumeration at a time). A module is a file mapped from offset 0 whose
// first bytes are the ELF magic; its base is that mapping's start and its size runs to the end of
// the last consecutive mapping of the same file. Modules come in ascending address order.
#include <cstddef>
#include <cstdint>

struct ModuleInfo
{
    uintptr_t base;
    uintptr_t size;
    char path[1040];
};

// Calls visit for each module until it returns false; returns the number visited, -1 when the
// maps file could not be read.
typedef bool (*ModuleVisitor)(const ModuleInfo& module, void* userData);
int EnumerateModules(ModuleVisitor visit, void* userData);
// The module that holds the address; false when none does.
bool FindModuleForAddress(uintptr_t address, ModuleInfo& out);
