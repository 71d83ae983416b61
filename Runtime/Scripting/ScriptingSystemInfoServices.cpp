#include "Runtime/Scripting/ScriptingSystemInfoServices.h"

namespace
{
ScriptingSystemInfoServices s_Services;
}

void SetScriptingSystemInfoServices(const ScriptingSystemInfoServices& services) { s_Services = services; }
const ScriptingSystemInfoServices& GetScriptingSystemInfoServices() { return s_Services; }

SystemInfoGraphicsFacts GetSystemInfoGraphicsFacts()
{
    SystemInfoGraphicsFacts facts;
    if (s_Services.getGraphicsFacts != nullptr)
        s_Services.getGraphicsFacts(facts);
    return facts;
}
