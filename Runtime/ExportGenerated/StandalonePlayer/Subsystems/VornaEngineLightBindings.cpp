// The bodies of VornaEngine.Light's internal calls.
#include "VornaEngineLightBindings.gen.h"

#include "Runtime/Camera/LightManager.h"
#include "Runtime/Scripting/ScriptingArrays.h"

// The registered lights of the type whose culling mask holds the layer (modulo 32), in list order.
MonoArray* Light_GetLights(int32_t type, int32_t layer)
{
    dynamic_array<Light*> lights(kMemRenderer);
    if (LightManager* manager = GetLightManagerPtr())
        manager->GetLights(type, layer, lights);
    dynamic_array<int> ids(kMemRenderer);
    for (Light* light : lights)
        ids.push_back(light->GetInstanceID());
    return PPtrArrayToScriptingObjectArray(ids, CLASS_Light);
}
