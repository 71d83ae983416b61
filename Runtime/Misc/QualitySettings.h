#pragma once
// QualitySettings: the global game manager of context slot 12 (class 47) with the game's
// graphics quality levels, lowest first, and the index of the current one. Readers take the
// current level and read its fields; a level becoming current pushes the texture filtering, the
// texture limit and the level-of-detail values into engine state. The chosen level is kept in
// the PlayerPrefs integer "VornaGraphicsQuality". Main thread only; owned by the manager context.
#include <vector>
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Utilities/StringUtility.h"

// One quality level. A level built without stored data has the "Fastest" values.
struct QualitySetting
{
    EngineString name;
    int pixelLightCount = 0;
    int shadows = 0;
    int shadowResolution = 0;
    int shadowProjection = 1;
    int shadowCascades = 1;
    float shadowDistance = 15.0F;
    int blendWeights = 1;
    int textureQuality = 1;
    int anisotropicTextures = 0;
    int antiAliasing = 0;
    int vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    float lodBias = 0.3F;
    int maximumLODLevel = 0;
    int particleRaycastBudget = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    // Version 2; version 1 and below stored the bool "syncToVBL" in place of "vSyncCount".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// What a current level is pushed into (subsystems above this one install them; a null entry is
// skipped: the texture entries when no textures exist, the LOD entries while no LOD group
// manager exists).
struct QualitySettingsServices
{
    void (*setAnisotropicFilteringMode)(int mode) = nullptr;
    void (*setMasterTextureLimit)(int limit, bool reload) = nullptr;
    void (*setLODBias)(float bias) = nullptr;
    void (*setMaximumLODLevel)(int level) = nullptr;
};
void SetQualitySettingsServices(const QualitySettingsServices& services);
const QualitySettingsServices& GetQualitySettingsServices();

class QualitySettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(QualitySettings, GlobalGameManager)
public:
    typedef std::vector<QualitySetting, stl_allocator<QualitySetting, kMemManagerId, 4>> QualitySettingsList;

    QualitySettings(MemLabelId label, ObjectCreationMode mode);

    // Class version 5: "m_CurrentQuality", "m_QualitySettings", "m_StrippedMaximumLODLevel".
    // The safe reader converts versions 4 and below (the per-platform defaults) and 3 and below
    // (six records named after the levels).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The six built-in levels when the list is empty, every field within its range, the
    // current index within the list.
    void CheckConsistency() override;
    // The six built-in levels, "Good" current.
    void Reset() override;
    // The stored PlayerPrefs choice (clamped, not written back) becomes current and is applied.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    const QualitySetting& GetCurrent() const { return m_QualitySettings[size_t(m_CurrentQuality)]; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    int GetLevelCount() const { return int(m_QualitySettings.size()); }
    const QualitySettingsList& GetLevels() const { return m_QualitySettings; }
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    EngineStringVector GetNames() const;

    // Selects the level (clamped into the list), stores it in "VornaGraphicsQuality" and applies it.
    void SetCurrentIndex(int index, bool applyExpensiveChanges);
    // Pushes the current level into engine state; with applyExpensiveChanges a changed
    // anti-aliasing or vertical sync against the previous level resets the device.
    void ApplySettings(int previousIndex, bool applyExpensiveChanges);
    // Asks the screen manager for the resolution it has, so its next update resets the device.
    void ApplyExpensiveChanges();

    // Setters of the current level (the script properties).
    void SetPixelLightCount(int count);
    void SetShadowProjection(int projection);
    void SetShadowCascades(int cascades);
    void SetShadowDistance(float distance);
    void SetSoftVegetation(bool enabled);
    void SetVSyncCount(int count);
    void SetAntiAliasing(int samples);
    void SetLODBias(float bias);
    void SetMaximumLODLevel(int level);
    void SetParticleRaycastBudget(int budget);
    void SetBlendWeights(int weights);
    void SetMasterTextureLimit(int limit);

    // The six built-in levels, lowest first.
    static QualitySettingsList BuiltinLevels();

    int m_CurrentQuality;
    QualitySettingsList m_QualitySettings;
    int m_StrippedMaximumLODLevel;

private:
    QualitySetting& Current() { return m_QualitySettings[size_t(m_CurrentQuality)]; }
    // Steps 1-5 of ApplySettings: texture filtering and limit, LOD bias and maximum level.
    void ApplyCheapSettings();
    void ClampCurrentIndex();
};

// The settings of context slot 12; null before the global managers are loaded.
QualitySettings* GetQualitySettingsPtr();
QualitySettings& GetQualitySettings();

// Replaces the placeholder of class 47 (before RegisterAllClasses).
void RegisterQualitySettingsClass();
// The current level's "vSyncCount"; 0 while no quality settings exist.
int GetCurrentVSyncCount();
// The current level's "antiAliasing"; 0 while no quality settings exist.
int GetCurrentAntiAliasing();
// The frame-rate limiter reads the current level's vertical sync through the player loop.
void InstallQualitySettingsPlayerLoopServices();
