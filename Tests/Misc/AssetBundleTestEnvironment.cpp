/*
 * Starts the object system once for the whole test program and gives the tests a controllable
 * loader and file helpers. A global environment registers classes and transfer slots before the
 * first test runs and deletes the persistent manager after the last. The loader keeps its queue in
 * static members, because the services take plain function pointers: operations wait there until a
 * test, the loader's main-thread step or the destructor runs them.
 */
#include "Tests/Misc/AssetBundleTestEnvironment.h"
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SceneClassTransfers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace AssetBundleTestClasses
{
IMPLEMENT_CLASS(TextAsset)

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Ref, "m_Ref");
}
}

INSTANTIATE_TEMPLATE_TRANSFER(AssetBundleTestClasses::TextAsset)

namespace
{
class AssetBundleEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        using AssetBundleTestClasses::TextAsset;
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        Thread::mainThreadId = Thread::GetCurrentThreadID();
        m_Manager = new PlayerPersistentManager(2);
        ClassRegistrationEntry entry;
        entry.classID = CLASS_TextAsset;
        entry.registerClass = &TextAsset::RegisterClass;
        // The entry is set before RegisterAllClasses below, so the test class is already in place
        // when the classes register.
        SetClassRegistration(entry);
        RegisterAssetBundleClass();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vorna::InitializeMessageIdentifiers();
        ManagerContextInitializeClasses();
        Object::CallInitializeClass();
        InstallTransferSlots<TextAsset>();
        InstallBaseClassTransferSlots();
        InstallSceneClassTransferSlots();
    }
    void TearDown() override
    {
        delete m_Manager;
        m_Manager = nullptr;
    }

private:
    PlayerPersistentManager* m_Manager = nullptr;
};

// Google Test takes ownership of the environment, so nothing here deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new AssetBundleEnvironment);
}

// ------------------------------------------------------------------ background loader

std::vector<AsyncOperation*> TestPreloadQueue::s_Queued;
int TestPreloadQueue::s_LastPriority = kBelowNormalPriority;

TestPreloadQueue::TestPreloadQueue()
{
    PreloadQueueServices services;
    services.addToQueue = &Add;
    services.getThreadPriority = &GetThreadPriority;
    services.updatePreloading = &RunAllQueued;
    SetPreloadQueueServices(services);
}

TestPreloadQueue::~TestPreloadQueue()
{
    // Runs what still waits, so that the references taken in Add are given back before the
    // services are reset.
    RunQueued();
    SetPreloadQueueServices(PreloadQueueServices());
}

void TestPreloadQueue::Add(AsyncOperation& operation)
{
    // Keeps the operation alive if its creator releases it while it waits; RunQueued gives this
    // reference back.
    operation.Retain();
    s_Queued.push_back(&operation);
}

void TestPreloadQueue::RunAllQueued()
{
    while (!s_Queued.empty())
        RunQueued();
}

void TestPreloadQueue::RunQueued()
{
    std::vector<AsyncOperation*> queued;
    // The swap empties the shared list first, so an operation that queues another one does not
    // change the vector being walked.
    queued.swap(s_Queued);
    for (AsyncOperation* operation : queued)
    {
        std::thread loading([operation] { operation->Perform(); });
        // Joining before IntegrateMainThread keeps the two steps in order and makes what Perform
        // wrote visible to this thread.
        loading.join();
        operation->IntegrateMainThread();
        operation->Release();
    }
}

// ------------------------------------------------------------------ files

std::string UniqueName(const char* prefix)
{
    static int s_Counter = 0;
    return std::string(prefix) + std::to_string(++s_Counter);
}

void WriteBytesFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

void TestBundleFile::Finish(AssetBundleFileWriter& bundle, const std::string& name)
{
    EXPECT_TRUE(bundle.AddFile(name, writer));
    for (Object* object : objects)
        DestroySingleObject(object);
    objects.clear();
}
