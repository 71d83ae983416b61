/*
 * Keeps a fixed table of module callbacks and runs them in two passes, one for classes and one for
 * internal calls. Both passes read the same table, and a module added after a pass has run misses
 * that pass.
 */
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
ModuleRegistrationInfo s_Modules[kMaxModuleCount];
int s_ModuleCount = 0;

void RegisterNavigationICalls() { RegisterInternalCallTable(GetNavigationInternalCallTable()); }
}

void RegisterModuleInfo(const ModuleRegistrationInfo& info)
{
    if (s_ModuleCount >= kMaxModuleCount)
    {
        ErrorString("RegisterModuleInfo: the module table is full");
        return;
    }
    s_Modules[s_ModuleCount++] = info;
}

void RegisterModule_Navigation()
{
    ModuleRegistrationInfo info;
    info.registerClassesCallback = &RegisterNavigationModuleClasses;
    info.registerIcallsCallback = &RegisterNavigationICalls;
    RegisterModuleInfo(info);
}

void RegisterModuleClasses(ClassRegistrationContext& context)
{
    // Whichever pass comes first adds navigation; the other then finds a count of 1 and adds
    // nothing. A module registered beforehand also makes the count nonzero, so navigation must
    // then be registered explicitly.
    if (s_ModuleCount == 0)
        RegisterModule_Navigation();
    for (int i = 0; i < s_ModuleCount; ++i)
        if (s_Modules[i].registerClassesCallback != nullptr)
            s_Modules[i].registerClassesCallback(context);
}

void RegisterModuleICalls()
{
    if (s_ModuleCount == 0)
        RegisterModule_Navigation();
    for (int i = 0; i < s_ModuleCount; ++i)
        if (s_Modules[i].registerIcallsCallback != nullptr)
            s_Modules[i].registerIcallsCallback();
}
