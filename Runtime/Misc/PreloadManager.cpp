// The background loader. Sections: seams and the singleton / queue / loading thread /
// main-thread steps / stopping.
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/AssetBundleServices.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
const char kLoadingThreadName[] = "VornaPreload";
const unsigned kLoadingThreadStackSize = 512 * 1024;
// The longest the loading thread waits on an empty queue (queueing and stopping wake it).
const double kEmptyQueuePollSeconds = 0.1;
// The longest the wait for all operations waits when a pass found nothing it could integrate
// (the loading thread still reading, or objects queued for a scene's own integration); the
// loading thread's next step or objects it makes available wake it earlier.
const double kNothingToIntegrateSleepSeconds = 0.02;
const double kLockPreloadingRetrySeconds = 0.004;
const double kStopPollSeconds = 0.01;

PreloadThreadServices s_ThreadServices;
PreloadManager* s_PreloadManager = nullptr;

void AddToPreloadManagerQueue(AsyncOperation& operation) { GetPreloadManager().AddToQueue(&operation); }
int PreloadManagerThreadPriority() { return int(GetPreloadManager().GetThreadPriority()); }
void UpdatePreloadManager() { GetPreloadManager().UpdatePreloading(); }
void WaitForPreloadManager() { GetPreloadManager().WaitForAllAsyncOperationsToComplete(); }
void LockPreloadManager() { GetPreloadManager().LockPreloading(); }
void UnlockPreloadManager() { GetPreloadManager().UnlockPreloading(); }
}

// ---------------------------------------------------------------- seams and the singleton

void SetPreloadThreadServices(const PreloadThreadServices& services) { s_ThreadServices = services; }
const PreloadThreadServices& GetPreloadThreadServices() { return s_ThreadServices; }

namespace
{
PreloadSubstanceServices s_SubstanceServices;
}
void SetPreloadSubstanceServices(const PreloadSubstanceServices& services) { s_SubstanceServices = services; }
const PreloadSubstanceServices& GetPreloadSubstanceServices() { return s_SubstanceServices; }

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = VORNA_NEW(PreloadManager, kMemManager)();
    return *s_PreloadManager;
}

void StopPreloadManager()
{
    if (s_PreloadManager != nullptr)
        s_PreloadManager->Stop();
}

void ReleasePreloadManager()
{
    // Stopped while it is still the process's manager: waiters resumed by the stop that
    // reach GetPreloadManager find this one rather than make a new one.
    PreloadManager* manager = s_PreloadManager;
    if (manager == nullptr)
        return;
    manager->Stop();
    s_PreloadManager = nullptr;
    VORNA_DELETE(manager, kMemManager);
}

void InstallPreloadManagerServices()
{
    PreloadQueueServices queue;
    queue.addToQueue = &AddToPreloadManagerQueue;
    queue.getThreadPriority = &PreloadManagerThreadPriority;
    queue.updatePreloading = &UpdatePreloadManager;
    SetPreloadQueueServices(queue);

    AssetBundleServices bundles = GetAssetBundleServices();
    bundles.lockPreloading = &LockPreloadManager;
    bundles.unlockPreloading = &UnlockPreloadManager;
    SetAssetBundleServices(bundles);

    PlayerLoopLoadingServices loading = GetPlayerLoopServices().loading;
    loading.updatePreloading = &UpdatePreloadManager;
    loading.waitForAllAsyncOperationsToComplete = &WaitForPreloadManager;
    SetPlayerLoopServices(loading);
}

PreloadManager::PreloadManager()
{
    m_Thread.SetName(kLoadingThreadName);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

// ---------------------------------------------------------------- queue

void PreloadManager::AddToQueue(AsyncOperation* operation)
{
    Mutex::AutoLock lock(m_QueueMutex);
    operation->Retain();
    m_Queue.push_back(operation);
    m_WorkSignalled = true;
    m_WorkQueued.NotifyOne();
}

AsyncOperation* PreloadManager::TakeNextOperation()
{
    if (m_Queue.empty())
        return nullptr;
    // Only a strictly higher priority replaces the candidate, so the earliest of equals wins.
    size_t best = 0;
    int bestPriority = m_Queue[0]->GetPriority();
    for (size_t i = 1; i < m_Queue.size(); ++i)
    {
        const int priority = m_Queue[i]->GetPriority();
        if (priority > bestPriority)
        {
            best = i;
            bestPriority = priority;
        }
    }
    AsyncOperation* operation = m_Queue[best];
    m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(best));
    return operation;
}

// ---------------------------------------------------------------- loading thread

void* PreloadManager::LoadingThreadEntry(void* manager)
{
    static_cast<PreloadManager*>(manager)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    void* attachment = nullptr;
    if (m_ScriptingDomain != nullptr && s_ThreadServices.attachThread != nullptr)
        attachment = s_ThreadServices.attachThread(m_ScriptingDomain);
    m_ScriptingDomain = nullptr;

    for (;;)
    {
        AsyncOperation* operation;
        {
            // The queue and the quit request are read under the lock that queueing and Stop
            // notify under, and an operation is taken in the same hold as the wait that ended:
            // no wake-up is lost.
            Mutex::AutoLock lock(m_QueueMutex);
            operation = nullptr;
            while (!m_Thread.IsQuitSignaled())
            {
                operation = TakeNextOperation();
                if (operation != nullptr)
                    break;
                if (!m_WorkSignalled)
                {
                    WaitBegins(kLoadingThreadWait);
                    m_WorkQueued.WaitFor(m_QueueMutex, kEmptyQueuePollSeconds);
                    WaitEnded(kLoadingThreadWait, m_WorkSignalled);
                }
                m_WorkSignalled = false;
            }
            m_CurrentOperation = operation;
        }
        if (operation == nullptr)
            break;

        // Held over the whole operation: the main thread reads "an operation is in flight" from it.
        m_IntegrationMutex.Lock();
        if (s_SubstanceServices.beginLoadBatch != nullptr)
            s_SubstanceServices.beginLoadBatch();
        operation->Perform();
        if (operation->HasIntegrateMainThread())
        {
            m_WaitingOperation.store(operation, std::memory_order_seq_cst);
            SignalLoadingThreadStep();
            m_MainThreadStepDone.WaitForSignal();
        }
        {
            Mutex::AutoLock lock(m_QueueMutex);
            m_FinishedOperations.push_back(operation);
            m_CurrentOperation = nullptr;
            m_StepSignalled = true;
            m_LoadingThreadStepped.NotifyAll();
        }
        m_IntegrationMutex.Unlock();
        // Again after the unlock: a main thread woken before it may have found the operation
        // still in flight and waited again.
        SignalLoadingThreadStep();
    }

    if (attachment != nullptr && s_ThreadServices.detachThread != nullptr)
        s_ThreadServices.detachThread(attachment);
    SignalLoadingThreadStep();
}

void PreloadManager::SignalLoadingThreadStep()
{
    Mutex::AutoLock lock(m_QueueMutex);
    m_StepSignalled = true;
    m_LoadingThreadStepped.NotifyAll();
}

void PreloadManager::SignalLoadingThreadStep(void* manager) { static_cast<PreloadManager*>(manager)->SignalLoadingThreadStep(); }

void PreloadManager::WaitForLoadingThreadStep(double seconds)
{
    Mutex::AutoLock lock(m_QueueMutex);
    if (!m_StepSignalled)
    {
        WaitBegins(kMainThreadWait);
        m_LoadingThreadStepped.WaitFor(m_QueueMutex, seconds);
        WaitEnded(kMainThreadWait, m_StepSignalled);
    }
    m_StepSignalled = false;
}

// ---------------------------------------------------------------- main-thread steps

float PreloadManager::GetIntegrationBudget(int threadPriority)
{
    switch (threadPriority)
    {
        case kLowPriority: return 0.002f;
        case kNormalPriority: return 0.010f;
        case kHighPriority: return 0.050f;
        default: return 0.004f;
    }
}

void PreloadManager::IntegrateThreadedObjects(float seconds)
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->IntegrateThreadedObjects(seconds);
}

bool PreloadManager::HasThreadedObjectsToIntegrate()
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->CanIntegrateThreadedObjects();
}

void PreloadManager::UpdatePreloadingSingleStep(bool stopping)
{
    bool hasWork;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        hasWork = !m_Queue.empty();
    }
    // Never while stopping: a thread that just ended on the quit request stays ended.
    if (hasWork && !stopping && !m_Thread.IsRunning())
    {
        m_ScriptingDomain = s_ThreadServices.getCurrentDomain != nullptr ? s_ThreadServices.getCurrentDomain() : nullptr;
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->SetIntegrationAllowedListener(&SignalLoadingThreadStep, this);
        m_Thread.SetPriority(kBelowNormalPriority);
        m_Thread.Run(&LoadingThreadEntry, this, kLoadingThreadStackSize);
    }

    IntegrateThreadedObjects(GetIntegrationBudget(m_Thread.GetPriority()));
    // The loading thread may wait for the batch's procedural textures, which only the main thread integrates.
    if (s_SubstanceServices.update != nullptr && s_SubstanceServices.isLoadBatchDone != nullptr &&
        !s_SubstanceServices.isLoadBatchDone())
        s_SubstanceServices.update(stopping);

    // While stopping, the step runs regardless of scene activation: the thread could
    // never end otherwise.
    AsyncOperation* waiting = m_WaitingOperation.load(std::memory_order_acquire);
    if (waiting != nullptr && (stopping || waiting->GetAllowSceneActivation()))
    {
        m_WaitingOperation.store(nullptr, std::memory_order_relaxed);
        const bool outerStep = m_InMainThreadStep;
        m_InMainThreadStep = true;
        waiting->IntegrateMainThread();
        m_InMainThreadStep = outerStep;
        // The semaphore publishes the step's writes to the loading thread it wakes.
        m_MainThreadStepDone.Signal();
    }

    ProcessFinishedOperations();
}

void PreloadManager::ReleaseOperations(OperationList& list, bool resumeWaiters)
{
    OperationList taken;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        taken.swap(list);
    }
    // Outside the lock: a waiter, a clean-up or a destructor may queue again.
    for (AsyncOperation* operation : taken)
    {
        if (resumeWaiters)
            operation->InvokeCompletionCallback();
        else
            operation->ClearCompletionCallback();
        operation->Release();
    }
}

void PreloadManager::ProcessFinishedOperations()
{
    ReleaseOperations(m_FinishedOperations, true);
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (AsyncOperation* operation : m_Queue)
            mustComplete |= operation->MustCompleteNextFrame();
        if (m_CurrentOperation != nullptr)
            mustComplete |= m_CurrentOperation->MustCompleteNextFrame();
    }
    if (mustComplete)
    {
        WaitForAllAsyncOperationsToComplete();
        return;
    }
    PlayerLoopProfilerSample sample("Application.Integrate Assets in Background");
    UpdatePreloadingSingleStep(false);
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    PlayerLoopProfilerSample sample("Application.WaitForAsyncOperationToComplete");
    for (;;)
    {
        if (!m_IntegrationMutex.IsLocked())
        {
            Mutex::AutoLock lock(m_QueueMutex);
            if (m_CurrentOperation == nullptr && m_Queue.empty())
                return;
        }
        AsyncOperation* waiting = m_WaitingOperation.load(std::memory_order_acquire);
        if (waiting != nullptr && !waiting->GetAllowSceneActivation())
            return;
        UpdatePreloadingSingleStep(false);
        if (!HasThreadedObjectsToIntegrate())
            WaitForLoadingThreadStep(kNothingToIntegrateSleepSeconds);
    }
}

void PreloadManager::LockPreloading()
{
    // The step's operation is the one holding the lock, parked until the step returns:
    // waiting for the lock here would never end (a bundle refused in its create
    // request's step is unloaded under this lock).
    if (m_InMainThreadStep)
    {
        ++m_LocksInMainThreadStep;
        return;
    }
    PlayerLoopProfilerSample sample("Application.Integrate Assets in Background");
    while (!m_IntegrationMutex.TryLock())
    {
        UpdatePreloadingSingleStep(false);
        Thread::Sleep(kLockPreloadingRetrySeconds);
    }
}

void PreloadManager::UnlockPreloading()
{
    if (m_LocksInMainThreadStep > 0)
    {
        --m_LocksInMainThreadStep;
        return;
    }
    m_IntegrationMutex.Unlock();
}

bool PreloadManager::IsLoading()
{
    if (!m_IntegrationMutex.TryLock())
        return true;
    m_IntegrationMutex.Unlock();
    Mutex::AutoLock lock(m_QueueMutex);
    return m_CurrentOperation != nullptr || !m_Queue.empty();
}

// ---------------------------------------------------------------- stopping

void PreloadManager::Stop()
{
    {
        Mutex::AutoLock lock(m_QueueMutex);
        m_Thread.SignalQuit();
        m_WorkSignalled = true;
        m_WorkQueued.NotifyOne();
    }
    while (m_Thread.IsRunning())
    {
        PlayerLoopProfilerSample sample("Application.Integrate Assets in Background");
        UpdatePreloadingSingleStep(true);
        if (s_SubstanceServices.update != nullptr)
            s_SubstanceServices.update(true);
        WaitForLoadingThreadStep(kStopPollSeconds);
    }
    m_Thread.WaitForExit();
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->RemoveIntegrationAllowedListener(this);
    ProcessFinishedOperations();
    ReleaseOperations(m_Queue, false);
    m_ScriptingDomain = nullptr;
}
