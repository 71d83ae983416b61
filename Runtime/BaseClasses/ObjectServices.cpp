/*
 * Keeps one table of function pointers per outside service in static storage; a setter replaces
 * its whole table by copy, and a getter returns a reference to it, so references already held see
 * later installs.
 */
#include "Runtime/BaseClasses/ObjectServices.h"

namespace
{
ObjectPersistenceServices s_Persistence;
ObjectScriptingServices s_Scripting;
ObjectProfilerServices s_Profiler;
}

void SetObjectPersistenceServices(const ObjectPersistenceServices& services) { s_Persistence = services; }
void SetObjectScriptingServices(const ObjectScriptingServices& services) { s_Scripting = services; }
void SetObjectProfilerServices(const ObjectProfilerServices& services) { s_Profiler = services; }

const ObjectPersistenceServices& GetObjectPersistenceServices() { return s_Persistence; }
const ObjectScriptingServices& GetObjectScriptingServices() { return s_Scripting; }
const ObjectProfilerServices& GetObjectProfilerServices() { return s_Profiler; }
