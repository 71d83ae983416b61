// Start-up of the object model with the real Mesh class for the mesh tests.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Filters/Mesh/MeshTestUsers.h"

namespace
{
class MeshEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        Thread::mainThreadId = Thread::GetCurrentThreadID();
        m_Manager = new PlayerPersistentManager(2);
        RegisterMeshClass();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vorna::InitializeMessageIdentifiers();
        ManagerContextInitializeClasses();
        Object::CallInitializeClass();
        InstallBaseClassTransferSlots();
        RegisterMeshTestUserHandlers();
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

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new MeshEnvironment);
}
