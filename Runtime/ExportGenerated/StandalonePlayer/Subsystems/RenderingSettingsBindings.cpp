// The bodies of VornaEngine.RenderSettings, QualitySettings and LightmapSettings. The managers are
// fetched on every call; the settings' own setters clamp and re-apply what depends on a value.
#include "GraphicsBindings.gen.h"

#include <algorithm>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"

mono_byte RenderSettings_get_fog() { return GetRenderSettings().GetUseFog(); }
void RenderSettings_set_fog(mono_byte value) { GetRenderSettings().SetUseFog(value != 0); }
int32_t RenderSettings_get_fogMode() { return GetRenderSettings().GetFogMode(); }
void RenderSettings_set_fogMode(int32_t value) { GetRenderSettings().SetFogMode(value); }
void RenderSettings_INTERNAL_get_fogColor(ColorRGBAf& value) { value = GetRenderSettings().GetFogColor(); }
void RenderSettings_INTERNAL_set_fogColor(const ColorRGBAf& value) { GetRenderSettings().SetFogColor(value); }
float RenderSettings_get_fogDensity() { return GetRenderSettings().GetFogDensity(); }
void RenderSettings_set_fogDensity(float value) { GetRenderSettings().SetFogDensity(value); }
float RenderSettings_get_fogStartDistance() { return GetRenderSettings().GetLinearFogStart(); }
void RenderSettings_set_fogStartDistance(float value) { GetRenderSettings().SetLinearFogStart(value); }
float RenderSettings_get_fogEndDistance() { return GetRenderSettings().GetLinearFogEnd(); }
void RenderSettings_set_fogEndDistance(float value) { GetRenderSettings().SetLinearFogEnd(value); }
void RenderSettings_INTERNAL_get_ambientLight(ColorRGBAf& value) { value = GetRenderSettings().GetAmbientLight(); }
void RenderSettings_INTERNAL_set_ambientLight(const ColorRGBAf& value) { GetRenderSettings().SetAmbientLight(value); }
float RenderSettings_get_haloStrength() { return GetRenderSettings().GetHaloStrength(); }
void RenderSettings_set_haloStrength(float value) { GetRenderSettings().SetHaloStrength(value); }
float RenderSettings_get_flareStrength() { return GetRenderSettings().GetFlareStrength(); }
void RenderSettings_set_flareStrength(float value) { GetRenderSettings().SetFlareStrength(value); }
Material* RenderSettings_get_skybox() { return GetRenderSettings().GetSkyboxMaterial(); }
void RenderSettings_set_skybox(Material* value) { GetRenderSettings().SetSkyboxMaterial(value); }

int32_t QualitySettings_GetQualityLevel() { return GetQualitySettings().GetCurrentIndex(); }
void QualitySettings_SetQualityLevel(int32_t index, mono_byte applyExpensiveChanges)
{
    GetQualitySettings().SetCurrentIndex(index, applyExpensiveChanges != 0);
}
int32_t QualitySettings_get_currentLevel() { return GetQualitySettings().GetCurrentIndex(); }
void QualitySettings_set_currentLevel(int32_t value) { GetQualitySettings().SetCurrentIndex(value, true); }
void QualitySettings_IncreaseLevel(mono_byte applyExpensiveChanges)
{
    QualitySettings& settings = GetQualitySettings();
    settings.SetCurrentIndex(settings.GetCurrentIndex() + 1, applyExpensiveChanges != 0);
}
void QualitySettings_DecreaseLevel(mono_byte applyExpensiveChanges)
{
    QualitySettings& settings = GetQualitySettings();
    settings.SetCurrentIndex(settings.GetCurrentIndex() - 1, applyExpensiveChanges != 0);
}
MonoArray* QualitySettings_get_names()
{
    const EngineStringVector names = GetQualitySettings().GetNames();
    return StringVectorToScriptingArray(names.data(), names.size());
}
int32_t QualitySettings_get_pixelLightCount() { return GetQualitySettings().GetCurrent().pixelLightCount; }
void QualitySettings_set_pixelLightCount(int32_t value) { GetQualitySettings().SetPixelLightCount(value); }
int32_t QualitySettings_get_shadowProjection() { return GetQualitySettings().GetCurrent().shadowProjection; }
void QualitySettings_set_shadowProjection(int32_t value) { GetQualitySettings().SetShadowProjection(value); }
int32_t QualitySettings_get_shadowCascades() { return GetQualitySettings().GetCurrent().shadowCascades; }
void QualitySettings_set_shadowCascades(int32_t value) { GetQualitySettings().SetShadowCascades(value); }
float QualitySettings_get_shadowDistance() { return GetQualitySettings().GetCurrent().shadowDistance; }
void QualitySettings_set_shadowDistance(float value) { GetQualitySettings().SetShadowDistance(value); }
int32_t QualitySettings_get_masterTextureLimit() { return GetQualitySettings().GetCurrent().textureQuality; }
void QualitySettings_set_masterTextureLimit(int32_t value) { GetQualitySettings().SetMasterTextureLimit(value); }
int32_t QualitySettings_get_anisotropicFiltering() { return Texture::GetAnisotropicFilteringMode(); }
void QualitySettings_set_anisotropicFiltering(int32_t value) { Texture::SetAnisotropicFilteringMode(value); }
float QualitySettings_get_lodBias() { return GetQualitySettings().GetCurrent().lodBias; }
void QualitySettings_set_lodBias(float value) { GetQualitySettings().SetLODBias(value); }
int32_t QualitySettings_get_maximumLODLevel() { return GetQualitySettings().GetCurrent().maximumLODLevel; }
void QualitySettings_set_maximumLODLevel(int32_t value) { GetQualitySettings().SetMaximumLODLevel(value); }
int32_t QualitySettings_get_particleRaycastBudget() { return GetQualitySettings().GetCurrent().particleRaycastBudget; }
void QualitySettings_set_particleRaycastBudget(int32_t value) { GetQualitySettings().SetParticleRaycastBudget(value); }
mono_byte QualitySettings_get_softVegetation() { return GetQualitySettings().GetCurrent().softVegetation; }
void QualitySettings_set_softVegetation(mono_byte value) { GetQualitySettings().SetSoftVegetation(value != 0); }
int32_t QualitySettings_get_maxQueuedFrames() { return GetGfxDevice().GetMaxBufferedFrames(); }
void QualitySettings_set_maxQueuedFrames(int32_t value) { GetGfxDevice().SetMaxBufferedFrames(std::min(std::max(value, -1), 10)); }
int32_t QualitySettings_get_vSyncCount() { return GetQualitySettings().GetCurrent().vSyncCount; }
void QualitySettings_set_vSyncCount(int32_t value) { GetQualitySettings().SetVSyncCount(value); }
int32_t QualitySettings_get_antiAliasing() { return GetQualitySettings().GetCurrent().antiAliasing; }
void QualitySettings_set_antiAliasing(int32_t value) { GetQualitySettings().SetAntiAliasing(value); }
int32_t QualitySettings_get_blendWeights() { return GetQualitySettings().GetCurrent().blendWeights; }
void QualitySettings_set_blendWeights(int32_t value) { GetQualitySettings().SetBlendWeights(value); }
int32_t QualitySettings_get_desiredColorSpace() { return GetPlayerSettings().m_ActiveColorSpace; }
int32_t QualitySettings_get_activeColorSpace() { return GetPlayerSettings().m_ActiveColorSpace; }

namespace
{
// The managed LightmapData's two texture fields, looked up by name on every call.
MonoClassField* LightmapDataField(MonoClass* klass, int index)
{
    static const char* const kNames[] = { "m_Lightmap", "m_IndirectLightmap" };
    return klass != nullptr ? mono_class_get_field_from_name(klass, kNames[index]) : nullptr;
}

MonoClass* LightmapDataClass() { return GetMonoManager().GetEngineClass("LightmapData"); }

void LightmapDataToScripting(const LightmapData& record, MonoObject* instance)
{
    MonoClass* klass = mono_object_get_class(instance);
    const PPtr<Texture2D> textures[] = { record.m_Lightmap, record.m_IndirectLightmap };
    for (int i = 0; i < 2; ++i)
        if (MonoClassField* field = LightmapDataField(klass, i))
            mono_field_set_value(instance, field, ObjectToScriptingObjectImpl2(CheckedPPtrCast<Texture2D>(textures[i])));
}

// A null or non-2D texture counts as none.
void LightmapDataToNative(MonoObject* instance, LightmapData& record)
{
    MonoClass* klass = mono_object_get_class(instance);
    PPtr<Texture2D>* textures[] = { &record.m_Lightmap, &record.m_IndirectLightmap };
    for (int i = 0; i < 2; ++i)
    {
        MonoObject* wrapper = nullptr;
        if (MonoClassField* field = LightmapDataField(klass, i))
            mono_field_get_value(instance, field, &wrapper);
        Texture2D* texture = ScriptingObjectToObject<Texture2D>(wrapper);
        *textures[i] = PPtr<Texture2D>(texture != nullptr ? texture->GetInstanceID() : 0);
    }
}
}  // namespace

MonoArray* LightmapSettings_get_lightmaps()
{
    const LightmapSettings::Lightmaps& lightmaps = GetLightmapSettings().GetLightmaps();
    MonoClass* klass = LightmapDataClass();
    if (klass == nullptr)
        return nullptr;
    return VectorToScriptingClassArray(lightmaps.data(), lightmaps.size(), klass, &LightmapDataToScripting);
}

// A null element raises before the list changes; a null array empties it.
void LightmapSettings_set_lightmaps(MonoArray* value)
{
    LightmapSettings::Lightmaps lightmaps;
    ScriptingClassArrayToVector(value, lightmaps, &LightmapDataToNative);
    GetLightmapSettings().SetLightmaps(lightmaps.data(), lightmaps.size());
}

LightProbes* LightmapSettings_get_lightProbes() { return DynamicObjectCast<LightProbes>(GetLightmapSettings().GetLightProbes()); }
void LightmapSettings_set_lightProbes(LightProbes* value)
{
    GetLightmapSettings().SetLightProbesReference(PPtr<LightProbesReference>(value != nullptr ? value->GetInstanceID() : 0));
}
int32_t LightmapSettings_get_lightmapsMode() { return GetLightmapSettings().GetLightmapsMode(); }
void LightmapSettings_set_lightmapsMode(int32_t value) { GetLightmapSettings().SetLightmapsMode(value); }
int32_t LightmapSettings_get_bakedColorSpace() { return GetLightmapSettings().GetBakedColorSpace(); }
// The baked colour space belongs to the scene's lightmaps: a script cannot change it.
void LightmapSettings_set_bakedColorSpace(int32_t) {}
