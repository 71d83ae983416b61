/*
 * Keeps tables that pair script method names with native functions and feeds them to the scripting
 * runtime through one installed function pointer. The tables and that pointer must be set before
 * the master pass, which walks the slots in order and finishes with the module registry.
 */
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include <cstdio>
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
AddInternalCallFunction* s_AddInternalCall = nullptr;
InternalCallTable s_MasterTable[kInternalCallTableCount];
InternalCallTable s_NavigationTable;
const InternalCallTable s_EmptyTable;
}

void SetAddInternalCallFunction(AddInternalCallFunction* function) { s_AddInternalCall = function; }

bool SetInternalCallTable(int index, const InternalCallTable& table)
{
    // Indexes count from 1: routine 1 uses slot 0, routine 42 uses slot 41.
    if (index < 1 || index > kInternalCallTableCount)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "SetInternalCallTable: no registration routine %d", index);
        ErrorString(text);
        return false;
    }
    s_MasterTable[index - 1] = table;
    return true;
}

const InternalCallTable& GetInternalCallTable(int index)
{
    return index >= 1 && index <= kInternalCallTableCount ? s_MasterTable[index - 1] : s_EmptyTable;
}

void SetNavigationInternalCallTable(const InternalCallTable& table) { s_NavigationTable = table; }
const InternalCallTable& GetNavigationInternalCallTable() { return s_NavigationTable; }

void RegisterInternalCallTable(const InternalCallTable& table)
{
    // An unfilled slot has null names and is skipped.
    if (table.names == nullptr || s_AddInternalCall == nullptr)
        return;
    // Only names has a terminator, so functions needs at least as many entries.
    for (int i = 0; table.names[i] != nullptr; ++i)
        s_AddInternalCall(table.names[i], table.functions[i]);
}

void RegisterAllInternalCalls()
{
    for (const InternalCallTable& table : s_MasterTable)
        RegisterInternalCallTable(table);
    RegisterModuleICalls();
}
