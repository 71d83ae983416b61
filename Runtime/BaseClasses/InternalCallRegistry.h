#pragma once
// Internal calls: per script-binding file, a null-terminated array of managed
// method names ("VornaEngine.Transform::GetChildCount") and a parallel array of
// native functions. The master table has 42 slots, one per binding file, in
// registration order; each subsystem installs the tables of its binding files.
struct InternalCallTable
{
    const char* const* names = nullptr;   // ends with a null pointer
    const void* const* functions = nullptr;
};

enum { kInternalCallTableCount = 42 };

// The scripting runtime's add-internal-call operation; null until the scripting host installs it.
typedef void AddInternalCallFunction(const char* name, const void* function);
void SetAddInternalCallFunction(AddInternalCallFunction* function);

// Installs the table of master-table routine `index` (1-42, as numbered in the
// master table). False with an error for an index outside 1-42.
bool SetInternalCallTable(int index, const InternalCallTable& table);
const InternalCallTable& GetInternalCallTable(int index);
// The navigation module's table (registered through the module registry).
void SetNavigationInternalCallTable(const InternalCallTable& table);
const InternalCallTable& GetNavigationInternalCallTable();

// Hands every (name, function) pair of the table to the scripting runtime, in order.
void RegisterInternalCallTable(const InternalCallTable& table);
// Routines 1-42 in order, then the modules' internal calls. Called once by the
// scripting host after the root domain exists and before any script runs.
void RegisterAllInternalCalls();
