// Start-up of the object model with the real texture classes for the texture tests.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
class TextureEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        Thread::mainThreadId = Thread::GetCurrentThreadID();
        m_Manager = new PlayerPersistentManager(2);
        RegisterTextureClasses();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vorna::InitializeMessageIdentifiers();
        ManagerContextInitializeClasses();
        Object::CallInitializeClass();
        InstallBaseClassTransferSlots();
        Vorna::InitializeMessageHandlers();
    }
    void TearDown() override
    {
        delete m_Manager;
        m_Manager = nullptr;
    }

private:
    PlayerPersistentManager* m_Manager = nullptr;
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new TextureEnvironment);
}
