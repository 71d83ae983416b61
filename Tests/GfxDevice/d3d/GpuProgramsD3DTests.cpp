// Direct3D 9 GPU programs over the recording layer: levels, kept text and support by program
// kind, assembly and creation failures with their messages, and parameter values written into
// the constant caches.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3d/GpuProgramsD3D.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/GfxDevice/opengl/GlslGpuProgram.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Runtime/GfxDevice/d3d/ShaderFogPatchD3D9.h"
#include "Tests/GfxDevice/Support/D3D9ShaderEvaluator.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/Utilities/GLSLFogTestShaders.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Installed by D3D9ProgramDevice as the service that names the shader being loaded, so a failed
// assembly is logged as "Shader error in 'Custom/Tinted': ...". The failure test compares against
// that text, so the two strings must change together.
const char* ShaderBeingLoaded() { return "Custom/Tinted"; }

// A device whose adapter offers shader model 3.0 (or 2.0), with the shader name service set.
struct D3D9ProgramDevice
{
    D3D9TestEnvironment env;
    D3D9GfxDevice* device = nullptr;
    // The versions and the name service are set before CreateDevice, because device creation
    // derives gGraphicsCaps.shaderCaps from the adapter: version 3.0 gives 30 and 2.0 gives 20.
    // The device pointer may stay null, so a test has to assert it before using the fixture.
    explicit D3D9ProgramDevice(bool model3)
    {
        const DWORD version = model3 ? D3D9ShaderVersion(3, 0) : D3D9ShaderVersion(2, 0);
        env.layer.adapters[0].caps.VertexShaderVersion = env.layer.adapters[0].caps.PixelShaderVersion = version;
        // The current services are copied and one member is replaced, which leaves the others as
        // they were set before. Starting from an empty D3D9ContextServices would drop them, among
        // them the one that supplies a window.
        D3D9ContextServices services = GetD3D9ContextServices();
        services.getLoadingShaderName = &ShaderBeingLoaded;
        SetD3D9ContextServices(services);
        device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
    }
};

// One program text and what its constructor should leave behind. An unsupported program has level
// 0 and an empty kept text.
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
    // The text is kept at level 3 alone, because fog variants are made later by patching and
    // reassembling it, and level 2 programs have none. The last two rows use the same text: on the
    // model 3 device it is level 3, while on the model 2 device its need of 30 exceeds the 20 on
    // offer, so it is turned down before the assembler is called.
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
        // Declared after the fixture, so it is destroyed first and the device stops being current
        // before it is torn down. The programs are created and deleted while it is in scope.
        ScopedGfxDevice current(fixture.device);
        const EngineString text(c.text);
        // Both branches are cast to the base pointer because the conditional operator needs one
        // common type. The object is later deleted through that pointer with the same memory label
        // it was allocated with.
        GpuProgram* program = c.vertex ? static_cast<GpuProgram*>(VORNA_NEW(D3D9VertexShader, kMemShader)(text))
                                       : static_cast<GpuProgram*>(VORNA_NEW(D3D9PixelShader, kMemShader)(text));
        EXPECT_EQ(c.supported, program->IsSupported());
        // The fixture is new for this case and its calls are not cleared, so this is the total
        // since the device was made. Zero in the last case therefore also shows that creating the
        // device assembles nothing.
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
        // Counting the lines that hold the phrase shows that one failure gives one message, which
        // a search for the text alone would not tell.
        int messages = 0;
        for (const CapturedLine& line : log.Lines())
            messages += line.text.find("D3D shader assembly failed") != std::string::npos ? 1 : 0;
        EXPECT_EQ(1, messages);
    }
    // The capabilities claim shader model 3 but the device refuses the stream.
    gGraphicsCaps.shaderCaps = 30;
    LogCapture log;
    const EngineString text("vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n");
    // With shaderCaps raised to 30 this text passes the level check and assembles, so the failure
    // comes from the device, which was made for shader model 2.0. The shader pointer stays null
    // and the log quotes the whole text, followed by one more newline.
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
    // The vector takes register 2, the matrix starts at register 8 and the texture uses sampler 1.
    // PrepareNameIndex follows the last addition. The texture is kept apart from the value
    // parameters, which is why two of them are expected and not three.
    params.AddVectorParam("_Tint", 2, 4, -1);
    params.AddMatrixParam("_Frame", 8, 3, 4, -1);
    params.AddTextureParam("_Heights", 1, 0, kTexDim2D);
    params.PrepareNameIndex();
    ASSERT_EQ(2u, params.GetValueParams().size());

    // The packed buffer in the list's order (which follows the names' property IDs): the vector,
    // the 3-row matrix (a count, then 12 floats, column-major); then the texture record.
    std::vector<UInt8> buffer;
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const SInt32 count = 12;
    float columns[12];
    for (int i = 0; i < 12; ++i)
        columns[i] = float(i + 1);
    // The buffer carries no names, so the values must be packed in the order in which the list is
    // read. The vector takes 16 bytes without a count and the matrix 4 + 48 = 52; the 80-byte
    // texture record follows them, giving 148 bytes whichever value comes first.
    for (const GpuProgramParamList::ValueParameter& param : params.GetValueParams())
    {
        if (param.rowCount == 1)
        {
            buffer.insert(buffer.end(), reinterpret_cast<const UInt8*>(tint), reinterpret_cast<const UInt8*>(tint) + 16);
            continue;
        }
        buffer.insert(buffer.end(), reinterpret_cast<const UInt8*>(&count), reinterpret_cast<const UInt8*>(&count) + 4);
        buffer.insert(buffer.end(), reinterpret_cast<const UInt8*>(columns), reinterpret_cast<const UInt8*>(columns) + 48);
    }
    Prismel::TexEnvData record = {};
    record.textureID = 900;
    record.flags = kTexDim2D;
    buffer.insert(buffer.end(), reinterpret_cast<const UInt8*>(&record), reinterpret_cast<const UInt8*>(&record) + 80);

    // Without vertex texture fetch the record in the buffer is passed over, so no SetTexture call
    // may appear even though texture 900 is registered and could be bound.
    gGraphicsCaps.hasVertexTextures = false;
    fixture.device->GetTextures().AddTexture(900, new IDirect3DBaseTexture9());
    program.ApplyGpuProgram(params, buffer.data());
    // ApplyGpuProgram writes the values into the cache; the flush is what sends them to the
    // device. Without it there would be no SetVertexShaderConstantF calls to inspect.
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
    // The two ranges go up in the order they were written, which is the list's.
    const bool tintFirst = uploads[0].args[0] == 2;
    // If the first upload is not at register 2, the second is taken as the tint. The register
    // checks below then fail unless the two uploads start at registers 2 and 8.
    const D3D9Call& tintUpload = uploads[tintFirst ? 0 : 1];
    const D3D9Call& matrixUpload = uploads[tintFirst ? 1 : 0];
    EXPECT_EQ(2, tintUpload.args[0]);
    EXPECT_EQ(0.75f, floatArg(tintUpload, 2));
    EXPECT_EQ(8, matrixUpload.args[0]);
    EXPECT_EQ(4, matrixUpload.args[1]);
    // The 12 floats are three columns of four, so row r, column c is columns[4 * c + r]: row 1,
    // column 2 is columns[9] = 10. Four registers are written although the parameter was declared
    // with 3 rows, and the absent fourth column leaves 0 in every w, the last row's included.
    const float rows[16] = {1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0, 4, 8, 12, 0};
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(rows[i], floatArg(matrixUpload, i)) << i;

    // With vertex texture fetch the record binds on vertex sampler 1.
    gGraphicsCaps.hasVertexTextures = true;
    // No flush is needed this time, since the texture is bound on the device by ApplyGpuProgram
    // itself and does not pass through the constant cache.
    program.ApplyGpuProgram(params, buffer.data());
    EXPECT_EQ(fixture.device->GetTextures().GetTexture(900), GetD3D9Device()->GetBoundTexture(D3DVERTEXTEXTURESAMPLER1));
    fixture.device->UnbindTextureEverywhere(900);
}

namespace
{
// A level 3 program that leaves o9 undeclared, so the fog patch can claim that register for its
// own output.
const char kModel3Vertex[] = "vs_3_0\ndcl_position v0\ndcl_position o0\ndp4 o0.x, v0, c0\ndp4 o0.z, v0, c2\n"
                             "dp4 o0.w, v0, c3\n";

// The layer records a float constant as its bit pattern in an integer. Copying the bits restores
// it: 0x3F800000 gives 1.0, whereas a plain conversion would give 1065353216.0.
float FloatFromArg(int64_t arg)
{
    const uint32_t bits = uint32_t(arg);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}
}  // namespace

TEST(D3D9GpuPrograms, VertexFogVariantsAreBuiltOnceAndFailuresRemembered)
{
    D3D9ProgramDevice fixture(true);
    ASSERT_NE(nullptr, fixture.device);
    ScopedGfxDevice current(fixture.device);
    D3D9VertexShader program{EngineString(kModel3Vertex)};
    ASSERT_TRUE(program.IsSupported());
    D3D9Layer& layer = fixture.env.layer;
    const int assembled = layer.CountCalls("D3DXAssembleShader");

    // The flag starts as true so that the check below passes only if GetForFog clears it. Mode 0
    // returns the plain shader and assembles nothing.
    bool failed = true;
    EXPECT_EQ(program.GetShader(0), program.GetForFog(0, failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(assembled, layer.CountCalls("D3DXAssembleShader"));

    IDirect3DVertexShader9* linear = program.GetForFog(1, failed);
    EXPECT_FALSE(failed);
    ASSERT_NE(nullptr, linear);
    EXPECT_NE(program.GetShader(0), linear);
    EXPECT_EQ(linear, program.GetForFog(1, failed));
    // Two requests for mode 1 cost one assembly, because the first variant is kept and returned
    // again.
    EXPECT_EQ(assembled + 1, layer.CountCalls("D3DXAssembleShader"));
    // The variant declares o9 with the fog usage: dcl, usage token (fog = 11), o9 with a full mask.
    const std::vector<DWORD>& tokens = linear->Tokens();
    // Token 0 is the shader version, so the patch's declaration is the first instruction after it.
    // At least four tokens are needed before indexes 1 to 3 may be read.
    ASSERT_GE(tokens.size(), 4u);
    EXPECT_EQ(0x0200001Fu, tokens[1]);
    EXPECT_EQ(0x8000000Bu, tokens[2]);
    EXPECT_EQ(0x80000000u | (6u << 28) | (0xFu << 16) | 9u, tokens[3]);

    // A refused creation is logged once; asking again neither builds nor logs.
    layer.createShaderResults.push_back(D3DERR_INVALIDCALL);
    {
        LogCapture log;
        // The queued error is used up by this creation. The caller still gets a usable shader, the
        // plain one, together with the failed flag, and the device answers that by turning fog
        // off. The mode is remembered as a bit: mode 2 sets 1 << 2 = 4.
        EXPECT_EQ(program.GetShader(0), program.GetForFog(2, failed));
        EXPECT_TRUE(failed);
        EXPECT_TRUE(log.Contains("D3D vertex shader create error for patched fog mode 2 shader vs_3_0\ndcl_fog o9\n"));
        EXPECT_EQ(1u << 2, program.GetFailedFogModes());
        log.Clear();
        // Cleared by hand so that the remembered failure has to set it again; otherwise the value
        // left by the first request would satisfy the check.
        failed = false;
        EXPECT_EQ(program.GetShader(0), program.GetForFog(2, failed));
        EXPECT_TRUE(failed);
        EXPECT_TRUE(log.Lines().empty());
        // One assembly was for mode 1 and one for mode 2, whose text assembled before its creation
        // was refused. The repeated request for mode 2 adds none.
        EXPECT_EQ(assembled + 2, layer.CountCalls("D3DXAssembleShader"));
    }

    // Texts that cannot be patched fail silently; shader model 2 has no variants.
    D3D9VertexShader declaresO9{EngineString("vs_3_0\ndcl_position o0\ndcl_texcoord8 o9\nmov o0, v0\nmov o9, v0\n")};
    ASSERT_TRUE(declaresO9.IsSupported());
    LogCapture log;
    EXPECT_EQ(declaresO9.GetShader(0), declaresO9.GetForFog(3, failed));
    EXPECT_TRUE(failed);
    // The flag is still true from the program before, so this call must clear it. Having no
    // variant at shader model 2 does not count as a failure, and fog is not turned off for it.
    D3D9VertexShader model2{EngineString("vs_2_0\nmov oPos, v0\n")};
    EXPECT_EQ(model2.GetShader(0), model2.GetForFog(3, failed));
    EXPECT_FALSE(failed);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(D3D9GpuPrograms, PixelFogVariantsPlaceTheirConstantsAfterTheProgramsOwn)
{
    D3D9ProgramDevice fixture(true);
    ASSERT_NE(nullptr, fixture.device);
    ScopedGfxDevice current(fixture.device);
    fixture.device->InvalidateState();
    // The fog constants go after the highest register in use, whether a parameter or the text
    // takes it. The matrix covers registers 2 to 5 and the def takes c7, so the first free one is
    // 8.
    D3D9PixelShader program{EngineString("ps_3_0\ndef c7, 0, 0, 0, 1\ndcl_texcoord0 v0\nmul oC0, v0, c2\n")};
    ASSERT_TRUE(program.IsSupported());
    GpuProgramParamList params;
    params.AddMatrixParam("_Frame", 2, 4, 4, -1);
    params.PrepareNameIndex();

    // For mode 1, z = -1 / (end - start) and w = end / (end - start), so 10 and 30 give -0.05 and
    // 1.5. The factor z * d + w is then 1 at distance 10 and 0 at 30. The other modes leave both
    // at zero.
    const struct
    {
        int mode;
        float start, end, density;
        float z, w;
    } cases[] = {
        {1, 10.0f, 30.0f, 0.5f, -0.05f, 1.5f},
        {1, 20.0f, 20.0f, 0.5f, 0.0f, 0.0f},  // start = end: z = w = 0, full fog colour
        {2, 10.0f, 30.0f, 0.25f, 0.0f, 0.0f},
        {3, 10.0f, 30.0f, 2.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        IDirect3DPixelShader9* variant = program.GetForFog(c.mode, params);
        ASSERT_NE(nullptr, variant);
        EXPECT_NE(program.GetShader(0), variant);
        EXPECT_EQ(8, program.GetFogConstantRegister(c.mode));

        GfxFogParams fog;
        fog.mode = c.mode;
        fog.color[0] = 0.25f, fog.color[1] = 0.5f, fog.color[2] = 0.75f, fog.color[3] = 1.0f;
        fog.start = c.start, fog.end = c.end, fog.density = c.density;
        // ApplyGpuProgram is given no fog values, so it takes them from the device, and fog must
        // be enabled before it runs.
        fixture.device->EnableFog(fog);
        // The fog colour is the same in all the cases. Forgetting the cached registers makes the
        // flush send them again, where a cache that still knew them could leave them out.
        fixture.device->GetPixelShaderConstantCache().Invalidate();
        // A count and 16 floats, 68 bytes, all zero. The matrix registers are uploaded even so,
        // which makes the fog range the second upload.
        std::vector<UInt8> buffer(4 + 16 * 4, 0);
        program.ApplyGpuProgram(params, buffer.data());
        fixture.env.layer.calls.clear();
        fixture.device->GetPixelShaderConstantCache().Flush(GetD3D9Device());
        const std::vector<D3D9Call> uploads = fixture.env.layer.CallsNamed("SetPixelShaderConstantF");
        // Registers 2-5 (the matrix), then 8 and 9 as one range.
        ASSERT_EQ(2u, uploads.size());
        ASSERT_EQ(8, uploads[1].args[0]);
        ASSERT_EQ(2, uploads[1].args[1]);
        // 1.442695 is 1 / ln 2 and 1.2011224 is its square root. They turn powers of e into powers
        // of 2: 2 to the power -(1.442695 * density * d) equals e to the power -(density * d). A
        // density of 0.5 gives about 0.6006 and 0.7213, and both products are written in every
        // mode.
        const float expected[8] = {0.25f, 0.5f, 0.75f, 1.0f, c.density * 1.2011224f, c.density * 1.442695f, c.z, c.w};
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(expected[i], FloatFromArg(uploads[1].args[2 + i])) << i;
    }

    // Constants that would not fit the 256 registers fail the mode without building it.
    D3D9PixelShader high{EngineString("ps_3_0\nmov oC0, c0\n")};
    GpuProgramParamList last;
    // With 254 taken, the two fog constants would need registers 255 and 256, and the last one is
    // 255. The mode is marked as failed before anything is assembled, and the plain shader is
    // returned.
    last.AddVectorParam("_Last", 254, 4, -1);
    last.PrepareNameIndex();
    const int assembled = fixture.env.layer.CountCalls("D3DXAssembleShader");
    EXPECT_EQ(high.GetShader(0), high.GetForFog(1, last));
    EXPECT_EQ(1u << 1, high.GetFailedFogModes());
    EXPECT_EQ(assembled, fixture.env.layer.CountCalls("D3DXAssembleShader"));
    // Mode 0 never patches.
    EXPECT_EQ(high.GetShader(0), high.GetForFog(0, last));
    EXPECT_EQ(1u << 1, high.GetFailedFogModes());
}

namespace
{
// The fog variant of the program under the fog settings: its tokens and the pixel constants the
// device writes for the draw, as the layer received them.
bool PrepareFogVariant(D3D9ProgramDevice& fixture, D3D9PixelShader& program, const GfxFogParams& fog,
                       GpuProgramParamList& params, D3D9ShaderRegisters& constants, std::vector<uint32_t>& tokens)
{
    fixture.device->EnableFog(fog);
    IDirect3DPixelShader9* variant = program.GetForFog(fog.mode, params);
    if (variant == nullptr)
        return false;
    fixture.device->GetPixelShaderConstantCache().Invalidate();
    // The null buffer requires a parameter list without values, as both callers pass. What is left
    // to write is the fog constants.
    program.ApplyGpuProgram(params, nullptr);
    fixture.env.layer.calls.clear();
    fixture.device->GetPixelShaderConstantCache().Flush(GetD3D9Device());
    // An upload holds its first register, its register count and then four floats per register.
    // Float i belongs to register first + i / 4, component i % 4: in a range starting at 8, float
    // 5 is the y of register 9.
    for (const D3D9Call& call : fixture.env.layer.CallsNamed("SetPixelShaderConstantF"))
        for (int64_t i = 0; i < call.args[1] * 4; ++i)
            constants.constF[call.args[0] + i / 4][i % 4] = FloatFromArg(call.args[2 + size_t(i)]);
    tokens.assign(variant->Tokens().begin(), variant->Tokens().end());
    return true;
}
}  // namespace

TEST(D3D9GpuPrograms, PatchedPixelProgramsBlendTowardsTheFogColourByTheirMode)
{
    D3D9ProgramDevice fixture(true);
    ASSERT_NE(nullptr, fixture.device);
    ScopedGfxDevice current(fixture.device);
    // The program copies its input to its output, so the difference between the two after patching
    // is the fog alone.
    D3D9PixelShader program{EngineString("ps_3_0\ndcl_texcoord0 v0\nmov oC0, v0\n")};
    ASSERT_TRUE(program.IsSupported());
    GpuProgramParamList params;
    const double colour[4] = {0.8, 0.4, 0.2, 0.6}, fogColour[4] = {0.1, 0.3, 0.5, 1.0};
    const struct
    {
        int mode;
        float start, end, density;
    } cases[] = {{kFogLinear, 10, 60, 0}, {kFogLinear, 40, 40, 0}, {kFogExp, 0, 0, 0.03f}, {kFogExp2, 0, 0, 0.02f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " start " << c.start << " end " << c.end);
        GfxFogParams fog;
        fog.mode = c.mode;
        for (int i = 0; i < 4; ++i)
            fog.color[i] = float(fogColour[i]);
        fog.start = c.start, fog.end = c.end, fog.density = c.density;
        D3D9ShaderRegisters constants;
        std::vector<uint32_t> tokens;
        ASSERT_TRUE(PrepareFogVariant(fixture, program, fog, params, constants, tokens));
        // Distances 0 to 100 reach below the start and beyond the end of the linear range 10 to
        // 60, so both clamps are exercised as well as the slope.
        for (int d = 0; d <= 100; ++d)
        {
            // A fresh copy for this distance keeps what the evaluator writes from leaking into the
            // next run, while the uploaded constants stay as they were.
            D3D9ShaderRegisters registers = constants;
            for (int i = 0; i < 4; ++i)
                registers.input[0][i] = float(colour[i]);
            registers.input[kD3D9FogRegister][0] = float(d);
            std::string error;
            ASSERT_TRUE(EvaluateD3D9Shader(tokens, registers, D3D9SampleFn(), &error)) << error;
            double f = 0.0;
            // Equal start and end would divide by zero, so the factor is 0 there and the fog
            // colour is expected in full. For 10 and 60, distance 35 gives 0.5, and red becomes
            // 0.5 * 0.8 + 0.5 * 0.1 = 0.45.
            if (c.mode == kFogLinear)
                f = c.end == c.start ? 0.0 : std::min(1.0, std::max(0.0, (double(c.end) - d) / (double(c.end) - c.start)));
            else if (c.mode == kFogExp)
                f = std::exp(-double(c.density) * d);
            else
                f = std::exp(-(double(c.density) * d) * (double(c.density) * d));
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(f * colour[i] + (1.0 - f) * fogColour[i], registers.colorOut[0][i], 1e-5) << d << " " << i;
            // Fog leaves alpha alone: it stays at the program's 0.6 although the fog colour's
            // alpha is 1.
            EXPECT_NEAR(colour[3], registers.colorOut[0][3], 1e-7);
        }
    }
}

namespace
{
const int kFogFrameSide = 64;
// The fog coordinate of pixel column x on the frame: the quad's depth runs from 0 at the left
// edge to 0.96 at the right one, the same on every row (identity matrices, so it is clip z).
float FogFrameDepth(double ndcX) { return float(0.48 * (ndcX + 1.0)); }
// Samples the depth at the pixel's centre, where the rasterizer interpolates it. Column 0 gives
// 0.0075 and column 63 gives 0.9525, so the edge values 0 and 0.96 are not reached.
double FogFramePixelDepth(int x) { return FogFrameDepth((x + 0.5) * 2.0 / kFogFrameSide - 1.0); }
}  // namespace

// The three fog modes on a 64 x 64 frame of one colour drawn through the OpenGL device's GLSL fog
// variants on Mesa (black fog), against the Direct3D 9 pixel fog variants run by the evaluator
// for each pixel's fog coordinate: the same fogged blue per pixel within 1/255.
TEST(D3D9GpuPrograms, FogFactorsPerPixelMatchTheOpenGLFogVariantsOnMesa)
{
    GfxFogParams fogs[3];
    for (GfxFogParams& fog : fogs)
        for (float& channel : fog.color)
            channel = 0.0f;
    // The range 0.2 to 0.7 lies inside the frame's depths, so the picture has unfogged columns on
    // the left, a slope, and fully fogged ones on the right.
    fogs[0].mode = kFogLinear, fogs[0].start = 0.2f, fogs[0].end = 0.7f;
    fogs[1].mode = kFogExp, fogs[1].density = 1.5f;
    fogs[2].mode = kFogExp2, fogs[2].density = 1.2f;
    std::vector<std::vector<UInt8>> openGLRows;  // the blue byte of every pixel, row after row
    {
        // This scope ends the OpenGL device before the Direct3D 9 one is made. What is needed
        // later is copied into openGLRows, so nothing refers to the context afterwards.
        GLTestDevice gl;
        if (!gl.IsValid() || !gl.MakeClearedWindowContext(kFogFrameSide))
            GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
        for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW})
        {
            gGL.glMatrixMode(mode);
            gGL.glLoadIdentity();
        }
        Prismel::ProgramVariant owner;
        GpuProgramCreationOutput errors;
        GlslGpuProgram program(owner, kDesktopFogTestProgram, errors);
        ASSERT_TRUE(program.IsSupported());
        for (const GfxFogParams& fog : fogs)
        {
            const GLhandleARB variant = program.GetForFog(fog.mode);
            ASSERT_NE(0u, variant);
            gl.Device().EnableFog(fog);
            // Uniform calls act on the program in use, so the variant must be current before
            // ApplyGpuProgram writes its values. The parameters come from the same fog mode, since
            // a variant is a separate program with its own uniform locations.
            gGL.glUseProgramObjectARB(variant);
            const UInt8 noValues[16] = {};
            program.ApplyGpuProgram(*owner.GetParamsForFogMode(fog.mode), noValues);
            gGL.glBegin(GL_QUADS);
            gGL.glVertex3f(-1, -1, FogFrameDepth(-1));
            gGL.glVertex3f(1, -1, FogFrameDepth(1));
            gGL.glVertex3f(1, 1, FogFrameDepth(1));
            gGL.glVertex3f(-1, 1, FogFrameDepth(-1));
            gGL.glEnd();
            gGL.glUseProgramObjectARB(0);
            std::vector<UInt8> pixels(size_t(kFogFrameSide) * kFogFrameSide * 4);
            // Rows are packed without padding, which matches the size of the vector. The rows come
            // bottom-up, but their order does not matter because the depth depends on the column
            // alone.
            gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
            gGL.glReadPixels(0, 0, kFogFrameSide, kFogFrameSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            std::vector<UInt8> blue;
            for (size_t i = 0; i < pixels.size(); i += 4)
                blue.push_back(pixels[i + 2]);
            openGLRows.push_back(blue);
        }
        gl.Device().DisableFog();
        ReleaseWindowGraphicsContext();
    }

    D3D9ProgramDevice fixture(true);
    ASSERT_NE(nullptr, fixture.device);
    ScopedGfxDevice current(fixture.device);
    D3D9PixelShader program{EngineString("ps_3_0\ndcl_texcoord0 v0\nmov oC0, v0\n")};
    ASSERT_TRUE(program.IsSupported());
    for (size_t m = 0; m < 3; ++m)
    {
        SCOPED_TRACE(testing::Message() << "fog mode " << fogs[m].mode);
        GpuProgramParamList params;
        D3D9ShaderRegisters constants;
        std::vector<uint32_t> tokens;
        ASSERT_TRUE(PrepareFogVariant(fixture, program, fogs[m], params, constants, tokens));
        int worst = 0;
        for (int x = 0; x < kFogFrameSide; ++x)
        {
            D3D9ShaderRegisters registers = constants;
            // Must equal the colour the OpenGL test program outputs, or the two frames would
            // differ by more than their fog.
            const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};  // the OpenGL program's
            for (int i = 0; i < 4; ++i)
                registers.input[0][i] = colour[i];
            registers.input[kD3D9FogRegister][0] = float(FogFramePixelDepth(x));
            std::string error;
            ASSERT_TRUE(EvaluateD3D9Shader(tokens, registers, D3D9SampleFn(), &error)) << error;
            // This is the fogged blue on a 0 to 255 scale. As the fog is black, it is 0.75 * 255 =
            // 191.25 times the fog factor. One evaluation serves the whole column.
            const double factor = registers.colorOut[0][2] * 255.0;
            for (int y = 0; y < kFogFrameSide; ++y)
            {
                const int openGL = openGLRows[m][size_t(y) * kFogFrameSide + size_t(x)];
                // The difference is rounded up to whole steps after a small allowance for rounding
                // error: 1.0005 counts as 1, but 1.002 counts as 2 and fails the limit below.
                worst = std::max(worst, int(std::ceil(std::fabs(factor - openGL) - 1e-3)));
            }
        }
        EXPECT_LE(worst, 1);
        // The frame is not uniform: the factor falls from the left edge to the right one.
        EXPECT_GT(openGLRows[m][0], openGLRows[m][kFogFrameSide - 1]);
    }
}
