/*
 * Loads, repairs, selects and applies the graphics quality levels. Values come from serialized
 * data or the built-in table, CheckConsistency brings them into range, and the current index picks
 * the level in use. Loading or selecting a level goes through ApplyCheapSettings, which hands
 * values to a shared table of function pointers; a changed anti-aliasing or vertical sync value
 * needs a resolution request to the screen manager as well. Levels are indexed without a check, so
 * the list must be filled and the index clamped first.
 */
#include "Runtime/Misc/QualitySettings.h"
#include <algorithm>
#include "PlatformDependent/WinPlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(QualitySettings)

namespace
{
const char kQualityPrefKey[] = "VornaGraphicsQuality";
// The position is the level index. The names are also the keys under which data of class version 3
// and below keeps its records, so a changed spelling or order would break that conversion.
const char* const kLevelNames[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
const int kSerializeFlag = 2048;

// Replaced as a whole by SetQualitySettingsServices. To change one entry, start from a copy of the
// present table, or the other entries are lost.
QualitySettingsServices s_QualitySettingsServices;

// The lower bound is applied last and wins when the bounds cross: for an empty list
// ClampCurrentIndex passes 0 and -1, and the result is 0.
int ClampQualitySetting(int value, int low, int high) { return std::max(low, std::min(value, high)); }
}

void SetQualitySettingsServices(const QualitySettingsServices& services) { s_QualitySettingsServices = services; }
const QualitySettingsServices& GetQualitySettingsServices() { return s_QualitySettingsServices; }

// The order of the calls is the layout of the stored data and differs from the field order in the
// struct, so moving a call changes the format.
template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", kSerializeFlag);
    transfer.Transfer(pixelLightCount, "pixelLightCount", kSerializeFlag);
    transfer.Transfer(shadows, "shadows", kSerializeFlag);
    transfer.Transfer(shadowResolution, "shadowResolution", kSerializeFlag);
    transfer.Transfer(shadowProjection, "shadowProjection", kSerializeFlag);
    transfer.Transfer(shadowCascades, "shadowCascades", kSerializeFlag);
    transfer.Transfer(shadowDistance, "shadowDistance", kSerializeFlag);
    transfer.Transfer(blendWeights, "blendWeights", kSerializeFlag);
    transfer.Transfer(textureQuality, "textureQuality", kSerializeFlag);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", kSerializeFlag);
    transfer.Transfer(antiAliasing, "antiAliasing", kSerializeFlag);
    transfer.Transfer(softParticles, "softParticles", kSerializeFlag);
    transfer.Transfer(softVegetation, "softVegetation", kSerializeFlag | 1);
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", kSerializeFlag);
    transfer.Transfer(lodBias, "lodBias", kSerializeFlag);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", kSerializeFlag);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", kSerializeFlag);
    transfer.Align();
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        bool syncToVBL = false;
        transfer.Transfer(syncToVBL, "syncToVBL");
        vSyncCount = syncToVBL ? 1 : 0;
    }
}

QualitySettings::QualitySettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_CurrentQuality(0), m_StrippedMaximumLODLevel(0)
{
}

// Old data passes through several conversions in turn. Version 2, for example, has its list built
// from the named records, its shadow projection set to 0, and then its index and names filled in;
// the list has to exist before the names are written.
template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kSerializeFlag);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", kSerializeFlag);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    if (transfer.IsVersionSmallerOrEqual(3))
    {
        // Six records named after the levels; what a record lacks keeps the built-in value.
        QualitySettingsList levels = BuiltinLevels();
        for (size_t i = 0; i < levels.size(); ++i)
            transfer.Transfer(levels[i], kLevelNames[i], kSerializeFlag);
        if (transfer.IsVersionSmallerOrEqual(2))
            for (QualitySetting& level : levels)
                level.shadowProjection = 0;
        m_QualitySettings = levels;
    }
    if (transfer.IsVersionSmallerOrEqual(4))
    {
        // These values stand in for defaults the data lacks. The standalone one becomes the
        // current level, replacing the editor index read just before it; the other two are read
        // and dropped.
        int standalone = 3, tabhost = 3, mobile = 2;
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(tabhost, "m_DefaultTabhostQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(m_CurrentQuality, "m_EditorQuality");
        m_CurrentQuality = standalone;
        // The names are matched by position, so a list of any other length keeps the names it has.
        if (m_QualitySettings.size() == 6)
            for (size_t i = 0; i < 6; ++i)
                m_QualitySettings[i].name = kLevelNames[i];
    }
}

INSTANTIATE_TEMPLATE_TRANSFER(QualitySettings)

QualitySettings::QualitySettingsList QualitySettings::BuiltinLevels()
{
    QualitySettingsList levels(6);
    struct Values
    {
        int pixelLightCount, shadows, shadowResolution, shadowCascades;
        float shadowDistance;
        int blendWeights, textureQuality, anisotropicTextures, antiAliasing;
        bool softParticles, softVegetation;
        int vSyncCount;
        float lodBias;
        int particleRaycastBudget;
    };
    // Rows are filled by position, so a new column goes in the same place in the struct and in all
    // six rows. Row i belongs to kLevelNames[i]: the last gives "Fantastic" 4 cascades and a
    // shadow distance of 150.
    static const Values kValues[6] = {
        {0, 0, 0, 1, 15.0F, 1, 1, 0, 0, false, false, 0, 0.3F, 4},
        {0, 0, 0, 1, 20.0F, 2, 0, 0, 0, false, false, 0, 0.4F, 16},
        {1, 1, 0, 1, 20.0F, 2, 0, 1, 0, false, false, 0, 0.7F, 64},
        {2, 2, 1, 2, 40.0F, 2, 0, 1, 0, false, true, 1, 1.0F, 256},
        {3, 2, 2, 2, 70.0F, 4, 0, 2, 2, true, true, 1, 1.5F, 1024},
        {4, 2, 2, 4, 150.0F, 4, 0, 2, 2, true, true, 1, 2.0F, 4096},
    };
    for (size_t i = 0; i < 6; ++i)
    {
        QualitySetting& level = levels[i];
        const Values& v = kValues[i];
        level.name = kLevelNames[i];
        level.pixelLightCount = v.pixelLightCount;
        level.shadows = v.shadows;
        level.shadowResolution = v.shadowResolution;
        level.shadowProjection = 1;
        level.shadowCascades = v.shadowCascades;
        level.shadowDistance = v.shadowDistance;
        level.blendWeights = v.blendWeights;
        level.textureQuality = v.textureQuality;
        level.anisotropicTextures = v.anisotropicTextures;
        level.antiAliasing = v.antiAliasing;
        level.softParticles = v.softParticles;
        level.softVegetation = v.softVegetation;
        level.vSyncCount = v.vSyncCount;
        level.lodBias = v.lodBias;
        level.maximumLODLevel = 0;
        level.particleRaycastBudget = v.particleRaycastBudget;
    }
    return levels;
}

// Repairs all levels, not just the current one. An empty list is filled first because the index
// clamp at the end needs a level to point at.
void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_QualitySettings.empty())
        m_QualitySettings = BuiltinLevels();
    for (QualitySetting& level : m_QualitySettings)
    {
        level.pixelLightCount = std::max(level.pixelLightCount, 0);
        level.shadows = ClampQualitySetting(level.shadows, 0, 2);
        level.shadowResolution = ClampQualitySetting(level.shadowResolution, 0, 3);
        level.shadowProjection = ClampQualitySetting(level.shadowProjection, 0, 1);
        // The result is 1, 2 or 4: a 3 passes the clamp and is then lowered to 2. blendWeights
        // follows the same rule.
        level.shadowCascades = ClampQualitySetting(level.shadowCascades, 1, 4);
        if (level.shadowCascades == 3)
            level.shadowCascades = 2;
        // Rounds down to 0, 2, 4 or 8: 1 gives 0, 3 gives 2, 7 gives 4 and 16 gives 8.
        const int samples = level.antiAliasing;
        level.antiAliasing = samples < 2 ? 0 : samples < 4 ? 2 : samples < 8 ? 4 : 8;
        level.shadowDistance = std::max(level.shadowDistance, 0.0F);
        level.blendWeights = ClampQualitySetting(level.blendWeights, 1, 4);
        if (level.blendWeights == 3)
            level.blendWeights = 2;
        level.textureQuality = ClampQualitySetting(level.textureQuality, 0, 10);
        level.anisotropicTextures = ClampQualitySetting(level.anisotropicTextures, 0, 3);
        level.vSyncCount = ClampQualitySetting(level.vSyncCount, 0, 2);
        // Not above 0 (a NaN included) becomes 0.
        if (!(level.lodBias > 0.0F))
            level.lodBias = 0.0F;
        level.maximumLODLevel = ClampQualitySetting(level.maximumLODLevel, 0, 7);
    }
    ClampCurrentIndex();
}

void QualitySettings::ClampCurrentIndex()
{
    m_CurrentQuality = ClampQualitySetting(m_CurrentQuality, 0, int(m_QualitySettings.size()) - 1);
}

void QualitySettings::Reset()
{
    Super::Reset();
    m_QualitySettings = BuiltinLevels();
    m_CurrentQuality = 3;
}

// The list is filled before anything indexes it. The serialized index serves as the default when
// no choice is stored. The clamp follows the read because the stored choice may not fit this list:
// a 7 with six levels becomes 5. No resolution is requested here.
void QualitySettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_QualitySettings.empty())
        m_QualitySettings = BuiltinLevels();
    m_CurrentQuality = PlayerPrefs::GetInt(kQualityPrefKey, m_CurrentQuality);
    ClampCurrentIndex();
    ApplyCheapSettings();
}

EngineStringVector QualitySettings::GetNames() const
{
    EngineStringVector names;
    for (const QualitySetting& level : m_QualitySettings)
        names.push_back(level.name);
    return names;
}

// The old index is kept because ApplySettings compares the two levels. The preference receives the
// clamped index: 9 with six levels stores 5. With an empty list, index and preference both stay as
// they are.
void QualitySettings::SetCurrentIndex(int index, bool applyExpensiveChanges)
{
    if (m_QualitySettings.empty())
        return;
    const int previous = m_CurrentQuality;
    m_CurrentQuality = index < 0 ? 0 : std::min(index, GetLevelCount() - 1);
    PlayerPrefs::SetInt(kQualityPrefKey, m_CurrentQuality);
    ApplySettings(previous, applyExpensiveChanges);
}

void QualitySettings::ApplyCheapSettings()
{
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& level = GetCurrent();
    if (s_QualitySettingsServices.setAnisotropicFilteringMode)
        s_QualitySettingsServices.setAnisotropicFilteringMode(level.anisotropicTextures);
    if (s_QualitySettingsServices.setMasterTextureLimit)
        s_QualitySettingsServices.setMasterTextureLimit(level.textureQuality, true);
    if (s_QualitySettingsServices.setLODBias)
        s_QualitySettingsServices.setLODBias(level.lodBias);
    int maximumLODLevel = level.maximumLODLevel;
    // While the world plays, the stripped value is a lower limit: a level value of 0 with a
    // stripped value of 2 pushes 2. The level itself is not changed.
    if (IsWorldPlaying())
        maximumLODLevel = std::max(maximumLODLevel, m_StrippedMaximumLODLevel);
    if (s_QualitySettingsServices.setMaximumLODLevel)
        s_QualitySettingsServices.setMaximumLODLevel(maximumLODLevel);
}

// Among the built-in levels, "Good" to "Beautiful" changes anti-aliasing from 0 to 2 and so
// requests a reset, while "Fastest" to "Simple" leaves both compared values at 0 and does not. A
// previous index outside the list skips the comparison.
void QualitySettings::ApplySettings(int previousIndex, bool applyExpensiveChanges)
{
    ApplyCheapSettings();
    if (!applyExpensiveChanges || previousIndex < 0 || previousIndex >= GetLevelCount() || m_QualitySettings.empty())
        return;
    const QualitySetting& previous = m_QualitySettings[size_t(previousIndex)];
    const QualitySetting& current = GetCurrent();
    if (previous.antiAliasing != current.antiAliasing || previous.vSyncCount != current.vSyncCount)
        ApplyExpensiveChanges();
}

void QualitySettings::ApplyExpensiveChanges()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    // A request still waiting is repeated, since asking for the present size would replace it. A
    // -1 in either dimension counts as no request.
    const bool pending = screen->GetRequestedWidth() != -1 && screen->GetRequestedHeight() != -1;
    const int width = pending ? screen->GetRequestedWidth() : screen->GetWidth();
    const int height = pending ? screen->GetRequestedHeight() : screen->GetHeight();
    screen->RequestResolution(width, height, screen->IsFullscreen(), screen->GetCurrentResolution().refreshRate);
}

void QualitySettings::SetPixelLightCount(int count) { Current().pixelLightCount = count; }

void QualitySettings::SetShadowProjection(int projection) { Current().shadowProjection = ClampQualitySetting(projection, 0, 1); }

// Limits the value itself because it does not call CheckConsistency: 0 gives 1, 3 gives 2 and 9
// gives 4. Nothing is pushed or reset.
void QualitySettings::SetShadowCascades(int cascades)
{
    cascades = cascades <= 0 ? 1 : std::min(cascades, 4);
    Current().shadowCascades = cascades == 3 ? 2 : cascades;
}

void QualitySettings::SetShadowDistance(float distance) { Current().shadowDistance = std::max(distance, 0.0F); }

void QualitySettings::SetSoftVegetation(bool enabled) { Current().softVegetation = enabled; }

// The setters from here on share one pattern: an equal value returns early, a new one is stored
// raw, CheckConsistency limits it (a count of 5 becomes 2), and then it is applied. The limit has
// to come before the apply step. The list must hold a level, since Current() does not check.
void QualitySettings::SetVSyncCount(int count)
{
    if (Current().vSyncCount == count)
        return;
    Current().vSyncCount = count;
    CheckConsistency();
    ApplyExpensiveChanges();
}

void QualitySettings::SetAntiAliasing(int samples)
{
    if (Current().antiAliasing == samples)
        return;
    Current().antiAliasing = samples;
    CheckConsistency();
    ApplyExpensiveChanges();
}

// A NaN equals nothing, so it passes the early return, and CheckConsistency turns it into 0 before
// it is pushed.
void QualitySettings::SetLODBias(float bias)
{
    if (Current().lodBias == bias)
        return;
    Current().lodBias = bias;
    CheckConsistency();
    ApplyCheapSettings();
}

void QualitySettings::SetMaximumLODLevel(int level)
{
    if (Current().maximumLODLevel == level)
        return;
    Current().maximumLODLevel = level;
    CheckConsistency();
    ApplyCheapSettings();
}

void QualitySettings::SetParticleRaycastBudget(int budget)
{
    if (Current().particleRaycastBudget == budget)
        return;
    Current().particleRaycastBudget = budget;
    CheckConsistency();
    ApplyCheapSettings();
}

void QualitySettings::SetBlendWeights(int weights)
{
    if (Current().blendWeights == weights)
        return;
    Current().blendWeights = weights;
    CheckConsistency();
    ApplyCheapSettings();
}

void QualitySettings::SetMasterTextureLimit(int limit)
{
    if (Current().textureQuality == limit)
        return;
    Current().textureQuality = limit;
    CheckConsistency();
    ApplyCheapSettings();
}

QualitySettings* GetQualitySettingsPtr()
{
    // A placeholder registered under the class ID is not a QualitySettings object.
    return dynamic_cast<QualitySettings*>(GetManagerFromContext(ManagerContext::kQualitySettings));
}

QualitySettings& GetQualitySettings()
{
    QualitySettings* settings = GetQualitySettingsPtr();
    Assert(settings != nullptr);
    return *settings;
}

void RegisterQualitySettingsClass()
{
    SetClassRegistrationWithTransferSlots<QualitySettings>();
}

// A free function, so its address fits the player loop's table. The level count is tested because
// GetCurrent would index an empty list.
int GetCurrentVSyncCount()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr && settings->GetLevelCount() > 0 ? settings->GetCurrent().vSyncCount : 0;
}

int GetCurrentAntiAliasing()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr && settings->GetLevelCount() > 0 ? settings->GetCurrent().antiAliasing : 0;
}

// Starts from the installed settings and changes one entry, so the others keep their values.
void InstallQualitySettingsPlayerLoopServices()
{
    PlayerLoopSettingsServices settings = GetPlayerLoopServices().settings;
    settings.getVSyncCount = &GetCurrentVSyncCount;
    SetPlayerLoopServices(settings);
}
