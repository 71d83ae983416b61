// The Direct3D 11 device's compute operations over the recording layer: compute buffers and their
// views by feature level and kind, refused sizes, data both ways bounded by the buffer, constant
// buffers written only when dirty, the kernel's resources, dispatch leaving the random-write
// slots empty, procedural draws direct and indirect, and compute buffers on graphics stages.
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include "Platform/D3D11/D3D11Shaders.h"
#include "Platform/D3D11/D3D11UnorderedAccessView.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/d3d11/D3D11ComputeTextures.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3d11/GpuProgramsD3D11.h"
#include "Runtime/GfxDevice/d3d11/TexturesD3D11.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/GfxDevice/d3d11/D3D11TestPrograms.h"
#include "Tests/GfxDevice/d3d11/GeneratedTestShaders.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Member order matters: the environment has to exist before the device is created from it, and the
// scope that makes the device current is destroyed before the environment. The device can be null,
// so each test asserts it before use.
struct ComputeDevice
{
    D3D11TestEnvironment env;
    D3D11GfxDevice* device;
    ScopedGfxDevice current;
    // The comma expression sets the feature level before CreateDevice runs, because the device is
    // created in the initializer list and the constructor body would be too late.
    explicit ComputeDevice(D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0)
        : device((env.layer.hardwareLevels = {level}, env.CreateDevice())), current(device)
    {
        if (device == nullptr)
            return;
        // The state reset and the signature come first and the call log is cleared last, so counts
        // and call names in the tests start from an empty log.
        device->InvalidateState();
        UseTestVertexSignature();
        env.layer.calls.clear();
    }
    // Null when the handle has no record, which is how the tests tell a refused or destroyed
    // buffer from a live one.
    const D3D11ComputeBufferRecord* Record(UInt32 handle) const { return device->GetComputeBuffers().Find(handle); }
};


// The texture store as the compute path sees it: one texture with both views, which can be made
// the bound target; sampler binds are counted.
struct TestComputeTextures : D3D11ComputeTextures
{
    // Only this ID is answered with views; any other gets null. The view pointers are borrowed, so
    // the test that creates the views also releases them, after detaching this object from the
    // device.
    GfxTextureId id = 0;
    ID3D11ShaderResourceView* shaderView = nullptr;
    ID3D11UnorderedAccessView* randomWriteView = nullptr;
    bool boundAsTarget = false;
    std::vector<std::pair<int, int>> samplers, builtinSamplers;  // (texture or kind, slot)
    ID3D11ShaderResourceView* GetShaderView(GfxTextureId texture) override { return texture == id ? shaderView : nullptr; }
    ID3D11UnorderedAccessView* GetRandomWriteView(GfxTextureId texture) override
    {
        return texture == id ? randomWriteView : nullptr;
    }
    bool IsBoundAsTarget(GfxTextureId texture) override { return boundAsTarget && texture == id; }
    // Only records the request and binds nothing, so sampler checks against this store read the
    // vectors and not the context.
    void SetComputeSampler(GfxTextureId texture, int slot) override { samplers.emplace_back(int(texture), slot); }
    void SetBuiltinComputeSampler(int kind, int slot) override { builtinSamplers.emplace_back(kind, slot); }
};

// The step of 7 is odd, so no value repeats within 256 bytes and data read from a wrong offset
// shows up. Byte 0 is 3 and byte 16 is 115.
std::vector<uint8_t> Pattern(size_t bytes)
{
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; ++i)
        out[i] = uint8_t(i * 7 + 3);
    return out;
}
}  // namespace

// Every case is a buffer of 6 elements of 8 bytes, hence the 48 bytes expected below. The same
// table runs at both levels; at 10_0 no case has views.
TEST(D3D11ComputeBuffers, BuffersAndViewsFollowTheLevelAndTheKind)
{
    const struct
    {
        // The low three bits are expected unchanged in the random-write view's flags. Bit 0 also
        // turns that view's format typeless, and 0x100 makes an argument buffer without views.
        UInt32 flags;
        bool views;             // at 11_0
        UINT misc11, misc10;    // the buffer's misc flags at 11_0 and at 10_0
        DXGI_FORMAT viewFormat;
    } kCases[] = {
        {0, true, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, DXGI_FORMAT_UNKNOWN},
        {1, true, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, DXGI_FORMAT_R32_TYPELESS},
        {2, true, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, DXGI_FORMAT_UNKNOWN},
        {4, true, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, DXGI_FORMAT_UNKNOWN},
        {0x100, false, D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS, 0, DXGI_FORMAT_UNKNOWN},
    };
    for (D3D_FEATURE_LEVEL level : {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_0})
    {
        ComputeDevice fixture(level);
        ASSERT_NE(nullptr, fixture.device);
        const bool level11 = level == D3D_FEATURE_LEVEL_11_0;
        for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i)
        {
            // Handles are chosen by the caller and run from 10 to 14 in table order. The checks
            // after the loop rely on this: 10 is the plain structured buffer and 11 the one with
            // flag 1.
            const UInt32 handle = UInt32(10 + i);
            fixture.device->CreateComputeBuffer(handle, 6, 8, kCases[i].flags);
            const D3D11ComputeBufferRecord* record = fixture.Record(handle);
            ASSERT_NE(nullptr, record);
            ASSERT_NE(nullptr, record->buffer);
            D3D11_BUFFER_DESC desc;
            record->buffer->GetDesc(&desc);
            EXPECT_EQ(48u, desc.ByteWidth);
            EXPECT_EQ(8u, desc.StructureByteStride);
            EXPECT_EQ(UINT(D3D11_USAGE_DEFAULT), desc.Usage);
            EXPECT_EQ(0u, desc.CPUAccessFlags);
            // The bind flags depend on the level alone. The argument buffer also carries the
            // unordered access flag at 11_0, although it gets no view.
            EXPECT_EQ(D3D11_BIND_SHADER_RESOURCE | (level11 ? UINT(D3D11_BIND_UNORDERED_ACCESS) : 0u), desc.BindFlags);
            EXPECT_EQ(level11 ? kCases[i].misc11 : kCases[i].misc10, desc.MiscFlags) << i;
            EXPECT_EQ("ComputeBuffer-6x8", record->buffer->GetDebugName());
            const bool views = level11 && kCases[i].views;
            EXPECT_EQ(views, record->shaderView != nullptr) << i;
            EXPECT_EQ(views, record->randomWriteView != nullptr) << i;
            // The descriptions below are read from the views, so cases without them stop here.
            if (!views)
                continue;
            D3D11_UNORDERED_ACCESS_VIEW_DESC uav;
            record->randomWriteView->GetDesc(&uav);
            EXPECT_EQ(kCases[i].viewFormat, uav.Format);
            EXPECT_EQ(D3D11_UAV_DIMENSION_BUFFER, uav.ViewDimension);
            EXPECT_EQ(0u, uav.Buffer.FirstElement);
            EXPECT_EQ(6u, uav.Buffer.NumElements);
            EXPECT_EQ(kCases[i].flags & 7, uav.Buffer.Flags);
            D3D11_SHADER_RESOURCE_VIEW_DESC srv;
            record->shaderView->GetDesc(&srv);
            // The input view stays structured in every case, even for flag 1, whose random-write
            // view is typeless.
            EXPECT_EQ(DXGI_FORMAT_UNKNOWN, srv.Format);
            EXPECT_EQ(D3D11_SRV_DIMENSION_BUFFER, srv.ViewDimension);
            EXPECT_EQ(6u, srv.MipLevels);  // the element count
            EXPECT_EQ("ComputeBuffer-UAV-6x8", record->randomWriteView->GetDebugName());
            EXPECT_EQ("ComputeBuffer-SRV-6x8", record->shaderView->GetDebugName());
        }
        // Below 11_0 the buffer binds null as input and is no random-write target.
        ID3D11DeviceContext* context = GetD3D11Context();
        fixture.env.layer.calls.clear();
        // One buffer serves as input and output, so a single call shows both sides of the level
        // difference.
        const UInt32 input = 10, inputSlot = 2, output = 10;
        // The word is a plain slot number here. With its top bit clear it selects the buffer
        // handle, so the texture ID of 0 beside it is not used.
        const UInt32 outputWord = 1;
        const int noTexture = 0;
        fixture.device->UpdateComputeResources(0, nullptr, nullptr, 0, nullptr, 1, &input,
                                               reinterpret_cast<const int*>(&inputSlot), 1, &output, &noTexture,
                                               &outputWord);
        // At 10_0 the record's views are null, so these two lines then check for empty slots. The
        // call counts below tell a slot bound to null from one never touched.
        EXPECT_EQ(fixture.Record(10)->shaderView, context->ComputeShaderResource(2));
        EXPECT_EQ(fixture.Record(10)->randomWriteView, context->ComputeUnorderedAccessView(1));
        EXPECT_EQ(level11 ? 1 : 0, fixture.env.layer.CountCalls("CSSetUnorderedAccessViews"));
        EXPECT_EQ(1, fixture.env.layer.CountCalls("CSSetShaderResources"));
        // Destroying releases the buffer and both views; handle 0 and unknown handles do nothing.
        const int live = fixture.env.layer.liveObjects;
        fixture.device->DestroyComputeBuffer(0);
        fixture.device->DestroyComputeBuffer(99);
        EXPECT_EQ(live, fixture.env.layer.liveObjects);
        fixture.device->DestroyComputeBuffer(11);
        EXPECT_EQ(nullptr, fixture.Record(11));
        EXPECT_EQ(live - (level11 ? 3 : 1), fixture.env.layer.liveObjects);
        EXPECT_TRUE(fixture.env.layer.errors.empty());
    }
}

TEST(D3D11ComputeBuffers, SizesPast32BitsAreRefusedAndDataMovesAtMostTheBuffer)
{
    ComputeDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D11GfxDevice& device = *fixture.device;
    {
        // The capture lasts for this block only, so the messages checked are those of the two
        // refused buffers.
        LogCapture log;
        // 65536 x 65536 bytes wraps to a byte width of 0 in 32 bits; 2^32 - 4 in 4-byte elements
        // also does not fit.
        device.CreateComputeBuffer(5, 65536, 65536, 0);
        device.CreateComputeBuffer(6, size_t(1) << 30, 4, 0);
        EXPECT_EQ(nullptr, fixture.Record(5));
        EXPECT_EQ(nullptr, fixture.Record(6));
        // The refusal has to come before the device is asked: a wrapped width of 0 or a truncated
        // one must not reach CreateBuffer.
        EXPECT_EQ(0, fixture.env.layer.CountCalls("CreateBuffer"));
        EXPECT_TRUE(log.Contains("ComputeBuffer of 65536 elements of 65536 bytes is too large"));
        EXPECT_TRUE(log.Contains("ComputeBuffer of 1073741824 elements of 4 bytes is too large"));
    }
    // Two 8-byte structures.
    device.CreateComputeBuffer(7, 2, 8, 0);
    const std::vector<uint8_t> bytes = Pattern(24);
    device.SetComputeBufferData(7, bytes.data(), 16);
    std::vector<uint8_t> back(16, 0);
    device.GetComputeBufferData(7, back.data(), 16);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16), back);
    // Counts past the buffer move its 16 bytes and leave the rest of the destination alone.
    const std::vector<uint8_t> other = Pattern(40);
    // The source starts at byte 16 of the pattern, so the first byte is 115 where the earlier
    // write left 3. Data left over from that write would fail the comparison.
    device.SetComputeBufferData(7, other.data() + 16, 24);
    // The filler marks bytes the read did not touch. Only the first 16 may change, and the last 8
    // must still be 0xEE.
    std::vector<uint8_t> wide(24, 0xEE);
    device.GetComputeBufferData(7, wide.data(), 24);
    EXPECT_EQ(0, std::memcmp(wide.data(), other.data() + 16, 16));
    EXPECT_EQ(std::vector<uint8_t>(8, 0xEE), std::vector<uint8_t>(wide.begin() + 16, wide.end()));
    // The read goes through a staging copy named for its size, released after the read.
    const std::vector<D3D11Call> creates = fixture.env.layer.CallsNamed("CreateBuffer");
    // The staging copy is the latest buffer created, so the last logged call describes it. Its
    // usage is the second logged argument and its CPU access the fourth.
    EXPECT_EQ(UINT(D3D11_USAGE_STAGING), UINT(creates.back().args[1]));
    EXPECT_EQ(UINT(D3D11_CPU_ACCESS_READ), UINT(creates.back().args[3]));
    // Nothing for a handle without record, a null pointer or a count of 0.
    const size_t updates = size_t(fixture.env.layer.CountCalls("UpdateSubresource"));
    std::vector<uint8_t> untouched(16, 0x5A);
    device.GetComputeBufferData(8, untouched.data(), 16);
    device.GetComputeBufferData(7, untouched.data(), 0);
    device.GetComputeBufferData(7, nullptr, 16);
    device.SetComputeBufferData(8, bytes.data(), 16);
    device.SetComputeBufferData(7, nullptr, 16);
    device.SetComputeBufferData(7, bytes.data(), 0);
    EXPECT_EQ(std::vector<uint8_t>(16, 0x5A), untouched);
    EXPECT_EQ(updates, size_t(fixture.env.layer.CountCalls("UpdateSubresource")));
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}

TEST(D3D11Compute, ConstantBuffersResourcesAndDispatch)
{
    ComputeDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D11GfxDevice& device = *fixture.device;
    D3D11Layer& layer = fixture.env.layer;
    ID3D11DeviceContext* context = GetD3D11Context();

    const TestBytes code = MakeTestReturnOnlyContainer(5);
    // Not const, because destroying the program later sets the handle to 0 through this variable.
    UInt32 program = device.CreateComputeProgram(code.data(), code.size());
    ASSERT_NE(0u, program);
    EXPECT_EQ("ComputeShader-" + std::to_string(code.size()), device.FindComputeProgram(program)->GetDebugName());
    // Bytes that are no shader container give handle 0, the same value the dispatch further down
    // ignores.
    const UInt8 notAShader[8] = {};
    EXPECT_EQ(0u, device.CreateComputeProgram(notAShader, sizeof(notAShader)));

    // Buffers 0 dirty at slot 3, 1 clean at slot 5, 2 not used by the kernel (-1), 3 dirty at a
    // slot past the stage's 14, 4 dirty with a range past the value bytes (both from the asset).
    const UInt32 sizes[5] = {16, 32, 16, 16, 16};
    UInt32 cbs[5] = {};
    device.CreateComputeConstantBuffers(5, sizes, cbs);
    ASSERT_TRUE(cbs[0] != 0 && cbs[1] != 0 && cbs[2] != 0 && cbs[3] != 0 && cbs[4] != 0);
    EXPECT_EQ("CSConstantBuffer-1-32", device.FindComputeConstantBuffer(cbs[1])->GetDebugName());
    const std::vector<uint8_t> values = Pattern(64);
    // Byte offsets into the 64 value bytes. Buffer 4 would need bytes 56 to 71, which is 8 past
    // the end.
    const UInt32 offsets[5] = {0, 16, 48, 0, 56};
    const int bindPoints[5] = {3, 5, -1, 14, 6};
    layer.calls.clear();
    // The mask has bits 0, 2, 3 and 4 set, leaving buffer 1 clean. Only buffer 0 is both dirty and
    // fully backed by values, so there is one Map. The three binds are slots 3, 5 and 6: a clean
    // buffer is still bound, and so is buffer 4 whose write was skipped.
    device.UpdateComputeConstantBuffers(5, cbs, 1u | 4u | 8u | 16u, values.size(), values.data(), sizes, offsets,
                                        bindPoints);
    EXPECT_EQ("Map Unmap CSSetConstantBuffers CSSetConstantBuffers CSSetConstantBuffers", layer.CallNames());
    ID3D11Buffer* first = device.FindComputeConstantBuffer(cbs[0]);
    EXPECT_EQ(0, std::memcmp(first->Bytes(0)->data(), values.data(), 16));
    EXPECT_EQ(first, context->ComputeConstantBuffer(3));
    EXPECT_EQ(device.FindComputeConstantBuffer(cbs[1]), context->ComputeConstantBuffer(5));

    // Inputs and outputs: a buffer read at 4, a buffer written at 1, a texture read at 6 with its
    // sampler at 2 while it is the bound target, a texture written at 3, a built-in sampler.
    device.CreateComputeBuffer(20, 4, 16, 0);
    // Flag 4 gives the random-write view a hidden counter, which the counter copy near the end of
    // this test reads.
    device.CreateComputeBuffer(21, 4, 16, 4);
    TestComputeTextures textures;
    textures.id = 77;
    // Makes the store report the texture as the current target, so the device has to move the
    // target away before binding it as an input.
    textures.boundAsTarget = true;
    D3D11_TEXTURE2D_DESC textureDesc = {4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                        D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, 0, 0};
    ID3D11Texture2D* texture = nullptr;
    ASSERT_EQ(S_OK, GetD3D11Device()->CreateTexture2D(&textureDesc, nullptr, &texture));
    ASSERT_EQ(S_OK, GetD3D11Device()->CreateShaderResourceView(texture, nullptr, &textures.shaderView));
    ASSERT_EQ(S_OK, GetD3D11Device()->CreateUnorderedAccessView(texture, nullptr, &textures.randomWriteView));
    device.SetComputeTextures(&textures);
    const GfxTextureId textureIDs[2] = {77, 0};
    // The low half is the texture slot and the high half the sampler slot: 2 << 16 | 6 reads at 6
    // and samples at 2. The second entry has 0xFFFF in the high half and texture ID 0; it must
    // leave slot 7 null and request no sampler.
    const int textureWords[2] = {int(2u << 16 | 6u), int(0xFFFFu << 16 | 7u)};
    // Packed the same way, with the sampler kind in the high half: kind 3 at slot 9.
    const unsigned builtin = 3u << 16 | 9u;
    const UInt32 inBuffer = 20;
    const int inSlot = 4;
    // The three output arrays run in parallel. The top bit of the word selects the texture ID over
    // the buffer handle, so entry 1 is texture 77 at slot 3. Entry 2 names buffer 55, which was
    // never created.
    const UInt32 outBuffers[3] = {21, 0, 55};
    const int outTextures[3] = {0, 77, 0};
    const UInt32 outWords[3] = {1, 0x80000000u | 3u, 2};
    layer.calls.clear();
    device.UpdateComputeResources(2, textureIDs, textureWords, 1, &builtin, 1, &inBuffer, &inSlot, 3, outBuffers,
                                  outTextures, outWords);
    // The target is replaced by the back buffer before the texture is read.
    const std::string calls = layer.CallNames();
    ASSERT_NE(std::string::npos, calls.find("OMSetRenderTargets"));
    // The order matters because Direct3D binds null in place of an input whose resource is still
    // bound for output.
    EXPECT_LT(calls.find("OMSetRenderTargets"), calls.find("CSSetShaderResources"));
    EXPECT_EQ(textures.shaderView, context->ComputeShaderResource(6));
    EXPECT_EQ(nullptr, context->ComputeShaderResource(7));  // texture ID 0
    EXPECT_EQ((std::vector<std::pair<int, int>>{{77, 2}}), textures.samplers);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{3, 9}}), textures.builtinSamplers);
    EXPECT_EQ(fixture.Record(20)->shaderView, context->ComputeShaderResource(4));
    EXPECT_EQ(fixture.Record(21)->randomWriteView, context->ComputeUnorderedAccessView(1));
    EXPECT_EQ(textures.randomWriteView, context->ComputeUnorderedAccessView(3));
    EXPECT_EQ(nullptr, context->ComputeUnorderedAccessView(2));  // handle without record
    // Bound with -1: the counter set before stays.
    for (const D3D11Call& call : layer.CallsNamed("CSSetUnorderedAccessViews"))
        EXPECT_EQ(-1, call.args.back());

    // Dispatch: the program with the group counts and what is bound, then eight empty slots.
    layer.calls.clear();
    // Emptying the slots afterwards lets the buffers just written be bound as inputs next, which
    // Direct3D refuses while they are still bound for writing.
    device.DispatchComputeProgram(program, 8, 4, 2);
    EXPECT_EQ("CSSetShader Dispatch CSSetUnorderedAccessViews", layer.CallNames());
    ASSERT_EQ(1u, layer.dispatches.size());
    const D3D11DispatchRecord& dispatch = layer.dispatches[0];
    EXPECT_EQ(device.FindComputeProgram(program), dispatch.shader);
    EXPECT_EQ((std::vector<UINT>{8, 4, 2}), (std::vector<UINT>{dispatch.x, dispatch.y, dispatch.z}));
    // The record keeps what was bound at the moment of the dispatch, so it still shows the view
    // although the context's slots are empty by now.
    EXPECT_EQ(fixture.Record(21)->randomWriteView, dispatch.unorderedAccessViews[1]);
    EXPECT_EQ(first, dispatch.constantBuffers[3]);
    for (UINT slot = 0; slot < 8; ++slot)
        EXPECT_EQ(nullptr, context->ComputeUnorderedAccessView(slot)) << slot;
    // Program 0 dispatches nothing, so the record count stays at 1.
    device.DispatchComputeProgram(0, 1, 1, 1);
    EXPECT_EQ(1u, layer.dispatches.size());

    // The counter of buffer 21 into the first word of buffer 20.
    const UINT initial = 9;
    ID3D11UnorderedAccessView* counterView = fixture.Record(21)->randomWriteView;
    // Binding with an initial count of 9 sets the hidden counter directly, so the test needs no
    // shader that would raise it.
    context->CSSetUnorderedAccessViews(0, 1, &counterView, &initial);
    device.CopyComputeBufferCount(21, 20, 0);
    device.CopyComputeBufferCount(20, 55, 0);  // no destination record: nothing
    std::vector<uint8_t> word(4);
    device.GetComputeBufferData(20, word.data(), 4);
    // The counter arrives as a 32-bit little-endian word, so 9 is the first byte.
    EXPECT_EQ((std::vector<uint8_t>{9, 0, 0, 0}), word);
    EXPECT_EQ(1, layer.CountCalls("CopyStructureCount"));

    // The store is a local object, so the device must drop its pointer before the views are
    // released and the object goes out of scope.
    device.SetComputeTextures(nullptr);
    textures.shaderView->Release();
    textures.randomWriteView->Release();
    texture->Release();
    device.DestroyComputeConstantBuffers(5, cbs);
    // Destroying also writes 0 over each handle in the caller's array, so a stale handle cannot be
    // used by accident.
    EXPECT_EQ((std::vector<UInt32>{0, 0, 0, 0, 0}), std::vector<UInt32>(cbs, cbs + 5));
    EXPECT_EQ(nullptr, device.FindComputeConstantBuffer(1));
    device.DestroyComputeProgram(program);
    EXPECT_EQ(0u, program);
    EXPECT_TRUE(layer.errors.empty());
}

// Direct draws are expected to work at both levels and indirect ones only at 11_0, where the
// argument buffer can be used.
TEST(D3D11Compute, ProceduralDrawsDirectAndIndirect)
{
    for (D3D_FEATURE_LEVEL level : {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_0})
    {
        ComputeDevice fixture(level);
        ASSERT_NE(nullptr, fixture.device);
        D3D11GfxDevice& device = *fixture.device;
        D3D11Layer& layer = fixture.env.layer;
        // An instance count of 1 becomes a plain Draw, while the 2 of the next line needs
        // DrawInstanced.
        device.DrawProcedural(kPrimitiveTriangles, 6, 1);
        device.DrawProcedural(kPrimitiveLines, 4, 2);
        ASSERT_EQ(2u, layer.draws.size());
        EXPECT_EQ("Draw", layer.draws[0].call);
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4, 5}), layer.draws[0].vertices);
        EXPECT_TRUE(layer.draws[0].streams.empty());  // no vertex buffer at slot 0
        EXPECT_EQ("DrawInstanced", layer.draws[1].call);
        EXPECT_EQ(2u, layer.draws[1].instanceCount);
        EXPECT_EQ(UINT(D3D11_PRIMITIVE_TOPOLOGY_LINELIST), layer.draws[1].topology);
        // Procedural vertices come from the shader's vertex index, so neither an input layout nor
        // a vertex stream may be left bound.
        EXPECT_EQ(nullptr, GetD3D11Context()->InputLayout());

        // Arguments (vertex count 3, 5 instances, start vertex 1, start instance 0) at offset 4.
        device.CreateComputeBuffer(30, 5, 4, 0x100);
        // The leading 0 is padding before the arguments. If the offset of 4 were ignored, the draw
        // would read a vertex count of 0. Read correctly, 3 vertices from start vertex 1 are 1, 2
        // and 3.
        const UInt32 arguments[5] = {0, 3, 5, 1, 0};
        device.SetComputeBufferData(30, arguments, sizeof(arguments));
        layer.calls.clear();
        device.DrawProceduralIndirect(kPrimitiveTriangles, 30, 4);
        device.DrawProceduralIndirect(kPrimitiveTriangles, 31, 4);  // no record
        if (level == D3D_FEATURE_LEVEL_11_0)
        {
            ASSERT_EQ(3u, layer.draws.size());
            EXPECT_EQ("DrawInstancedIndirect", layer.draws[2].call);
            EXPECT_EQ(5u, layer.draws[2].instanceCount);
            EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), layer.draws[2].vertices);
            EXPECT_EQ(1, layer.CountCalls("DrawInstancedIndirect"));
        }
        else
        {
            // At 10_0 the call has to end before it reaches the context. The log was cleared after
            // the upload, so even a state change would show here.
            EXPECT_EQ(2u, layer.draws.size());
            EXPECT_EQ("", layer.CallNames());
        }
        EXPECT_TRUE(layer.errors.empty());
    }
}

TEST(D3D11Compute, ComputeBuffersOnGraphicsStagesAndFromProgramParameters)
{
    ComputeDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D11GfxDevice& device = *fixture.device;
    ID3D11DeviceContext* context = GetD3D11Context();
    device.CreateComputeBuffer(40, 4, 4, 0);
    ID3D11ShaderResourceView* view = fixture.Record(40)->shaderView;
    // The context numbers its stages from 0 for the vertex stage, one below the ShaderType value,
    // hence stage - 1 in the checks.
    for (int stage = kShaderVertex; stage <= kShaderDomain; ++stage)
    {
        device.SetComputeBufferOnStage(ShaderType(stage), 3, 40);
        EXPECT_EQ(view, context->ShaderResource(stage - 1, 3)) << stage;
        // An unknown handle must overwrite the slot. If it were ignored, the view bound two lines
        // earlier would stay visible to the shader.
        device.SetComputeBufferOnStage(ShaderType(stage), 3, 41);  // no record: null
        EXPECT_EQ(nullptr, context->ShaderResource(stage - 1, 3)) << stage;
    }
    fixture.env.layer.calls.clear();
    // These two values lie just outside the real stages on either side, and neither may reach the
    // context.
    device.SetComputeBufferOnStage(kShaderNone, 3, 40);
    device.SetComputeBufferOnStage(kShaderTypeCount, 3, 40);
    EXPECT_EQ("", fixture.env.layer.CallNames());

    // The texture remembered at the stage and unit is forgotten: the same texture binds again.
    struct Binder : D3D11TextureBinder
    {
        int binds = 0;
        // Counts the requests that get through the device's own check for repeated textures;
        // returning true reports the bind as done.
        bool SetTexture(ShaderType, int, int, GfxTextureId, float) override { return ++binds, true; }
        void ForgetSamplers() override {}
    } binder;
    device.SetTextureBinder(&binder);
    device.SetTexture(kShaderVertex, 2, 2, 5, 2, 0.0f);
    // The same texture at the same stage and unit is dropped by the device, so the binder has seen
    // one request.
    device.SetTexture(kShaderVertex, 2, 2, 5, 2, 0.0f);
    EXPECT_EQ(1, binder.binds);
    // The buffer takes over slot 2, which the texture used. If the device still remembered the
    // texture there, the next SetTexture would be skipped and the shader would read the buffer.
    device.SetComputeBufferOnStage(kShaderVertex, 2, 40);
    device.SetTexture(kShaderVertex, 2, 2, 5, 2, 0.0f);
    EXPECT_EQ(2, binder.binds);
    // The binder is a local object, so the device lets go of it before the test ends.
    device.SetTextureBinder(nullptr);

    // A program's buffer parameter reads the handle word after its values and binds the buffer
    // at the parameter's slot of the program's stage; its constant buffer binds at its named slot.
    D3D11VertexShader vertex(EncodeTestProgramText("vs_4_0\n", BuildTestShader(kTestVertexProgram)).c_str());
    ASSERT_TRUE(vertex.IsSupported());
    GpuProgramParamList params;
    // 16 bytes bound at slot 4, the number the check on bindSlot expects below.
    const int cb = params.AddConstantBuffer("ComputeTestCB", 16, 4);
    params.AddVectorParam("_ComputeTestValue", 0, 4, cb);
    params.AddBufferParam("_ComputeTestBuffer", 6);
    device.SetConstantBufferInfo(FastPropertyName("ComputeTestCB").index, 16);
    // The layout follows the parameters: 16 bytes of constant buffer values, then one word for the
    // buffer parameter. The handle therefore sits at byte 16.
    std::vector<UInt8> packed(16 + 4, 0);
    const UInt32 handle = 40;
    std::memcpy(packed.data() + 16, &handle, 4);
    vertex.ApplyGpuProgram(params, packed.data());
    // Stage 0 is the vertex stage and 6 the slot given to AddBufferParam, so the handle was read
    // from the right place in the packed data.
    EXPECT_EQ(view, context->ShaderResource(0, 6));
    D3D11ConstantBufferSet& buffers = device.GetConstantBuffers();
    const int index = buffers.FindAndBind(FastPropertyName("ComputeTestCB").index, -1, -1, 16);
    ASSERT_GE(index, 0);
    EXPECT_EQ(4, buffers.GetBuffer(index).bindSlot[kShaderVertex]);
    // The current signature is not held by the fixture, so it is cleared here while the vertex
    // program still exists.
    SetCurrentInputSignature(nullptr);
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}

TEST(D3D11Compute, KernelTexturesAndRandomWriteTargetsComeFromTheDevicesStores)
{
    ComputeDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    // Provides the back buffer that the null surface reference stands for in the SetRenderTargets
    // calls below.
    ASSERT_TRUE(fixture.env.SetupResolution(16, 16, 1));
    D3D11GfxDevice& device = *fixture.device;
    ID3D11DeviceContext* context = GetD3D11Context();
    // A texture entry with both views (the caller keeps them, as render surfaces do).
    D3D11_TEXTURE2D_DESC desc = {4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                 D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, 0, 0};
    ID3D11Texture2D* texture = nullptr;
    ID3D11ShaderResourceView* shaderView = nullptr;
    ID3D11UnorderedAccessView* randomWriteView = nullptr;
    ASSERT_EQ(S_OK, GetD3D11Device()->CreateTexture2D(&desc, nullptr, &texture));
    ASSERT_EQ(S_OK, GetD3D11Device()->CreateShaderResourceView(texture, nullptr, &shaderView));
    ASSERT_EQ(S_OK, GetD3D11Device()->CreateUnorderedAccessView(texture, nullptr, &randomWriteView));
    TexturesD3D11& store = device.GetTextures();
    // The device's own store is used, since no other one was set with SetComputeTextures. The test
    // keeps its references to the texture and views and releases them itself at the end.
    store.AddTexture(90, texture, shaderView, randomWriteView, false);
    store.SetTextureParams(90, 1, 1, 1, false);

    // Read at slot 2 with its sampler at 1, a built-in sampler of kind 2 at 5, written at 0.
    const GfxTextureId id = 90;
    // Sampler slot 1 in the high half and texture slot 2 in the low half.
    const int word = int(1u << 16 | 2u);
    const unsigned builtin = 2u << 16 | 5u;
    // The top bit alone means a texture at slot 0, so the buffer handle of 0 beside it is not
    // used.
    const UInt32 noBuffer = 0, outWord = 0x80000000u;
    const int outTexture = 90;
    device.UpdateComputeResources(1, &id, &word, 1, &builtin, 0, nullptr, nullptr, 1, &noBuffer, &outTexture, &outWord);
    EXPECT_EQ(shaderView, context->ComputeShaderResource(2));
    // Checked first because the comparison below would also hold if both sides were null.
    ASSERT_NE(nullptr, context->ComputeSampler(1));
    EXPECT_EQ(store.GetSampler(store.GetTextureEntry(90)->sampler), context->ComputeSampler(1));
    EXPECT_EQ(store.GetBuiltinSampler(2), context->ComputeSampler(5));
    EXPECT_EQ(randomWriteView, context->ComputeUnorderedAccessView(0));

    // A compute buffer as the random-write target at slot 1, bound past the back buffer's target.
    device.CreateComputeBuffer(60, 4, 4, 0);
    // Slot 1 is the first one free: Direct3D numbers random-write slots on the output stage
    // together with the colour targets, and the back buffer takes slot 0.
    device.SetRandomWriteTargetBuffer(1, 60);
    RenderSurfaceRef backBuffer = nullptr;
    // The view is checked only after this call, since the random-write targets are bound together
    // with the render targets.
    device.SetRenderTargets(1, &backBuffer, nullptr, -1);
    EXPECT_EQ(fixture.Record(60)->randomWriteView, context->RandomWriteView(1));
    device.ClearRandomWriteTargets();
    // The targets are set again after the clear so that the now empty list is applied to the
    // context.
    device.SetRenderTargets(1, &backBuffer, nullptr, -1);
    EXPECT_EQ(nullptr, context->RandomWriteView(1));

    // Everything is unbound before the store entry and the objects go away, so the context is left
    // with no reference to them.
    context->ClearState();
    store.RemoveTexture(90);
    randomWriteView->Release();
    shaderView->Release();
    texture->Release();
}
