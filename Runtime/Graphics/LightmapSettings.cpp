/*
 * Keeps a level's lightmap list and, beside it, a table with the device texture IDs of each entry.
 * Loading, replacing and appending lightmaps all end in UpdateLightmapTextures, which rebuilds the
 * table so that an index means the same entry in both. The functions at the end hand level loading
 * a count, a mode and an append operation, so that the lightmaps of another settings object can be
 * joined to the current one.
 */
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/LevelLoadingServices.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(LightmapSettings)

template<class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    // Only these two references pass through the transfer; m_ThirdLightmap does not, so stored
    // data never supplies it.
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
}

LightmapSettings::LightmapSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_LightmapsMode(kDualLightmapsMode), m_BakedColorSpace(0),
      m_UseDualLightmapsInForward(false)
{
}

LightmapSettings::~LightmapSettings() = default;

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_BakedColorSpace, "m_BakedColorSpace");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    // Pads after the single bool so that whatever follows in the stream starts aligned.
    transfer.Align();
}

INSTANTIATE_TEMPLATE_TRANSFER(LightmapSettings)

void LightmapSettings::Reset()
{
    Super::Reset();
    m_LightProbes = PPtr<LightProbesReference>();
    m_Lightmaps.clear();
    // The values from here on match the constructor's, so a reset object and a new one start
    // alike.
    m_LightmapsMode = kDualLightmapsMode;
    m_BakedColorSpace = 0;
    m_UseDualLightmapsInForward = false;
}

void LightmapSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Transfer fills only the references, so the texture IDs have to be looked up once loading is
    // done.
    UpdateLightmapTextures();
}

Object* LightmapSettings::GetLightProbes() const
{
    // Looked up on each call; no object pointer is kept that could outlive the probes.
    return PPtrToObjectOfClass(m_LightProbes.GetInstanceID(), CLASS_LightProbes);
}

void LightmapSettings::SetLightmaps(const LightmapData* lightmaps, size_t count)
{
    m_Lightmaps.assign(lightmaps, lightmaps + count);
    UpdateLightmapTextures();
}

void LightmapSettings::AppendLightmaps(const LightmapData* lightmaps, size_t count)
{
    const size_t current = m_Lightmaps.size();
    if (current + count > size_t(kMaxLightmaps))
    {
        // The list may already be past the limit, as SetLightmaps takes any count, and the
        // unsigned subtraction would then wrap. With two places left, appending 5 keeps the first
        // 2 and drops the rest.
        const size_t allowed = current < size_t(kMaxLightmaps) ? size_t(kMaxLightmaps) - current : 0;
        ErrorString(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending only %i "
                           "lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps.",
                           int(count), int(kMaxLightmaps), int(allowed)));
        count = allowed;
    }
    // Nothing was added, so the texture table is still right and need not be rebuilt.
    if (count == 0)
        return;
    // New entries go to the end, so indices already in use keep their meaning.
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps, lightmaps + count);
    UpdateLightmapTextures();
}

LightmapSettings::TextureIDs LightmapSettings::GetLightmapTextures(int index) const
{
    // Tested while index is still signed, before the cast to size_t. Zeros are also what an
    // unresolved texture yields, so callers see both cases alike.
    if (index < 0 || index >= GetLightmapTextureCount())
        return TextureIDs{0, 0, 0};
    return m_LightmapTextures[size_t(index)];
}

namespace
{
// The device ID of a referenced 2D texture (loaded when needed), 0 when it does not resolve.
GfxTextureId TextureIDOf(const PPtr<Texture2D>& texture)
{
    const Texture2D* resolved = CheckedPPtrCast<Texture2D>(texture.GetInstanceID());
    return resolved != nullptr ? resolved->GetTextureID() : 0;
}
}

void LightmapSettings::UpdateLightmapTextures()
{
    // The table is a snapshot: if a texture gets another device ID later, the old one stays here
    // until the next rebuild. Resolving may load textures, so this can be a costly call.
    m_LightmapTextures.assign(m_Lightmaps.size(), TextureIDs{0, 0, 0});
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        const LightmapData& data = m_Lightmaps[i];
        m_LightmapTextures[i] = TextureIDs{TextureIDOf(data.m_Lightmap), TextureIDOf(data.m_IndirectLightmap),
                                           TextureIDOf(data.m_ThirdLightmap)};
    }
}

LightmapSettings* GetLightmapSettingsPtr()
{
    // A placeholder in the slot is no LightmapSettings object.
    return dynamic_cast<LightmapSettings*>(GetManagerFromContext(ManagerContext::kLightmapSettings));
}

// For callers that know the manager exists, since the result is dereferenced; use
// GetLightmapSettingsPtr where it may be absent.
LightmapSettings& GetLightmapSettings()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    Assert(settings != nullptr);
    return *settings;
}

namespace
{
int LightmapCountOf(Object* settings)
{
    const LightmapSettings* lightmaps = dynamic_cast<LightmapSettings*>(settings);
    // Null or an object of another class counts as having no lightmaps.
    return lightmaps != nullptr ? int(lightmaps->GetLightmaps().size()) : 0;
}

int LightmapsModeOf(Object* settings)
{
    const LightmapSettings* lightmaps = dynamic_cast<LightmapSettings*>(settings);
    // Falls back to the mode that a new LightmapSettings has.
    return lightmaps != nullptr ? lightmaps->GetLightmapsMode() : LightmapSettings::kDualLightmapsMode;
}

void AppendLoadedLightmaps(Object* loadedSettings)
{
    const LightmapSettings* loaded = dynamic_cast<LightmapSettings*>(loadedSettings);
    LightmapSettings* current = GetLightmapSettingsPtr();
    // Appending the current object to itself would insert a list from its own storage, which the
    // insertion may move while reading.
    if (loaded == nullptr || current == nullptr || loaded == current)
        return;
    const LightmapSettings::Lightmaps& lightmaps = loaded->GetLightmaps();
    current->AppendLightmaps(lightmaps.data(), lightmaps.size());
}
}

void InstallLightmapSettingsLevelLoadingServices()
{
    // Starts from the installed services and replaces three entries, so those set by others stay
    // in place.
    LevelLoadingServices services = GetLevelLoadingServices();
    services.getLightmapCount = &LightmapCountOf;
    services.getLightmapsMode = &LightmapsModeOf;
    services.appendLightmaps = &AppendLoadedLightmaps;
    SetLevelLoadingServices(services);
}
