/*
 * Starts the engine once for the whole test binary and supplies the classes and file helpers the
 * tests share. A googletest environment, added during static initialization, builds the manager
 * and registers the classes before the first test runs, and deletes the manager after the last.
 * Each test class passes its fields to a transfer function and records its awakes in one common
 * log. That log outlives single tests, so a test that counts awakes has to clear it first.
 */
#include "Tests/Serialize/PersistentManager/PersistentManagerTestEnvironment.h"
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace PersistentManagerTestClasses
{
IMPLEMENT_CLASS(Mesh)
IMPLEMENT_CLASS(Material)
IMPLEMENT_CLASS(TimeManager)

std::vector<AwakeRecord>& AwakeLog()
{
    // The local static is built on the first call and then shared by every caller, so the returned
    // reference stays valid across tests.
    static std::vector<AwakeRecord> log;
    return log;
}

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    // The base class transfers its fields first. A field added to the class has to be listed here
    // too, or it is neither stored nor read back.
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Ref, "m_Ref");
    transfer.Transfer(m_Data, "m_Data");
}

double Mesh::s_AwakeSleepSeconds = 0.0;

void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeFromLoad(mode);
    // The delay is off at its default of 0.0. The record is appended after the sleep, so an entry
    // in the log means that this awake has run to its end.
    if (s_AwakeSleepSeconds > 0.0)
        Thread::Sleep(s_AwakeSleepSeconds);
    AwakeLog().push_back({GetInstanceID(), int(mode)});
}

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shininess, "m_Shininess");
}

void Material::AwakeFromLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeFromLoad(mode);
    AwakeLog().push_back({GetInstanceID(), int(mode)});
}

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTimestep, "m_FixedTimestep");
}

void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    AwakeLog().push_back({GetInstanceID(), int(mode)});
}
}

// The Transfer templates are defined in this source file alone, so they are instantiated here for
// code elsewhere that calls them.
INSTANTIATE_TEMPLATE_TRANSFER(PersistentManagerTestClasses::Mesh)
INSTANTIATE_TEMPLATE_TRANSFER(PersistentManagerTestClasses::Material)
INSTANTIATE_TEMPLATE_TRANSFER(PersistentManagerTestClasses::TimeManager)

namespace
{
void Register(int classID, ClassCallback* callback)
{
    ClassRegistrationEntry entry;
    entry.classID = classID;
    entry.registerClass = callback;
    SetClassRegistration(entry);
}

class PersistentManagerEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        using namespace PersistentManagerTestClasses;
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        Thread::mainThreadId = Thread::GetCurrentThreadID();
        m_Manager = new PlayerPersistentManager(2);
        // The test classes take their class IDs before RegisterAllClasses runs, and the class
        // initialization further down then covers them as well.
        Register(CLASS_Mesh, &Mesh::RegisterClass);
        Register(CLASS_Material, &Material::RegisterClass);
        Register(CLASS_TimeManager, &TimeManager::RegisterClass);
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vorna::InitializeMessageIdentifiers();
        ManagerContextInitializeClasses();
        Object::CallInitializeClass();
        // The test classes get their transfer slots one by one, after class initialization; the
        // base classes get theirs in the last call.
        InstallTransferSlots<Mesh>();
        InstallTransferSlots<Material>();
        InstallTransferSlots<TimeManager>();
        InstallBaseClassTransferSlots();
    }
    void TearDown() override
    {
        delete m_Manager;
        m_Manager = nullptr;
    }

private:
    PlayerPersistentManager* m_Manager = nullptr;
};

// googletest takes ownership of the environment and deletes it, so nothing here does.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new PersistentManagerEnvironment);
}

std::vector<unsigned char> ReadWholeFile(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives an empty vector, the same result as an empty file.
    if (f == nullptr)
        return bytes;
    unsigned char buffer[4096];
    size_t n;
    // The last read may fill only part of the buffer, so n bytes are appended rather than the
    // whole buffer.
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

void WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    // On failure the assertion returns from this function, which is why it must return void. The
    // calling test carries on unless it checks for the failure itself.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
