#pragma once
// SubstanceSystem: the one object between procedural materials and the procedural-texture
// engine. It owns the engine context and its callbacks, the queues of generation work and the
// worker thread "VornaSubstanceThread" that links materials and runs every engine
// computation. The main thread records work (input changes, generation and link requests)
// and, once per frame, Update integrates finished images into the output textures.
//
// A request lives in one place at a time: pending input changes -> generation queue ->
// current request -> finished list -> integrated by Update.
//
// Lock nesting (never otherwise): animated -> link-step -> link-list; link-step -> pending ->
// queue; pending -> queue; queue -> current; the materials' inputs lock -> queue, pending or
// link-list; link-list -> inputs lock; animated -> inputs lock, pending, queue, link-list;
// link-step -> inputs lock -> linker lock (linking takes the inputs lock and then the linker's
// own, on the worker and on a thread changing a frozen input alike). The budget lock is held
// across SetResources and Start.
#include <atomic>
#include <map>
#include <vector>
#include "Platform/Substance/SubstanceEngine.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/EngineString.h"

class Object;
class ProceduralMaterial;
class ProceduralTexture;
class SubstanceArchive;

// One input value: four components (a boolean 1 or 0, an enum its item value) and the
// instance ID of a Texture2D for image inputs.
struct SubstanceInputValue
{
    float scalar[4] = {0, 0, 0, 0};
    int texture = 0;
};

typedef SubstanceEngine::OutputImage SubstanceOutputImage;

// One material's unit of work.
struct SubstanceRequest
{
    typedef std::map<EngineString, SubstanceInputValue, std::less<EngineString>,
                     stl_allocator<std::pair<const EngineString, SubstanceInputValue>, kMemSubstanceId> > InputMap;
    typedef std::map<ProceduralTexture*, SubstanceOutputImage, std::less<ProceduralTexture*>,
                     stl_allocator<std::pair<ProceduralTexture* const, SubstanceOutputImage>, kMemSubstanceId> > OutputMap;

    explicit SubstanceRequest(ProceduralMaterial* m) : material(m) {}
    // Frees the image buffers still held.
    ~SubstanceRequest();

    ProceduralMaterial* material;
    InputMap inputs;
    OutputMap outputs;
};

// The engine handle shared by every material linked together.
struct SubstanceLinkedHandle
{
    void* linkedData = nullptr;
    SubstanceEngine::Handle* handle = nullptr;
    int budgetLevel = 0;
    int cacheSize = 4;
    int referenceCount = 0;
    // The linked data is the package's stored copy (a clone's): the package frees it.
    bool packageOwnsData = false;
};

// What the linker and the generation step (their own subsystem's part) do for the system. Null
// entries: linking leaves the materials unlinked, a generation computes nothing (the request is
// dropped), image inputs are not filled.
struct ProceduralGenerationServices
{
    void (*packSubstances)(std::vector<ProceduralMaterial*>& materials) = nullptr;
    bool (*processRequest)(ProceduralMaterial& material, SubstanceRequest::OutputMap& outputs) = nullptr;
    void (*applyTextureInput)(ProceduralMaterial& material, unsigned inputIndex, SubstanceEngine::InputImageDesc* desc) = nullptr;
};
void SetProceduralGenerationServices(const ProceduralGenerationServices& services);
const ProceduralGenerationServices& GetProceduralGenerationServices();

class SubstanceSystem
{
public:
    typedef std::vector<SubstanceRequest*, stl_allocator<SubstanceRequest*, kMemSubstanceId> > RequestList;
    typedef std::vector<ProceduralMaterial*, stl_allocator<ProceduralMaterial*, kMemSubstanceId> > MaterialList;
    typedef std::map<UInt32, ProceduralTexture*, std::less<UInt32>,
                     stl_allocator<std::pair<const UInt32, ProceduralTexture*>, kMemSubstanceId> > OutputTextureMap;

    // Creates the engine context, registers the callbacks and starts the worker (lowest priority).
    SubstanceSystem();
    // Stops the worker first, then destroys every request still queued, current or finished
    // (with its image buffers) and releases the context.
    ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    // ------------------------------------------------------------ main thread
    // Wakes the worker when anything is waiting, drops unclaimed input changes, runs animation
    // (unless waiting or flushing), integrates up to 40 finished requests; flush empties the queue.
    void Update(bool flush);
    void QueueInputChange(ProceduralMaterial* material, const EngineString& name, const SubstanceInputValue& value);
    void QueueForGeneration(ProceduralMaterial* material);
    void QueueForGenerationAndResetBudget(ProceduralMaterial* material);
    // Any thread (the loading thread's awake step).
    void QueueForLink(ProceduralMaterial* material);
    void RegisterMaterial(ProceduralMaterial* material);
    // Removes every trace; waits while the worker computes a material of the same handle.
    void RemoveMaterial(ProceduralMaterial* material);
    void RemoveArchive(SubstanceArchive* archive);
    void ClearGenerationQueue();
    // Block until the batch (or the material) is done; Update runs only on the main thread.
    void WaitForLoadBatch(LoadProgress* progress);
    void WaitForMaterial(ProceduralMaterial* material);
    bool IsLoadBatchDone();
    bool IsMaterialPending(ProceduralMaterial* material);
    void SetProcessorUsage(int usage);
    int GetProcessorUsage() const { return m_ProcessorUsage; }
    void SetMemoryBudget(ProceduralMaterial* material, bool useLevel, bool raise);
    // The current request takes the images (freeing those it held); false without one.
    bool SetCurrentOutputs(const SubstanceRequest::OutputMap& outputs);
    // The background loader stamps each load.
    void IncrementLoadBatchStamp() { ++m_LoadBatchStamp; }
    int GetLoadBatchStamp() const { return m_LoadBatchStamp; }

    // ------------------------------------------------------------ worker thread
    // Gives the previous budget material its cache-size budget back and the current one its level's.
    void BeginRequestBudget();
    OutputTextureMap& GetOutputTextures() { return m_OutputTextures; }
    SubstanceEngine::Context* GetContext() const { return m_Context; }
    // Read by the callbacks while a computation runs (only the worker changes it then).
    SubstanceRequest* GetCurrentRequest() const { return m_CurrentRequest; }
    // One worker step: link waiting materials, then compute the front request. Public so that
    // tests can drive the queues on one thread with the worker parked.
    void ProcessOneStep();

    // Processor slots of a resource record: usage 2 uses max(1, count / 2) processors, usage 1
    // one, usage 0 and 3 all 32.
    static void FillProcessorSlots(SubstanceEngine::ResourceRecord& record, int usage, int processorCount);
    // 128, 256, 512 MiB for levels 0, 1, 2; 0 (no limit) for 3; 1 otherwise.
    static UInt32 GetBudget(int level);

    // For tests: list sizes, and a pause switch that keeps the worker from running steps.
    size_t GetWaitingForLinkCount();
    size_t GetPendingInputChangeCount();
    size_t GetGenerationQueueCount();
    size_t GetFinishedCount();
    SubstanceRequest* FindQueuedRequest(ProceduralMaterial* material);
    void SetWorkerPaused(bool paused) { m_WorkerPaused.store(paused); }

    // Engine callbacks.
    static void* OnMalloc(size_t size, size_t alignment);
    static void OnFree(void* pointer);
    static void OnInputImageRequest(SubstanceEngine::Handle* handle, void* userData, unsigned inputIndex, void* reserved,
                                    SubstanceEngine::InputImageDesc* desc);
    static void OnInputImageRelease(SubstanceEngine::Handle*, void*, unsigned, void*) {}
    static void OnRaiseBudget(SubstanceEngine::Handle* handle, void* userData);
    static void OnOutputComputed(SubstanceEngine::Handle* handle, unsigned outputIndex, void* userData);

private:
    static void* WorkerThreadMain(void* system);
    void LinkWaitingMaterials();
    // Applies a request's pending values in name order through SetInputValue.
    static void ApplyPendingInputs(SubstanceRequest& request);
    static void DestroyRequest(SubstanceRequest* request);
    static void DestroyRequests(RequestList& list, ProceduralMaterial* material);
    static SubstanceRequest* FindRequest(const RequestList& list, ProceduralMaterial* material);
    bool RemoveMatching(ProceduralMaterial* material, SubstanceArchive* archive, const ProceduralMaterial* other) const;
    void RemoveMatchingMaterials(ProceduralMaterial* material, SubstanceArchive* archive);

    SubstanceEngine::Context* m_Context = nullptr;
    OutputTextureMap m_OutputTextures;
    std::atomic<int> m_LoadBatchStamp{0};
    RequestList m_PendingInputChanges;
    RequestList m_GenerationQueue;
    RequestList m_FinishedRequests;
    MaterialList m_WaitingForLink;
    Thread m_Thread;
    Mutex m_QueueLock, m_FinishedLock, m_CurrentLock, m_LinkListLock, m_PendingLock, m_BudgetLock, m_LinkStepLock, m_AnimatedLock;
    SubstanceRequest* m_CurrentRequest = nullptr;
    ProceduralMaterial* m_BudgetMaterial = nullptr;
    MaterialList m_RegisteredMaterials;
    MaterialList m_AnimatedMaterials;
    std::atomic<int> m_ProcessorUsage{1};
    std::atomic<ProceduralMaterial*> m_ResetBudgetMaterial{nullptr};
    std::atomic<bool> m_IsWaiting{false};
    std::atomic<bool> m_WorkerPaused{false};
    Semaphore m_WakeSemaphore;
};

// The system, null before class 184's post-initialisation and after its clean-up.
SubstanceSystem* GetSubstanceSystem();
// Class 184's post-initialise and clean-up callbacks.
void CreateSubstanceSystem();
void DestroySubstanceSystem();
// Fills the frame loop's procedural-texture steps, the background loader's stamp, wait and
// update steps and the after-reload step of textures.
void InstallSubstanceSystemServices();
