#pragma once
// Optional engine modules (the navigation module in this player) add their
// classes and internal calls through this table instead of being named by the core.
struct ClassRegistrationContext;

struct ModuleRegistrationInfo
{
    void (*registerClassesCallback)(ClassRegistrationContext& context) = nullptr;
    void (*registerIcallsCallback)() = nullptr;
};

enum { kMaxModuleCount = 10 };

// Appends a module (registration order). More than kMaxModuleCount is refused with an error.
void RegisterModuleInfo(const ModuleRegistrationInfo& info);
// Each registers the navigation module first when the table is empty, then calls
// every module's callback in registration order (null callbacks are skipped).
void RegisterModuleClasses(ClassRegistrationContext& context);
void RegisterModuleICalls();

// The navigation module's registration: its classes (126, 191, 194, 195, 196,
// 208) and the navigation internal-call table (see InternalCallRegistry.h).
void RegisterModule_Navigation();
