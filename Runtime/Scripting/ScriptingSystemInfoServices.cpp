#include "Runtime/Scripting/ScriptingSystemInfoServices.h"

namespace
{
ScriptingSystemInfoServices s_ScriptingSystemInfoServices;
}

void SetScriptingSystemInfoServices(const ScriptingSystemInfoServices& services) { s_ScriptingSystemInfoServices = services; }
const ScriptingSystemInfoServices& GetScriptingSystemInfoServices() { return s_ScriptingSystemInfoServices; }

SystemInfoGraphicsFacts GetSystemInfoGraphicsFacts()
{
    SystemInfoGraphicsFacts facts;
    if (s_ScriptingSystemInfoServices.getGraphicsFacts != nullptr)
        s_ScriptingSystemInfoServices.getGraphicsFacts(facts);
    return facts;
}
