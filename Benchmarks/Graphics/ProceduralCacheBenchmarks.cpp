// The procedural output cache and linking.
//  - BM_CacheReadFour512: ReadCacheFile of four 512 x 512 raw outputs (1 MiB each) from their
//    cache files, against BM_RegenerateFour512: the engine's stand-in computing the same four
//    outputs, and BM_FileReadFour512: File::Read of the same files' bytes into one buffer (the floor),
//    BM_FileReadFour512FreshBuffers: the same into four buffers newly allocated and held together,
//    as the cache read's are.
//  - BM_PackSubstances20: PackSubstances of 20 materials of one package (one push, 20 shuffles,
//    one link, one engine handle), against BM_BareLink: the stand-in linker pushing and linking
//    that package alone.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>
#include "Platform/Substance/SubstanceEngine.h"
#include "Platform/Substance/SubstanceLinker.h"
#include "Platform/Substance/SubstancePackage.h"
#include "PlatformDependent/Win/File.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/ProceduralLinker.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralOutputCache.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Graphics/RegisterProceduralClasses.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// Times the reading of four cached images against recomputing them and against plain file reads,
// and times the linking of 20 materials against one bare link. The cache benchmarks share a
// temporary folder that is made on first use and deleted by main, while the linking ones share one
// package held in memory. Image buffers are passed around as raw pointers, so each loop that
// obtains them also gives them back through SubstanceSystem::OnFree. main must bring up the
// classes, the device and the Substance system before any benchmark runs.
const int kSide = 512, kOutputs = 4, kMaterials = 20;
// 512 x 512 x 4 is 1,048,576 bytes, so the four outputs of a pass come to 4 MiB.
const size_t kImageBytes = size_t(kSide) * kSide * 4;

// A folder of four cache files (package UIDs 1-4) for as long as the benchmarks run.
struct CacheFolder
{
    std::string path;
    std::vector<ProceduralTexture*> textures;

    CacheFolder()
    {
        // mkdtemp replaces the trailing Xs in place, so the pattern has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/vorna-procedural-cache-bench-XXXXXX";
        path = mkdtemp(pattern) != nullptr ? pattern : "";
        std::vector<UInt8> file(16 + kImageBytes, 0x5A);
        // Multi-byte values are stored low byte first. A side of 512 becomes the bytes 0 and 2,
        // written twice for the two sides, and the image size 1,048,576 becomes 0, 0, 16, 0 in the
        // last four bytes. The image data follows directly after these 16 bytes.
        const UInt8 header[16] = {0, 0, 0, 0, UInt8(kSide), UInt8(kSide >> 8), UInt8(kSide), UInt8(kSide >> 8), 0, 0, 1, 0,
                                  UInt8(kImageBytes), UInt8(kImageBytes >> 8), UInt8(kImageBytes >> 16), UInt8(kImageBytes >> 24)};
        std::copy(header, header + 16, file.begin());
        for (int i = 0; i < kOutputs; ++i)
        {
            ProceduralTexture* texture = CreateObjectFromCode<ProceduralTexture>();
            // Both halves of the 64-bit UID hold i + 1, so the first texture gets
            // 0x0000000100000001. The widening cast has to come before the shift, since shifting a
            // 32-bit value by 32 is undefined.
            texture->SetSubstanceTextureUID(UInt64(i + 1) << 32 | UInt32(i + 1));
            textures.push_back(texture);
            // The name comes from GetCacheFileName, which the plain read benchmarks also call, so
            // they open exactly the files written here.
            WriteBytesToFile(file.data(), int(file.size()), (path + "/" + GetCacheFileName(*texture).c_str()).c_str());
        }
    }
    ~CacheFolder()
    {
        for (ProceduralTexture* texture : textures)
            DestroySingleObject(texture);
        DeleteFileOrDirectory(path.c_str());
    }
};

// A pointer and not a static object, so that main decides when the folder goes. It stays null if a
// filter selects none of the benchmarks that use it.
CacheFolder* s_Folder = nullptr;
CacheFolder& Folder()
{
    if (s_Folder == nullptr)
        s_Folder = new CacheFolder();
    return *s_Folder;
}

void BM_CacheReadFour512(benchmark::State& state)
{
    CacheFolder& folder = Folder();
    for (auto _ : state)
    {
        SubstanceRequest::OutputMap outputs;
        for (ProceduralTexture* texture : folder.textures)
        {
            EngineString path;
            if (!ReadCacheFile(path, outputs, folder.path.c_str(), *texture))
                state.SkipWithError("a cache file was not read");
        }
        // The map holds image records with raw buffer pointers, so dropping it alone would lose
        // the buffers of every pass. Freeing them is part of the timed work, as it is in the
        // fresh-buffer benchmark.
        for (SubstanceRequest::OutputMap::value_type& entry : outputs)
            SubstanceSystem::OnFree(entry.second.buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kOutputs * int64_t(kImageBytes));
}
BENCHMARK(BM_CacheReadFour512)->Unit(benchmark::kMillisecond);

void BM_FileReadFour512(benchmark::State& state)
{
    CacheFolder& folder = Folder();
    // One buffer, already filled with zeros by the vector, serves all reads, so its memory is in
    // place before timing starts.
    std::vector<UInt8> buffer(16 + kImageBytes);
    for (auto _ : state)
        for (ProceduralTexture* texture : folder.textures)
        {
            File file;
            file.Open((folder.path + "/" + GetCacheFileName(*texture).c_str()).c_str(), kReadPermission);
            benchmark::DoNotOptimize(file.Read(buffer.data(), int(buffer.size())));
            file.Close();
        }
    // Only image bytes are counted, not the 16-byte headers, so the rate has the same unit as the
    // cache read and the regeneration.
    state.SetBytesProcessed(int64_t(state.iterations()) * kOutputs * int64_t(kImageBytes));
}
BENCHMARK(BM_FileReadFour512)->Unit(benchmark::kMillisecond);

// The same reads into four buffers newly taken from the engine's allocator and held together,
// as the cache read's are: what the fresh pages cost.
void BM_FileReadFour512FreshBuffers(benchmark::State& state)
{
    CacheFolder& folder = Folder();
    for (auto _ : state)
    {
        // All four buffers are kept until the last read is done; freeing each one at once could
        // let the allocator hand the same block out again.
        void* buffers[kOutputs];
        for (int i = 0; i < kOutputs; ++i)
        {
            buffers[i] = SubstanceSystem::OnMalloc(16 + kImageBytes, 16);
            File file;
            file.Open((folder.path + "/" + GetCacheFileName(*folder.textures[i]).c_str()).c_str(), kReadPermission);
            benchmark::DoNotOptimize(file.Read(buffers[i], int(16 + kImageBytes)));
            file.Close();
        }
        for (void* buffer : buffers)
            SubstanceSystem::OnFree(buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kOutputs * int64_t(kImageBytes));
}
BENCHMARK(BM_FileReadFour512FreshBuffers)->Unit(benchmark::kMillisecond);

void BM_RegenerateFour512(benchmark::State& state)
{
    SubstancePackageDesc desc;
    SubstancePackageInput input;
    input.uid = 100;
    desc.inputs.push_back(input);
    for (int i = 0; i < kOutputs; ++i)
    {
        SubstancePackageOutput output;
        output.uid = UInt32(i + 1);
        output.width = output.height = kSide;
        output.mipmapCount = 1;
        desc.outputs.push_back(output);
    }
    const SubstanceBytes bytes = WriteSubstancePackage(desc);
    SubstanceEngine::Handle* handle = nullptr;
    // A non-zero result means failure. Nothing has been pushed yet, so the function can leave
    // without running the loop.
    if (SubstanceEngine::substanceHandleInit(&handle, GetSubstanceSystem()->GetContext(), bytes.data(), bytes.size(), nullptr) != 0)
        return state.SkipWithError("no engine handle");
    // These must match the output UIDs i + 1 given above. If kOutputs grew without this list, the
    // added entries would be 0, which names no output in the package.
    const uint32_t uids[kOutputs] = {1, 2, 3, 4};
    for (auto _ : state)
    {
        // The outputs are requested again in each pass before Start, and the images are fetched
        // only after it.
        SubstanceEngine::PushOutputs(handle, SubstanceEngine::kPushOutputs, uids, kOutputs, 0);
        SubstanceEngine::Start(handle, 0);
        for (uint32_t uid : uids)
        {
            SubstanceOutputImage image = {};
            SubstanceEngine::GetOutputImage(handle, 2, uid, 1, &image);
            // Each fetched image's buffer is freed within the pass; otherwise four images of 1 MiB
            // would pile up per iteration.
            SubstanceSystem::OnFree(image.buffer);
        }
    }
    SubstanceEngine::ReleaseHandle(handle);
    state.SetBytesProcessed(int64_t(state.iterations()) * kOutputs * int64_t(kImageBytes));
}
BENCHMARK(BM_RegenerateFour512)->Unit(benchmark::kMillisecond);

// The package of the linking benchmarks: three inputs, two outputs.
const SubstanceBytes& LinkPackage()
{
    // Built once on the first call. The returned reference stays valid until the program ends, so
    // callers can pass its data pointer on.
    static const SubstanceBytes bytes = [] {
        SubstancePackageDesc desc;
        for (UInt32 uid : {10u, 11u, 12u})
        {
            SubstancePackageInput input;
            input.uid = uid;
            desc.inputs.push_back(input);
        }
        for (UInt32 uid : {100u, 101u})
        {
            SubstancePackageOutput output;
            output.uid = uid;
            output.width = output.height = 256;
            output.mipmapCount = 0;
            desc.outputs.push_back(output);
        }
        return WriteSubstancePackage(desc);
    }();
    return bytes;
}

void BM_PackSubstances20(benchmark::State& state)
{
    SubstanceArchive* archive = CreateObjectFromCode<SubstanceArchive>();
    archive->GetPackageData().assign(LinkPackage().data(), LinkPackage().data() + LinkPackage().size());
    std::vector<ProceduralMaterial*> materials;
    for (int m = 0; m < kMaterials; ++m)
    {
        ProceduralMaterial* material = CreateObjectFromCode<ProceduralMaterial>();
        for (UInt32 uid : {100u, 101u})
        {
            ProceduralTexture* texture = CreateObjectFromCode<ProceduralTexture>();
            // The same number fills both halves of the UID, so each texture carries one of the
            // package's output UIDs, 100 or 101.
            texture->SetSubstanceTextureUID(UInt64(uid) << 32 | uid);
            texture->SetFormat(ProceduralTexture::kFormatRaw);
            material->GetTextureRefs().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
        }
        for (UInt32 i = 0; i < 3; ++i)
        {
            SubstanceInput input;
            input.internalIndex = i;
            // The index is the input's position from 0 to 2, while the identifier is its UID in
            // the package: 10, 11 or 12.
            input.internalIdentifier = 10 + i;
            material->GetInputs().push_back(input);
        }
        material->SetPackagePPtr(PPtr<SubstanceArchive>(archive->GetInstanceID()));
        material->SetFlags(0); // its awake step found no textures yet
        // Runs after the textures, inputs and package have been assigned, as it works on the
        // references stored in the material up to this point.
        material->ResolveReferences(false);
        materials.push_back(material);
    }
    for (auto _ : state)
    {
        // PackSubstances gets its own list, so the original is intact for the check and the
        // release below whatever happens to the batch.
        std::vector<ProceduralMaterial*> batch(materials);
        PackSubstances(batch);
        state.PauseTiming();
        bool linked = true;
        for (ProceduralMaterial* material : materials)
        {
            // The flag only accumulates the result. Every material is still released, even after
            // an unlinked one is found, so that the next pass starts with none of them linked.
            linked = linked && material->GetLinkedHandle() != nullptr;
            material->ReleaseLinkedHandle();
        }
        state.ResumeTiming();
        // The error is handled after timing has resumed, so the timer is running again when the
        // loop is left.
        if (!linked)
        {
            state.SkipWithError("a material was not linked");
            break;
        }
    }
    for (ProceduralMaterial* material : materials)
    {
        // The pointers are copied first because the list belongs to the material, which is
        // destroyed before its textures.
        std::vector<ProceduralTexture*> textures(material->GetTexturePtrs().begin(), material->GetTexturePtrs().end());
        DestroySingleObject(material);
        for (ProceduralTexture* texture : textures)
            DestroySingleObject(texture);
    }
    DestroySingleObject(archive);
}
BENCHMARK(BM_PackSubstances20)->Unit(benchmark::kMicrosecond);

void BM_BareLink(benchmark::State& state)
{
    using namespace SubstanceLinker;
    for (auto _ : state)
    {
        // Context and handle are made and released within each pass, so their cost is part of the
        // result. The handle is released before the context it was created from.
        LinkerContext* context = nullptr;
        LinkerHandle* handle = nullptr;
        CreateLinkerContext(&context, 0x10001, 19);
        CreateLinkerHandle(&handle, context);
        substanceLinkerHandlePushAssemblyMemory(handle, LinkPackage().data(), LinkPackage().size());
        const void* data = nullptr;
        size_t size = 0;
        substanceLinkerHandleLink(handle, &data, &size);
        benchmark::DoNotOptimize(data);
        ReleaseLinkerHandle(handle);
        ReleaseLinkerContext(context);
    }
}
BENCHMARK(BM_BareLink)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // Recorded on the thread that runs main, before any class is registered or object created.
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    RegisterTextureClasses();
    RegisterTextAssetClass();
    RegisterShaderClasses();
    RegisterProceduralClasses();
    RegisterAllClasses();
    // Follows all the registrations, so that the classes used by the benchmarks are known when
    // initialization runs.
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    Vorna::InitializeMessageHandlers();
    SetGfxDevice(CreateNullGfxDevice());
    CreateSubstanceSystem();
    // With the worker paused, no background generation competes with the timed code on the main
    // thread.
    GetSubstanceSystem()->SetWorkerPaused(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Deleting the folder destroys texture objects, so it happens while the Substance system still
    // exists. Deleting a null pointer does nothing if the folder was never made.
    delete s_Folder;
    DestroySubstanceSystem();
    return 0;
}
