// Direct3D 11 shader containers and input layouts: the container checksum against OpenSSL's MD5
// over the same bytes (MB/s), a pixel fog patch of a 2 KB container against copying it, and an
// input-layout lookup from the cache against a std::map lookup of the same key.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <cstring>
#include <map>
#include <vector>
#include "Platform/D3D11/D3D11Layer.h"
#include "Platform/Win32/Modules.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/D3D11InputLayoutCache.h"
#include "Runtime/GfxDevice/d3d11/ShaderBuilderD3D11.h"
#include "Runtime/GfxDevice/d3d11/ShaderContainerD3D11.h"
#include "Runtime/GfxDevice/d3d11/ShaderFogPatchD3D11.h"

namespace
{
std::vector<UInt8> ChecksumInput()
{
    std::vector<UInt8> bytes(64 * 1024);
    // 131 is odd, so i * 131 alone would run through all 256 byte values and then repeat; the
    // shifted term moves the pattern on by one every 128 bytes. Byte 0 is 0, byte 2 is 262 cut to
    // 6, and byte 256 is 2 rather than 0.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = UInt8(i * 131 + (i >> 7));
    return bytes;
}

void BM_ShaderContainerChecksum(benchmark::State& state)
{
    const std::vector<UInt8> bytes = ChecksumInput();
    UInt8 digest[16];
    for (auto _ : state)
    {
        ComputeShaderContainerChecksum(bytes.data(), bytes.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ShaderContainerChecksum);

void BM_OpenSSLMD5(benchmark::State& state)
{
    const std::vector<UInt8> bytes = ChecksumInput();
    // Sized for the largest digest the library can produce; MD5 fills the first 16 bytes and
    // length receives that count.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state)
    {
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_OpenSSLMD5);

// A pixel shader of about 2 KB: a chain of mad instructions on its colour input.
dynamic_array<UInt8> PixelContainer2KB()
{
    // The emitter is obtained from the builder, so instructions are emitted only between the
    // builder's creation and FinishShaderBuilder.
    ShaderBuilder* builder = CreateShaderBuilder(4, 0, 0);
    AddInput(builder, "COLOR", 0, 0, 4);
    AddOutput(builder, "SV_Target", 0, 0, 4);
    ShaderInstructionEmitter* e = GetShaderBuilderEmitter(builder);
    EmitOp(e, kSM4OpMov);
    EmitDest(e, 'r', 0, kMaskXYZW);
    EmitSource(e, 'v', 0, kSwizzleXYZW);
    // Each mad reads the r0 that the one before it wrote, forming one dependent chain. The repeat
    // count is what sets the container's size, and BM_PixelFogPatch2KB reports the real figure in
    // its "bytes" counter.
    for (int i = 0; i < 40; ++i)
    {
        EmitOp(e, kSM4OpMad);
        EmitDest(e, 'r', 0, kMaskXYZW);
        EmitSource(e, 'r', 0, kSwizzleXYZW);
        EmitSource(e, 'v', 0, kSwizzleXYZW);
        EmitSource(e, 'r', 0, kSwizzleXYZW, true);
    }
    EmitOp(e, kSM4OpMov);
    EmitDest(e, 'o', 0, kMaskXYZW);
    EmitSource(e, 'r', 0, kSwizzleXYZW);
    EmitOp(e, kSM4OpRet);
    size_t size = 0;
    // The finished bytes are a block of their own: they are still read after the builder is
    // destroyed, and the caller has to free them with the kMemGfxDevice label once they are
    // copied.
    UInt8* bytes = FinishShaderBuilder(builder, &size);
    DestroyShaderBuilder(builder);
    dynamic_array<UInt8> container;
    container.assign(bytes, bytes + size);
    VORNA_FREE(kMemGfxDevice, bytes);
    return container;
}

void BM_PixelFogPatch2KB(benchmark::State& state)
{
    const dynamic_array<UInt8> original = PixelContainer2KB();
    for (auto _ : state)
    {
        // The patch changes the array it is given, so each iteration starts from a fresh copy;
        // otherwise the second pass would patch a shader that already has fog. BM_Copy2KBContainer
        // times this copy alone, so the difference between the two is the patch.
        dynamic_array<UInt8> bytes(original);
        if (!PatchPixelShaderForFog(bytes, 1))
            return state.SkipWithError("patch failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(original.size());
}
BENCHMARK(BM_PixelFogPatch2KB);

void BM_Copy2KBContainer(benchmark::State& state)
{
    const dynamic_array<UInt8> original = PixelContainer2KB();
    for (auto _ : state)
    {
        dynamic_array<UInt8> bytes(original);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_Copy2KBContainer);

// The runtime over the layer, without a device object.
struct D3D11LayoutBenchmarkContext
{
    // The module map is given a pointer to this array. As a member, it lives until the destructor
    // has set the map back to null.
    ModuleMapEntry modules[2] = {MakeD3D11ModuleEntry(), {"d3d9.dll", nullptr, nullptr, 0, nullptr, nullptr}};
    bool ready = false;
    D3D11LayoutBenchmarkContext()
    {
        ResetD3D11Layer();
        ResetD3D11Context();
        SetModuleNameMap(modules, 2);
        // A failure is only recorded here; the benchmark tests ready before it uses the runtime,
        // and the destructor does the same teardown in both cases.
        ready = InitializeD3D11();
    }
    ~D3D11LayoutBenchmarkContext()
    {
        // The benchmark's cache, which interned this signature, is declared after the context and
        // so is destroyed before it. The current pointer is cleared first, ahead of the shutdown.
        SetCurrentInputSignature(nullptr);
        ShutdownD3D11();
        CleanupD3D11();
        SetModuleNameMap(nullptr, 0);
        ResetD3D11Context();
        ResetD3D11Layer();
    }
};

void MeshChannels(ChannelInfo (&channels)[kShaderChannelCount])
{
    // The parameter is a reference to an array, so sizeof gives the whole array and not a
    // pointer's size. Zeroing it all matters to MapKey, which compares raw bytes, and leaves the
    // channels not set below with dimension 0.
    std::memset(channels, 0, sizeof(channels));
    channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    channels[kShaderChannelNormal] = {0, 12, kVertexFormatFloat, 3};
    // Position takes bytes 0 to 11, the normal 12 to 23 and the texture coordinate 24 to 31, so a
    // vertex is 32 bytes.
    channels[kShaderChannelTexCoord0] = {0, 24, kVertexFormatFloat, 2};
}

void BM_GetInputLayoutCached(benchmark::State& state)
{
    D3D11LayoutBenchmarkContext context;
    if (!context.ready)
        return state.SkipWithError("no runtime");
    const dynamic_array<UInt8> shader = PixelContainer2KB();
    D3D11InputLayoutCache cache;
    // GetInputLayout is passed the channels alone, so the signature has to be made current before
    // the first lookup.
    SetCurrentInputSignature(cache.InternInputSignature(shader.data(), shader.size()));
    ChannelInfo channels[kShaderChannelCount];
    MeshChannels(channels);
    // Makes the layout outside the timing, so the loop below measures only hits; without a layout
    // there is nothing to time.
    if (cache.GetInputLayout(channels) == nullptr)
        return state.SkipWithError("no layout");
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.GetInputLayout(channels));
    // Done while the runtime is still up: context shuts it down only when it is destroyed at the
    // end of the function.
    cache.ClearInputLayouts();
}
BENCHMARK(BM_GetInputLayoutCached);

struct MapKey
{
    ChannelInfo channels[kShaderChannelCount];
    const void* signature;
    // Orders by the channel bytes first and by the signature's address only on a tie. Signatures
    // are never compared by content, so two equal ones at different addresses are different keys.
    bool operator<(const MapKey& other) const
    {
        const int order = std::memcmp(channels, other.channels, sizeof(channels));
        return order != 0 ? order < 0 : signature < other.signature;
    }
};

void BM_StdMapLayoutLookup(benchmark::State& state)
{
    std::map<MapKey, void*> layouts;
    MapKey key;
    MeshChannels(key.channels);
    // Any stable address will do as a signature, since it is only compared. The map holds this one
    // entry, so the lookup hits after the fewest comparisons a std::map can need.
    key.signature = &layouts;
    layouts[key] = &key;
    for (auto _ : state)
        benchmark::DoNotOptimize(layouts.find(key)->second);
}
BENCHMARK(BM_StdMapLayoutLookup);
}  // namespace
