// A compute kernel bound and dispatched from C# on the Direct3D 11 device at 11_0: its program,
// constant buffer, texture (from the device's texture store), input and output buffers and group
// counts reach the recording layer.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>
#include "Platform/D3D11/D3D11Layer.h"
#include "Platform/Win32/Modules.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/D3D11Resolution.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3d11/TexturesD3D11.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d11/ShaderContainerTestSupport.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Mono/ComputeTestResources.h"

namespace
{
class ComputeBindingsD3D11Test : public BindingCallTest
{
protected:
    ComputeBindingsD3D11Test() : BindingCallTest("ComputeCalls"), m_SavedCaps(gGraphicsCaps) {}
    ~ComputeBindingsD3D11Test() override { gGraphicsCaps = m_SavedCaps; }

private:
    GraphicsCaps m_SavedCaps;
};

// The Direct3D 11 device over its recording layer at 11_0, current while alive, with one texture
// entered in its texture store.
struct D3D11ComputeScope
{
    D3D11ComputeScope()
    {
        ResetD3D11Layer();
        ResetD3D11Context();
        SetModuleNameMap(m_Map, 2);
        device = static_cast<D3D11GfxDevice*>(CreateD3D11GfxDevice());
        if (device == nullptr)
            return;
        current.reset(new ScopedGfxDevice(device));
    }
    ~D3D11ComputeScope()
    {
        if (view != nullptr)
        {
            if (device != nullptr)
                device->GetTextures().RemoveTexture(texture);
            view->Release();
            apiTexture->Release();
        }
        current.reset();
        if (device != nullptr)
            VORNA_DELETE(device, kMemGfxDevice);
        EXPECT_EQ(0, GetD3D11Layer().liveObjects);
        EXPECT_TRUE(GetD3D11Layer().errors.empty());
        SetModuleNameMap(nullptr, 0);
        ResetD3D11Context();
        ResetD3D11Layer();
    }

    ModuleMapEntry m_Map[2] = {MakeD3D11ModuleEntry(true), {"d3d9.dll", nullptr, nullptr, 0, nullptr, nullptr}};
    D3D11GfxDevice* device = nullptr;
    std::unique_ptr<ScopedGfxDevice> current;
    GfxTextureId texture = 0;
    ID3D11Texture2D* apiTexture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
};

TEST_F(ComputeBindingsD3D11Test, AKernelDispatchedAt11_0ReachesTheLayerWithItsResources)
{
    D3D11ComputeScope d3d11;
    ASSERT_NE(nullptr, d3d11.device);
    ASSERT_TRUE(gGraphicsCaps.hasComputeShader);
    D3D11Layer& layer = GetD3D11Layer();
    // Kernel "Main": constant buffer "Globals" at 1, texture "Tex" at 3, "Data" read at 2,
    // "Out" written at 4; its program is a compute container the layer accepts.
    ComputeShader* shader = CreateObjectFromCode<ComputeShader>();
    ComputeShaderKernel kernel;
    kernel.name.Init("Main");
    kernel.cbs.push_back(ComputeTestResource("Globals", 1));
    kernel.textures.push_back(ComputeTestResource("Tex", 3));
    kernel.inBuffers.push_back(ComputeTestResource("Data", 2));
    kernel.outBuffers.push_back(ComputeTestResource("Out", 4));
    const TestBytes code = MakeTestReturnOnlyContainer(5);
    kernel.code.assign(code.begin(), code.end());
    shader->GetKernels().push_back(kernel);
    ComputeShaderCB cb;
    cb.name.Init("Globals");
    cb.byteSize = 16;
    ComputeShaderParam inside;
    inside.name.Init("Inside");
    inside.offset = 0;
    cb.params.push_back(inside);
    shader->GetConstantBuffers().push_back(cb);
    shader->CreateRuntimeData();
    const int* bindings = shader->GetKernelBindings(0);
    ID3D11ComputeShader* program = d3d11.device->FindComputeProgram(UInt32(bindings[ComputeShader::kProgram]));
    ASSERT_NE(nullptr, program);

    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    d3d11.texture = texture->GetTextureID();
    D3D11_TEXTURE2D_DESC desc = {2, 2, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                 D3D11_BIND_SHADER_RESOURCE, 0, 0};
    ASSERT_EQ(S_OK, GetD3D11Device()->CreateTexture2D(&desc, nullptr, &d3d11.apiTexture));
    ASSERT_EQ(S_OK, GetD3D11Device()->CreateShaderResourceView(d3d11.apiTexture, nullptr, &d3d11.view));
    d3d11.device->GetTextures().AddTexture(d3d11.texture, d3d11.apiTexture, d3d11.view, nullptr, false);

    void* arguments[] = { Wrap(shader), Wrap(texture) };
    EXPECT_EQ(Call("DispatchWithResources", arguments), "done");
    ASSERT_EQ(1u, layer.dispatches.size());
    const D3D11DispatchRecord& dispatch = layer.dispatches[0];
    EXPECT_EQ(program, dispatch.shader);
    EXPECT_EQ((std::vector<UINT>{ 5, 6, 7 }), (std::vector<UINT>{ dispatch.x, dispatch.y, dispatch.z }));
    const D3D11ComputeBufferRecord* input = d3d11.device->GetComputeBuffers().Find(UInt32(bindings[ComputeShader::kInBuffers]));
    const D3D11ComputeBufferRecord* output = d3d11.device->GetComputeBuffers().Find(UInt32(bindings[ComputeShader::kOutBuffers]));
    ASSERT_TRUE(input != nullptr && output != nullptr);
    EXPECT_EQ(input->shaderView, dispatch.shaderResources[2]);
    EXPECT_EQ(output->randomWriteView, dispatch.unorderedAccessViews[4]);
    EXPECT_EQ(d3d11.view, dispatch.shaderResources[3]);
    // The input's bytes are the script's ints; the constant buffer holds the script's vector.
    const std::vector<uint8_t>& data = *input->buffer->Bytes(0);
    int ints[4] = {};
    std::memcpy(ints, data.data(), sizeof(ints));
    EXPECT_EQ((std::vector<int>{ 10, 20, 30, 40 }), std::vector<int>(ints, ints + 4));
    ID3D11Buffer* constants = static_cast<ID3D11Buffer*>(const_cast<void*>(dispatch.constantBuffers[1]));
    ASSERT_NE(nullptr, constants);
    float vector[4] = {};
    std::memcpy(vector, constants->Bytes(0)->data(), sizeof(vector));
    EXPECT_EQ((std::vector<float>{ 1, 2, 3, 4 }), std::vector<float>(vector, vector + 4));
    EXPECT_EQ(nullptr, GetD3D11Context()->ComputeUnorderedAccessView(4));

    EXPECT_EQ(Call("ReleaseDispatchBuffers", nullptr), "done");
    EXPECT_EQ(0u, d3d11.device->GetComputeBuffers().Count());
    // The shader gives its program and constant buffer back to this device; the entry leaves the
    // store before the texture goes (the test owns its objects).
    DestroyObjectImmediate(shader);
    d3d11.device->GetTextures().RemoveTexture(d3d11.texture);
    DestroyObjectImmediate(texture);
}
}  // namespace
