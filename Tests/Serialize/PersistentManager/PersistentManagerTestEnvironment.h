#pragma once
// Start-up for the persistent-manager tests: the object model, serialization,
// one PlayerPersistentManager, and test classes registered in place of
// "Mesh" (an asset with a reference), "Material" and "TimeManager" (a game manager).
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Tests/Utilities/TempDirectory.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace PersistentManagerTestClasses
{
// Every awake of a test object appends (instance ID, mode) here (main thread only).
struct AwakeRecord
{
    int instanceID;
    int mode;
};
std::vector<AwakeRecord>& AwakeLog();

class Mesh : public NamedObject
{
    REGISTER_DERIVED_CLASS(Mesh, NamedObject)
public:
    Mesh(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override { threadAwakened = true; }
    int m_Value = 0;
    PPtr<Object> m_Ref;
    std::vector<int> m_Data;
    bool threadAwakened = false;
    static double s_AwakeSleepSeconds;  // makes AwakeFromLoad take at least this long
};

class Material : public NamedObject
{
    REGISTER_DERIVED_CLASS(Material, NamedObject)
public:
    Material(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    float m_Shininess = 0.0f;
};

class TimeManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TimeManager, GlobalGameManager)
public:
    TimeManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    float m_FixedTimestep = 0.02f;
};
}

std::vector<unsigned char> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes);
