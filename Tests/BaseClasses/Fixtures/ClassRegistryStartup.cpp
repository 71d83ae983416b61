// The class registry's start-up in a process of its own (its tables are filled once per process):
// the case named by the first argument, then what it left, one fact a line, on standard output.
//   too-low      a maximum class ID below the highest registered one
//   unset        no maximum set: the highest registered class ID + 1
//   module-first another module registered before the class registration
//   default      the plain start-up: the navigation module registers itself
#include <cstdio>
#include <cstring>
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
int s_InternalCalls = 0;
void CountInternalCall(const char*, const void*) { ++s_InternalCalls; }
void OtherModuleClasses(ClassRegistrationContext&) { std::printf("other module classes\n"); }
void OtherModuleICalls() { std::printf("other module calls\n"); }
// Stands for the navigation bindings, which the navigation library installs in the player.
void NavigationCall() {}
const char* const kNavigationNames[] = {"VornaEngine.NavMeshAgent::Stop", "VornaEngine.NavMeshAgent::Resume", nullptr};
const void* const kNavigationFunctions[] = {reinterpret_cast<const void*>(&NavigationCall),
                                            reinterpret_cast<const void*>(&NavigationCall)};
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const char* name = argv[1];
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    if (std::strcmp(name, "module-first") == 0)
    {
        ModuleRegistrationInfo other;
        other.registerClassesCallback = &OtherModuleClasses;
        other.registerIcallsCallback = &OtherModuleICalls;
        RegisterModuleInfo(other);
    }
    RegisterAllClasses();
    if (std::strcmp(name, "too-low") == 0)
        Object::SetMaximumClassID(100);
    else if (std::strcmp(name, "unset") == 0)
        Object::SetMaximumClassID(0);
    Object::InitializeAllClasses();
    std::printf("maximum %d\n", Object::GetMaxClassID());
    std::printf("Texture2D from Texture %d\n", int(Object::IsDerivedFromClassID(CLASS_Texture2D, CLASS_Texture)));
    std::printf("NavMeshAgent registered %d\n", int(Object::ClassIDToRTTI(CLASS_NavMeshAgent) != nullptr));
    InternalCallTable navigation;
    navigation.names = kNavigationNames;
    navigation.functions = kNavigationFunctions;
    SetNavigationInternalCallTable(navigation);
    SetAddInternalCallFunction(&CountInternalCall);
    RegisterModuleICalls();
    std::printf("module internal calls %d\n", s_InternalCalls);
    return 0;
}
