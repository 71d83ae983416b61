/*
 * Brings the object model up in a fixed order before the tests and deletes the persistent manager
 * after them, with two optional callbacks slotted between the steps.
 */
#include "Tests/Utilities/ObjectModelTestEnvironment.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

void ObjectModelTestEnvironment::SetUp()
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // The calling thread becomes the main thread from here on.
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    m_Manager = new PlayerPersistentManager(2);
    if (m_RegisterClasses != nullptr)
        m_RegisterClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    InstallBaseClassTransferSlots();
    if (m_RegisterHandlers != nullptr)
        m_RegisterHandlers();
    Vorna::InitializeMessageHandlers();
}

void ObjectModelTestEnvironment::TearDown()
{
    delete m_Manager;
    // Cleared so that a second TearDown would delete null, which does nothing.
    m_Manager = nullptr;
}
