// Direct3D 9 GPU programs over the recording layer: levels, kept text and support by program
// kind, assembly and creation failures with their messages, and parameter values written into
// the constant caches.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3d/GpuProgramsD3D.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
const char* ShaderBeingLoaded() { return "Custom/Tinted"; }

// A device whose adapter offers shader model 3.0 (or 2.0), with the shader name service set.
struct D3D9ProgramDevice
{
    D3D9TestEnvironment env;
    D3D9GfxDevice* device = nullptr;
    explicit D3D9ProgramDevice(bool model3)
    {
        const DWORD version = model3 ? D3D9ShaderVersion(3, 0) : D3D9ShaderVersion(2, 0);
        env.layer.adapters[0].caps.VertexShaderVersion = env.layer.adapters[0].caps.PixelShaderVersion = version;
        D3D9ContextServices services = GetD3D9ContextServices();
        services.getLoadingShaderName = &ShaderBeingLoaded;
        SetD3D9ContextServices(services);
        device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
    }
};

struct ProgramCase
{
    const char* text;
    bool model3Device;
    bool vertex;
    bool supported;
    int level;
    bool keepsText;
    int assemblies;  // calls of the assembler
};
}  // namespace

TEST(D3D9GpuPrograms, LevelsKeptTextAndSupport)
{
    const ProgramCase cases[] = {
        {"vs_1_1\nmov oPos, v0\n", false, true, true, 1, false, 1},
        {"vs_2_0\nmov oPos, v0\n", false, true, true, 2, false, 1},
        {"vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n", true, true, true, 3, true, 1},
        {"ps_2_0\nmov oC0, c0\n", false, false, true, 2, false, 1},
        {"ps_3_0\nmov oC0, c0\n", true, false, true, 3, true, 1},
        {"ps_3_0\nmov oC0, c0\n", false, false, false, 0, false, 0},  // shader level 20: never assembled
    };
    for (const ProgramCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        D3D9ProgramDevice fixture(c.model3Device);
        ASSERT_NE(nullptr, fixture.device);
        EXPECT_EQ(c.model3Device ? 30 : 20, gGraphicsCaps.shaderCaps);
        ScopedGfxDevice current(fixture.device);
        const EngineString text(c.text);
        GpuProgram* program = c.vertex ? static_cast<GpuProgram*>(VORNA_NEW(D3D9VertexShader, kMemShader)(text))
                                       : static_cast<GpuProgram*>(VORNA_NEW(D3D9PixelShader, kMemShader)(text));
        EXPECT_EQ(c.supported, program->IsSupported());
        EXPECT_EQ(c.assemblies, fixture.env.layer.CountCalls("D3DXAssembleShader"));
        if (c.vertex)
        {
            D3D9VertexShader* vertex = static_cast<D3D9VertexShader*>(program);
            EXPECT_EQ(c.level, vertex->GetLevel());
            EXPECT_EQ(c.keepsText ? text : EngineString(), vertex->GetKeptSource());
            EXPECT_EQ(c.supported, vertex->GetShader(0) != nullptr);
        }
        else
        {
            D3D9PixelShader* pixel = static_cast<D3D9PixelShader*>(program);
            EXPECT_EQ(c.level, pixel->GetLevel());
            EXPECT_EQ(c.keepsText ? text : EngineString(), pixel->GetKeptSource());
            EXPECT_EQ(c.supported, pixel->GetShader(0) != nullptr);
        }
        VORNA_DELETE(program, kMemShader);
    }
}

TEST(D3D9GpuPrograms, AssemblyAndCreationFailuresAreLoggedAndNotSupported)
{
    D3D9ProgramDevice fixture(false);
    ASSERT_NE(nullptr, fixture.device);
    ScopedGfxDevice current(fixture.device);
    {
        LogCapture log;
        D3D9VertexShader bad(EngineString("vs_2_0\nmov r0, q7\n"));
        EXPECT_FALSE(bad.IsSupported());
        EXPECT_TRUE(log.Contains("Shader error in 'Custom/Tinted': D3D shader assembly failed with: (line 2): error: "
                                 "invalid register 'q7'\nShader Assembly: vs_2_0\nmov r0, q7\n"));
        int messages = 0;
        for (const CapturedLine& line : log.Lines())
            messages += line.text.find("D3D shader assembly failed") != std::string::npos ? 1 : 0;
        EXPECT_EQ(1, messages);
    }
    // The capabilities claim shader model 3 but the device refuses the stream.
    gGraphicsCaps.shaderCaps = 30;
    LogCapture log;
    const EngineString text("vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n");
    D3D9VertexShader refused(text);
    EXPECT_FALSE(refused.IsSupported());
    EXPECT_EQ(nullptr, refused.GetShader(0));
    EXPECT_TRUE(log.Contains(("D3D shader create error for shader " + std::string(text.c_str()) + "\n").c_str()));
}

TEST(D3D9GpuPrograms, ValuesGoIntoTheConstantCachesAndVertexTexturesNeedFetch)
{
    D3D9ProgramDevice fixture(false);
    ASSERT_NE(nullptr, fixture.device);
    ScopedGfxDevice current(fixture.device);
    fixture.device->InvalidateState();
    D3D9VertexShader program(EngineString("vs_2_0\nmov oPos, v0\n"));
    ASSERT_TRUE(program.IsSupported());
    GpuProgramParamList params;
    params.AddVectorParam("_Tint", 2, 4, -1);
    params.AddMatrixParam("_Frame", 8, 3, 4, -1);
    params.AddTextureParam("_Heights", 1, 0, kTexDim2D);
    params.PrepareNameIndex();
    ASSERT_EQ(2u, params.GetValueParams().size());

    // The packed buffer: a vector, a 3-row matrix (12 floats, column-major), a texture record.
    std::vector<UInt8> buffer;
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    buffer.insert(buffer.end(), reinterpret_cast<const UInt8*>(tint), reinterpret_cast<const UInt8*>(tint) + 16);
    const SInt32 count = 12;
    buffer.insert(buffer.end(), reinterpret_cast<const UInt8*>(&count), reinterpret_cast<const UInt8*>(&count) + 4);
    float columns[12];
    for (int i = 0; i < 12; ++i)
        columns[i] = float(i + 1);
    buffer.insert(buffer.end(), reinterpret_cast<const UInt8*>(columns), reinterpret_cast<const UInt8*>(columns) + 48);
    Prismel::TexEnvData record = {};
    record.textureID = 900;
    record.flags = kTexDim2D;
    buffer.insert(buffer.end(), reinterpret_cast<const UInt8*>(&record), reinterpret_cast<const UInt8*>(&record) + 80);

    gGraphicsCaps.hasVertexTextures = false;
    fixture.device->GetTextures().AddTexture(900, new IDirect3DBaseTexture9());
    program.ApplyGpuProgram(params, buffer.data());
    fixture.device->GetVertexShaderConstantCache().Flush(GetD3D9Device());
    EXPECT_EQ(0, fixture.env.layer.CountCalls("SetTexture"));
    const std::vector<D3D9Call> uploads = fixture.env.layer.CallsNamed("SetVertexShaderConstantF");
    ASSERT_EQ(2u, uploads.size());
    // Register 2: the tint. Registers 8-11: the rows of the matrix, its missing column zero.
    auto floatArg = [](const D3D9Call& call, size_t i) {
        const uint32_t bits = uint32_t(call.args[2 + i]);
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    };
    EXPECT_EQ(2, uploads[0].args[0]);
    EXPECT_EQ(0.75f, floatArg(uploads[0], 2));
    EXPECT_EQ(8, uploads[1].args[0]);
    EXPECT_EQ(4, uploads[1].args[1]);
    const float rows[16] = {1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0, 4, 8, 12, 0};
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(rows[i], floatArg(uploads[1], i)) << i;

    // With vertex texture fetch the record binds on vertex sampler 1.
    gGraphicsCaps.hasVertexTextures = true;
    program.ApplyGpuProgram(params, buffer.data());
    EXPECT_EQ(fixture.device->GetTextures().GetTexture(900), GetD3D9Device()->GetBoundTexture(D3DVERTEXTEXTURESAMPLER1));
    fixture.device->UnbindTextureEverywhere(900);
}
