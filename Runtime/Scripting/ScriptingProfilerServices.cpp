#include "Runtime/Scripting/ScriptingProfilerServices.h"

namespace
{
ScriptingProfilerServices s_Services;
}

void SetScriptingProfilerServices(const ScriptingProfilerServices& services) { s_Services = services; }
const ScriptingProfilerServices& GetScriptingProfilerServices() { return s_Services; }
