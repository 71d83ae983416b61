/*
 * Brings up the engine's object model and physics in one fixed sequence and keeps the resulting
 * PhysicsManager in a static pointer, which later calls return at once. Classes are registered
 * before they are initialised, and both managers are created only after that. The first call
 * belongs on the thread that is to be the main one, since it records that thread's id.
 */
#include "Benchmarks/Dynamics/PhysicsBenchmarkEngine.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

PhysicsManager& PhysicsBenchmarkEngine(void (*registerMore)())
{
    static PhysicsManager* s_Manager = nullptr;
    if (s_Manager != nullptr)
        return *s_Manager;
    // As the player starts: the main thread's memory set-up first, so the objects
    // come from the engine's main-thread heaps and not from the start-up heap.
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    MemoryManager::ThreadInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterPhysicsClasses();
    RegisterTimeManagerClass();
    // Extra classes have to be added here, ahead of RegisterAllClasses and InitializeAllClasses,
    // which run only once.
    if (registerMore != nullptr)
        registerMore();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    NxSetKitFactory(NxGetBulletKitFactory());
    Object::CallInitializeClass();
    InstallBaseClassTransferSlots();
    Vorna::InitializeMessageHandlers();
    TimeManager* time = CreateObjectFromCode<TimeManager>(kDefaultAwakeFromLoad);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    s_Manager = CreateObjectFromCode<PhysicsManager>(kDefaultAwakeFromLoad);
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, s_Manager);
    // The manager is already in the context when it wakes, so code run from here can find it
    // there.
    s_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    return *s_Manager;
}
