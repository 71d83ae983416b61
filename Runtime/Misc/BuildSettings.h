#pragma once
// BuildSettings: the global game manager of context slot 11 (class 141) that
// describes the build: the levels in build order with their files in the data
// folder, the build options the runtime consults, the engine version the data was
// written with and the serialization hash of every class in the build.
// Main thread only; owned by the manager context.
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Utilities/StringUtility.h"

class BuildSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(BuildSettings, GlobalGameManager)
public:
    typedef std::pair<int, unsigned int> ClassHash;  // (class ID, hash), kept sorted by class ID
    typedef std::vector<ClassHash, stl_allocator<ClassHash, kMemManagerId, 4> > ClassHashes;

    BuildSettings(MemLabelId label, ObjectCreationMode mode);

    // The serialized form, class version 2: "levels", "enableDynamicBatching",
    // "isDebugBuild", "usesOnMouseEvents", align, "m_Version", "runtimeClassHashes".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Builds the level files ("mainData", "level0", ...) and the numeric version.
    // A build without levels gets one unnamed level stored in "mainData".
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    int GetLevelCount() const { return int(m_Levels.size()); }
    // The last path component of "levels"[index] without its extension; empty out of range.
    EngineString GetLevelName(int index) const;
    // The smallest index whose level name equals name (A-Z folded); -1 when none.
    int GetLevelIndex(const EngineString& name) const;
    // The level's file in the data folder; empty out of range.
    EngineString GetLevelPathName(int index) const;
    // The stored hash of the class, 0 when the build lists none for it.
    unsigned int GetClassHash(int classID) const;

    EngineStringVector m_Levels;
    bool m_EnableDynamicBatching;
    bool m_IsDebugBuild;
    bool m_UsesOnMouseEvents;
    EngineString m_Version;
    ClassHashes m_RuntimeClassHashes;

    // Runtime values built by AwakeFromLoad.
    EngineStringVector m_LevelPaths;
    int m_NumericVersion;
};

// The settings of context slot 11; null before the global managers are loaded.
BuildSettings* GetBuildSettingsPtr();
BuildSettings& GetBuildSettings();

// Replaces the placeholder of class 141 (before RegisterAllClasses); the register
// callback also installs the class's transfer slots.
void RegisterBuildSettingsClass();
