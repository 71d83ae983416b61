/*
 * Keeps one table of scripting-host entry points, stored by value, so each install replaces all
 * the entries at once.
 */
#include "Runtime/Misc/GarbageCollectScriptingServices.h"

namespace
{
GarbageCollectScriptingServices s_GarbageCollectScriptingServices;
}

void SetGarbageCollectScriptingServices(const GarbageCollectScriptingServices& services) { s_GarbageCollectScriptingServices = services; }
const GarbageCollectScriptingServices& GetGarbageCollectScriptingServices() { return s_GarbageCollectScriptingServices; }
