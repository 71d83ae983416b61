/*
 * Stores the baked occlusion data as one aligned block and moves it through serialization as a
 * plain byte array. Replacing or destroying the block first makes the scene drop its state if it
 * uses that block, and loading ends with a reset so the scene rebuilds from the new values. The
 * scene is reached only through a table of optional callbacks, each checked for null. Registering
 * the class also ties creation and destruction of the scene to the class's own start and end.
 */
#include "Runtime/Camera/SceneSettings.h"

#include <type_traits>

#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/OcclusionSceneServices.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(SceneSettings)

SceneSettings::SceneSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_OcclusionData(nullptr), m_QueryMode(1)
{
}

SceneSettings::~SceneSettings()
{
    FreeOcclusionData();
}

void SceneSettings::FreeOcclusionData()
{
    if (m_OcclusionData == nullptr)
        return;
    const OcclusionSceneServices& services = GetOcclusionSceneServices();
    // The scene must never query freed data: it drops its state before the data goes.
    if (services.usesOcclusionData != nullptr && services.usesOcclusionData(m_OcclusionData) &&
        services.resetOcclusion != nullptr)
        services.resetOcclusion();
    FreeAlignedBlock(m_OcclusionData);
    m_OcclusionData = nullptr;
}

void SceneSettings::SetOcclusionDataBytes(const UInt8* bytes, size_t size)
{
    // The old block is freed before the new one is made, so bytes must not point into the held
    // data. Transfer meets this by passing its own copy.
    FreeOcclusionData();
    m_OcclusionData = size == 0 ? nullptr : CreateOcclusionData(bytes, size);
}

template<class TransferFunction>
void SceneSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    dynamic_array<UInt8> bytes(kMemRenderer);
    // Writing, and the safe reader (which keeps the held data when the field is missing),
    // start from the current data's bytes.
    if (!transfer.IsReading() || std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        if (m_OcclusionData != nullptr)
        {
            const UInt8* start = reinterpret_cast<const UInt8*>(m_OcclusionData);
            bytes.assign(start, start + m_OcclusionData->GetTotalSize());
        }
    }
    transfer.Transfer(bytes, "m_PVSData");
    transfer.Align();
    // The block is rebuilt on each read, even when the safe reader kept the old bytes. An empty
    // array leaves no data.
    if (transfer.IsReading())
        SetOcclusionDataBytes(bytes.data(), bytes.size());
    transfer.Transfer(m_QueryMode, "m_QueryMode");
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
}

// Resets without asking whether the scene uses this data, since the mode and the two tables may
// have changed as well, and the scene takes them only at set-up.
void SceneSettings::AwakeFromLoad(AwakeFromLoadMode)
{
    const OcclusionSceneServices& services = GetOcclusionSceneServices();
    if (services.resetOcclusion != nullptr)
        services.resetOcclusion();
}

SceneSettings* GetSceneSettingsPtr()
{
    return static_cast<SceneSettings*>(GetManagerFromContext(ManagerContext::kSceneSettings));
}

namespace
{
// Runs through the class registration, so the service table must be filled before then or no scene
// is created here.
void InitializeSceneSettingsClass()
{
    const OcclusionSceneServices& services = GetOcclusionSceneServices();
    if (services.createScene != nullptr)
        services.createScene();
}

void CleanupSceneSettingsClass()
{
    const OcclusionSceneServices& services = GetOcclusionSceneServices();
    if (services.destroyScene != nullptr)
        services.destroyScene();
}
}

void RegisterSceneSettingsClass()
{
    SetClassRegistrationWithTransferSlots<SceneSettings>(&InitializeSceneSettingsClass, &CleanupSceneSettingsClass);
}

INSTANTIATE_TEMPLATE_TRANSFER(SceneSettings)
