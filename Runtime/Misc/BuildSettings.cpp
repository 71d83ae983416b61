#include "Runtime/Misc/BuildSettings.h"
#include <algorithm>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

IMPLEMENT_CLASS(BuildSettings)

namespace
{
const char kDefaultVersion[] = "1.6.0";

bool ClassHashLess(const BuildSettings::ClassHash& a, const BuildSettings::ClassHash& b) { return a.first < b.first; }
}

BuildSettings::BuildSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_EnableDynamicBatching(true),
      m_IsDebugBuild(true),
      m_UsesOnMouseEvents(true),
      m_Version(kDefaultVersion),
      m_NumericVersion(VersionStringToNumber(kDefaultVersion))
{
}

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Levels, "levels");
    transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(m_IsDebugBuild, "isDebugBuild");
    transfer.Transfer(m_UsesOnMouseEvents, "usesOnMouseEvents");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.TransferWithTypeString(m_RuntimeClassHashes, "runtimeClassHashes", "map");
    // Look-ups search by lower bound; stored data is not trusted to be in order.
    if (transfer.IsReading())
        std::stable_sort(m_RuntimeClassHashes.begin(), m_RuntimeClassHashes.end(), &ClassHashLess);
}

INSTANTIATE_TEMPLATE_TRANSFER(BuildSettings)

void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_LevelPaths = m_Levels;
    if (m_LevelPaths.empty())
    {
        m_LevelPaths.push_back("mainData");
        m_Levels.push_back(EngineString());
    }
    else
    {
        m_LevelPaths[0] = "mainData";
        for (size_t i = 1; i < m_LevelPaths.size(); ++i)
            m_LevelPaths[i] = Format("level%d", int(i - 1));
    }
    m_NumericVersion = VersionStringToNumber(m_Version.c_str());
}

EngineString BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || index >= GetLevelCount())
        return EngineString();
    return DeletePathNameExtension(GetLastPathNameComponent(m_Levels[size_t(index)]));
}

int BuildSettings::GetLevelIndex(const EngineString& name) const
{
    for (int i = 0; i < GetLevelCount(); ++i)
        if (StrICmp(GetLevelName(i).c_str(), name.c_str()) == 0)
            return i;
    return -1;
}

EngineString BuildSettings::GetLevelPathName(int index) const
{
    if (index < 0 || size_t(index) >= m_LevelPaths.size())
        return EngineString();
    return m_LevelPaths[size_t(index)];
}

unsigned int BuildSettings::GetClassHash(int classID) const
{
    const ClassHashes::const_iterator found = std::lower_bound(
        m_RuntimeClassHashes.begin(), m_RuntimeClassHashes.end(), ClassHash(classID, 0u), &ClassHashLess);
    return found != m_RuntimeClassHashes.end() && found->first == classID ? found->second : 0u;
}

BuildSettings* GetBuildSettingsPtr()
{
    // A placeholder registered under the class ID is not a BuildSettings object.
    return dynamic_cast<BuildSettings*>(GetManagerFromContext(ManagerContext::kBuildSettings));
}

BuildSettings& GetBuildSettings()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    Assert(settings != nullptr);
    return *settings;
}

void RegisterBuildSettingsClass()
{
    SetClassRegistrationWithTransferSlots<BuildSettings>();
}
