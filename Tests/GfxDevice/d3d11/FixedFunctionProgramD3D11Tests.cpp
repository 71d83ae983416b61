// The Direct3D 11 device's generated pairs over the recording layer: one per record, their
// constants and matrices written into their buffers, the stage limit, and immediate mode drawn
// through them (the ring, uncoloured batches; the shared contract's maker).
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/FixedFunctionProgramD3D11.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexStage.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/GfxDevice/d3d11/ShaderContainerTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace ffprogram
{
struct PairDevice
{
    D3D11TestEnvironment env;
    D3D11GfxDevice* device = env.CreateDevice();
    ScopedGfxDevice current{device};
    PairDevice()
    {
        if (device != nullptr)
            device->InvalidateState();
    }
};

struct BindEverything : D3D11TextureBinder
{
    bool SetTexture(ShaderType, int, int, GfxTextureId, float) override { return true; }
    void ForgetSamplers() override {}
};

int Builtin(const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
    return index;
}

std::vector<float> Floats(const D3D11ConstantBufferSet::Buffer& buffer, int offset, int count)
{
    std::vector<float> values(static_cast<size_t>(count));
    std::memcpy(values.data(), buffer.data + offset, size_t(count) * 4);
    return values;
}

const D3D11ConstantBufferSet::Buffer* FindBuffer(D3D11ConstantBufferSet& buffers, const char* name, int size)
{
    const int index = buffers.FindAndBind(FastPropertyName(name).index, kShaderVertex, -1, size);
    return index < 0 ? nullptr : &buffers.GetBuffer(index);
}

D3D11FixedFunctionState OneStageRecord()
{
    D3D11FixedFunctionState state;
    std::memset(&state, 0, sizeof(state));
    state.stageCount = 1;
    // Texture times the stage constant; the alpha from the texture.
    state.colorCombiners[0] = 0x01010102;
    state.alphaCombiners[0] = 0x01050004;
    state.alphaTest = 5;
    state.fogMode = 1;
    state.noVertexColor = 1;
    state.lighting = 1;
    state.lightCount = 1;
    return state;
}

TEST(D3D11FixedFunctionProgram, OnePairPerRecordWhoseApplyWritesEachSidesBuiltins)
{
    PairDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D11GfxDevice& device = *fixture.device;
    const D3D11FixedFunctionState state = OneStageRecord();
    const size_t before = device.GetFixedFunctionProgramCount();
    D3D11FixedFunctionProgram& pair = device.GetFixedFunctionProgram(state);
    EXPECT_EQ(before + 1, device.GetFixedFunctionProgramCount());
    ASSERT_NE(nullptr, pair.GetVertexShader());
    ASSERT_NE(nullptr, pair.GetPixelShader());
    EXPECT_EQ(0u, pair.GetVertexShader()->GetDebugName().find("FixedFunctionVS-"));
    EXPECT_EQ("FixedFunctionPS-" + std::to_string(pair.GetPixelShader()->Bytecode().size()),
              pair.GetPixelShader()->GetDebugName());
    // The layer accepted both containers; the signature has no colour (the constant replaces it).
    EXPECT_TRUE(TestChecksumMatches(pair.GetVertexShader()->Bytecode()));
    ASSERT_NE(nullptr, pair.GetInputSignature());
    EXPECT_NE(nullptr, GetD3D11InputLayouts().GetImmediateInputLayout(pair.GetInputSignature()));

    // The same record, or one differing only in a combiner at or above its stage count: the
    // same pair. Another stage count: another pair.
    D3D11FixedFunctionState above = state;
    above.colorCombiners[1] = 0x02020202;
    above.alphaCombiners[3] = 0x01000000;
    EXPECT_EQ(&pair, &device.GetFixedFunctionProgram(above));
    EXPECT_EQ(before + 1, device.GetFixedFunctionProgramCount());
    D3D11FixedFunctionState two = above;
    two.stageCount = 2;
    EXPECT_NE(&pair, &device.GetFixedFunctionProgram(two));
    EXPECT_EQ(before + 2, device.GetFixedFunctionProgramCount());

    // Apply: each side's built-ins at their offsets, the buffers bound at slot 0.
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    values.SetVectorParam(Builtin("_glesFFColor"), 0.1f, 0.2f, 0.3f, 0.4f);
    values.SetVectorParam(Builtin("vorna_LightColor0"), 0.9f, 0.8f, 0.7f, 1.0f);
    values.SetVectorParam(Builtin("_glesTextureEnvColor0"), 0.5f, 0.25f, 0.125f, 1.0f);
    values.SetVectorParam(Builtin("_glesAlphaTestReference"), 0.75f, 0.75f, 0.75f, 0.75f);
    values.SetVectorParam(Builtin("_glesFogColor"), 0.3f, 0.6f, 0.9f, 1.0f);
    values.SetVectorParam(Builtin("_glesFogParams"), 1.0f, 2.0f, 3.0f, 4.0f);
    D3D11ConstantBufferSet& buffers = device.GetConstantBuffers();
    SetCurrentInputSignature(nullptr);
    pair.ApplyFixedFunctionProgram(values, buffers);
    EXPECT_EQ(pair.GetInputSignature(), GetCurrentInputSignature());
    const D3D11ConstantBufferSet::Buffer* vertex = FindBuffer(buffers, "VornaFFVertex", 1264);
    const D3D11ConstantBufferSet::Buffer* pixel = FindBuffer(buffers, "VornaFFPixel", 160);
    ASSERT_NE(nullptr, vertex);
    ASSERT_NE(nullptr, pixel);
    EXPECT_EQ(0, vertex->bindSlot[kShaderVertex]);
    EXPECT_EQ(0, pixel->bindSlot[kShaderFragment]);
    EXPECT_EQ((std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}), Floats(*vertex, 128, 4));
    EXPECT_EQ((std::vector<float>{0.9f, 0.8f, 0.7f, 1.0f}), Floats(*vertex, 160, 4));
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}), Floats(*vertex, 992, 4));
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f}), Floats(*pixel, 0, 4));
    // The reference is 4 bytes: the rest of its register stays as it was (zero).
    EXPECT_EQ((std::vector<float>{0.75f, 0.0f, 0.0f, 0.0f}), Floats(*pixel, 128, 4));
    EXPECT_EQ((std::vector<float>{0.3f, 0.6f, 0.9f, 1.0f}), Floats(*pixel, 144, 4));
}

TEST(D3D11FixedFunctionProgram, DrawsUseTheRecordsPairAndItsMatricesUpToStageSeven)
{
    PairDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D11GfxDevice& device = *fixture.device;
    BindEverything binder;
    device.SetTextureBinder(&binder);
    // World translated by (1, 2, 3), view and projection identity.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    device.SetViewMatrix(identity);
    device.SetProjectionMatrix(identity);
    device.SetWorldMatrix(world);
    // A texture on unit 5 makes six stages; its matrix lies after the 1008 bytes of the layout.
    device.SetTexture(kShaderFragment, 5, 5, GfxTextureId(7), kTexDim2D, 0.0f);
    const float matrix[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0.5f, 0.25f, 0, 1};
    device.SetTextureTransform(5, kTexDim2D, 0, false, matrix);
    EXPECT_EQ(6, device.GetFixedFunctionState().stageCount);
    device.BeforeDrawCall(false);
    const size_t pairs = device.GetFixedFunctionProgramCount();
    const D3D11FixedFunctionProgram& pair = device.GetFixedFunctionProgram(device.GetFixedFunctionState());
    EXPECT_EQ(pairs, device.GetFixedFunctionProgramCount());
    EXPECT_EQ(pair.GetVertexShader(), GetD3D11Context()->Shader(0));
    EXPECT_EQ(pair.GetPixelShader(), GetD3D11Context()->Shader(1));
    const D3D11ConstantBufferSet::Buffer* vertex = FindBuffer(device.GetConstantBuffers(), "VornaFFVertex", 1264);
    ASSERT_NE(nullptr, vertex);
    // The device projection maps z to 0..1 (z / 2 + w / 2): the translation's column (1, 2, 2, 1).
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f, 2.0f, 1.0f}), Floats(*vertex, 48, 4));
    EXPECT_EQ(std::vector<float>(matrix, matrix + 16), Floats(*vertex, 1008 + 64, 16));
    // Nothing changed: the next draw sends no shader and makes no pair.
    fixture.env.layer.calls.clear();
    device.BeforeDrawCall(false);
    EXPECT_EQ(0, fixture.env.layer.CountCalls("VSSetShader"));
    EXPECT_EQ(0, fixture.env.layer.CountCalls("PSSetShader"));
    EXPECT_EQ(pairs, device.GetFixedFunctionProgramCount());
    device.SetTextureBinder(nullptr);
}

// A pair the API refuses a shader of keeps neither: the failure is logged once for its record,
// and draws with that record bind no shaders.
TEST(D3D11FixedFunctionProgram, ARefusedShaderLeavesThePairWithoutShadersAndDrawsBindNone)
{
    PairDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D11GfxDevice& device = *fixture.device;
    const int live = fixture.env.layer.liveObjects;
    LogCapture log;
    const auto failures = [&log] {
        int count = 0;
        for (const CapturedLine& line : log.Lines())
            count += line.text.find("Failed to create fixed function shader pair") != std::string::npos;
        return count;
    };
    // The vertex shader is made, the pixel shader refused.
    fixture.env.layer.createShaderResults = {S_OK, E_OUTOFMEMORY};
    const D3D11FixedFunctionProgram& pair = device.GetFixedFunctionProgram(OneStageRecord());
    EXPECT_EQ(nullptr, pair.GetVertexShader());
    EXPECT_EQ(nullptr, pair.GetPixelShader());
    EXPECT_EQ(-1, pair.GetVertexParams().bufferName);
    EXPECT_EQ(-1, pair.GetPixelParams().bufferName);
    EXPECT_EQ(live, fixture.env.layer.liveObjects) << "the vertex shader made for it is released";
    EXPECT_EQ(1, failures());

    // The device's current record, refused the same way, draws without shaders.
    fixture.env.layer.createShaderResults = {E_OUTOFMEMORY};
    device.BeforeDrawCall(false);
    EXPECT_EQ(nullptr, GetD3D11Context()->Shader(0));
    EXPECT_EQ(nullptr, GetD3D11Context()->Shader(1));
    EXPECT_EQ(2, failures());
    device.BeforeDrawCall(false);
    EXPECT_EQ(2, failures()) << "the failed pair is kept for its record";
}

TEST(D3D11FixedFunctionProgram, PassesOfMoreThanEightStagesAreNotSupported)
{
    PairDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    const std::vector<Prismel::TexStage> stages(9);
    TextureCombinersHandle nine = fixture.device->CreateTextureCombiners(9, stages.data(), nullptr, false, false);
    EXPECT_EQ(nullptr, nine.object);
    TextureCombinersHandle eight = fixture.device->CreateTextureCombiners(8, stages.data(), nullptr, false, false);
    EXPECT_NE(nullptr, eight.object);
    fixture.device->DeleteTextureCombiners(eight);
}

TEST(D3D11ImmediateModePairs, UncolouredBatchesDrawWithTheConstantColourAndTheRingWrapsOnce)
{
    PairDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D11GfxDevice& device = *fixture.device;
    // Without ImmediateColor: the pair of a record without vertex colour, reading no "COLOR".
    device.ImmediateBegin(kPrimitiveTriangles);
    for (int i = 0; i < 3; ++i)
        device.ImmediateVertex(float(i), 0.0f, 0.0f);
    device.ImmediateEnd();
    ASSERT_EQ(1u, fixture.env.layer.draws.size());
    EXPECT_EQ(1, device.GetFixedFunctionState().noVertexColor);
    const D3D11FixedFunctionProgram& plain = device.GetFixedFunctionProgram(device.GetFixedFunctionState());
    EXPECT_EQ(static_cast<const void*>(plain.GetVertexShader()), fixture.env.layer.draws[0].shaders[0]);
    const TestBytes signature = TestChunkData(plain.GetVertexShader()->Bytecode(), kISGN);
    EXPECT_EQ(1u, TestWord(signature.data()));  // the position only
    // With a colour: another pair, reading it.
    device.ImmediateBegin(kPrimitiveTriangles);
    device.ImmediateColor(1.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i)
        device.ImmediateVertex(float(i), 0.0f, 0.0f);
    device.ImmediateEnd();
    ASSERT_EQ(2u, fixture.env.layer.draws.size());
    EXPECT_NE(fixture.env.layer.draws[0].shaders[0], fixture.env.layer.draws[1].shaders[0]);

    // A batch past the ring's end goes to 0 with a discard; the next that fits is appended.
    const UInt32 room = (ImmediateModeD3D11::kBufferBytes - device.GetImmediate().GetWriteOffset()) / 124;
    device.ImmediateBegin(kPrimitiveTriangles);
    for (UInt32 i = 0; i < (room / 3 + 1) * 3; ++i)
        device.ImmediateVertex(0.0f, 0.0f, float(i));
    device.ImmediateEnd();
    const UInt32 afterWrap = device.GetImmediate().GetWriteOffset();
    fixture.env.layer.calls.clear();
    fixture.env.layer.draws.clear();
    device.ImmediateBegin(kPrimitiveTriangles);
    for (int i = 0; i < 3; ++i)
        device.ImmediateVertex(float(i), 1.0f, 0.0f);
    device.ImmediateEnd();
    const std::vector<D3D11Call> maps = fixture.env.layer.CallsNamed("Map");
    ASSERT_EQ(1u, maps.size());
    EXPECT_EQ(D3D11_MAP_WRITE_NO_OVERWRITE, maps[0].args[2]);
    EXPECT_EQ(afterWrap + 3 * 124, device.GetImmediate().GetWriteOffset());
    ASSERT_EQ(1u, fixture.env.layer.draws.size());
    EXPECT_EQ(afterWrap / 124, fixture.env.layer.draws[0].vertices.at(0));
}
}  // namespace ffprogram

// The immediate-mode contract's maker of this device (the suite is instantiated beside the
// Direct3D 9 device's, in the file that includes the contract).
namespace
{
D3D11TestEnvironment* s_ImmediateEnvironment = nullptr;
}

GfxDevice* MakeImmediateD3D11Device()
{
    s_ImmediateEnvironment = new D3D11TestEnvironment();
    return s_ImmediateEnvironment->CreateDevice();
}

void DestroyImmediateD3D11Device(GfxDevice*)
{
    delete s_ImmediateEnvironment;  // destroys the device and checks that nothing is left
    s_ImmediateEnvironment = nullptr;
}
