#pragma once
// RenderSettings (class 104, manager slot 18): the scene-wide look. Fog reaches the device's
// built-in vectors and the current fog mode when the settings load or a fog value changes; the
// render loops read the ambient colour every frame, lights their default spot cookie, halos and
// flares their strengths. Its class hooks create the light manager and the built-in textures.
// Main thread only.
#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/ColorRGBAf.h"

class Material;
class Texture2D;

// What the render settings need of the lights, installed by the light code (null: there are none).
struct RenderSettingsServices
{
    // Class initialisation and clean-up of the render settings.
    void (*createLightManager)() = nullptr;
    void (*destroyLightManager)() = nullptr;
    // Sets up the halo and then the flare of one live light (class 108).
    void (*setupLightHaloAndFlare)(Object& light) = nullptr;
};
RenderSettingsServices& GetRenderSettingsServices();

class RenderSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(RenderSettings, LevelGameManager)
public:
    RenderSettings(MemLabelId label, ObjectCreationMode mode);
    ~RenderSettings() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Every default but the three references, which stay.
    void Reset() override;
    // Fog density and halo strength kept within 0..1.
    void CheckConsistency() override;
    // Global "_LightTextureB0", fog, global "_HaloFalloff", device lights off; unless bit 0 of the
    // mode is set, every light's halo and flare again.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Each setter stores the value, then pushes the fog values (UpdateFogParams).
    void SetUseFog(bool fog);
    void SetFogMode(int mode);
    void SetFogColor(const ColorRGBAf& color);
    void SetFogDensity(float density);
    void SetLinearFogStart(float start);
    void SetLinearFogEnd(float end);
    void SetAmbientLight(const ColorRGBAf& color);
    // Store the value, then refresh the halo and flare of every live light.
    void SetHaloStrength(float strength);
    void SetFlareStrength(float strength);
    // The material's instance ID (0 for none).
    void SetSkyboxMaterial(Material* material);

    bool GetUseFog() const { return m_Fog; }
    int GetFogMode() const { return m_FogMode; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    // In gamma space.
    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    // Null when the reference does not resolve.
    Material* GetSkyboxMaterial() const;
    PPtr<Texture2D> GetHaloTexture() const { return m_HaloTexture; }

    // Current fog mode (0 with fog off) and the device's "vorna_Fog*" vectors.
    void UpdateFogParams();
    // Device ambient = the ambient light in the active colour space, all four components halved.
    void SetupAmbient() const;
    // 1 - exp(-(density * distance)^2) whatever the mode; 0 with fog off.
    float CalculateFogFactor(float distance) const;
    // m_SpotCookie when it resolves, else the built-in "Soft.psd" (null when that is missing too).
    Texture2D* GetSpotCookie();
    // Light::SetupHalo and Light::SetupFlare for every live light.
    static void RefreshLightHalosAndFlares();

private:
    bool m_Fog;
    ColorRGBAf m_FogColor;
    int m_FogMode;
    float m_FogDensity;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    ColorRGBAf m_AmbientLight;
    PPtr<Material> m_SkyboxMaterial;
    float m_HaloStrength;
    float m_FlareStrength;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Texture2D> m_SpotCookie;
};

// The current render settings (manager context slot 18), null when no scene has loaded them.
RenderSettings* GetRenderSettingsPtr();
RenderSettings& GetRenderSettings();
void RegisterRenderSettingsClass();
