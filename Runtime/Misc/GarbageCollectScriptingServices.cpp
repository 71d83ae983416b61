#include "Runtime/Misc/GarbageCollectScriptingServices.h"

namespace
{
GarbageCollectScriptingServices s_Services;
}

void SetGarbageCollectScriptingServices(const GarbageCollectScriptingServices& services) { s_Services = services; }
const GarbageCollectScriptingServices& GetGarbageCollectScriptingServices() { return s_Services; }
