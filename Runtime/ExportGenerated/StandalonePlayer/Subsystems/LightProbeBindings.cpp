// The bodies of VornaEngine.LightProbeGroup: probe positions have no data at run time.
#include "LightProbeBindingsBindings.gen.h"

#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"

MonoArray* LightProbeGroup_get_probePositions(MonoObject*)
{
    return NewScriptingArrayForFill(GetCommonScriptingClasses().vector3, 0, sizeof(Vector3f));
}

void LightProbeGroup_set_probePositions(MonoObject*, MonoArray*) {}
