// SubstanceSystem: construction and the worker, the queue operations, Update, budgets,
// the engine callbacks, the waits and the removal of materials and archives.
#include "Runtime/Graphics/SubstanceSystem.h"
#include "Runtime/Graphics/ProceduralGeneration.h"
#include "Runtime/Graphics/ProceduralLinker.h"
#include <algorithm>
#include <cstring>
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
SubstanceSystem* s_System = nullptr;
ProceduralGenerationServices s_Generation;

// How many requests a wake-up computes, how many materials one link step takes, how many
// finished requests one Update integrates.
const int kStepsPerWake = 40, kMaterialsPerLink = 20, kIntegrationsPerUpdate = 40;

// Removes one occurrence at most; a value that is not in the list leaves it unchanged.
template<class List, class T>
void EraseFirst(List& list, T value)
{
    typename List::iterator it = std::find(list.begin(), list.end(), value);
    if (it != list.end())
        list.erase(it);
}

void FreeImageBuffers(SubstanceRequest::OutputMap& outputs)
{
    for (SubstanceRequest::OutputMap::value_type& entry : outputs)
    {
        if (entry.second.buffer != nullptr)
            VORNA_FREE(kMemSubstance, entry.second.buffer);
        // The entries stay in the map and the request's destructor walks them again, so a freed
        // buffer must read as null to be skipped there.
        entry.second.buffer = nullptr;
    }
}
}

// A request owns its image buffers, so destroying it releases them whichever list it was in.
SubstanceRequest::~SubstanceRequest() { FreeImageBuffers(outputs); }

void SetProceduralGenerationServices(const ProceduralGenerationServices& services) { s_Generation = services; }
const ProceduralGenerationServices& GetProceduralGenerationServices() { return s_Generation; }

SubstanceSystem* GetSubstanceSystem() { return s_System; }

void CreateSubstanceSystem()
{
    // A second call keeps the existing system and its worker.
    if (s_System == nullptr)
        s_System = VORNA_NEW(SubstanceSystem, kMemSubstance)();
}

void DestroySubstanceSystem()
{
    // The global goes null before the delete, so code that asks GetSubstanceSystem during the
    // teardown finds no system instead of a half-destroyed one.
    SubstanceSystem* system = s_System;
    s_System = nullptr;
    VORNA_DELETE(system, kMemSubstance);
}

// ------------------------------------------------------------------------ life

SubstanceSystem::SubstanceSystem()
{
    using namespace SubstanceEngine;
    CreateContext(&m_Context, this, 0x10002, 0);
    // The callbacks are set before the thread runs, so no step of the worker can meet a context
    // without them.
    SetCallback(m_Context, kCallbackMalloc, reinterpret_cast<AnyCallback>(&OnMalloc));
    SetCallback(m_Context, kCallbackFree, reinterpret_cast<AnyCallback>(&OnFree));
    SetCallback(m_Context, kCallbackInputImageRequest, reinterpret_cast<AnyCallback>(&OnInputImageRequest));
    SetCallback(m_Context, kCallbackInputImageRelease, reinterpret_cast<AnyCallback>(&OnInputImageRelease));
    SetCallback(m_Context, kCallbackRaiseBudget, reinterpret_cast<AnyCallback>(&OnRaiseBudget));
    SetCallback(m_Context, kCallbackOutputComputed, reinterpret_cast<AnyCallback>(&OnOutputComputed));
    m_Thread.SetName("VornaSubstanceThread");
    m_Thread.Run(&WorkerThreadMain, this, 0, -1);
    m_ProcessorUsage = 1;
    m_Thread.SetPriority(kLowPriority);
}

SubstanceSystem::~SubstanceSystem()
{
    // The order matters: the worker sleeps on the semaphore and tests the quit flag after waking,
    // so the flag must be up before the signal. Without the signal the wait for its exit could
    // last forever.
    m_Thread.SignalQuit();
    m_WakeSemaphore.Signal();
    m_Thread.WaitForExit(true);
    // The worker is gone: whatever it left anywhere is destroyed with its image buffers.
    for (RequestList* list : {&m_PendingInputChanges, &m_GenerationQueue, &m_FinishedRequests})
    {
        for (SubstanceRequest* request : *list)
            DestroyRequest(request);
        list->clear();
    }
    DestroyRequest(m_CurrentRequest);
    m_CurrentRequest = nullptr;
    // Released only after the worker has exited, so no computation can still be using the context.
    if (m_Context != nullptr)
        SubstanceEngine::ReleaseContext(m_Context);
    m_Context = nullptr;
}

void* SubstanceSystem::WorkerThreadMain(void* data)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(data);
    while (!system.m_Thread.IsQuitSignaled())
    {
        system.m_WakeSemaphore.WaitForSignal();
        // Wake-ups counted while the previous steps ran are discarded: one round serves them all.
        system.m_WakeSemaphore.Drain();
        if (system.m_Thread.IsQuitSignaled())
            break;
        // One wake-up computes at most 40 requests; what is left waits for the next signal, which
        // Update sends while any list still holds work. With 100 queued requests that makes rounds
        // of 40, 40 and 20. Pausing takes effect between steps, not inside one.
        for (int i = 0; i < kStepsPerWake && !system.m_WorkerPaused.load(); ++i)
            system.ProcessOneStep();
    }
    return nullptr;
}

void SubstanceSystem::DestroyRequest(SubstanceRequest* request)
{
    VORNA_DELETE(request, kMemSubstance);
}

SubstanceRequest* SubstanceSystem::FindRequest(const RequestList& list, ProceduralMaterial* material)
{
    // Takes no lock itself: the caller must hold the lock of the list it passes, and keep it while
    // it uses the result.
    for (SubstanceRequest* request : list)
        if (request->material == material)
            return request;
    return nullptr;
}

void SubstanceSystem::DestroyRequests(RequestList& list, ProceduralMaterial* material)
{
    for (RequestList::iterator it = list.begin(); it != list.end();)
    {
        if ((*it)->material == material)
        {
            DestroyRequest(*it);
            it = list.erase(it);
        }
        else
            ++it;
    }
}

void SubstanceSystem::ApplyPendingInputs(SubstanceRequest& request)
{
    // The map holds one value per input name. An input set to 0.2 and then to 0.7 before this runs
    // is applied once, as 0.7.
    for (const SubstanceRequest::InputMap::value_type& entry : request.inputs)
        request.material->SetInputValue(entry.first.c_str(), entry.second);
}

// ------------------------------------------------------------------------ worker

void SubstanceSystem::ProcessOneStep()
{
    // Linking comes first, so a material linked in this step can already be computed in it when
    // the queue is otherwise empty.
    LinkWaitingMaterials();
    SubstanceRequest* request;
    {
        Mutex::AutoLock queueLock(m_QueueLock);
        if (m_GenerationQueue.empty())
            return;
        // The queue lock is still held here: the request leaves the queue and becomes current in
        // one move, so a reader that checks the queue and then the current request cannot miss it
        // in between. These two locks nest queue before current.
        Mutex::AutoLock currentLock(m_CurrentLock);
        request = m_GenerationQueue.front();
        m_CurrentRequest = request;
        m_GenerationQueue.erase(m_GenerationQueue.begin());
    }
    ProceduralMaterial* material = request->material;
    ApplyPendingInputs(*request);
    // OnOutputComputed looks textures up in this map by output uid; clearing it keeps textures of
    // the previous request from being matched.
    m_OutputTextures.clear();
    // Without an installed processRequest the request counts as failed and is destroyed below.
    const bool ok = s_Generation.processRequest != nullptr && s_Generation.processRequest(*material, request->outputs);
    if (ok)
    {
        // A material marked for a reset goes back from its level budget to the one of its cache
        // size once its generation has succeeded. The mark is then cleared, so this happens once
        // per mark.
        if (m_ResetBudgetMaterial.load() == material)
        {
            SetMemoryBudget(material, false, false);
            m_ResetBudgetMaterial = nullptr;
        }
        {
            // The request enters the finished list before it stops being current. In between it is
            // visible in both places, which is harmless, whereas the reverse order would leave a
            // moment in which a waiting thread finds it in neither.
            Mutex::AutoLock finishedLock(m_FinishedLock);
            m_FinishedRequests.push_back(request);
        }
        Mutex::AutoLock currentLock(m_CurrentLock);
        m_CurrentRequest = nullptr;
    }
    else
    {
        Mutex::AutoLock currentLock(m_CurrentLock);
        // Destroyed under the lock, so a thread that reads m_CurrentRequest under the same lock
        // never sees a pointer to a deleted request.
        DestroyRequest(request);
        m_CurrentRequest = nullptr;
    }
}

void SubstanceSystem::LinkWaitingMaterials()
{
    if (GetWaitingForLinkCount() == 0)
        return;
    // Held for the whole step. RemoveMatchingMaterials takes the same lock, so no material can be
    // removed while the batch below still points to it. The list lock is held only for the copy,
    // which lets other threads add materials during the packing.
    Mutex::AutoLock linkStepLock(m_LinkStepLock);
    std::vector<ProceduralMaterial*> batch;
    {
        Mutex::AutoLock linkListLock(m_LinkListLock);
        batch.assign(m_WaitingForLink.begin(), m_WaitingForLink.end());
    }
    // The first 20 are taken and the others stay listed for later steps: 45 waiting materials need
    // three steps, of 20, 20 and 5.
    if (batch.size() > size_t(kMaterialsPerLink))
        batch.resize(kMaterialsPerLink);
    if (s_Generation.packSubstances != nullptr)
        s_Generation.packSubstances(batch);
    for (ProceduralMaterial* material : batch)
    {
        const UInt32 flags = material->GetFlags();
        // Linking does not always lead to generation. While the world plays, a material with
        // loading behaviour 0 is generated only if QueueForGeneration flagged it as requested;
        // outside play, or with another behaviour, each unbroken material is generated.
        if ((flags & ProceduralMaterial::kFlagBroken) == 0 &&
            ((flags & ProceduralMaterial::kFlagRequestedWhilePlaying) != 0 || !IsWorldPlaying() || material->GetLoadingBehavior() != 0))
        {
            // The material is still in m_WaitingForLink at this point. If packing gave it no
            // handle, QueueForGeneration ends in QueueForLink, which finds it listed and adds
            // nothing; the erase below then takes it out, so a failed link is not repeated here.
            QueueForGeneration(material);
            m_ResetBudgetMaterial = material;
        }
        Mutex::AutoLock linkListLock(m_LinkListLock);
        EraseFirst(m_WaitingForLink, material);
    }
}

// ------------------------------------------------------------------------ queue operations

void SubstanceSystem::QueueInputChange(ProceduralMaterial* material, const EngineString& name, const SubstanceInputValue& value)
{
    if ((material->GetFlags() & ProceduralMaterial::kFlagBroken) != 0)
        return;
    // An unlinked material has nothing to compute with yet, so the value goes straight into it and
    // needs no request.
    if (material->GetLinkedHandle() == nullptr)
    {
        material->SetInputValue(name.c_str(), value);
        return;
    }
    {
        Mutex::AutoLock queueLock(m_QueueLock);
        // A request that has not started takes the new value along, so several changes cost one
        // generation. A request the worker has already taken is no longer in this list, and the
        // change then goes to a new one.
        if (SubstanceRequest* request = FindRequest(m_GenerationQueue, material))
        {
            request->inputs[name] = value;
            return;
        }
    }
    {
        Mutex::AutoLock pendingLock(m_PendingLock);
        if (SubstanceRequest* request = FindRequest(m_PendingInputChanges, material))
        {
            request->inputs[name] = value;
            return;
        }
    }
    {
        Mutex::AutoLock linkListLock(m_LinkListLock);
        if (std::find(m_WaitingForLink.begin(), m_WaitingForLink.end(), material) != m_WaitingForLink.end())
        {
            material->SetInputValue(name.c_str(), value);
            return;
        }
    }
    // This request computes nothing by itself; QueueForGeneration moves it to the generation queue
    // with the values collected so far.
    SubstanceRequest* request = VORNA_NEW(SubstanceRequest, kMemSubstance)(material);
    request->inputs[name] = value;
    Mutex::AutoLock pendingLock(m_PendingLock);
    m_PendingInputChanges.push_back(request);
}

void SubstanceSystem::QueueForGeneration(ProceduralMaterial* material)
{
    if ((material->GetFlags() & ProceduralMaterial::kFlagBroken) != 0)
        return;
    if (material->GetLinkedHandle() == nullptr)
    {
        // Remembers that generation was asked for during play. LinkWaitingMaterials reads the flag
        // after linking; without it, a material with loading behaviour 0 would be linked but not
        // generated.
        if (IsWorldPlaying() && material->GetLoadingBehavior() == 0)
            material->SetFlags(material->GetFlags() | ProceduralMaterial::kFlagRequestedWhilePlaying);
        QueueForLink(material);
        return;
    }
    {
        Mutex::AutoLock queueLock(m_QueueLock);
        // One queued request per material is enough, since it will be computed with the inputs
        // known when the worker takes it.
        if (FindRequest(m_GenerationQueue, material) != nullptr)
            return;
    }
    {
        Mutex::AutoLock pendingLock(m_PendingLock);
        RequestList::iterator it = m_PendingInputChanges.begin();
        while (it != m_PendingInputChanges.end() && (*it)->material != material)
            ++it;
        if (it != m_PendingInputChanges.end())
        {
            {
                // The pending lock is still held, so pending comes before queue wherever both are
                // taken; the reverse nesting elsewhere could deadlock. After the push the request
                // may already belong to the worker, so only the list entry is touched from here
                // on, not the request.
                Mutex::AutoLock queueLock(m_QueueLock);
                m_GenerationQueue.push_back(*it);
            }
            m_PendingInputChanges.erase(it);
            return;
        }
    }
    SubstanceRequest* request = VORNA_NEW(SubstanceRequest, kMemSubstance)(material);
    Mutex::AutoLock queueLock(m_QueueLock);
    m_GenerationQueue.push_back(request);
}

void SubstanceSystem::QueueForGenerationAndResetBudget(ProceduralMaterial* material)
{
    // Marked before queueing, because the worker may finish the request before QueueForGeneration
    // returns and tests the mark at that moment.
    m_ResetBudgetMaterial = material;
    QueueForGeneration(material);
}

void SubstanceSystem::QueueForLink(ProceduralMaterial* material)
{
    if ((material->GetFlags() & ProceduralMaterial::kFlagBroken) != 0 || material->GetLinkedHandle() != nullptr)
        return;
    SubstanceRequest* pending = nullptr;
    {
        Mutex::AutoLock pendingLock(m_PendingLock);
        RequestList::iterator it = m_PendingInputChanges.begin();
        while (it != m_PendingInputChanges.end() && (*it)->material != material)
            ++it;
        if (it != m_PendingInputChanges.end())
        {
            // Taken out under the lock but applied after it is released, so no other thread can
            // reach the request while its inputs are written.
            pending = *it;
            m_PendingInputChanges.erase(it);
        }
    }
    if (pending != nullptr)
    {
        // While the material waits for its link it has no request, so collected values are written
        // into the material itself, as QueueInputChange does for unlinked materials.
        ApplyPendingInputs(*pending);
        DestroyRequest(pending);
    }
    Mutex::AutoLock linkListLock(m_LinkListLock);
    if (std::find(m_WaitingForLink.begin(), m_WaitingForLink.end(), material) == m_WaitingForLink.end())
        m_WaitingForLink.push_back(material);
}

void SubstanceSystem::RegisterMaterial(ProceduralMaterial* material)
{
    // A material registered again returns here, so its animated flag is read at the first
    // registration only.
    if (std::find(m_RegisteredMaterials.begin(), m_RegisteredMaterials.end(), material) != m_RegisteredMaterials.end())
        return;
    Mutex::AutoLock animatedLock(m_AnimatedLock);
    m_RegisteredMaterials.push_back(material);
    if ((material->GetFlags() & ProceduralMaterial::kFlagAnimated) != 0)
        m_AnimatedMaterials.push_back(material);
}

void SubstanceSystem::ClearGenerationQueue()
{
    // Empties only what has not started. The request the worker is computing has left this list
    // and runs to its end.
    Mutex::AutoLock queueLock(m_QueueLock);
    for (SubstanceRequest* request : m_GenerationQueue)
        DestroyRequest(request);
    m_GenerationQueue.clear();
}

bool SubstanceSystem::SetCurrentOutputs(const SubstanceRequest::OutputMap& outputs)
{
    if (m_CurrentRequest == nullptr)
        return false;
    // The old buffers are freed first because the assignment overwrites the only pointers to them.
    // The map is copied with its buffer pointers, so from here on the request frees them and the
    // caller must not.
    FreeImageBuffers(m_CurrentRequest->outputs);
    m_CurrentRequest->outputs = outputs;
    return true;
}

// ------------------------------------------------------------------------ Update

void SubstanceSystem::Update(bool flush)
{
    bool hasCurrent;
    {
        Mutex::AutoLock currentLock(m_CurrentLock);
        hasCurrent = m_CurrentRequest != nullptr;
    }
    // The queue operations only fill lists; this signal sets the worker going on them. It is
    // repeated at every Update while work remains, because one wake-up may not finish it all.
    if (GetWaitingForLinkCount() != 0 || GetPendingInputChangeCount() != 0 || GetGenerationQueueCount() != 0 ||
        GetFinishedCount() != 0 || hasCurrent)
        m_WakeSemaphore.Signal();

    {
        Mutex::AutoLock pendingLock(m_PendingLock);
        for (RequestList::reverse_iterator it = m_PendingInputChanges.rbegin(); it != m_PendingInputChanges.rend(); ++it)
            DestroyRequest(*it);
        m_PendingInputChanges.clear();
    }

    // The wait methods set m_IsWaiting and call Update in a loop; animation stands still
    // meanwhile, as it does for a flush.
    if (!m_IsWaiting.load() && !flush)
    {
        Mutex::AutoLock animatedLock(m_AnimatedLock);
        const float time = GetTimeManagerPtr() != nullptr ? float(GetTimeManager().GetCurTime()) : 0.0f;
        // The loop runs over a copy, so a change to the member list during UpdateAnimation cannot
        // invalidate its iterators.
        MaterialList animated(m_AnimatedMaterials);
        for (ProceduralMaterial* material : animated)
            material->UpdateAnimation(time);
    }

    // Caps the upload work of one call: 100 finished requests are spread over three Updates, of
    // 40, 40 and 20.
    for (int i = 0; i < kIntegrationsPerUpdate; ++i)
    {
        SubstanceRequest* request;
        {
            // The lock covers only taking the request out, so the worker can deliver further
            // results while this one is uploaded.
            Mutex::AutoLock finishedLock(m_FinishedLock);
            if (m_FinishedRequests.empty())
                break;
            request = m_FinishedRequests.front();
            m_FinishedRequests.erase(m_FinishedRequests.begin());
        }
        for (SubstanceRequest::OutputMap::value_type& entry : request->outputs)
            entry.first->UploadSubstanceData(entry.second);
        // The buffers handed to UploadSubstanceData die with the request, so this has to follow
        // the last upload.
        DestroyRequest(request);
    }

    // Results already finished are integrated above, up to the cap, before the requests not yet
    // started are dropped.
    if (flush)
        ClearGenerationQueue();
}

// ------------------------------------------------------------------------ budgets

void SubstanceSystem::FillProcessorSlots(SubstanceEngine::ResourceRecord& record, int usage, int processorCount)
{
    // Usage 2 takes half the processors but at least one: 8 give 4 slots, 1 gives 1. Usage 1 takes
    // one slot, and other values take all 32. A count above 64 also fills all 32, since the loop
    // ends there.
    int used = 32;
    if (usage == 2)
        used = std::max(1, std::max(processorCount, 1) / 2);
    else if (usage == 1)
        used = 1;
    for (int slot = 0; slot < 32; ++slot)
        record.bytes[4 + slot] = slot < used ? 9 : 1;
}

// Levels 0 to 3 have an entry. The default result of 1 marks a level outside them, which
// SetMemoryBudget tests for.
UInt32 SubstanceSystem::GetBudget(int level)
{
    switch (level)
    {
    case 0: return 134217728u;
    case 1: return 268435456u;
    case 2: return 536870912u;
    case 3: return 0u;
    default: return 1u;
    }
}

// Chooses between the budget of the handle's current level and that of its cache size, and hands
// it to the engine with the processor slots. A material without a linked handle is skipped. The
// level is stored in the handle, so materials that share a handle share it too.
void SubstanceSystem::SetMemoryBudget(ProceduralMaterial* material, bool useLevel, bool raise)
{
    SubstanceLinkedHandle* linked = material->GetLinkedHandle();
    if (linked == nullptr)
        return;
    SubstanceEngine::ResourceRecord record;
    std::memset(&record, 0, sizeof(record));
    FillProcessorSlots(record, m_ProcessorUsage, GetProcessorCount());
    // Raising comes before the lookup so that the new level counts at once: from level 0 the
    // handle moves to 1 and gets 268435456.
    if (raise)
        ++linked->budgetLevel;
    UInt32 levelBudget = GetBudget(linked->budgetLevel);
    // Only the level budget falls back to 134217728 when the level is unknown; a cache size
    // outside 0 to 3 passes the value 1 on.
    if (levelBudget == 1)
        levelBudget = 134217728u;
    const UInt32 budget = useLevel ? levelBudget : GetBudget(linked->cacheSize);
    // Copied bytewise because the record is a plain byte array, in which a cast pointer could
    // break alignment and aliasing rules.
    std::memcpy(record.bytes + 68, &budget, 4);
    if (SubstanceEngine::SetResources(linked->handle, 0, &record, nullptr, 0) != 0)
        ErrorStringObject("Failed to set substance memory budget", material->GetInstanceID());
    // A raise comes from OnRaiseBudget, inside an engine callback, and leaves the Start call out;
    // the other callers need it to have the new budget taken up.
    if (!raise && SubstanceEngine::Start(linked->handle, 0) != 0)
        ErrorStringObject("Failed to update substance memory budget", material->GetInstanceID());
}

void SubstanceSystem::BeginRequestBudget()
{
    Mutex::AutoLock budgetLock(m_BudgetLock);
    ProceduralMaterial* current = m_CurrentRequest != nullptr ? m_CurrentRequest->material : nullptr;
    if (current == nullptr)
        return;
    // When work moves to a different linked handle, the previous one returns to its cache size
    // budget before the new one gets its level budget. Two materials on the same handle skip the
    // first step.
    if (m_BudgetMaterial != nullptr && m_BudgetMaterial->GetLinkedHandle() != current->GetLinkedHandle())
        SetMemoryBudget(m_BudgetMaterial, false, false);
    m_BudgetMaterial = current;
    SetMemoryBudget(current, true, false);
}

void SubstanceSystem::SetProcessorUsage(int usage)
{
    // The thread priority changes at once, but the engine learns of the new usage only with the
    // next SetMemoryBudget, which reads this field.
    m_ProcessorUsage = usage;
    m_Thread.SetPriority(usage == 2 || usage == 3 ? kNormalPriority : kLowPriority);
}

// ------------------------------------------------------------------------ engine callbacks

void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    // Raises small alignments to 16 and keeps larger ones: 4 becomes 16, 64 stays 64. The label
    // must match the one OnFree uses. Failure is logged and reaches the engine as null.
    void* memory = malloc_internal(size, int(alignment < 16 ? 16 : alignment), kMemSubstance,
                                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        ErrorString("Could not allocate memory in OnMalloc (SubstanceSystem)");
    return memory;
}

void SubstanceSystem::OnFree(void* pointer) { VORNA_FREE(kMemSubstance, pointer); }

void SubstanceSystem::OnInputImageRequest(SubstanceEngine::Handle*, void* userData, unsigned inputIndex, void*,
                                          SubstanceEngine::InputImageDesc* desc)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(userData);
    SubstanceRequest* request = system->m_CurrentRequest;
    if (request != nullptr && s_Generation.applyTextureInput != nullptr)
        s_Generation.applyTextureInput(*request->material, inputIndex, desc);
}

void SubstanceSystem::OnRaiseBudget(SubstanceEngine::Handle*, void* userData)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(userData);
    SubstanceRequest* request = system->m_CurrentRequest;
    if (request == nullptr || request->material->GetLinkedHandle() == nullptr)
        return;
    // Level 3 is the last one, so a handle at level 0 can be raised three times; further requests
    // leave the budget as it is.
    if (request->material->GetLinkedHandle()->budgetLevel != 3)
        system->SetMemoryBudget(request->material, true, true);
}

void SubstanceSystem::OnOutputComputed(SubstanceEngine::Handle* handle, unsigned outputIndex, void* userData)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(userData);
    SubstanceEngine::OutputDesc desc;
    if (SubstanceEngine::GetOutputDesc(handle, outputIndex, &desc) != 0)
        return;
    // An output is kept only if its uid belongs to a texture registered for the current request;
    // others are ignored.
    OutputTextureMap::iterator found = system->m_OutputTextures.find(desc.uid);
    SubstanceRequest* request = system->m_CurrentRequest;
    if (found == system->m_OutputTextures.end() || request == nullptr)
        return;
    ProceduralTexture* texture = found->second;
    SubstanceOutputImage& image = request->outputs[texture];
    // An output may be computed more than once in a request. The earlier buffer is freed before
    // the reset below loses its pointer.
    if (image.buffer != nullptr)
        VORNA_FREE(kMemSubstance, image.buffer);
    image = SubstanceOutputImage{};
    ProceduralMaterial* material = request->material;
    SubstanceLinkedHandle* linked = material->GetLinkedHandle();
    if (linked == nullptr ||
        SubstanceEngine::GetOutputImage(linked->handle, 2, texture->GetOutputUID(), 1, &image) != 0)
        ErrorStringObject("Failed to retrieve substance texture data", material->GetInstanceID());
}

// ------------------------------------------------------------------------ waits and queries

size_t SubstanceSystem::GetWaitingForLinkCount()
{
    Mutex::AutoLock lock(m_LinkListLock);
    return m_WaitingForLink.size();
}
size_t SubstanceSystem::GetPendingInputChangeCount()
{
    Mutex::AutoLock lock(m_PendingLock);
    return m_PendingInputChanges.size();
}
size_t SubstanceSystem::GetGenerationQueueCount()
{
    Mutex::AutoLock lock(m_QueueLock);
    return m_GenerationQueue.size();
}
size_t SubstanceSystem::GetFinishedCount()
{
    Mutex::AutoLock lock(m_FinishedLock);
    return m_FinishedRequests.size();
}
SubstanceRequest* SubstanceSystem::FindQueuedRequest(ProceduralMaterial* material)
{
    Mutex::AutoLock lock(m_QueueLock);
    return FindRequest(m_GenerationQueue, material);
}

bool SubstanceSystem::IsLoadBatchDone()
{
    // Read once, so every list is compared with the same batch even if a new one begins during the
    // scan.
    const int stamp = m_LoadBatchStamp.load();
    {
        Mutex::AutoLock lock(m_LinkListLock);
        for (ProceduralMaterial* material : m_WaitingForLink)
            if (material->GetLoadStamp() == stamp)
                return false;
    }
    // The scan follows the direction of the work. A request that moves from pending to the queue,
    // to the worker or to the finished list meanwhile is met again further along.
    for (std::pair<Mutex*, RequestList*> list : {std::make_pair(&m_PendingLock, &m_PendingInputChanges),
                                                 std::make_pair(&m_QueueLock, &m_GenerationQueue)})
    {
        Mutex::AutoLock lock(*list.first);
        for (SubstanceRequest* request : *list.second)
            if (request->material->GetLoadStamp() == stamp)
                return false;
    }
    {
        Mutex::AutoLock lock(m_CurrentLock);
        if (m_CurrentRequest != nullptr && m_CurrentRequest->material->GetLoadStamp() == stamp)
            return false;
    }
    // Finished requests still count, because their images reach the textures only in Update.
    Mutex::AutoLock lock(m_FinishedLock);
    for (SubstanceRequest* request : m_FinishedRequests)
        if (request->material->GetLoadStamp() == stamp)
            return false;
    return true;
}

bool SubstanceSystem::IsMaterialPending(ProceduralMaterial* material)
{
    {
        // The input-change list is not searched: a change there has no generation asked for yet,
        // so there is no result to wait for.
        Mutex::AutoLock lock(m_LinkListLock);
        if (std::find(m_WaitingForLink.begin(), m_WaitingForLink.end(), material) != m_WaitingForLink.end())
            return true;
    }
    {
        Mutex::AutoLock lock(m_QueueLock);
        if (FindRequest(m_GenerationQueue, material) != nullptr)
            return true;
    }
    {
        Mutex::AutoLock lock(m_FinishedLock);
        if (FindRequest(m_FinishedRequests, material) != nullptr)
            return true;
    }
    Mutex::AutoLock lock(m_CurrentLock);
    return m_CurrentRequest != nullptr && m_CurrentRequest->material == material;
}

void SubstanceSystem::WaitForLoadBatch(LoadProgress* progress)
{
    m_IsWaiting = true;
    size_t remaining = GetWaitingForLinkCount();
    if (progress != nullptr)
        progress->totalItems += float(remaining);
    while (!IsLoadBatchDone())
    {
        // On the main thread the loop must run Update itself: it wakes the worker and empties the
        // finished list, and without it the batch would never count as done. On another thread the
        // loop relies on Update being called elsewhere.
        if (Thread::EqualsCurrentThreadID(Thread::mainThreadId))
            Update(false);
        if (progress != nullptr)
        {
            const size_t now = GetWaitingForLinkCount();
            // Both counts become floats before the subtraction, since unsigned values would wrap.
            // From 12 to 9 waiting materials the progress gains 3; if the list grows from 9 to 11,
            // it goes back by 2.
            progress->Advance(float(remaining) - float(now));
            remaining = now;
        }
        Thread::Sleep(0.001);
    }
    // Materials linked after the last look (or before the first) count too.
    if (progress != nullptr)
        progress->Advance(float(remaining) - float(GetWaitingForLinkCount()));
    m_IsWaiting = false;
}

void SubstanceSystem::WaitForMaterial(ProceduralMaterial* material)
{
    m_IsWaiting = true;
    while (IsMaterialPending(material))
    {
        if (Thread::EqualsCurrentThreadID(Thread::mainThreadId))
            Update(false);
        Thread::Sleep(0.001);
    }
    m_IsWaiting = false;
}

// ------------------------------------------------------------------------ removal

// Whether `other` is what a removal of material (or of every material of archive) matches.
bool SubstanceSystem::RemoveMatching(ProceduralMaterial* material, SubstanceArchive* archive, const ProceduralMaterial* other) const
{
    if (other == nullptr)
        return false;
    // With an archive given, the material argument plays no part and may be null.
    return archive != nullptr ? other->GetResolvedPackage() == reinterpret_cast<Object*>(archive) : other == material;
}

void SubstanceSystem::RemoveMatchingMaterials(ProceduralMaterial* material, SubstanceArchive* archive)
{
    auto matches = [&](const ProceduralMaterial* other) { return RemoveMatching(material, archive, other); };
    // One occurrence of the material, every material of an archive.
    auto eraseFrom = [&](MaterialList& list) {
        for (MaterialList::iterator it = list.begin(); it != list.end();)
        {
            if (matches(*it))
            {
                it = list.erase(it);
                if (archive == nullptr)
                    return;
            }
            else
                ++it;
        }
    };
    auto eraseRequests = [&](RequestList& list) {
        for (RequestList::iterator it = list.begin(); it != list.end();)
        {
            if (matches((*it)->material))
            {
                DestroyRequest(*it);
                it = list.erase(it);
            }
            else
                ++it;
        }
    };
    {
        Mutex::AutoLock animatedLock(m_AnimatedLock);
        eraseFrom(m_AnimatedMaterials);
    }
    {
        Mutex::AutoLock animatedLock(m_AnimatedLock);
        // Waits for a running link step to end, as that step works on copied pointers which
        // erasing from the list would not reach. The queue is swept after this, so it also catches
        // requests such a step has just added.
        Mutex::AutoLock linkStepLock(m_LinkStepLock);
        Mutex::AutoLock linkListLock(m_LinkListLock);
        eraseFrom(m_WaitingForLink);
    }
    {
        Mutex::AutoLock queueLock(m_QueueLock);
        eraseRequests(m_GenerationQueue);
    }
    {
        Mutex::AutoLock pendingLock(m_PendingLock);
        eraseRequests(m_PendingInputChanges);
    }
    for (;;)
    {
        {
            Mutex::AutoLock currentLock(m_CurrentLock);
            // The worker's request cannot be cancelled, only waited for. The lock is released
            // before each sleep, since the worker needs it to clear m_CurrentRequest.
            if (m_CurrentRequest == nullptr)
                break;
            const ProceduralMaterial* busy = m_CurrentRequest->material;
            // A single material also waits for work on other materials with the same linked
            // handle, because that computation uses the shared handle. In the archive case
            // material is null, so the second branch must not be evaluated.
            const bool sameWork = archive != nullptr
                                      ? matches(busy)
                                      : busy == material || (material->GetLinkedHandle() != nullptr &&
                                                             busy->GetLinkedHandle() == material->GetLinkedHandle());
            if (!sameWork)
                break;
        }
        Thread::Sleep(0.001);
    }
    {
        // Has to follow the wait: a request that was being computed enters this list just before
        // it stops being current, and an earlier sweep would miss it.
        Mutex::AutoLock finishedLock(m_FinishedLock);
        eraseRequests(m_FinishedRequests);
    }
    {
        Mutex::AutoLock animatedLock(m_AnimatedLock);
        eraseFrom(m_RegisteredMaterials);
    }
    // Cleared after the wait because the worker can set both pointers while it links or computes.
    // Left in place, they would point to a destroyed material at the next budget change or
    // comparison.
    Mutex::AutoLock budgetLock(m_BudgetLock);
    if (matches(m_BudgetMaterial))
        m_BudgetMaterial = nullptr;
    if (m_ResetBudgetMaterial.load() != nullptr && matches(m_ResetBudgetMaterial.load()))
        m_ResetBudgetMaterial = nullptr;
}

void SubstanceSystem::RemoveMaterial(ProceduralMaterial* material) { RemoveMatchingMaterials(material, nullptr); }

void SubstanceSystem::RemoveArchive(SubstanceArchive* archive)
{
    if (archive != nullptr)
        RemoveMatchingMaterials(nullptr, archive);
}

// ------------------------------------------------------------------------ seams

void InstallSubstanceSystemServices()
{
    InstallProceduralGenerationStep();
    InstallProceduralLinker();
    // A copy of the installed table, so entries not replaced here stay as they are.
    PlayerLoopTextureServices textures = GetPlayerLoopServices().textures;
    // The lambdas look the system up at each call instead of capturing it, so they can be
    // installed before it is created and stay valid after it is destroyed.
    textures.hasSubstanceSystem = [] { return GetSubstanceSystem() != nullptr; };
    textures.updateSubstanceSystem = [](int flag) {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->Update(flag != 0);
    };
    SetPlayerLoopServices(textures);
    Texture::SetAfterReloadAllCallback(&ProceduralMaterial::ReloadAll);

    PreloadSubstanceServices loader;
    // A new stamp starts a new batch; IsLoadBatchDone then looks only for materials that carry
    // this stamp.
    loader.beginLoadBatch = [] {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->IncrementLoadBatchStamp();
    };
    loader.waitForLoadBatch = [](LoadProgress* progress) {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->WaitForLoadBatch(progress);
    };
    // Without a system the batch counts as done, so a load has nothing to wait for.
    loader.isLoadBatchDone = [] { return GetSubstanceSystem() == nullptr || GetSubstanceSystem()->IsLoadBatchDone(); };
    loader.update = [](bool flush) {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->Update(flush);
    };
    SetPreloadSubstanceServices(loader);
}
