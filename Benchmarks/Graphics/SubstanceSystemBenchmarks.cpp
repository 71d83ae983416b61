// The procedural-texture system's main-thread integration and its worker hand-over.
//  - BM_UpdateIntegrates40: one Update integrating 40 finished requests of 256 x 256 ARGB32
//    outputs, against BM_BareUploads40: the same 40 device uploads called directly. The device
//    copies each upload's bytes, as a driver would.
//  - BM_RequestTrip: QueueForGeneration of a material until Update has integrated its request
//    (through the worker thread), against BM_ConditionVariableHandOver: a bare mutex and
//    condition-variable hand-over to another thread and back.
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Graphics/RegisterProceduralClasses.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// Times two parts of the procedural-texture system against minimal equivalents: integrating
// finished images on the main thread, and the trip of a request to the worker and back. Generation
// is replaced by small callbacks that copy a fixed image or do nothing, so almost only the
// system's own work remains. The upload pair runs on a device that really copies the bytes, since
// a null upload would cost nothing. Each system benchmark creates its own SubstanceSystem,
// installs its callback before queueing and undoes both at the end.
const int kSide = 256, kRequests = 40;
const size_t kImageBytes = size_t(kSide) * kSide * 4;

class CopyingDevice : public NullGfxDevice
{
public:
    void UploadTexture2D(GfxTextureId, int, const UInt8* data, int size, int, int, int, int, UInt32, int, int, int) override
    {
        // The buffer only grows, so with images of equal size it is allocated on the first upload
        // and later ones measure just the copy.
        if (m_Copy.size() < size_t(size))
            m_Copy.resize(size_t(size));
        std::memcpy(m_Copy.data(), data, size_t(size));
        benchmark::DoNotOptimize(m_Copy.data());
    }

private:
    std::vector<UInt8> m_Copy;
};

std::vector<UInt8>& SourceImage()
{
    static std::vector<UInt8> image(kImageBytes, 0x5A);
    return image;
}

// The generation step of the benchmark: every output gets a copy of the source image.
bool GenerateCopies(ProceduralMaterial& material, SubstanceRequest::OutputMap& outputs)
{
    for (ProceduralTexture* texture : material.GetTexturePtrs())
    {
        SubstanceOutputImage image = {};
        // The buffer isn't freed here; its pointer leaves with the output map, so whoever consumes
        // the map is responsible for it. It comes from the system's own allocation function for
        // that reason.
        image.buffer = SubstanceSystem::OnMalloc(kImageBytes, 16);
        std::memcpy(image.buffer, SourceImage().data(), kImageBytes);
        image.width = image.height = kSide;
        image.mipmapCount = 1;
        outputs[texture] = image;
    }
    return true;
}

// Leaves the map empty, so a request passes through the system with no image to upload and the
// trip shows only the hand-over.
bool GenerateNothing(ProceduralMaterial&, SubstanceRequest::OutputMap&) { return true; }

// One record is lent to every material made here, and its static lifetime lets it outlast them
// all.
SubstanceLinkedHandle s_Handle;

// Produces the material, gives it an instance ID and resets it by hand, whereas the texture goes
// through CreateObjectFromCode. The texture is linked in both directions, as an entry in the
// material's pointer list and through its owner, because GenerateCopies finds its outputs through
// that list.
ProceduralMaterial* MakeMaterial(bool withTexture)
{
    ProceduralMaterial* material = static_cast<ProceduralMaterial*>(ProceduralMaterial::PRODUCE(kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(material);
    material->Reset();
    if (withTexture)
    {
        ProceduralTexture* texture = CreateObjectFromCode<ProceduralTexture>();
        texture->SetFormat(ProceduralTexture::kFormatRaw);
        texture->SetOwner(material);
        material->GetTexturePtrs().push_back(texture);
    }
    material->SetLinkedHandle(&s_Handle);
    return material;
}

void DestroyMaterial(ProceduralMaterial* material)
{
    material->SetLinkedHandle(nullptr); // the shared record is not the material's to free
    for (ProceduralTexture* texture : material->GetTexturePtrs())
        DestroySingleObject(texture);
    DestroySingleObject(material);
}

void BM_UpdateIntegrates40(benchmark::State& state)
{
    CreateSubstanceSystem();
    SubstanceSystem& system = *GetSubstanceSystem();
    // The paused worker leaves generation to the ProcessOneStep calls below, so all of it happens
    // on this thread at a known time, while the timer is stopped.
    system.SetWorkerPaused(true);
    ProceduralGenerationServices services;
    services.processRequest = &GenerateCopies;
    SetProceduralGenerationServices(services);
    std::vector<ProceduralMaterial*> materials;
    for (int i = 0; i < kRequests; ++i)
        materials.push_back(MakeMaterial(true));
    for (auto _ : state)
    {
        state.PauseTiming();
        for (ProceduralMaterial* material : materials)
            system.QueueForGeneration(material);
        // One step for each queued request, 40 for 40, so everything is generated before Update is
        // timed.
        for (int i = 0; i < kRequests; ++i)
            system.ProcessOneStep();
        state.ResumeTiming();
        system.Update(false);
    }
    // The materials go before the system they were queued in, and the callback is then reset so
    // that later benchmarks don't inherit it.
    for (ProceduralMaterial* material : materials)
        DestroyMaterial(material);
    DestroySubstanceSystem();
    SetProceduralGenerationServices(ProceduralGenerationServices());
}
BENCHMARK(BM_UpdateIntegrates40)->Unit(benchmark::kMillisecond);

void BM_BareUploads40(benchmark::State& state)
{
    GfxDevice& device = GetGfxDevice();
    std::vector<UInt8*> images;
    for (int i = 0; i < kRequests; ++i)
    {
        // Each upload has its own source, so a pass reads 40 x 262,144 bytes, 10 MiB, as the
        // integration does, and not one small image over and over.
        images.push_back(static_cast<UInt8*>(VORNA_MALLOC(kMemSubstance, kImageBytes)));
        std::memcpy(images.back(), SourceImage().data(), kImageBytes);
    }
    for (auto _ : state)
        for (int i = 0; i < kRequests; ++i)
            device.UploadTexture2D(GfxTextureId(i + 1), kTexDim2D, images[i], int(kImageBytes), kSide, kSide, kTexFormatARGB32, 1,
                                   0, 0, 0, 0);
    for (UInt8* image : images)
        VORNA_FREE(kMemSubstance, image);
}
BENCHMARK(BM_BareUploads40)->Unit(benchmark::kMillisecond);

void BM_RequestTrip(benchmark::State& state)
{
    CreateSubstanceSystem();
    SubstanceSystem& system = *GetSubstanceSystem();
    ProceduralGenerationServices services;
    services.processRequest = &GenerateNothing;
    SetProceduralGenerationServices(services);
    ProceduralMaterial* material = MakeMaterial(false);
    for (auto _ : state)
    {
        system.QueueForGeneration(material);
        // Update runs at least once and then repeats without sleeping until the request is
        // integrated. The worker isn't paused here, so the time includes its wake-up.
        do
            system.Update(false);
        while (system.IsMaterialPending(material));
    }
    DestroyMaterial(material);
    DestroySubstanceSystem();
    SetProceduralGenerationServices(ProceduralGenerationServices());
}
BENCHMARK(BM_RequestTrip)->Unit(benchmark::kMicrosecond);

void BM_ConditionVariableHandOver(benchmark::State& state)
{
    // The mutex guards all three flags. The worker holds it except while waiting, so it can answer
    // only once the main thread has started to wait.
    std::mutex mutex;
    std::condition_variable wake, done;
    bool request = false, finished = false, quit = false;
    std::thread worker([&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            // The condition is checked before sleeping and after each wake-up, so a notification
            // sent before the worker waits isn't lost and a spurious one does no harm.
            wake.wait(lock, [&] { return request || quit; });
            if (quit)
                return;
            request = false;
            finished = true;
            done.notify_one();
        }
    });
    for (auto _ : state)
    {
        std::unique_lock<std::mutex> lock(mutex);
        request = true;
        wake.notify_one();
        done.wait(lock, [&] { return finished; });
        // Cleared while the lock is still held; otherwise the next pass would see the old answer
        // and return without a hand-over.
        finished = false;
    }
    {
        // The inner scope releases the mutex before the join. If it were still held, the worker
        // could never wake to see quit, and the join would block forever.
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    wake.notify_one();
    worker.join();
}
BENCHMARK(BM_ConditionVariableHandOver)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    RegisterTextureClasses();
    RegisterTextAssetClass();
    RegisterShaderClasses();
    RegisterProceduralClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    Vorna::InitializeMessageHandlers();
    // Installed before any benchmark fetches the device or creates textures, so uploads made
    // directly and through Update reach the same copying device.
    SetGfxDevice(new CopyingDevice());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
