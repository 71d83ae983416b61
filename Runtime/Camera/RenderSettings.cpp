/*
 * Keeps the scene's fog, ambient, halo, flare and skybox values and pushes them to the code that
 * renders with them. Loading and the fog setters meet in UpdateFogParams, which writes the current
 * fog mode and the device's fog vectors. The halo and flare setters instead run the installed
 * light callback over the live lights, as some loads do too. Fields keep the values as set or
 * loaded; colour conversion and scaling happen on the way out. The cached cookie ID is shared by
 * all instances and lasts until the class clean-up hook.
 */
#include "Runtime/Camera/RenderSettings.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(RenderSettings)

namespace
{
// The type tree's meta flag of the fog, ambient and skybox fields.
const int kRenderSettingsFieldFlags = 0x800;
// The built-in "Soft.psd" cookie, looked up until it is found.
int s_DefaultSpotCookieID = 0;

void SetGlobalTexture(const char* name, Texture* texture)
{
    // With no global property sheet the texture is dropped silently, so a later load has to set it
    // again.
    if (Prismel::PropertyValueSheet* globals = Prismel::GetGlobalProperties())
        globals->SetTexture(FastPropertyName(name), texture);
}
}  // namespace

RenderSettingsServices& GetRenderSettingsServices()
{
    // Built on the first call, so callbacks can be installed during static initialisation whatever
    // the order of the source files. Installers write straight into the returned reference.
    static RenderSettingsServices services;
    return services;
}

// Reset repeats these defaults, so a changed value has to be changed in both places.
RenderSettings::RenderSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_Fog(false), m_FogColor(0.5f, 0.5f, 0.5f, 1.0f), m_FogMode(3),
      m_FogDensity(0.01f), m_LinearFogStart(0.0f), m_LinearFogEnd(300.0f), m_AmbientLight(0.2f, 0.2f, 0.2f, 1.0f),
      m_HaloStrength(0.5f), m_FlareStrength(1.0f)
{
}

RenderSettings::~RenderSettings() {}

void RenderSettings::Reset()
{
    Super::Reset();
    m_Fog = false;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_FogMode = 3;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Out-of-range values move to the nearer limit: 1.7 becomes 1 and -0.2 becomes 0.
    m_FogDensity = std::min(std::max(m_FogDensity, 0.0f), 1.0f);
    m_HaloStrength = std::min(std::max(m_HaloStrength, 0.0f), 1.0f);
}

// The order of the calls is the order of the serialized fields, and the strings are the names that
// data is matched by. Renaming one needs a conversion like the one registered in
// InitializeRenderSettingsClass.
template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog", kRenderSettingsFieldFlags);
    // Pads after the lone bool so that the colour starts on an aligned position. Reading and
    // writing share this code, so dropping the call would shift the fields that follow.
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", kRenderSettingsFieldFlags);
    transfer.Transfer(m_FogMode, "m_FogMode", kRenderSettingsFieldFlags);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kRenderSettingsFieldFlags);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kRenderSettingsFieldFlags);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kRenderSettingsFieldFlags);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", kRenderSettingsFieldFlags);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kRenderSettingsFieldFlags);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
}

void RenderSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SetGlobalTexture("_LightTextureB0", GetAttenuationTexture());
    UpdateFogParams();
    Texture2D* halo = CheckedPPtrCast<Texture2D>(m_HaloTexture);
    // A reference that is unset or does not resolve to a Texture2D falls back to the built-in
    // falloff, so the global does not keep the texture of an earlier scene.
    SetGlobalTexture("_HaloFalloff", halo != nullptr ? halo : GetDefaultHaloFalloffTexture());
    if (IsGfxDevice())
        GetGfxDevice().DisableLights(0);
    // The mode is tested as a bit: 0 and 2 refresh the lights, 1 and 3 do not.
    if ((int(mode) & 1) == 0)
        RefreshLightHalosAndFlares();
}

void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    UpdateFogParams();
}

void RenderSettings::SetFogMode(int mode)
{
    m_FogMode = mode;
    UpdateFogParams();
}

void RenderSettings::SetFogColor(const ColorRGBAf& color)
{
    m_FogColor = color;
    UpdateFogParams();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    UpdateFogParams();
}

void RenderSettings::SetLinearFogStart(float start)
{
    m_LinearFogStart = start;
    UpdateFogParams();
}

void RenderSettings::SetLinearFogEnd(float end)
{
    m_LinearFogEnd = end;
    UpdateFogParams();
}

void RenderSettings::SetAmbientLight(const ColorRGBAf& color)
{
    // This colour reaches the device through SetupAmbient, not through the fog vectors.
    m_AmbientLight = color;
    UpdateFogParams();
}

void RenderSettings::SetHaloStrength(float strength)
{
    // Stored before the refresh, so a callback that asks for the strength gets the new one.
    m_HaloStrength = strength;
    RefreshLightHalosAndFlares();
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    RefreshLightHalosAndFlares();
}

void RenderSettings::SetSkyboxMaterial(Material* material) { m_SkyboxMaterial = PPtr<Material>(material); }

Material* RenderSettings::GetSkyboxMaterial() const { return CheckedPPtrCast<Material>(m_SkyboxMaterial); }

void RenderSettings::UpdateFogParams()
{
    // Mode 0 stands for no fog. The stored mode is left alone: with m_FogMode 3, switching fog off
    // gives 0 here and switching it on again gives 3.
    const int mode = m_Fog ? m_FogMode : 0;
    // Set ahead of the device test, so the mode is kept current even when there is no device to
    // receive the vectors.
    Prismel::SetCurrentFogMode(mode);
    if (!IsGfxDevice())
        return;
    // Values that leave the picture unfogged. In the usual linear formula, (end - distance) / (end
    // - start), a distance of 100 gives 19900 / 10000 = 1.99, which clamps to 1, fully clear.
    // Start and end also stay apart, so the division is defined.
    const float start = mode != 0 ? m_LinearFogStart : 10000.0f;
    const float end = mode != 0 ? m_LinearFogEnd : 20000.0f;
    const float density = mode != 0 ? m_FogDensity : 0.0f;
    BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    // Each scalar fills all four components, so a shader reads the same number from whichever one
    // it uses.
    params.SetVectorParam(kShaderVecFogStart, start, start, start, start);
    params.SetVectorParam(kShaderVecFogEnd, end, end, end, end);
    params.SetVectorParam(kShaderVecFogDensity, density, density, density, density);
    // Converted only for the device; m_FogColor keeps the value that was set, so repeated pushes
    // do not convert it twice.
    const ColorRGBAf color = GammaToActiveColorSpace(m_FogColor);
    params.SetVectorParam(kShaderVecFogColor, color.r, color.g, color.b, color.a);
}

void RenderSettings::SetupAmbient() const
{
    // There is no device test here as there is in UpdateFogParams: a device must exist before the
    // call.
    const ColorRGBAf active = GammaToActiveColorSpace(m_AmbientLight);
    const float ambient[4] = {active.r * 0.5f, active.g * 0.5f, active.b * 0.5f, active.a * 0.5f};
    GetGfxDevice().SetAmbient(ambient);
}

float RenderSettings::CalculateFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // With density 0.01 and distance 100, d is 1 and the factor is 1 - exp(-1), about 0.63.
    // Distance 0 gives 0, and growing distances approach 1.
    const float d = m_FogDensity * distance;
    return 1.0f - std::exp(-(d * d));
}

Texture2D* RenderSettings::GetSpotCookie()
{
    if (Texture2D* cookie = CheckedPPtrCast<Texture2D>(m_SpotCookie))
        return cookie;
    // The built-in cookie is remembered by instance ID, not by pointer, so a texture that no
    // longer resolves leads to a new lookup.
    if (Texture2D* builtin = CheckedPPtrCast<Texture2D>(s_DefaultSpotCookieID))
        return builtin;
    Object* resource = GetBuiltinResourceManager().GetResource(ClassID(Texture2D), "Soft.psd");
    Texture2D* builtin = dynamic_cast<Texture2D*>(resource);
    // The cast gives null for a missing resource or one of another type; storing 0 then makes the
    // next call try again.
    s_DefaultSpotCookieID = builtin != nullptr ? builtin->GetInstanceID() : 0;
    return builtin;
}

void RenderSettings::RefreshLightHalosAndFlares()
{
    const RenderSettingsServices& services = GetRenderSettingsServices();
    if (services.setupLightHaloAndFlare == nullptr)
        return;
    // The IDs are gathered first and resolved one at a time, so a light that disappears during the
    // loop is skipped instead of being reached through a stale pointer.
    std::vector<int> lights;
    Object::FindAllDerivedObjects(ClassID(Light), &lights);
    for (int instanceID : lights)
        if (Object* light = PPtrToObject(instanceID))
            services.setupLightHaloAndFlare(*light);
}

RenderSettings* GetRenderSettingsPtr()
{
    return static_cast<RenderSettings*>(GetManagerFromContext(ManagerContext::kRenderSettings));
}

// Dereferences without a test, so it is for callers that know the settings are loaded; others
// should test GetRenderSettingsPtr.
RenderSettings& GetRenderSettings() { return *GetRenderSettingsPtr(); }

namespace
{
void InitializeRenderSettingsClass()
{
    // Data saved with the field name m_Ambient loads into m_AmbientLight; the second name must
    // match the string used in Transfer.
    SafeBinaryRead::RegisterFieldNameConversion("RenderSettings", "m_Ambient", "m_AmbientLight");
    if (GetRenderSettingsServices().createLightManager != nullptr)
        GetRenderSettingsServices().createLightManager();
}

void PostInitializeRenderSettingsClass() { CreateBuiltinTextures(); }

void CleanupRenderSettingsClass()
{
    if (GetRenderSettingsServices().destroyLightManager != nullptr)
        GetRenderSettingsServices().destroyLightManager();
    // Forgets the ID so that a later initialisation looks the cookie up afresh.
    s_DefaultSpotCookieID = 0;
}
}  // namespace

void RegisterRenderSettingsClass()
{
    ClassRegistrationEntry entry;
    entry.classID = RenderSettings::GetClassIDStatic();
    entry.registerClass = &RegisterClassWithTransferSlots<RenderSettings>;
    entry.initializeClass = &InitializeRenderSettingsClass;
    entry.postInitializeClass = &PostInitializeRenderSettingsClass;
    entry.cleanupClass = &CleanupRenderSettingsClass;
    SetClassRegistration(entry);
}

// The body of Transfer is in this file alone, so its instantiations have to be made here for other
// code to link against.
INSTANTIATE_TEMPLATE_TRANSFER(RenderSettings)
