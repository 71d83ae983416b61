// Texture combiners on Direct3D 9: the ps_1_1 texts, their cache, the texture-stage translation,
// and a sweep of combiners run by the evaluator against the texture-environment formulas and
// against OpenGL's texture environments on Mesa, with the Direct3D 11 device's generated pixel
// shaders of the same words.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Platform/D3D9/D3DX9Shader.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/CombinerD3D.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GpuProgramsD3D.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3d11/FixedFunctionShadersD3D11.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/TexStage.h"
#include "Tests/GfxDevice/Support/D3D11ShaderEvaluator.h"
#include "Tests/GfxDevice/Support/D3D9ShaderEvaluator.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/GfxDevice/d3d11/ShaderContainerTestSupport.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"

namespace
{
// Word fields: A source/modifier, B source/modifier, operation byte, scale.
enum { kPrev = 0, kTex = 1, kConst = 2, kPrimary = 3 };
enum { kColor = 0, kAlpha = 1, kOneMinusColor = 2, kOneMinusAlpha = 3 };
UInt32 Word(int op, int srcA, int modA, int srcB = 0, int modB = 0, int scale = 1)
{
    return UInt32(scale) << 24 | UInt32(srcA) << 16 | UInt32(modA) << 18 | UInt32(op) << 8 | UInt32(srcB) |
           UInt32(modB) << 2;
}
// Three-operand forms: kind 0 lerp, 1 multiply-add, 2 multiply-signed-add, 3 multiply-subtract.
UInt32 Word3(int kind, int srcA, int modA, int srcB, int modB, int srcT, bool oneMinusT)
{
    return Word(0x80 | (kind << 5) | srcT | (oneMinusT ? 8 : 0), srcA, modA, srcB, modB, 1);
}

// A combiner device: pixel shader 1.1, a clean shader cache before and after.
struct CombinerDevice
{
    D3D9TestEnvironment env;
    GfxDevice* device = nullptr;
    explicit CombinerDevice(bool pixelShaders = true)
    {
        env.layer.adapters[0].caps.PixelShaderVersion = D3D9ShaderVersion(pixelShaders ? 2 : 0, 0);
        device = env.CreateDevice();
        ReleaseCombinerPixelShaders();
    }
    ~CombinerDevice() { ReleaseCombinerPixelShaders(); }
};

std::vector<Prismel::TexStage> Stages(std::initializer_list<std::pair<UInt32, UInt32>> words)
{
    std::vector<Prismel::TexStage> stages;
    for (const auto& w : words)
    {
        Prismel::TexStage stage;
        stage.colorCombiner = w.first;
        stage.alphaCombiner = w.second;
        stages.push_back(stage);
    }
    return stages;
}

std::string Text(std::initializer_list<std::pair<UInt32, UInt32>> words, bool vertexColor = true,
                 bool specular = false)
{
    std::vector<UInt32> color, alpha;
    for (const auto& w : words)
        color.push_back(w.first), alpha.push_back(w.second);
    std::string text;
    EXPECT_TRUE(BuildCombinerPixelShaderText(int(color.size()), color.data(), alpha.data(), vertexColor, specular, text));
    return text;
}
}  // namespace

TEST(D3D9Combiners, TheTwoStageExampleGivesThePartsProgram)
{
    const UInt32 modulate = Word(1, kTex, kColor, kPrimary, kColor);
    const UInt32 lerp = Word3(0, kTex, kColor, kPrev, kColor, kPrev, false);
    const UInt32 replacePrevious = Word(0, kPrev, kColor);
    EXPECT_EQ("ps_1_1\ntex t0\ntex t1\nmul r0.rgb, t0, v0\n+mul_sat r0.a, t0, v0\nlrp r0.rgb, r0.a, t1, r0\n"
              "+mov r0.a, r0\n",
              Text({{modulate, modulate}, {lerp, replacePrevious}}));
    CombinerDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    std::string text;
    const UInt32 colors[2] = {modulate, lerp}, alphas[2] = {modulate, replacePrevious};
    ASSERT_TRUE(BuildCombinerPixelShaderText(2, colors, alphas, true, false, text));
    ID3DXBuffer* tokens = AssembleD3D9Shader(EngineString(text.c_str()));
    ASSERT_NE(nullptr, tokens);
    tokens->Release();
}

TEST(D3D9Combiners, InstructionFormsOfTheTable)
{
    // Dot3 into colour and alpha: one dp3 writing all of r0, no alpha instruction.
    const std::string dot = Text({{Word(7, kTex, kColor, kPrimary, kColor), Word(0, kTex, kAlpha)}});
    EXPECT_EQ("ps_1_1\ntex t0\ndp3 r0, t0_bx2, v0_bx2\n", dot);
    // A one-minus constant goes through r1 first.
    const std::string oneMinus = Text({{Word(0, kTex, kColor), Word(0, kTex, kColor)},
                                       {Word(1, kConst, kOneMinusColor, kPrev, kColor), Word(0, kPrev, kColor)}});
    EXPECT_NE(std::string::npos, oneMinus.find("mov_sat r1.rgb, c1\nmul r0.rgb, 1-r1, r0\n+mov r0.a, r0\n"));
    // Stage 0 never saturates anything; B's selector goes after the bias.
    const std::string biased = Text({{Word(3, kTex, kColor, kPrev, kAlpha, 2), Word(0, kPrimary, kColor)}});
    EXPECT_EQ(std::string::npos, biased.find("_sat"));
    EXPECT_NE(std::string::npos, biased.find("add_x2 r0.rgb, t0, v0_bias.a\n"));
    // Both instructions of stage 1 read previous unclamped: stage 0's alpha is saturated once.
    const std::string twice = Text({{Word(1, kTex, kColor, kPrimary, kColor), Word(1, kTex, kColor, kPrimary, kColor)},
                                    {Word(3, kTex, kColor, kPrev, kColor), Word(3, kTex, kColor, kPrev, kColor)}});
    EXPECT_NE(std::string::npos, twice.find("+mul_sat r0.a, t0, v0\n"));
    EXPECT_EQ(std::string::npos, twice.find("_sat_sat"));
    // The specular colour is added at the end, without a line feed; no vertex colour reads c4.
    const std::string specular = Text({{Word(1, kTex, kColor, kPrimary, kColor), Word(0, kTex, kColor)}}, false, true);
    EXPECT_EQ("ps_1_1\ntex t0\nmul r0.rgb, t0, c4\n+mov r0.a, t0\nadd r0.rgb, r0, v1", specular);
    // Operation code 5 without the three-operand bit has no pixel-shader form.
    std::string text;
    const UInt32 five = Word(5, kTex, kColor, kPrimary, kColor), replace = Word(0, kTex, kColor);
    EXPECT_FALSE(BuildCombinerPixelShaderText(1, &five, &replace, true, false, text));
    EXPECT_TRUE(text.empty());
}

TEST(D3D9Combiners, EqualWordsShareOneShaderAndFailuresAreCached)
{
    CombinerDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    const std::vector<Prismel::TexStage> stages = Stages({{Word(1, kTex, kColor, kPrimary, kColor), Word(0, kTex, kColor)}});
    IDirect3DPixelShader9* first = GetCombinerPixelShader(1, stages.data(), true, false);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, GetCombinerPixelShader(1, stages.data(), true, false));
    IDirect3DPixelShader9* specular = GetCombinerPixelShader(1, stages.data(), true, true);
    ASSERT_NE(nullptr, specular);
    EXPECT_NE(first, specular);
    EXPECT_EQ(2, GetCombinerPixelShaderCount());
    EXPECT_EQ(2, fixture.env.layer.CountCalls("CreatePixelShader"));

    // Five stages never get a shader; the combiner object takes the stage path.
    std::vector<Prismel::TexStage> five(5, stages[0]);
    EXPECT_EQ(nullptr, GetCombinerPixelShader(5, five.data(), true, false));
    TextureCombinersHandle handle = fixture.device->CreateTextureCombiners(5, five.data(), nullptr, true, false);
    const TextureCombinersD3D9* object = static_cast<const TextureCombinersD3D9*>(handle.object);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(nullptr, object->pixelShader);
    EXPECT_EQ(DWORD(D3DTOP_MODULATE), object->stages[4][0]);
    EXPECT_EQ(DWORD(D3DTA_TEXTURE), object->stages[4][1]);
    EXPECT_EQ(DWORD(D3DTA_DIFFUSE), object->stages[4][2]);
    EXPECT_EQ(DWORD(D3DTOP_DISABLE), object->stages[5][0]);
    fixture.device->DeleteTextureCombiners(handle);

    // Code 5 is cached as a null shader and runs as a stage lerp.
    const int before = GetCombinerPixelShaderCount();
    const std::vector<Prismel::TexStage> lerp = Stages({{Word(5, kTex, kColor, kPrimary, kColor), Word(0, kTex, kColor)}});
    handle = fixture.device->CreateTextureCombiners(1, lerp.data(), nullptr, true, false);
    object = static_cast<const TextureCombinersD3D9*>(handle.object);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(nullptr, object->pixelShader);
    EXPECT_EQ(DWORD(D3DTOP_LERP), object->stages[0][0]);
    EXPECT_EQ(before + 1, GetCombinerPixelShaderCount());
    fixture.device->DeleteTextureCombiners(handle);
}

TEST(D3D9Combiners, StageOperationsFollowTheSupportTable)
{
    CombinerDevice fixture(false);
    ASSERT_NE(nullptr, fixture.device);
    DWORD op = 0, a1 = 0, a2 = 0, a0 = 0;
    // Scale 2 add has no stage operation; scale 2 replace is an add of A to itself.
    EXPECT_FALSE(TranslateCombinerToStageOps(Word(2, kTex, kColor, kPrimary, kColor, 2), false, true, op, a1, a2, a0));
    ASSERT_TRUE(TranslateCombinerToStageOps(Word(0, kTex, kAlpha, kPrimary, kColor, 2), false, true, op, a1, a2, a0));
    EXPECT_EQ(DWORD(D3DTOP_ADD), op);
    EXPECT_EQ(DWORD(D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE), a1);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(DWORD(D3DTA_CURRENT), a0);
    // Modifiers of alpha arguments: only the one-minus forms count.
    ASSERT_TRUE(TranslateCombinerToStageOps(Word(1, kConst, kOneMinusAlpha, kPrimary, kAlpha), true, false, op, a1, a2, a0));
    EXPECT_EQ(DWORD(D3DTOP_MODULATE), op);
    EXPECT_EQ(DWORD(D3DTA_TFACTOR | D3DTA_COMPLEMENT), a1);
    EXPECT_EQ(DWORD(D3DTA_TFACTOR), a2);  // primary without vertex colour
    // Three-operand forms: lerp (A, B, T), multiply-add (A, T, B); the signed forms fail.
    ASSERT_TRUE(TranslateCombinerToStageOps(Word3(0, kTex, kColor, kPrev, kColor, kPrimary, true), false, true, op, a1, a2, a0));
    EXPECT_EQ(DWORD(D3DTOP_LERP), op);
    EXPECT_EQ(DWORD(D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE | D3DTA_COMPLEMENT), a0);
    ASSERT_TRUE(TranslateCombinerToStageOps(Word3(1, kTex, kColor, kPrev, kColor, kConst, false), false, true, op, a1, a2, a0));
    EXPECT_EQ(DWORD(D3DTOP_MULTIPLYADD), op);
    EXPECT_EQ(DWORD(D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE), a2);
    EXPECT_EQ(DWORD(D3DTA_CURRENT), a0);
    EXPECT_FALSE(TranslateCombinerToStageOps(Word3(2, kTex, kColor, kPrev, kColor, kConst, false), false, true, op, a1, a2, a0));
    // Without the caps bit an operation is unsupported; a bad scale is too.
    gGraphicsCaps.d3d.d3dcaps.TextureOpCaps &= ~DWORD(D3DTEXOPCAPS_SUBTRACT);
    EXPECT_FALSE(TranslateCombinerToStageOps(Word(4, kTex, kColor, kPrimary, kColor), false, true, op, a1, a2, a0));
    EXPECT_FALSE(TranslateCombinerToStageOps(Word(1, kTex, kColor, kPrimary, kColor, 3), false, true, op, a1, a2, a0));

    // The empty combiner selects the primary colour; a dot3 colour makes alpha replace A.
    TextureCombinersHandle empty = fixture.device->CreateTextureCombiners(0, nullptr, nullptr, false, false);
    const TextureCombinersD3D9* object = static_cast<const TextureCombinersD3D9*>(empty.object);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(DWORD(D3DTOP_SELECTARG1), object->stages[0][0]);
    EXPECT_EQ(DWORD(D3DTA_TFACTOR), object->stages[0][1]);
    EXPECT_EQ(DWORD(D3DTOP_DISABLE), object->stages[1][0]);
    EXPECT_EQ(1, object->usedStages);
    const int firstId = object->uniqueId;
    fixture.device->DeleteTextureCombiners(empty);
    const std::vector<Prismel::TexStage> dot =
        Stages({{Word(6, kTex, kColor, kConst, kColor), Word(1, kTex, kColor, kPrimary, kColor)}});
    TextureCombinersHandle handle = fixture.device->CreateTextureCombiners(1, dot.data(), nullptr, true, false);
    object = static_cast<const TextureCombinersD3D9*>(handle.object);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(firstId + 1, object->uniqueId);
    EXPECT_EQ(DWORD(D3DTOP_SELECTARG1), object->stages[0][4]);
    EXPECT_EQ(0, object->textureFactorStage);
    fixture.device->DeleteTextureCombiners(handle);
}

namespace
{
struct Rgba
{
    double v[4];
};

// The texture-environment combine of one word in double precision: the operand forms, the
// operation, the scale, clamped to 0..1 as a stage result is.
double Operand(const Rgba& value, int modifier, int channel, bool alpha)
{
    const double x = (alpha || modifier == kAlpha || modifier == kOneMinusAlpha) ? value.v[3] : value.v[channel];
    return modifier >= kOneMinusColor ? 1.0 - x : x;
}

double Combine(UInt32 w, const Rgba sources[4], int channel, bool alpha)
{
    const double a = Operand(sources[(w >> 16) & 3], (w >> 18) & 3, channel, alpha);
    const double b = Operand(sources[w & 3], (w >> 2) & 3, channel, alpha);
    const UInt32 op = (w >> 8) & 0xFF;
    double r;
    if (op & 0x80)
    {
        double t = sources[(w >> 8) & 3].v[3];
        if (w & (1u << 11))
            t = 1.0 - t;
        switch ((w >> 13) & 3)
        {
        case 0: r = a * t + b * (1 - t); break;
        case 1: r = a * t + b; break;
        case 2: r = a * t + b - 0.5; break;
        default: r = a * t - b; break;
        }
    }
    else
        switch (op)
        {
        case 0: r = a; break;
        case 1: r = a * b; break;
        case 2: r = a + b; break;
        case 3: r = a + b - 0.5; break;
        case 4: r = a - b; break;
        default:
        {
            double dot = 0;
            for (int c = 0; c < 3; ++c)
                dot += (Operand(sources[(w >> 16) & 3], (w >> 18) & 3, c, false) - 0.5) *
                       (Operand(sources[w & 3], (w >> 2) & 3, c, false) - 0.5);
            r = 4 * dot;
        }
        }
    return std::min(1.0, std::max(0.0, r * double(w >> 24)));
}
}  // namespace

namespace
{
typedef std::vector<std::pair<UInt32, UInt32>> CombinerProgram;

// The sweep's inputs, whole steps of 1/255 so that 8-bit textures hold them exactly: the texture
// and constant colour of stages 0-3 and the vertex colour.
Rgba FromBytes(int r, int g, int b, int a) { return Rgba{{r / 255.0, g / 255.0, b / 255.0, a / 255.0}}; }
const Rgba kSweepTextures[4] = {FromBytes(204, 102, 51, 153), FromBytes(77, 230, 128, 64), FromBytes(26, 51, 179, 230),
                                FromBytes(140, 89, 242, 102)};
const Rgba kSweepConstants[4] = {FromBytes(64, 128, 191, 77), FromBytes(230, 26, 102, 179), FromBytes(153, 153, 51, 128),
                                 FromBytes(38, 217, 115, 51)};
const Rgba kSweepVertex = FromBytes(179, 115, 77, 204);

// One-stage words: every two-operand operation (code 5 aside) and three-operand kind, over the
// sources, modifiers and scales, each as colour and alpha word; then stages reading the previous
// result, up to four, each stage's result within 0..1.
std::vector<CombinerProgram> CombinerSweep()
{
    std::vector<CombinerProgram> programs;
    int n = 0;
    for (int op : {0, 1, 2, 3, 4, 6, 7})
        for (int scale : {1, 2, 4})
            for (int srcA = 0; srcA < 4; ++srcA)
            {
                const int modA = (n + srcA) % 4, srcB = (srcA + 1 + n) % 4, modB = (n / 3) % 4;
                ++n;
                const UInt32 color = Word(op, srcA, modA, srcB, modB, scale);
                const UInt32 alpha = Word(op == 6 || op == 7 ? 1 : op, srcB, modB % 2 ? kOneMinusAlpha : kAlpha, srcA,
                                          modA, scale);
                programs.push_back({{color, alpha}});
            }
    for (int kind = 0; kind < 4; ++kind)
        for (int srcT = 0; srcT < 4; ++srcT)
        {
            const UInt32 w = Word3(kind, (srcT + 1) % 4, srcT % 4, (srcT + 2) % 4, (srcT + 3) % 4, srcT, kind % 2 == 1);
            programs.push_back({{w, w}});
        }
    const UInt32 modulate = Word(1, kTex, kColor, kPrimary, kColor), previousTimesTex = Word(1, kPrev, kColor, kTex, kColor);
    programs.push_back({{modulate, modulate}, {Word3(0, kTex, kColor, kPrev, kColor, kPrev, false), Word(0, kPrev, kColor)}});
    programs.push_back({{modulate, modulate}, {previousTimesTex, previousTimesTex}, {Word(2, kPrev, kColor, kConst, kAlpha),
                        Word(0, kConst, kColor)}});
    programs.push_back({{modulate, modulate}, {previousTimesTex, previousTimesTex}, {previousTimesTex, previousTimesTex},
                        {Word3(0, kConst, kColor, kPrev, kColor, kTex, true), Word(3, kPrev, kColor, kTex, kColor)}});
    return programs;
}

// The program's ps_1_1 text run by the evaluator on the sweep's textures, constants and vertex
// colour: the output colour clamped to 0..1. False when the assembler refuses the text (the
// pass then takes the texture-stage path).
bool RunCombinerShader(const CombinerProgram& program, float out[4])
{
    std::vector<UInt32> colors, alphas;
    for (const auto& w : program)
        colors.push_back(w.first), alphas.push_back(w.second);
    std::string text;
    EXPECT_TRUE(BuildCombinerPixelShaderText(int(program.size()), colors.data(), alphas.data(), true, false, text));
    ID3DXBuffer* tokens = AssembleD3D9Shader(EngineString(text.c_str()));
    if (tokens == nullptr)
        return false;
    const uint32_t* words = static_cast<const uint32_t*>(tokens->GetBufferPointer());
    const std::vector<uint32_t> stream(words, words + tokens->GetBufferSize() / 4);
    tokens->Release();
    D3D9ShaderRegisters registers;
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            registers.constF[i][c] = float(kSweepConstants[i].v[c]);
    for (int c = 0; c < 4; ++c)
        registers.input[0][c] = float(kSweepVertex.v[c]);
    std::string error;
    const bool ran = EvaluateD3D9Shader(stream,
                                        registers,
                                        [&](int stage, const float*, float texel[4]) {
                                            for (int c = 0; c < 4; ++c)
                                                texel[c] = float(kSweepTextures[stage & 3].v[c]);
                                        },
                                        &error);
    EXPECT_TRUE(ran) << text << error;
    for (int c = 0; c < 4; ++c)
        out[c] = std::min(1.0f, std::max(0.0f, registers.colorOut[0][c]));
    return ran;
}

// The program as the Direct3D 11 device's generated pixel shader at 11_0, run by the shader-model
// 4 evaluator on the same textures, constants and vertex colour: the output clamped to 0..1.
void RunD3D11CombinerShader(const CombinerProgram& program, float out[4])
{
    D3D11FixedFunctionState state;
    std::memset(&state, 0, sizeof(state));
    state.stageCount = int(program.size());
    for (size_t s = 0; s < program.size(); ++s)
    {
        state.colorCombiners[s] = program[s].first;
        state.alphaCombiners[s] = program[s].second;
    }
    const int savedLevel = gGraphicsCaps.d3d11.featureLevel;
    gGraphicsCaps.d3d11.featureLevel = kDX11Level11_0;
    D3D11FixedFunctionParams params;
    size_t size = 0;
    UInt8* bytes = GenerateFixedFunctionPixelShader(state, params, &size);
    gGraphicsCaps.d3d11.featureLevel = savedLevel;
    ASSERT_NE(nullptr, bytes);
    const TestBytes container(bytes, bytes + size);
    VORNA_FREE(kMemGfxDevice, bytes);
    D3D11ShaderRegisters registers;
    for (int i = 0; i < 10; ++i)
    {
        const Rgba k = i < 4 ? kSweepConstants[i] : Rgba{{0, 0, 0, 0}};
        registers.constantBuffers[0].push_back({float(k.v[0]), float(k.v[1]), float(k.v[2]), float(k.v[3])});
    }
    for (int c = 0; c < 4; ++c)
        registers.input[0][size_t(c)] = float(kSweepVertex.v[c]);
    std::string error;
    EXPECT_TRUE(EvaluateD3D11Shader(TestProgramWords(container), registers,
                                    [](int resource, int, const float*, float texel[4]) {
                                        for (int c = 0; c < 4; ++c)
                                            texel[c] = float(kSweepTextures[resource & 3].v[c]);
                                    },
                                    &error))
        << error;
    for (int c = 0; c < 4; ++c)
        out[c] = std::min(1.0f, std::max(0.0f, registers.output[0][size_t(c)]));
}
}  // namespace

TEST(D3D9Combiners, ASweepOfCombinersRunsAsTheTextureEnvironmentsDo)
{
    CombinerDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    const std::vector<CombinerProgram> programs = CombinerSweep();
    int checked = 0, fallbacks = 0;
    for (const CombinerProgram& program : programs)
    {
        const int count = int(program.size());
        SCOPED_TRACE(testing::Message() << "program " << (&program - programs.data()));
        float shaded[4];
        if (!RunCombinerShader(program, shaded))
        {
            // Operands ps_1_1 cannot take (two modifiers on one register): the pass falls back to
            // the texture-stage path, with the failure cached as a null shader.
            std::vector<Prismel::TexStage> stages;
            for (const auto& w : program)
                stages.push_back(Stages({w})[0]);
            TextureCombinersHandle handle = fixture.device->CreateTextureCombiners(count, stages.data(), nullptr, true, false);
            const TextureCombinersD3D9* object = static_cast<const TextureCombinersD3D9*>(handle.object);
            EXPECT_TRUE(object == nullptr || object->pixelShader == nullptr);
            fixture.device->DeleteTextureCombiners(handle);
            ++fallbacks;
            continue;
        }
        // The texture environments stage after stage.
        Rgba previous = kSweepVertex;
        for (int s = 0; s < count; ++s)
        {
            const Rgba sources[4] = {previous, kSweepTextures[s], kSweepConstants[s], kSweepVertex};
            Rgba result;
            const UInt32 color = program[size_t(s)].first;
            const bool dotBoth = !(color & 0x8000u) && ((color >> 8) & 0xFF) == 7;
            for (int c = 0; c < 3; ++c)
                result.v[c] = Combine(color, sources, c, false);
            result.v[3] = dotBoth ? result.v[0] : Combine(program[size_t(s)].second, sources, 3, true);
            previous = result;
        }
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(previous.v[c], shaded[c], 2.0 / 255.0) << c;
        ++checked;
    }
    EXPECT_EQ(int(programs.size()), checked + fallbacks);
    // Most words have a ps_1_1 form; the rest (two modifiers on one register, an alpha set-up line
    // with nothing to pair with) take the stage path.
    EXPECT_GE(checked, 60);
}

TEST(D3D9Combiners, TheSweepsShadersMatchOpenGLsTextureEnvironmentsOnMesa)
{
    // Program k draws pixel (k % 16, k / 16); the target is read once at the end.
    const int kSide = 16;
    GLTestDevice gl;
    if (!gl.IsValid() || !gl.MakeClearedWindowContext(kSide))
        GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
    GLGfxDevice& device = gl.Device();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device.SetProjectionMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    // Stage s samples a 1 x 1 texture of the sweep's texel s (point sampled).
    Prismel::PropertyValueSheet sheet;
    const char* const names[4] = {"_CombinerTex0", "_CombinerTex1", "_CombinerTex2", "_CombinerTex3"};
    GfxTextureId textures[4];
    for (int s = 0; s < 4; ++s)
    {
        UInt8 texel[4];
        for (int c = 0; c < 4; ++c)
            texel[c] = UInt8(std::lround(kSweepTextures[s].v[c] * 255.0));
        textures[s] = device.CreateTextureID();
        device.UploadTexture2D(textures[s], kTexDim2D, texel, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
        device.SetTextureParams(textures[s], kTexDim2D, 0, 0, 1, false, 0);
        sheet.SetTextureWithSize(FastPropertyName(names[s]), textures[s], 1, 1, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    const float vertex[4] = {float(kSweepVertex.v[0]), float(kSweepVertex.v[1]), float(kSweepVertex.v[2]),
                             float(kSweepVertex.v[3])};

    const std::vector<CombinerProgram> programs = CombinerSweep();
    ASSERT_LE(programs.size(), size_t(kSide * kSide));
    std::vector<std::vector<float>> expected(programs.size()), generated11(programs.size());
    int unsupported = 0;
    for (size_t k = 0; k < programs.size(); ++k)
    {
        const CombinerProgram& program = programs[k];
        SCOPED_TRACE(testing::Message() << "program " << k);
        float shaded[4];
        if (!RunCombinerShader(program, shaded))
            continue;
        std::vector<Prismel::TexStage> stages;
        bool supported = true;
        for (size_t s = 0; s < program.size(); ++s)
        {
            Prismel::TexStage stage;
            stage.texture.texName = FastPropertyName(names[s]).index;
            stage.colorCombiner = program[s].first;
            stage.alphaCombiner = program[s].second;
            const Rgba& k = kSweepConstants[s];
            stage.constantColor = Prismel::VectorProperty(float(k.v[0]), float(k.v[1]), float(k.v[2]), float(k.v[3]));
            stages.push_back(stage);
            supported = supported && device.IsCombineModeSupported(program[s].first);
        }
        if (!supported)
        {
            // Operations the context's texture-environment extensions lack.
            ++unsupported;
            continue;
        }
        TextureCombinersHandle combiners =
            device.CreateTextureCombiners(int(stages.size()), stages.data(), &sheet, false, false);
        ASSERT_TRUE(combiners.IsValid());
        device.SetTextureCombiners(combiners, &sheet);
        device.SetColor(vertex);
        device.SetViewport(int(k % kSide), int(k / kSide), 1, 1);
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateVertex(-1, -1, 0);
        device.ImmediateVertex(1, -1, 0);
        device.ImmediateVertex(1, 1, 0);
        device.ImmediateVertex(-1, 1, 0);
        device.ImmediateEnd();
        device.DeleteTextureCombiners(combiners);
        expected[k].assign(shaded, shaded + 4);
        float generated[4];
        RunD3D11CombinerShader(program, generated);
        generated11[k].assign(generated, generated + 4);
    }
    std::vector<unsigned char> pixels(size_t(kSide) * kSide * 4);
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int compared = 0;
    for (size_t k = 0; k < programs.size(); ++k)
    {
        if (expected[k].empty())
            continue;
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(expected[k][size_t(c)] * 255.0f, float(pixels[k * 4 + size_t(c)]), 2.0f)
                << "program " << k << ", component " << c;
            EXPECT_NEAR(generated11[k][size_t(c)] * 255.0f, float(pixels[k * 4 + size_t(c)]), 2.0f)
                << "Direct3D 11: program " << k << ", component " << c;
        }
        ++compared;
    }
    for (GfxTextureId texture : textures)
        device.DeleteTexture(texture);
    // Mesa's compatibility contexts have every texture-environment extension the words need.
    EXPECT_EQ(0, unsupported);
    EXPECT_GE(compared, 60);
}
