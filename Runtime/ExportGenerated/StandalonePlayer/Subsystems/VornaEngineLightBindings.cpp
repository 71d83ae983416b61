// The bodies of VornaEngine.Light's internal calls. The light's own setters clamp and refresh its
// derived values; the shadow values and the culling mask are stored as given.
#include "VornaEngineLightBindings.gen.h"

#include "Runtime/Camera/LightManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Scripting/ScriptingArrays.h"

int32_t Light_get_type(Light& self) { return self.GetType(); }
void Light_set_type(Light& self, int32_t value) { self.SetType(value); }
void Light_INTERNAL_get_color(Light& self, ColorRGBAf& value) { value = self.GetColor(); }
void Light_INTERNAL_set_color(Light& self, const ColorRGBAf& value) { self.SetColor(value); }
float Light_get_intensity(Light& self) { return self.GetIntensity(); }
void Light_set_intensity(Light& self, float value) { self.SetIntensity(value); }
int32_t Light_get_shadows(Light& self) { return self.GetShadows(); }
void Light_set_shadows(Light& self, int32_t value) { self.SetShadows(value); }

namespace
{
// The shadow values bypass the light's consistency clamps.
template<class Setter>
void ChangeShadowSettings(Light& light, Setter set)
{
    ShadowSettings settings = light.GetShadowSettings();
    set(settings);
    light.SetShadowSettings(settings);
}
}  // namespace

float Light_get_shadowStrength(Light& self) { return self.GetShadowSettings().m_Strength; }
void Light_set_shadowStrength(Light& self, float value)
{
    ChangeShadowSettings(self, [value](ShadowSettings& s) { s.m_Strength = value; });
}
float Light_get_shadowBias(Light& self) { return self.GetShadowSettings().m_Bias; }
void Light_set_shadowBias(Light& self, float value)
{
    ChangeShadowSettings(self, [value](ShadowSettings& s) { s.m_Bias = value; });
}
float Light_get_shadowSoftness(Light& self) { return self.GetShadowSettings().m_Softness; }
void Light_set_shadowSoftness(Light& self, float value)
{
    ChangeShadowSettings(self, [value](ShadowSettings& s) { s.m_Softness = value; });
}
float Light_get_shadowSoftnessFade(Light& self) { return self.GetShadowSettings().m_SoftnessFade; }
void Light_set_shadowSoftnessFade(Light& self, float value)
{
    ChangeShadowSettings(self, [value](ShadowSettings& s) { s.m_SoftnessFade = value; });
}

float Light_get_range(Light& self) { return self.GetRange(); }
void Light_set_range(Light& self, float value) { self.SetRange(value); }
float Light_get_spotAngle(Light& self) { return self.GetSpotAngle(); }
void Light_set_spotAngle(Light& self, float value) { self.SetSpotAngle(value); }
Texture* Light_get_cookie(Light& self) { return self.GetCookie(); }
void Light_set_cookie(Light& self, Texture* value) { self.SetCookie(value); }
Flare* Light_get_flare(Light& self) { return CheckedPPtrCast<Flare>(self.GetFlare().GetInstanceID()); }
void Light_set_flare(Light& self, Flare* value)
{
    self.SetFlare(PPtr<FlareReference>(value != nullptr ? value->GetInstanceID() : 0));
}
int32_t Light_get_renderMode(Light& self) { return self.GetRenderMode(); }
void Light_set_renderMode(Light& self, int32_t value) { self.SetRenderMode(value); }
int32_t Light_get_cullingMask(Light& self) { return int32_t(self.GetCullingMask()); }
void Light_set_cullingMask(Light& self, int32_t value) { self.SetCullingMask(UInt32(value)); }

int32_t Light_get_pixelLightCount() { return GetQualitySettings().GetCurrent().pixelLightCount; }
void Light_set_pixelLightCount(int32_t value) { GetQualitySettings().SetPixelLightCount(value); }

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
