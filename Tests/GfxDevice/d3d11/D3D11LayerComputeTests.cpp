// The Direct3D 11 layer's compute stage: random-write views checked against their resources,
// compute shaders by feature level, dispatches recording what is bound, the hidden counter set by
// a bind and copied out, indirect draws reading their arguments, and references held until the
// state is cleared.
#include <cstring>
#include <gtest/gtest.h>
#include "Platform/D3D11/D3D11Layer.h"
#include "Platform/D3D11/D3D11Shaders.h"
#include "Platform/D3D11/D3D11UnorderedAccessView.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/Utilities/CommandLineArgumentStore.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/GfxDevice/d3d11/ShaderContainerTestSupport.h"

namespace
{
struct LayerComputeDevice
{
    D3D11TestEnvironment env;
    bool ready = false;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    // The hardware has exactly the one given level. The switch puts 10_0 at the head of the
    // requested list, but hardware with just 11_0 does not match it and gets 11_0 from the
    // defaults.
    explicit LayerComputeDevice(D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0)
    {
        static const char* const kForced[] = {"player", "-force-feature-level-10-0"};
        SetCommandLineArguments(2, kForced);
        env.layer.hardwareLevels = {level};
        ready = InitializeD3D11();
        SetCommandLineArguments(0, nullptr);
        device = GetD3D11Device();
        context = GetD3D11Context();
    }
    ~LayerComputeDevice()
    {
        ShutdownD3D11();
        CleanupD3D11();
    }
    // The caller owns the returned reference and releases it. EXPECT is used because ASSERT needs
    // a function that returns void; a failed creation is reported and the pointer is returned as
    // it is.
    ID3D11Buffer* Buffer(UINT bytes, UINT bind, UINT misc, UINT stride)
    {
        D3D11_BUFFER_DESC desc = {bytes, D3D11_USAGE_DEFAULT, bind, 0, misc, stride};
        ID3D11Buffer* buffer = nullptr;
        EXPECT_EQ(S_OK, device->CreateBuffer(&desc, nullptr, &buffer));
        return buffer;
    }
};

const UINT kShaderAndRandomWrite = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS;


D3D11_UNORDERED_ACCESS_VIEW_DESC BufferView(DXGI_FORMAT format, UINT first, UINT count, UINT flags)
{
    D3D11_UNORDERED_ACCESS_VIEW_DESC desc = {};
    desc.Format = format;
    desc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    desc.Buffer = {first, count, flags};
    return desc;
}
}  // namespace

TEST(D3D11LayerCompute, RandomWriteViewsAreCheckedAgainstTheirResource)
{
    LayerComputeDevice fixture;
    ASSERT_TRUE(fixture.ready);
    // 10 structures of 12 bytes; a typed buffer of 16 R32_UINT elements.
    ID3D11Buffer* structured = fixture.Buffer(120, kShaderAndRandomWrite, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 12);
    ID3D11Buffer* typed = fixture.Buffer(64, kShaderAndRandomWrite, 0, 0);
    ID3D11Buffer* readOnly = fixture.Buffer(120, D3D11_BIND_SHADER_RESOURCE, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 12);
    D3D11_TEXTURE2D_DESC textureDesc = {8, 8, 3, 2, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                        kShaderAndRandomWrite, 0, 0};
    ID3D11Texture2D* array = nullptr;
    ASSERT_EQ(S_OK, fixture.device->CreateTexture2D(&textureDesc, nullptr, &array));
    textureDesc.ArraySize = 1;
    ID3D11Texture2D* single = nullptr;
    ASSERT_EQ(S_OK, fixture.device->CreateTexture2D(&textureDesc, nullptr, &single));

    D3D11_UNORDERED_ACCESS_VIEW_DESC mip2 = {}, mip3 = {}, slices = {}, pastSlices = {}, arrayAs2D = {};
    mip2.ViewDimension = mip3.ViewDimension = arrayAs2D.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
    // Three mips are numbered 0 to 2, so mip 2 is the last one and mip 3 is past the end.
    mip2.Texture2D.MipSlice = 2;
    mip3.Texture2D.MipSlice = 3;
    slices.ViewDimension = pastSlices.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2DARRAY;
    // The values are mip, first slice and slice count. {2, 1, 1} is the last slice of two; {0, 1,
    // 2} would cover slices 1 and 2, and slice 2 does not exist.
    slices.Texture2DArray = {2, 1, 1};
    pastSlices.Texture2DArray = {0, 1, 2};
    // The limits follow from the sizes. 120 bytes are 10 structures of 12, so first 4 with count 6
    // fits and with count 7 does not. The same bytes are 30 raw words, so 31 fails. 64 bytes are
    // 16 elements of R32_UINT, so 17 fails. Append and counter flags exclude each other, and the
    // typed buffer cannot have a counter.
    const struct
    {
        ID3D11Resource* resource;
        D3D11_UNORDERED_ACCESS_VIEW_DESC desc;
        HRESULT result;
    } kCases[] = {
        {structured, BufferView(DXGI_FORMAT_UNKNOWN, 0, 10, 0), S_OK},
        {structured, BufferView(DXGI_FORMAT_UNKNOWN, 4, 6, D3D11_BUFFER_UAV_FLAG_APPEND), S_OK},
        {structured, BufferView(DXGI_FORMAT_UNKNOWN, 4, 7, 0), E_INVALIDARG},  // past the tenth structure
        {structured, BufferView(DXGI_FORMAT_UNKNOWN, 0, 0, 0), E_INVALIDARG},
        {structured, BufferView(DXGI_FORMAT_R32_UINT, 0, 10, 0), E_INVALIDARG},  // structured views are untyped
        {structured, BufferView(DXGI_FORMAT_R32_TYPELESS, 0, 30, D3D11_BUFFER_UAV_FLAG_RAW), S_OK},
        {structured, BufferView(DXGI_FORMAT_R32_TYPELESS, 0, 31, D3D11_BUFFER_UAV_FLAG_RAW), E_INVALIDARG},
        {structured, BufferView(DXGI_FORMAT_R32_UINT, 0, 30, D3D11_BUFFER_UAV_FLAG_RAW), E_INVALIDARG},
        {structured, BufferView(DXGI_FORMAT_UNKNOWN, 0, 10, D3D11_BUFFER_UAV_FLAG_APPEND | D3D11_BUFFER_UAV_FLAG_COUNTER),
         E_INVALIDARG},
        {typed, BufferView(DXGI_FORMAT_R32_UINT, 0, 16, 0), S_OK},
        {typed, BufferView(DXGI_FORMAT_R32_UINT, 0, 17, 0), E_INVALIDARG},
        {typed, BufferView(DXGI_FORMAT_R32_UINT, 0, 16, D3D11_BUFFER_UAV_FLAG_COUNTER), E_INVALIDARG},
        {readOnly, BufferView(DXGI_FORMAT_UNKNOWN, 0, 10, 0), E_INVALIDARG},  // no random-write bind flag
        {single, mip2, S_OK},
        {single, mip3, E_INVALIDARG},
        {single, BufferView(DXGI_FORMAT_UNKNOWN, 0, 1, 0), E_INVALIDARG},  // a buffer view of a texture
        {typed, mip2, E_INVALIDARG},
        {array, slices, S_OK},
        {array, pastSlices, E_INVALIDARG},
        {array, arrayAs2D, E_INVALIDARG},
    };
    for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i)
    {
        ID3D11UnorderedAccessView* view = nullptr;
        EXPECT_EQ(kCases[i].result, fixture.device->CreateUnorderedAccessView(kCases[i].resource, &kCases[i].desc, &view))
            << "case " << i;
        EXPECT_EQ(kCases[i].result == S_OK, view != nullptr) << "case " << i;
        if (view == nullptr)
            continue;
        ID3D11Resource* resource = nullptr;
        // GetResource adds a reference, so it is released after the comparison; otherwise the
        // resource would outlive the releases at the end of the test.
        view->GetResource(&resource);
        EXPECT_EQ(kCases[i].resource, resource);
        resource->Release();
        D3D11_UNORDERED_ACCESS_VIEW_DESC kept;
        view->GetDesc(&kept);
        // A texture view of format UNKNOWN takes the texture's.
        EXPECT_EQ(kCases[i].resource->IsBuffer() ? kCases[i].desc.Format : DXGI_FORMAT_R8G8B8A8_UNORM, kept.Format);
        // The buffer and texture ranges share a union, so comparing the three words of Buffer
        // checks the texture cases too.
        EXPECT_EQ(0, std::memcmp(&kCases[i].desc.Buffer, &kept.Buffer, sizeof(kept.Buffer))) << "case " << i;
        view->Release();
    }
    // The record: resource, format, dimension, the range's three words and the new view.
    const D3D11Call append = fixture.env.layer.CallsNamed("CreateUnorderedAccessView").at(1);
    // Index 1 is the second case, the append view: format 0 (UNKNOWN), dimension 1 (buffer), first
    // 4, count 6, flag 2 (append). The seventh value is the new view, which is already released by
    // now, so just six are compared.
    ASSERT_EQ(7u, append.args.size());
    EXPECT_EQ((std::vector<int64_t>{int64_t(reinterpret_cast<intptr_t>(structured)), 0, 1, 4, 6, 2}),
              std::vector<int64_t>(append.args.begin(), append.args.begin() + 6));
    // Without a description: every element of the buffer.
    ID3D11UnorderedAccessView* whole = nullptr;
    ASSERT_EQ(S_OK, fixture.device->CreateUnorderedAccessView(structured, nullptr, &whole));
    D3D11_UNORDERED_ACCESS_VIEW_DESC wholeDesc;
    whole->GetDesc(&wholeDesc);
    EXPECT_EQ(D3D11_UAV_DIMENSION_BUFFER, wholeDesc.ViewDimension);
    // The count is derived from the buffer: 120 / 12 = 10.
    EXPECT_EQ(10u, wholeDesc.Buffer.NumElements);
    whole->Release();
    for (ID3D11DeviceChild* object : std::initializer_list<ID3D11DeviceChild*>{structured, typed, readOnly, array, single})
        object->Release();
    // A refused description is reported by its E_INVALIDARG result alone; the layer's error list
    // stays empty.
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}

TEST(D3D11LayerCompute, ComputeShadersNeedLevel11AndTheirOwnStage)
{
    // 5 selects a compute program and 0 a pixel program.
    const TestBytes compute = MakeTestReturnOnlyContainer(5), pixel = MakeTestReturnOnlyContainer(0);
    for (D3D_FEATURE_LEVEL level : {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_0})
    {
        LayerComputeDevice fixture(level);
        ASSERT_TRUE(fixture.ready);
        ID3D11ComputeShader* shader = nullptr;
        const HRESULT expected = level == D3D_FEATURE_LEVEL_11_0 ? S_OK : E_INVALIDARG;
        EXPECT_EQ(expected, fixture.device->CreateComputeShader(compute.data(), compute.size(), nullptr, &shader));
        if (shader != nullptr)
        {
            EXPECT_EQ(kD3D11LayerComputeStage, shader->Stage());
            EXPECT_EQ(compute, shader->Bytecode());
            shader->Release();
        }
        // The pixel program is refused at both levels; on 11_0 this is due to its stage alone,
        // since compute shaders can be created there. The out pointer stays null.
        ID3D11ComputeShader* wrong = nullptr;
        EXPECT_EQ(E_INVALIDARG, fixture.device->CreateComputeShader(pixel.data(), pixel.size(), nullptr, &wrong));
        EXPECT_EQ(nullptr, wrong);
    }
}

TEST(D3D11LayerCompute, DispatchesCountersAndIndirectDrawsUseWhatIsBound)
{
    LayerComputeDevice fixture;
    ASSERT_TRUE(fixture.ready);
    D3D11Layer& layer = fixture.env.layer;
    ID3D11DeviceContext* context = fixture.context;
    // Taken once the device exists, so it covers the fixture's own objects; the test has to come
    // back to this number at the end.
    const int liveBefore = layer.liveObjects;
    const TestBytes bytes = MakeTestReturnOnlyContainer(5);
    ID3D11ComputeShader* shader = nullptr;
    ASSERT_EQ(S_OK, fixture.device->CreateComputeShader(bytes.data(), bytes.size(), nullptr, &shader));
    ID3D11Buffer* structured = fixture.Buffer(64, kShaderAndRandomWrite, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 16);
    ID3D11UnorderedAccessView* counter = nullptr;
    // Four structures of 16 bytes fill the 64-byte buffer. The flag gives the view its hidden
    // counter, which is read with CopyStructureCount and not from the buffer's own bytes.
    D3D11_UNORDERED_ACCESS_VIEW_DESC counterDesc = BufferView(DXGI_FORMAT_UNKNOWN, 0, 4, D3D11_BUFFER_UAV_FLAG_COUNTER);
    ASSERT_EQ(S_OK, fixture.device->CreateUnorderedAccessView(structured, &counterDesc, &counter));
    D3D11_BUFFER_DESC constantDesc = {16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    ID3D11Buffer* constants = nullptr;
    ASSERT_EQ(S_OK, fixture.device->CreateBuffer(&constantDesc, nullptr, &constants));
    ID3D11Buffer* arguments = fixture.Buffer(32, D3D11_BIND_SHADER_RESOURCE, D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS, 0);

    context->CSSetShader(shader, nullptr, 0);
    context->CSSetConstantBuffers(3, 1, &constants);
    const UINT initial = 7;
    // A value other than -1 passed with the bind sets the counter, here to 7. The dispatch record
    // must later show this view in slot 5 and the constants in slot 3, with view slot 4 still
    // null.
    context->CSSetUnorderedAccessViews(5, 1, &counter, &initial);
    EXPECT_EQ(7u, counter->HiddenCounter());
    const UINT keep = UINT(-1);
    context->CSSetUnorderedAccessViews(5, 1, &counter, &keep);  // -1 keeps the counter
    context->Dispatch(4, 2, 1);
    ASSERT_EQ(1u, layer.dispatches.size());
    const D3D11DispatchRecord& dispatch = layer.dispatches[0];
    EXPECT_EQ((std::vector<UINT>{4, 2, 1}), (std::vector<UINT>{dispatch.x, dispatch.y, dispatch.z}));
    EXPECT_EQ(shader, dispatch.shader);
    EXPECT_EQ(constants, dispatch.constantBuffers[3]);
    EXPECT_EQ(counter, dispatch.unorderedAccessViews[5]);
    EXPECT_EQ(nullptr, dispatch.unorderedAccessViews[4]);

    // The counter goes into four bytes of the arguments (the instance count), which the
    // indirect draw reads with the three words it finds around it.
    const uint32_t words[8] = {0, 0, 0, 0, 6, 0xFFFF, 2, 0};
    // The four argument words start at byte 16: 6 vertices, the instance count, start vertex 2 and
    // start instance 0. Byte 20 is the instance count, so the copy replaces 0xFFFF with 7. The
    // draw then reads vertices 2 to 7 for 7 instances.
    std::memcpy(arguments->Bytes(0)->data(), words, sizeof(words));
    context->CopyStructureCount(arguments, 20, counter);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->DrawInstancedIndirect(arguments, 16);
    ASSERT_EQ(1u, layer.draws.size());
    EXPECT_EQ("DrawInstancedIndirect", layer.draws[0].call);
    EXPECT_EQ(7u, layer.draws[0].instanceCount);
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 4, 5, 6, 7}), layer.draws[0].vertices);
    EXPECT_TRUE(layer.errors.empty());

    // Misuse: a counter copy from a view without one or misaligned, an indirect draw from a
    // buffer without the arguments flag or past its end, a dispatch without a shader.
    ID3D11UnorderedAccessView* plain = nullptr;
    D3D11_UNORDERED_ACCESS_VIEW_DESC plainDesc = BufferView(DXGI_FORMAT_UNKNOWN, 0, 4, 0);
    ASSERT_EQ(S_OK, fixture.device->CreateUnorderedAccessView(structured, &plainDesc, &plain));
    // Six calls, six errors. Offset 2 is not a multiple of 4; a copy at 29 is misaligned too and
    // would end at 33 in a 32-byte buffer; a draw at 20 needs 16 bytes and would end at 36. The
    // structured buffer lacks the indirect-arguments flag, and the null CSSetShader leaves the
    // dispatch without a shader.
    context->CopyStructureCount(arguments, 0, plain);
    context->CopyStructureCount(arguments, 2, counter);
    context->CopyStructureCount(arguments, 29, counter);
    context->DrawInstancedIndirect(structured, 0);
    context->DrawInstancedIndirect(arguments, 20);
    context->CSSetShader(nullptr, nullptr, 0);
    context->Dispatch(1, 1, 1);
    EXPECT_EQ(6u, layer.errors.size());
    EXPECT_EQ(1u, layer.draws.size());
    // 20 bytes are words 0 to 4, which the refused copies at 0 and 2 must leave alone. Word 5 is
    // not compared because it holds the 7 copied earlier.
    EXPECT_EQ(0, std::memcmp(arguments->Bytes(0)->data(), words, 20));

    // The context holds what it binds until ClearState.
    for (ID3D11DeviceChild* object : std::initializer_list<ID3D11DeviceChild*>{shader, counter, plain, constants, arguments, structured})
        object->Release();
    // The test's references are gone, but the context still holds the bound counter view and
    // constant buffer, so more objects are alive than at the start. The shader was already unbound
    // before the last dispatch.
    EXPECT_LT(liveBefore, layer.liveObjects);
    context->ClearState();
    // ClearState dropped the last references, and with the counter view gone its structured buffer
    // could go too.
    EXPECT_EQ(liveBefore, layer.liveObjects);
    EXPECT_EQ(nullptr, context->ComputeUnorderedAccessView(5));
    layer.errors.clear();
}
