// The generated fixed-function shaders of the Direct3D 11 device: the vertex shader's layout
// cases, the pixel shader's combiner and alpha-test forms, and a sweep over state records whose
// shaders the two evaluators run against the lighting, texture-coordinate, fog and combiner
// formulas computed here, both shader models agreeing; the sweep's pairs are also made through the
// device over the recording layer at 11_0 and 9_1.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/FixedFunctionProgramD3D11.h"
#include "Runtime/GfxDevice/d3d11/FixedFunctionShadersD3D11.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3d11/ShaderBuilderD3D11.h"
#include "Runtime/GfxDevice/d3d11/ShaderContainerD3D11.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/GfxDevice/Support/D3D11ShaderEvaluator.h"
#include "Tests/GfxDevice/Support/D3D9ShaderEvaluator.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/GfxDevice/d3d11/ShaderContainerTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace ffshaders
{
typedef std::vector<uint32_t> Tokens;
// Set while a test generates for feature level 9_1.
bool s_Level9 = false;

struct Generated
{
    TestBytes vertex, pixel;
    D3D11FixedFunctionParams vertexParams, pixelParams;
    BuiltinShaderParamIndices matrices;
};

TestBytes TakeContainer(UInt8* bytes, size_t size)
{
    TestBytes container(bytes, bytes + size);
    VORNA_FREE(kMemGfxDevice, bytes);
    return container;
}

// The capabilities' feature level the generators read, set for a scope.
struct FeatureLevelScope
{
    int saved = gGraphicsCaps.d3d11.featureLevel;
    explicit FeatureLevelScope(int level) { gGraphicsCaps.d3d11.featureLevel = level; }
    ~FeatureLevelScope() { gGraphicsCaps.d3d11.featureLevel = saved; }
};

Generated Generate(const D3D11FixedFunctionState& state)
{
    // At 11_0 unless a test asks for 9_1: below 10_0 one combiner operand differs.
    FeatureLevelScope level(s_Level9 ? kDX11Level9_1 : kDX11Level11_0);
    Generated g;
    size_t size = 0;
    UInt8* vertex = GenerateFixedFunctionVertexShader(state, g.vertexParams, g.matrices, &size);
    EXPECT_NE(nullptr, vertex);
    g.vertex = TakeContainer(vertex, size);
    UInt8* pixel = GenerateFixedFunctionPixelShader(state, g.pixelParams, &size);
    EXPECT_NE(nullptr, pixel);
    g.pixel = TakeContainer(pixel, size);
    return g;
}

D3D11FixedFunctionState BlankState()
{
    D3D11FixedFunctionState state;
    std::memset(&state, 0, sizeof(state));
    return state;
}

// A signature chunk's elements: name, semantic index, register.
struct Element
{
    std::string name;
    uint32_t index, reg;
};
std::vector<Element> Signature(const TestBytes& container, uint32_t tag)
{
    const TestBytes data = TestChunkData(container, tag);
    std::vector<Element> elements;
    if (data.size() < 8)
        return elements;
    const uint32_t count = TestWord(&data[0]);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* e = &data[8 + 24 * i];
        elements.push_back({std::string(reinterpret_cast<const char*>(&data[TestWord(e)])), TestWord(e + 4), TestWord(e + 16)});
    }
    return elements;
}
bool HasElement(const std::vector<Element>& elements, const char* name, uint32_t index)
{
    for (const Element& e : elements)
        if (e.name == name && e.index == index)
            return true;
    return false;
}

// The shader-model 4 instructions after the declarations: opcode and the first operand's type,
// register and mask.
struct Instruction
{
    int opcode;
    int destType;
    uint32_t destReg;
    int destMask;
    Tokens words;
};
std::vector<Instruction> Instructions(const TestBytes& container)
{
    const Tokens program = TestProgramWords(container);
    std::vector<Instruction> list;
    for (size_t at = 2; at < program.size();)
    {
        const uint32_t token = program[at];
        const int opcode = int(token & 0x7FF);
        const size_t length = (token >> 24) & 0x7F;
        if (length == 0)
            break;
        const bool declaration = (opcode >= 88 && opcode <= 106) || opcode == 206;
        if (!declaration)
        {
            Instruction instruction{opcode, -1, 0, 0, Tokens(program.begin() + long(at), program.begin() + long(at + length))};
            if (length > 2)
            {
                const uint32_t operand = program[at + 1];
                instruction.destType = int((operand >> 12) & 0xFF);
                instruction.destMask = int((operand >> 4) & 15);
                instruction.destReg = program[at + 2 + ((operand >> 31) != 0 ? 1 : 0)];
            }
            list.push_back(instruction);
        }
        at += length;
    }
    return list;
}
// The count of temporaries the program declares (0 without a declaration).
uint32_t TemporaryCount(const TestBytes& container)
{
    const Tokens program = TestProgramWords(container);
    for (size_t at = 2; at + 1 < program.size();)
    {
        if ((program[at] & 0x7FF) == 104)
            return program[at + 1];
        const size_t length = (program[at] >> 24) & 0x7F;
        if (length == 0)
            break;
        at += length;
    }
    return 0;
}

// The vectors of constant buffer 0 the program declares (0 without a declaration).
uint32_t DeclaredVectors(const TestBytes& container)
{
    const Tokens program = TestProgramWords(container);
    for (size_t at = 2; at + 3 < program.size();)
    {
        if ((program[at] & 0x7FF) == 89 && program[at + 2] == 0)
            return program[at + 3];
        const size_t length = (program[at] >> 24) & 0x7F;
        if (length == 0)
            break;
        at += length;
    }
    return 0;
}

// Column-major 4 x 4 matrices as the constant buffer holds them (four registers, one per column).
struct Matrix
{
    double m[16];
    void Apply(const double in[4], double out[4]) const
    {
        double r[4];
        for (int row = 0; row < 4; ++row)
            r[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
        std::copy(r, r + 4, out);
    }
};
const Matrix kModelView = {{0.8, 0.36, -0.48, 0, -0.6, 0.48, -0.64, 0, 0, 0.8, 0.6, 0, 0.5, -0.25, -6, 1}};
const Matrix kMVP = {{1.2, 0.1, 0.3, 0.2, 0.05, 1.4, -0.1, 0.1, 0.2, -0.3, 0.9, -1, 0.4, 0.2, 5, 6}};
Matrix TextureMatrix(int stage)
{
    // A different affine matrix per stage; stage 2 is projective.
    const double s = 1.0 + 0.25 * stage;
    Matrix t = {{s, 0.1 * stage, 0, 0, -0.2, s * 0.5, 0.05, 0, 0.3, 0, 1, 0, 0.1 * stage, -0.3, 0.2, 1}};
    if (stage == 2)
        t.m[3] = 0.25, t.m[15] = 2.0;
    return t;
}

// The vertex side's constants: matrices, material, lights (directional, point in range, point
// out of range, spot), fog parameters.
struct Scene
{
    double v[79][4] = {};
    Scene()
    {
        auto put = [this](int reg, const Matrix& m) {
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r)
                    v[reg + c][r] = m.m[4 * c + r];
        };
        put(0, kMVP);
        put(4, kModelView);
        const double ffColor[4] = {0.7, 0.5, 0.3, 0.9};
        std::copy(ffColor, ffColor + 4, v[8]);
        const double ambient[4] = {0.2, 0.25, 0.3, 1};
        std::copy(ambient, ambient + 4, v[9]);
        for (int i = 0; i < 8; ++i)
        {
            const double color[4] = {0.9 - 0.1 * i, 0.4 + 0.05 * i, 0.6, 1};
            std::copy(color, color + 4, v[10 + i]);
            const int kind = i % 4;
            // Positions in view space; the cube sits around (0.5, -0.25, -6).
            const double directional[4] = {0.3, 0.8, 0.52, 0}, near[4] = {1.5, 1.0, -3.5, 1};
            const double far[4] = {-2.0, 0.5, -9.0, 1}, spot[4] = {0.4, 2.0, -4.0, 1};
            const double* p = kind == 0 ? directional : kind == 1 ? near : kind == 2 ? far : spot;
            std::copy(p, p + 4, v[18 + i]);
            // Attenuation: (cos of half the cone, 1 / (cos quarter - cos half), quadratic, range squared).
            const double atten[4][4] = {{-1, 1, 0, 1e6}, {-1, 1, 0.05, 100}, {-1, 1, 0.02, 4}, {0.5, 4, 0.01, 100}};
            std::copy(atten[kind], atten[kind] + 4, v[26 + i]);
            // The spot direction points from the light towards the cube (negated: towards the light).
            const double spotDirection[4] = {0.0, 0.84, -0.54, 0};
            const double none[4] = {0, 0, 1, 0};
            std::copy(kind == 3 ? spotDirection : none, (kind == 3 ? spotDirection : none) + 4, v[34 + i]);
        }
        const double diffuse[4] = {0.8, 0.7, 0.6, 0.75}, mAmbient[4] = {0.5, 0.4, 0.3, 1};
        const double specular[4] = {0.6, 0.6, 0.5, 24}, emission[4] = {0.05, 0.02, 0.01, 1};
        std::copy(diffuse, diffuse + 4, v[42]);
        std::copy(mAmbient, mAmbient + 4, v[43]);
        std::copy(specular, specular + 4, v[44]);
        std::copy(emission, emission + 4, v[45]);
        for (int i = 0; i < 8; ++i)
            put(TextureMatrixRegister(i), TextureMatrix(i));
        const double fog[4] = {0.08 * 1.2011224, 0.08 * 1.442695, -1.0 / 12.0, 14.0 / 12.0};
        std::copy(fog, fog + 4, v[62]);
    }
    static int TextureMatrixRegister(int stage) { return FixedFunctionTextureMatrixOffset(stage) / 16; }
};

// One vertex of the cube: position, normal, colour and the eight texture coordinate sets.
struct Vertex
{
    double position[4], normal[3], color[4], uv[8][4];
};
std::vector<Vertex> CubeVertices()
{
    std::vector<Vertex> vertices;
    const double normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f)
    {
        Vertex v;
        const double* n = normals[f];
        // A corner-ish point on the face, not on an axis.
        v.position[0] = n[0] != 0 ? n[0] : 0.3 - 0.1 * f;
        v.position[1] = n[1] != 0 ? n[1] : -0.4 + 0.15 * f;
        v.position[2] = n[2] != 0 ? n[2] : 0.2 + 0.05 * f;
        v.position[3] = 1;
        std::copy(n, n + 3, v.normal);
        const double color[4] = {0.2 + 0.1 * f, 0.9 - 0.1 * f, 0.5, 0.4 + 0.1 * f};
        std::copy(color, color + 4, v.color);
        for (int s = 0; s < 8; ++s)
        {
            v.uv[s][0] = 0.1 * s + 0.05 * f;
            v.uv[s][1] = 0.9 - 0.07 * s;
            v.uv[s][2] = 0.3 + 0.02 * f;
            v.uv[s][3] = 1.0 + 0.1 * (s % 3);
        }
        vertices.push_back(v);
    }
    return vertices;
}

double Dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Saturate(double x) { return std::min(1.0, std::max(0.0, x)); }
void Normalize3(double* a)
{
    const double length = std::sqrt(Dot3(a, a));
    for (int i = 0; i < 3; ++i)
        a[i] /= length;
}

// What the vertex stage must give: colours, texture coordinates per stage, the fog factor and
// the clip position, by the fixed-function formulas.
struct VertexResult
{
    double color[4], specular[3], texcoord[8][4], fog, position[4];
};
VertexResult ReferenceVertex(const D3D11FixedFunctionState& state, const Scene& scene, const Vertex& in)
{
    VertexResult out = {};
    double eye[4];
    const Matrix& mv = kModelView;
    mv.Apply(in.position, eye);
    double n[4] = {in.normal[0], in.normal[1], in.normal[2], 0};
    mv.Apply(n, n);
    Normalize3(n);
    double toEye[3] = {-eye[0], -eye[1], -eye[2]};
    Normalize3(toEye);
    double reflection[3];
    const double vn = Dot3(toEye, n);
    for (int i = 0; i < 3; ++i)
        reflection[i] = 2 * vn * n[i] - toEye[i];
    const double* vertexColor = state.noVertexColor ? scene.v[8] : in.color;
    double color[4];
    std::copy(vertexColor, vertexColor + 4, color);
    if (state.lighting)
    {
        const bool follows = state.colorMaterial == 2, emissionFollows = state.colorMaterial == 1;
        const double* ambient = follows ? vertexColor : scene.v[43];
        const double* diffuse = follows ? vertexColor : scene.v[42];
        const double* emission = emissionFollows ? vertexColor : scene.v[45];
        double sum[3], highlight[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c)
            sum[c] = ambient[c] * scene.v[9][c] + emission[c];
        for (int i = 0; i < state.lightCount; ++i)
        {
            const double* P = scene.v[18 + i];
            const double* A = scene.v[26 + i];
            const double* D = scene.v[34 + i];
            const double* C = scene.v[10 + i];
            double L[3] = {P[0] - eye[0] * P[3], P[1] - eye[1] * P[3], P[2] - eye[2] * P[3]};
            const double distance2 = Dot3(L, L);
            Normalize3(L);
            const double spot = Saturate((std::max(Dot3(L, D), 0.0) - A[0]) * A[1]);
            double attenuation = spot / (1 + A[2] * distance2);
            if (P[3] != 0 && distance2 > A[3])
                attenuation = 0;
            const double nDotL = std::max(Dot3(L, n), 0.0);
            for (int c = 0; c < 3; ++c)
                sum[c] += Saturate(nDotL * diffuse[c] * C[c] * attenuation);
            if (state.separateSpecular && nDotL > 0)
            {
                double half[3] = {L[0] + toEye[0], L[1] + toEye[1], L[2] + toEye[2]};
                Normalize3(half);
                const double s = std::min(1.0, std::pow(std::max(Dot3(half, n), 0.0), scene.v[44][3])) * attenuation;
                for (int c = 0; c < 3; ++c)
                    highlight[c] += s * C[c];
            }
        }
        for (int c = 0; c < 3; ++c)
        {
            color[c] = sum[c];
            out.specular[c] = Saturate(highlight[c] * scene.v[44][c]);
        }
        color[3] = diffuse[3];
    }
    for (int c = 0; c < 4; ++c)
        out.color[c] = Saturate(color[c]);
    for (int i = 0; i < state.stageCount; ++i)
    {
        const int source = int((state.texCoordSources >> (4 * i)) & 0xF);
        double coord[4] = {0, 0, 0, 1};
        if (source < 8)
            std::copy(in.uv[source], in.uv[source] + 4, coord);
        else if (source == 8)
        {
            // The sphere map: m = 2 |R + (0, 0, 1)|, s = Rx / m + 1/2, t = Ry / m + 1/2.
            const double m = 2 * std::sqrt(reflection[0] * reflection[0] + reflection[1] * reflection[1] +
                                           (reflection[2] + 1) * (reflection[2] + 1));
            coord[0] = reflection[0] / m + 0.5;
            coord[1] = reflection[1] / m + 0.5;
            coord[2] = reflection[2] + 1;
        }
        else if (source == 9)
            std::copy(in.position, in.position + 4, coord);
        else if (source == 10)
            std::copy(eye, eye + 3, coord);
        else if (source == 11)
            std::copy(reflection, reflection + 3, coord);
        else if (source == 12)
            std::copy(n, n + 3, coord);
        else
            continue;
        TextureMatrix(i).Apply(coord, out.texcoord[i]);
    }
    const double distance = std::sqrt(Dot3(eye, eye));
    const double* fog = scene.v[62];
    if (state.fogMode == kFogLinear)
        out.fog = Saturate(distance * fog[2] + fog[3]);
    else if (state.fogMode == kFogExp)
        out.fog = Saturate(std::exp2(-distance * fog[1]));
    else if (state.fogMode == kFogExp2)
        out.fog = Saturate(std::exp2(-(distance * fog[0]) * (distance * fog[0])));
    kMVP.Apply(in.position, out.position);
    return out;
}

// The input registers of the vertex shader, by semantic, from its signature.
void FillVertexInputs(const TestBytes& container, const Vertex& in, float (*input)[4])
{
    for (const Element& e : Signature(container, kISGN))
    {
        const double* value = e.name == "POSITION" ? in.position
                              : e.name == "COLOR"  ? in.color
                              : e.name == "NORMAL" ? in.normal
                                                   : in.uv[e.index];
        const int count = e.name == "NORMAL" ? 3 : 4;
        for (int c = 0; c < 4; ++c)
            input[e.reg][c] = c < count ? float(value[c]) : 0.0f;
    }
}

// Runs the vertex shader in both shader models on one vertex; the shader-model 4 outputs by
// register, the shader-model 2 ones checked equal to them.
std::vector<std::array<float, 4>> RunVertex(const TestBytes& container, const Scene& scene, const Vertex& in)
{
    D3D11ShaderRegisters r4;
    D3D9ShaderRegisters r9;
    // Outputs never written keep -7 in both models.
    for (auto& reg : r4.output)
        reg.fill(-7.0f);
    for (auto& reg : r9.output)
        std::fill(reg, reg + 4, -7.0f);
    for (int i = 0; i < 79; ++i)
    {
        r4.constantBuffers[0].push_back({float(scene.v[i][0]), float(scene.v[i][1]), float(scene.v[i][2]), float(scene.v[i][3])});
        for (int c = 0; c < 4; ++c)
            r9.constF[i][c] = float(scene.v[i][c]);
    }
    // The runtime's half-pixel offset constant of shader model 2 (just after the buffer's
    // registers, at 64 or more) is zero here, so that both positions agree.
    const uint32_t vectors = DeclaredVectors(container);
    EXPECT_TRUE(vectors == 63 || vectors == 79) << vectors;
    std::fill(r9.constF[std::max<uint32_t>(64, vectors)], r9.constF[std::max<uint32_t>(64, vectors)] + 4, 0.0f);
    float inputs[32][4] = {};
    FillVertexInputs(container, in, inputs);
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c)
        {
            r4.input[size_t(i)][size_t(c)] = inputs[i][c];
            r9.input[i][c] = inputs[i][c];
        }
    std::string error;
    EXPECT_TRUE(EvaluateD3D11Shader(TestProgramWords(container), r4, D3D11SampleFn(), &error)) << error;
    // Every twin fits shader model 2's twelve temporaries, and runs.
    EXPECT_LE(TemporaryCount(container), 12u);
    EXPECT_TRUE(EvaluateD3D9Shader(TestLevel9Program(container), r9, D3D9SampleFn(), &error)) << error;
    std::vector<std::array<float, 4>> outputs;
    int texCoord = 0;
    for (const Element& e : Signature(container, kOSGN))
    {
        const std::array<float, 4>& value = r4.output[e.reg];
        outputs.resize(std::max<size_t>(outputs.size(), e.reg + 1));
        outputs[e.reg] = value;
        // Shader model 2 writes oPos for the position, oD for the colours and oT in order otherwise.
        const float* result9 = e.name == "SV_POSITION" ? r9.rastOut[0]
                               : e.name == "COLOR"     ? r9.attrOut[e.index]
                                                       : r9.output[texCoord++];
        const int count = e.name == "FOG" ? 1 : e.name == "COLOR" && e.index == 1 ? 3 : 4;
        for (int c = 0; c < count; ++c)
            EXPECT_NEAR(value[size_t(c)], result9[c], 1e-5) << e.name << e.index << " component " << c;
    }
    return outputs;
}

void ExpectVertexOutputs(const D3D11FixedFunctionState& state, const TestBytes& container, const Scene& scene)
{
    const std::vector<Element> outputs = Signature(container, kOSGN);
    for (const Vertex& vertex : CubeVertices())
    {
        const VertexResult expected = ReferenceVertex(state, scene, vertex);
        const std::vector<std::array<float, 4>> got = RunVertex(container, scene, vertex);
        for (const Element& e : outputs)
        {
            const std::array<float, 4>& value = got[e.reg];
            const double* want = nullptr;
            int count = 4;
            if (e.name == "SV_POSITION")
                want = expected.position;
            else if (e.name == "COLOR")
                want = e.index == 0 ? expected.color : expected.specular, count = e.index == 0 ? 4 : 3;
            else if (e.name == "FOG")
                want = &expected.fog, count = 1;
            else if (((state.texCoordSources >> (4 * e.index)) & 0xF) <= 12)
                want = expected.texcoord[e.index];
            for (int c = 0; want != nullptr && c < count; ++c)
                EXPECT_NEAR(want[c], value[size_t(c)], 1e-5) << e.name << e.index << " component " << c;
        }
    }
}

TEST(FixedFunctionVertexShaderD3D11, PlainStateGivesPositionAndColourWithoutTheModelview)
{
    D3D11FixedFunctionState state = BlankState();
    state.noVertexColor = 1;
    const Generated g = Generate(state);
    const std::vector<Element> outputs = Signature(g.vertex, kOSGN);
    ASSERT_EQ(2u, outputs.size());
    EXPECT_EQ("COLOR", outputs[0].name);
    EXPECT_EQ("SV_POSITION", outputs[1].name);
    EXPECT_EQ(1u, outputs[1].reg);
    ASSERT_EQ(1u, Signature(g.vertex, kISGN).size());
    EXPECT_EQ(-1, g.matrices.mat[kShaderInstanceMatMV].gpuIndex);
    EXPECT_EQ(0, g.matrices.mat[kShaderInstanceMatMVP].gpuIndex);
    EXPECT_EQ(-1, g.matrices.mat[kShaderInstanceMatTexture0].gpuIndex);
    // The constant colour is the only constant: "_glesFFColor" at byte 128.
    ASSERT_EQ(1u, g.vertexParams.entries.size());
    EXPECT_EQ(128, g.vertexParams.entries[0].offset);
    EXPECT_EQ(FastPropertyName("VornaFFVertex").index, g.vertexParams.bufferName);
    EXPECT_EQ(1264, g.vertexParams.bufferSize);
    ExpectVertexOutputs(state, g.vertex, Scene());
    // The pixel shader passes the colour on and reads no constants.
    EXPECT_TRUE(g.pixelParams.entries.empty());
    EXPECT_EQ(FastPropertyName("VornaFFPixel").index, g.pixelParams.bufferName);
}

TEST(FixedFunctionVertexShaderD3D11, LightsShareThreeTemporariesAndOnlyTheirCountShapesTheShader)
{
    D3D11FixedFunctionState state = BlankState();
    state.lighting = 1;
    state.separateSpecular = 1;
    state.lightCount = 3;
    const Generated three = Generate(state);
    // r0 eye position, r1 normal, r2 direction to the eye, r3 colour sum, r4 highlight sum,
    // then r5-r7 for each light in turn: a light's temporaries are dead once its term is added.
    EXPECT_EQ(8u, TemporaryCount(three.vertex));
    std::vector<uint32_t> written;
    for (const Instruction& i : Instructions(three.vertex))
        if (i.destType == 0 && std::find(written.begin(), written.end(), i.destReg) == written.end())
            written.push_back(i.destReg);
    std::sort(written.begin(), written.end());
    EXPECT_EQ(8u, written.size());
    ExpectVertexOutputs(state, three.vertex, Scene());
    // The device's limit of eight lights, with specular, fits shader model 2's twelve temporaries.
    state.lightCount = 8;
    const Generated eight = Generate(state);
    EXPECT_EQ(8u, TemporaryCount(eight.vertex));
    ExpectVertexOutputs(state, eight.vertex, Scene());
    state.lightCount = 3;

    // Light values are constants: the same shader; another count: another shader.
    Scene brighter;
    brighter.v[10][0] = 1.0;
    EXPECT_EQ(three.vertex, Generate(state).vertex);
    ExpectVertexOutputs(state, three.vertex, brighter);
    state.lightCount = 2;
    const Generated two = Generate(state);
    EXPECT_NE(three.vertex, two.vertex);
    EXPECT_EQ(8u, TemporaryCount(two.vertex));
}

TEST(FixedFunctionVertexShaderD3D11, FogFitsAtRegisterSevenAndIsLeftOutOfBothShadersAtEight)
{
    D3D11FixedFunctionState state = BlankState();
    state.lighting = 1;
    state.separateSpecular = 1;
    state.lightCount = 1;
    state.fogMode = kFogExp2;
    state.stageCount = 5;  // two colours and five coordinates: seven outputs before the fog
    for (int i = 0; i < 8; ++i)
    {
        state.colorCombiners[i] = state.alphaCombiners[i] = 0x01010000;
        state.texCoordSources |= UInt64(i) << (4 * i);
    }
    Generated g = Generate(state);
    std::vector<Element> outputs = Signature(g.vertex, kOSGN);
    ASSERT_TRUE(HasElement(outputs, "FOG", 0));
    for (const Element& e : outputs)
    {
        if (e.name == "FOG")
        {
            EXPECT_EQ(7u, e.reg);
        }
    }
    EXPECT_TRUE(HasElement(Signature(g.pixel, kISGN), "FOG", 0));
    ExpectVertexOutputs(state, g.vertex, Scene());

    state.stageCount = 6;
    g = Generate(state);
    EXPECT_FALSE(HasElement(Signature(g.vertex, kOSGN), "FOG", 0));
    EXPECT_FALSE(HasElement(Signature(g.pixel, kISGN), "FOG", 0));
    for (const D3D11FixedFunctionParam& p : g.pixelParams.entries)
    {
        EXPECT_NE(144, p.offset);  // no fog colour either
    }
    ExpectVertexOutputs(state, g.vertex, Scene());
}

TEST(FixedFunctionVertexShaderD3D11, SourcesAboveTwelveDeclareACoordinateThatIsNeverWritten)
{
    D3D11FixedFunctionState state = BlankState();
    state.stageCount = 2;
    state.texCoordSources = UInt64(13) | UInt64(1) << 4;
    const Generated g = Generate(state);
    const std::vector<Element> outputs = Signature(g.vertex, kOSGN);
    ASSERT_TRUE(HasElement(outputs, "TEXCOORD", 0));
    uint32_t reg = 0;
    for (const Element& e : outputs)
        if (e.name == "TEXCOORD" && e.index == 0)
            reg = e.reg;
    for (const Instruction& i : Instructions(g.vertex))
    {
        EXPECT_FALSE(i.destType == 2 && i.destReg == reg) << "opcode " << i.opcode;
    }
    const Vertex vertex = CubeVertices()[0];
    const std::vector<std::array<float, 4>> got = RunVertex(g.vertex, Scene(), vertex);
    EXPECT_EQ(-7.0f, got[reg][0]);
    ExpectVertexOutputs(state, g.vertex, Scene());
    // Stage 1 reads set 1 only: the unused source declares no input.
    EXPECT_EQ(3u, Signature(g.vertex, kISGN).size());
}

TEST(FixedFunctionVertexShaderD3D11, StagesFourToSevenReadTheirMatricesAfterTheBaseBuffer)
{
    D3D11FixedFunctionState state = BlankState();
    state.stageCount = 8;
    for (int i = 0; i < 8; ++i)
        state.texCoordSources |= UInt64(7 - i) << (4 * i);
    const Generated g = Generate(state);
    for (int i = 0; i < 8; ++i)
    {
        const int offset = g.matrices.mat[kShaderInstanceMatTexture0 + i].gpuIndex;
        EXPECT_EQ(i < 4 ? 736 + 64 * i : 1008 + 64 * (i - 4), offset) << i;
        EXPECT_LE(offset + 64, g.vertexParams.bufferSize);
    }
    ExpectVertexOutputs(state, g.vertex, Scene());
    // Sixteen stages are served as eight.
    state.stageCount = 16;
    EXPECT_EQ(g.vertex, Generate(state).vertex);
}

TEST(FixedFunctionVertexShaderD3D11, TheMatrixTransformIsTheFourInstructionsOfItsForm)
{
    ShaderBuilder* builder = CreateShaderBuilder(4, 0, 1);
    DualShaderEmitter emitter(GetShaderBuilderEmitter(builder), builder);
    EmitMatrixTransform(emitter, 46, 'v', 3, 'o', 2, 5, false);
    EmitMatrixTransform(emitter, 4, 'r', 0, 'r', 1, 6, true);
    const std::vector<UInt32> tokens(GetShaderBuilderEmitter(builder)->tokens->begin(),
                                     GetShaderBuilderEmitter(builder)->tokens->end());
    // Opcodes in order: mul, mad, mad, mad; then mul, mad, mad, add.
    std::vector<int> opcodes;
    for (size_t at = 0; at < tokens.size(); at += (tokens[at] >> 24) & 0x7F)
        opcodes.push_back(int(tokens[at] & 0x7FF));
    EXPECT_EQ((std::vector<int>{kSM4OpMul, kSM4OpMad, kSM4OpMad, kSM4OpMad, kSM4OpMul, kSM4OpMad, kSM4OpMad, kSM4OpAdd}),
              opcodes);
    // mul r5.xyzw, v3.yyyy, cb0[47]
    const std::vector<UInt32> first(tokens.begin(), tokens.begin() + 8);
    EXPECT_EQ((std::vector<UInt32>{0x08000038, 0x001000F2, 5, 0x00101556, 3, 0x00208E46, 0, 47}), first);
    DestroyShaderBuilder(builder);
}

// The pixel shader -------------------------------------------------------------------------------

// Combiner words: sources 0 previous, 1 texture, 2 constant, 3 primary; modifiers 0 colour,
// 1 alpha, 2 one minus colour, 3 one minus alpha.
UInt32 Word(int op, int srcA, int modA, int srcB = 0, int modB = 0, int scale = 1)
{
    return UInt32(scale) << 24 | UInt32(modA) << 18 | UInt32(srcA) << 16 | UInt32(op) << 8 | UInt32(modB) << 2 |
           UInt32(srcB);
}
// Three-operand words: kind 0 lerp, 1 A C + B, 2 A C + B - 1/2, 3 A C - B.
UInt32 Word3(int kind, int srcA, int modA, int srcB, int modB, int srcC, bool oneMinusC, int scale = 1)
{
    return UInt32(scale) << 24 | UInt32(modA) << 18 | UInt32(srcA) << 16 | 0x8000u | UInt32(kind) << 13 |
           (oneMinusC ? 0x800u : 0u) | UInt32(srcC) << 8 | UInt32(modB) << 2 | UInt32(srcB);
}

typedef std::array<double, 4> Color;

// One word's result on the given sources, by the texture-combine definitions, unclamped as the
// generated shader keeps it: the components of `channels` (0-3) are written into `out`.
void Combine(UInt32 w, const Color sources[4], Color& out, bool colorPart, bool alphaPart)
{
    auto operand = [&](int source, int modifier, int c) {
        const double x = (modifier & 1) != 0 ? sources[source][3] : sources[source][size_t(c)];
        return (modifier & 2) != 0 ? 1.0 - x : x;
    };
    const int srcA = int(w >> 16) & 3, modA = int(w >> 18) & 3, srcB = int(w) & 3, modB = int(w >> 2) & 3;
    const double scale = double(w >> 24);
    Color r = out;
    const int op = (w & 0x8000u) != 0 ? -1 : int(w >> 8) & 0xFF;
    if (op == 6 || op == 7)
    {
        // Dot3 on the colour operands; the alpha is the dot product too (RGBA) or A's alpha.
        double dot = 0;
        for (int c = 0; c < 3; ++c)
            dot += (operand(srcA, modA, c) - 0.5) * (operand(srcB, modB, c) - 0.5);
        for (int c = 0; c < 3 && colorPart; ++c)
            out[size_t(c)] = 4 * dot * scale;
        if (alphaPart)
            out[3] = (op == 7 ? 4 * dot : operand(srcA, modA, 3)) * scale;
        return;
    }
    for (int c = 0; c < 4; ++c)
    {
        if ((c < 3 && !colorPart) || (c == 3 && !alphaPart))
            continue;
        const double a = operand(srcA, modA, c), b = operand(srcB, modB, c);
        // Below 10_0 an alpha-only texture is sampled into x: operand C reads it there.
        double t = sources[(w >> 8) & 3][(w >> 8 & 3) == 1 && s_Level9 ? 0 : 3];
        if ((w & 0x800u) != 0)
            t = 1.0 - t;
        double v = 0;
        switch (op)
        {
            case -1:
                switch ((w >> 13) & 3)
                {
                    case 0: v = a * t + b * (1 - t); break;
                    case 1: v = a * t + b; break;
                    case 2: v = a * t + b - 0.5; break;
                    default: v = a * t - b; break;
                }
                break;
            case 0: v = a; break;
            case 1: v = a * b; break;
            case 2: v = a + b; break;
            case 3: v = a + b - 0.5; break;
            case 4: v = a - b; break;
            case 5: t = sources[0][3]; v = a * t + b * (1 - t); break;
            default: v = r[size_t(c)]; break;  // no operation: only the scale
        }
        r[size_t(c)] = v * scale;
    }
    out = r;
}

const Color kTexels[8] = {{0.8, 0.4, 0.2, 0.6}, {0.3, 0.9, 0.5, 0.25}, {0.1, 0.2, 0.7, 0.9}, {0.55, 0.35, 0.95, 0.4},
                          {0.6, 0.6, 0.1, 0.7}, {0.2, 0.8, 0.4, 0.3}, {0.9, 0.1, 0.3, 0.5}, {0.45, 0.65, 0.25, 0.85}};
const Color kStageConstants[8] = {{0.25, 0.5, 0.75, 0.3}, {0.9, 0.1, 0.4, 0.7}, {0.6, 0.6, 0.2, 0.5},
                                  {0.15, 0.85, 0.45, 0.2}, {0.5, 0.3, 0.7, 0.6}, {0.35, 0.45, 0.55, 0.65},
                                  {0.7, 0.2, 0.9, 0.4}, {0.05, 0.95, 0.5, 0.8}};
const Color kPrimary = {0.7, 0.45, 0.3, 0.8};
const Color kSecondary = {0.1, 0.2, 0.05, 0};
const Color kFogColor = {0.4, 0.5, 0.6, 1};
const double kFogFactor = 0.35;

// The pixel the generated shader must give, and whether it is discarded.
Color ReferencePixel(const D3D11FixedFunctionState& state, float reference, bool& discarded)
{
    Color r = {0, 0, 0, 0};
    const int stages = std::min<int>(state.stageCount, 8);
    if (stages == 0)
        r = kPrimary;
    for (int i = 0; i < stages; ++i)
    {
        const Color sources[4] = {i == 0 ? kPrimary : r, kTexels[i], kStageConstants[i], kPrimary};
        const UInt32 color = state.colorCombiners[i], alpha = state.alphaCombiners[i];
        const bool colorIsDot3RGBA = (color & 0x8000u) == 0 && ((color >> 8) & 0xFF) == 7;
        if (color == alpha || colorIsDot3RGBA)
            Combine(color, sources, r, true, true);
        else
        {
            Combine(color, sources, r, true, false);
            const int op = (alpha & 0x8000u) != 0 ? -1 : int(alpha >> 8) & 0xFF;
            if (op != 6 && op != 7)
                Combine(alpha, sources, r, false, true);
        }
    }
    // The shaders compare in single precision.
    const float a = float(r[3]);
    static const bool kPasses[9][3] = {
        // below, equal, above the reference
        {true, true, true}, {false, false, false}, {true, false, false}, {false, true, false}, {true, true, false},
        {false, false, true}, {true, false, true}, {false, true, true}, {true, true, true}};
    const int f = state.alphaTest >= 0 && state.alphaTest <= 8 ? state.alphaTest : 0;
    discarded = !kPasses[f][a < reference ? 0 : a == reference ? 1 : 2];
    if (state.lighting && state.separateSpecular)
        for (int c = 0; c < 3; ++c)
            r[size_t(c)] += kSecondary[size_t(c)];
    // Fog while its input register is below 8: after the colours and the coordinates.
    const int fogRegister = 1 + (state.lighting && state.separateSpecular ? 1 : 0) + stages;
    if (state.fogMode >= kFogLinear && state.fogMode <= kFogExp2 && fogRegister < 8)
        for (int c = 0; c < 3; ++c)
            r[size_t(c)] = (r[size_t(c)] - kFogColor[size_t(c)]) * kFogFactor + kFogColor[size_t(c)];
    return r;
}

// Inputs of one pixel: the colours, texture coordinates per stage (w not 1, for projection)
// and the fog factor.
std::array<float, 4> PixelInput(const Element& e)
{
    if (e.name == "COLOR")
    {
        const Color& c = e.index == 0 ? kPrimary : kSecondary;
        return {float(c[0]), float(c[1]), float(c[2]), float(c[3])};
    }
    if (e.name == "FOG")
        return {float(kFogFactor), 0, 0, 0};
    return {0.1f + 0.1f * float(e.index), 0.6f - 0.05f * float(e.index), 0.3f, 2.0f};
}

// Runs the pixel shader in both models with the reference's constants; the samplers hand
// each stage's texel out and check the coordinates they were given.
struct PixelRun
{
    Color color4, color9;
    bool discarded4 = false, discarded9 = false;
    bool twin = false;
};
PixelRun RunPixel(const D3D11FixedFunctionState& state, const TestBytes& container, float reference)
{
    D3D11ShaderRegisters r4;
    D3D9ShaderRegisters r9;
    for (int i = 0; i < 8; ++i)
    {
        const Color& k = kStageConstants[i];
        r4.constantBuffers[0].push_back({float(k[0]), float(k[1]), float(k[2]), float(k[3])});
    }
    r4.constantBuffers[0].push_back({reference, 0, 0, 0});
    r4.constantBuffers[0].push_back({float(kFogColor[0]), float(kFogColor[1]), float(kFogColor[2]), 1});
    for (int i = 0; i < 10; ++i)
        for (int c = 0; c < 4; ++c)
            r9.constF[i][c] = r4.constantBuffers[0][size_t(i)][size_t(c)];
    const std::vector<Element> inputs = Signature(container, kISGN);
    std::vector<std::array<float, 4>> coordinates(8);
    // Shader model 2 reads the colours from v and the rest from t in order.
    int texCoord = 0;
    for (size_t position = 0; position < inputs.size(); ++position)
    {
        const std::array<float, 4> value = PixelInput(inputs[position]);
        if (inputs[position].name == "TEXCOORD")
            coordinates[inputs[position].index] = value;
        const bool colour = inputs[position].name == "COLOR";
        float* input9 = colour ? r9.input[inputs[position].index] : texCoord < 8 ? r9.texture[texCoord] : nullptr;
        texCoord += colour ? 0 : 1;
        EXPECT_NE(nullptr, input9) << "more than eight texture-coordinate inputs";
        for (int c = 0; c < 4; ++c)
        {
            r4.input[inputs[position].reg][size_t(c)] = value[size_t(c)];
            if (input9 != nullptr)
                input9[c] = value[size_t(c)];
        }
    }
    auto sample = [&](int stage, const float coord[4], float texel[4]) {
        const std::array<float, 4>& v = coordinates[size_t(stage)];
        const UInt32 bit = 1u << stage;
        if ((state.volumeMask & bit) != 0 || (state.cubeMask & bit) != 0)
            for (int c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(v[size_t(c)], coord[c]) << "stage " << stage;
        else
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR((state.projectedMask & bit) != 0 ? v[size_t(c)] / v[3] : v[size_t(c)], coord[c], 1e-6)
                    << "stage " << stage;
        for (int c = 0; c < 4; ++c)
            texel[c] = float(kTexels[stage][size_t(c)]);
    };
    std::string error;
    EXPECT_TRUE(EvaluateD3D11Shader(TestProgramWords(container), r4,
                                    [&](int resource, int sampler, const float coord[4], float out[4]) {
                                        EXPECT_EQ(resource, sampler);
                                        sample(resource, coord, out);
                                    },
                                    &error))
        << error;
    // Every twin fits shader model 2's eight texture coordinates and twelve temporaries, and runs.
    PixelRun run;
    run.twin = true;
    EXPECT_LE(TemporaryCount(container), 12u);
    EXPECT_TRUE(EvaluateD3D9Shader(TestLevel9Program(container), r9, sample, &error)) << error;
    for (int c = 0; c < 4; ++c)
    {
        run.color4[size_t(c)] = r4.output[0][size_t(c)];
        run.color9[size_t(c)] = r9.colorOut[0][c];
    }
    run.discarded4 = r4.discarded;
    run.discarded9 = r9.killed;
    return run;
}

void ExpectPixel(const D3D11FixedFunctionState& state, const TestBytes& container, float reference = 0.5f)
{
    bool discarded = false;
    const Color expected = ReferencePixel(state, reference, discarded);
    const PixelRun run = RunPixel(state, container, reference);
    EXPECT_EQ(discarded, run.discarded4);
    if (run.twin)
    {
        EXPECT_EQ(discarded, run.discarded9);
    }
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NEAR(expected[size_t(c)], run.color4[size_t(c)], 1e-5) << "component " << c;
        if (run.twin)
        {
            EXPECT_NEAR(run.color4[size_t(c)], run.color9[size_t(c)], 1e-5) << "component " << c;
        }
    }
}

// The opcodes and write masks of the instructions after the first sample (stage 0's combiner
// on), up to the final mov o0.
std::vector<std::pair<int, int>> CombinerInstructions(const TestBytes& container)
{
    std::vector<std::pair<int, int>> list;
    bool sampled = false;
    for (const Instruction& i : Instructions(container))
    {
        if (i.opcode == kSM4OpSample && !sampled)
        {
            sampled = true;
            continue;
        }
        if (sampled && i.destType == 2)
            break;
        if (sampled)
            list.push_back({i.opcode, i.destMask});
    }
    return list;
}

D3D11FixedFunctionState OneStage(UInt32 color, UInt32 alpha)
{
    D3D11FixedFunctionState state = BlankState();
    state.stageCount = 1;
    state.colorCombiners[0] = color;
    state.alphaCombiners[0] = alpha;
    return state;
}

TEST(FixedFunctionPixelShaderD3D11, CombinerWordsGiveTheirInstructionForms)
{
    struct Case
    {
        const char* what;
        UInt32 color, alpha;
        std::vector<std::pair<int, int>> instructions;
    };
    const UInt32 replaceTexture = Word(0, 1, 0), replaceTextureAlpha = Word(0, 1, 1, 0, 1);
    const Case cases[] = {
        {"equal words: one combiner on xyzw", replaceTexture, replaceTexture, {{kSM4OpMov, 15}}},
        {"different words: xyz then w", replaceTexture, replaceTextureAlpha, {{kSM4OpMov, 7}, {kSM4OpMov, 8}}},
        {"an operation code above 10: the scale only", Word(11, 1, 0, 0, 0, 2), Word(11, 1, 0, 0, 0, 2),
         {{kSM4OpAdd, 15}}},
        {"a dot3 alpha word: nothing for alpha", Word(1, 1, 0, 3, 0), Word(6, 1, 0, 3, 0), {{kSM4OpMul, 7}}},
        {"dot3 RGB beside its own alpha word: xyz, then the alpha word on w", Word(6, 1, 0, 2, 0), Word(0, 3, 1),
         {{kSM4OpAdd, 7}, {kSM4OpAdd, 7}, {kSM4OpDp3, 7}, {kSM4OpMul, 7}, {kSM4OpMov, 8}}},
        {"dot3 RGBA makes the alpha: the alpha word is not applied", Word(7, 1, 0, 2, 0), Word(0, 3, 1),
         {{kSM4OpAdd, 15}, {kSM4OpAdd, 15}, {kSM4OpDp3, 15}, {kSM4OpMul, 15}}},
        {"the colour part keeps the texel for the alpha part", Word(0, 3, 2), Word(0, 1, 1),
         {{kSM4OpAdd, 15}, {kSM4OpMov, 7}, {kSM4OpMov, 8}}},
        {"one minus an alpha in the colour part: the temporary's w is written", Word(0, 2, 3), Word(0, 1, 0),
         {{kSM4OpAdd, 15}, {kSM4OpMov, 7}, {kSM4OpMov, 8}}},
        {"one minus a source: a fresh temporary first", Word(1, 1, 2, 2, 3, 4), Word(1, 1, 2, 2, 3, 4),
         {{kSM4OpAdd, 15}, {kSM4OpAdd, 15}, {kSM4OpMul, 15}, {kSM4OpMul, 15}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const D3D11FixedFunctionState state = OneStage(c.color, c.alpha);
        const Generated g = Generate(state);
        EXPECT_EQ(c.instructions, CombinerInstructions(g.pixel));
        ExpectPixel(state, g.pixel);
    }
    // The constant is read only by the stages that name it: its parameter at byte 16 i.
    D3D11FixedFunctionState state = OneStage(Word(0, 1, 0), Word(0, 1, 0));
    state.stageCount = 3;
    state.colorCombiners[1] = state.alphaCombiners[1] = Word(0, 1, 0);
    state.colorCombiners[2] = Word(1, 0, 0, 2, 0);
    state.alphaCombiners[2] = Word(0, 0, 1);
    const Generated g = Generate(state);
    ASSERT_EQ(1u, g.pixelParams.entries.size());
    EXPECT_EQ(32, g.pixelParams.entries[0].offset);
    EXPECT_EQ(16, g.pixelParams.entries[0].size);
    ExpectPixel(state, g.pixel);
}

TEST(FixedFunctionPixelShaderD3D11, StageZeroReadsTheInterpolatedColourAsThePreviousResult)
{
    D3D11FixedFunctionState state = OneStage(Word(0, 0, 0), Word(0, 0, 0));
    const Generated g = Generate(state);
    const PixelRun run = RunPixel(state, g.pixel, 0.5f);
    for (int c = 0; c < 4; ++c)
        EXPECT_FLOAT_EQ(float(kPrimary[size_t(c)]), float(run.color4[size_t(c)]));
    // A later stage's previous result is the stage before it: texture 0 times texture 1.
    state.stageCount = 2;
    state.colorCombiners[0] = state.alphaCombiners[0] = Word(0, 1, 0);
    state.colorCombiners[1] = state.alphaCombiners[1] = Word(1, 0, 0, 1, 0);
    const PixelRun two = RunPixel(state, Generate(state).pixel, 0.5f);
    for (int c = 0; c < 4; ++c)
        EXPECT_FLOAT_EQ(float(kTexels[0][size_t(c)] * kTexels[1][size_t(c)]), float(two.color4[size_t(c)]));
}

TEST(FixedFunctionPixelShaderD3D11, AlphaTestsFollowTheirTablesAndAgreeAtTheReference)
{
    // The shader-model 4 comparison of each function: opcode and operand order (true: the
    // reference first).
    struct Form
    {
        int function, opcode;
        bool referenceFirst;
    };
    const Form forms[] = {{2, kSM4OpGe, false}, {3, kSM4OpNe, false}, {4, kSM4OpLt, true},
                          {5, kSM4OpGe, true},  {6, kSM4OpEq, false}, {7, kSM4OpLt, false}};
    for (const Form& form : forms)
    {
        SCOPED_TRACE(testing::Message() << "function " << form.function);
        D3D11FixedFunctionState state = OneStage(Word(0, 1, 0), Word(0, 1, 0));
        state.alphaTest = form.function;
        const Generated g = Generate(state);
        const std::vector<Instruction> list = Instructions(g.pixel);
        size_t at = 0;
        while (at < list.size() && list[at].opcode != form.opcode)
            ++at;
        ASSERT_LT(at + 1, list.size());
        const Instruction& compare = list[at];
        EXPECT_EQ(0, compare.destType);
        EXPECT_EQ(1u, compare.destReg);
        EXPECT_EQ(1, compare.destMask);
        // Operands after the destination: cb0[8].xxxx (type 8) and r0.wwww (type 0).
        const uint32_t first = compare.words[3], second = compare.words[((first >> 12) & 0xFF) == 8 ? 6 : 5];
        EXPECT_EQ(form.referenceFirst ? 8u : 0u, (first >> 12) & 0xFF);
        EXPECT_EQ(form.referenceFirst ? 0u : 8u, (second >> 12) & 0xFF);
        EXPECT_EQ(form.referenceFirst ? 0x00u : 0xFFu, (first >> 4) & 0xFF);
        EXPECT_EQ(form.referenceFirst ? 0xFFu : 0x00u, (second >> 4) & 0xFF);
        // discard_nz r1.x, the comparison its only operand.
        EXPECT_EQ(kSM4OpDiscard, list[at + 1].opcode);
        EXPECT_EQ(0x0304000Du, list[at + 1].words[0]);
        EXPECT_EQ((Tokens{0x0304000D, 0x00100006, 1}), list[at + 1].words);
        // The reference parameter: 4 bytes at 128.
        ASSERT_EQ(1u, g.pixelParams.entries.size());
        EXPECT_EQ(128, g.pixelParams.entries[0].offset);
        EXPECT_EQ(4, g.pixelParams.entries[0].size);
        // Texel 0's alpha is 0.6: references at and one step on either side of it, and far.
        for (float reference : {0.6f, 0.6f - 1.0f / 255.0f, 0.6f + 1.0f / 255.0f, 0.0f, 1.0f})
        {
            SCOPED_TRACE(reference);
            ExpectPixel(state, g.pixel, reference);
        }
    }
    // Never discards every pixel; disabled and always discard none.
    for (int function : {0, 1, 8})
    {
        D3D11FixedFunctionState state = OneStage(Word(0, 1, 0), Word(0, 1, 0));
        state.alphaTest = function;
        const Generated g = Generate(state);
        EXPECT_EQ(function == 1 ? 1u : 0u, g.pixelParams.entries.size());
        ExpectPixel(state, g.pixel, 0.6f);
    }
}

// The sweep ----------------------------------------------------------------------------------------

// Combiner words the sweep draws from: every two-operand operation and three-operand kind, every
// source and modifier, the three scales, and a code without an operation.
std::vector<UInt32> SweepWords()
{
    std::vector<UInt32> words;
    int n = 0;
    for (int op : {0, 1, 2, 3, 4, 5, 6, 7, 12})
        for (int scale : {1, 2, 4})
        {
            words.push_back(Word(op, n % 4, (n / 4) % 4, (n + 1) % 4, (n / 2) % 4, scale));
            ++n;
        }
    for (int kind = 0; kind < 4; ++kind)
        for (int srcC = 0; srcC < 4; ++srcC)
            words.push_back(Word3(kind, (srcC + 1) % 4, srcC % 4, (srcC + 2) % 4, (kind + srcC) % 4, srcC,
                                  (kind + srcC) % 2 == 1, kind == 2 ? 2 : 1));
    return words;
}

// Stage s samples a 2D texture (0), a cube (1), a volume (2) or a 2D texture projectively (3).
void SetStageDimension(D3D11FixedFunctionState& state, int s, int dimension)
{
    if (dimension == 1)
        state.cubeMask |= 1u << s;
    else if (dimension == 2)
        state.volumeMask |= 1u << s;
    else if (dimension == 3)
        state.projectedMask |= 1u << s;
}

// A fixed table of records: each field walks its values at its own pace (lighting, 0-8 lights,
// specular, colour material, vertex colour, 0-8 stages with every source, dimension, projection
// and word, the alpha tests and fog modes), so that every value and most pairs of them occur.
std::vector<D3D11FixedFunctionState> SweepStates()
{
    const std::vector<UInt32> words = SweepWords();
    std::vector<D3D11FixedFunctionState> states;
    for (int i = 0; i < 36; ++i)
    {
        D3D11FixedFunctionState state = BlankState();
        state.lighting = i % 4 != 3 ? 1 : 0;
        state.lightCount = (i * 5) % 9;
        state.separateSpecular = (i / 2) % 2 == 0 ? 1 : 0;
        state.colorMaterial = i % 3;
        state.noVertexColor = (i / 3) % 2 == 1 ? 1 : 0;
        state.stageCount = (i * 7) % 9;
        for (int s = 0; s < state.stageCount; ++s)
        {
            state.texCoordSources |= UInt64((i + s * 5) % 16) << (4 * s);
            SetStageDimension(state, s, (i + 3 * s) % 4);
            state.colorCombiners[s] = words[size_t(i * 7 + s * 3) % words.size()];
            state.alphaCombiners[s] = (i + s) % 3 == 0 ? state.colorCombiners[s] : words[size_t(i * 5 + s * 11 + 1) % words.size()];
        }
        state.alphaTest = i % 9;
        state.fogMode = (i / 4) % 4;
        states.push_back(state);
    }
    return states;
}

// The largest records the device accepts: its eight lights with specular and eight stages (each
// source family, every dimension, the widest combiners), with and without vertex colours, fog and
// an alpha test, lit through every colour-material mode.
std::vector<D3D11FixedFunctionState> ExtremeStates()
{
    const std::vector<UInt32> words = SweepWords();
    std::vector<D3D11FixedFunctionState> states;
    for (int k = 0; k < 6; ++k)
    {
        D3D11FixedFunctionState state = BlankState();
        state.lighting = 1;
        state.lightCount = 8;
        state.separateSpecular = k % 2 == 0 ? 1 : 0;
        state.colorMaterial = k % 3;
        state.noVertexColor = k >= 3 ? 1 : 0;
        state.stageCount = k == 5 ? 5 : 8;
        for (int s = 0; s < state.stageCount; ++s)
        {
            // Record 1: every stage generates its coordinate, four of them sphere maps.
            state.texCoordSources |= UInt64(k == 1 ? (s % 2 == 0 ? 8 : 9 + s % 4) : (s + k) % 13) << (4 * s);
            SetStageDimension(state, s, (k + s) % 4);
            state.colorCombiners[s] = words[words.size() - 1 - size_t(s + k) % 16];
            state.alphaCombiners[s] = words[size_t(s * 3 + k) % words.size()];
        }
        state.alphaTest = k + 2;
        state.fogMode = k == 5 ? kFogExp2 : k % 4;
        states.push_back(state);
    }
    return states;
}

TEST(FixedFunctionShadersD3D11, TheSweepsShadersRunTheFormulasInBothShaderModels)
{
    std::vector<D3D11FixedFunctionState> states = SweepStates();
    const std::vector<D3D11FixedFunctionState> extremes = ExtremeStates();
    states.insert(states.end(), extremes.begin(), extremes.end());
    for (size_t k = 0; k < 2 * states.size(); ++k)
    {
        const D3D11FixedFunctionState& state = states[k % states.size()];
        s_Level9 = k >= states.size();
         SCOPED_TRACE(testing::Message() << (s_Level9 ? "9_1" : "11_0") << " record " << k % states.size() << ": lights " << state.lightCount
                                        << ", stages " << state.stageCount << ", alpha test " << state.alphaTest
                                        << ", fog " << state.fogMode);
        const Generated g = Generate(state);
        for (const TestBytes* container : {&g.vertex, &g.pixel})
        {
            ShaderChunkList chunks;
            EXPECT_TRUE(ReadShaderContainer(container->data(), container->size(), chunks));
            EXPECT_EQ(4u, chunks.size());
            EXPECT_TRUE(TestChecksumMatches(*container));
        }
        for (const D3D11FixedFunctionParams* params : {&g.vertexParams, &g.pixelParams})
            for (const D3D11FixedFunctionParam& p : params->entries)
            {
                EXPECT_GE(p.builtinIndex, 0);
                EXPECT_LE(p.offset + p.size, params->bufferSize);
            }
        ExpectVertexOutputs(state, g.vertex, Scene());
        ExpectPixel(state, g.pixel, 0.51234f);
    }
    s_Level9 = false;
}

// Every record of the sweep makes its pair through the device at 11_0 and 9_1: the layer's
// shader checks take both containers (the "Aon9" twin required at 9_1), the immediate input
// layout is made for the pair's signature, and a record asked for again reuses its pair.
TEST(FixedFunctionShadersD3D11, TheSweepsPairsPassTheLayersShaderAndInputLayoutChecks)
{
    std::vector<D3D11FixedFunctionState> states = SweepStates();
    const std::vector<D3D11FixedFunctionState> extremes = ExtremeStates();
    states.insert(states.end(), extremes.begin(), extremes.end());
    std::set<D3D11FixedFunctionState> distinct(states.begin(), states.end());
    for (D3D_FEATURE_LEVEL level : {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_9_3, D3D_FEATURE_LEVEL_9_1})
    {
        SCOPED_TRACE(level == D3D_FEATURE_LEVEL_9_1 ? "9_1" : level == D3D_FEATURE_LEVEL_9_3 ? "9_3" : "11_0");
        D3D11TestEnvironment env;
        D3D11GfxDevice* device = env.CreateDeviceAtLevel(level);
        ASSERT_NE(nullptr, device);
        ScopedGfxDevice current(device);
        const size_t before = device->GetFixedFunctionProgramCount();
        LogCapture log;
        for (size_t k = 0; k < states.size(); ++k)
        {
            SCOPED_TRACE(testing::Message() << "record " << k);
            const D3D11FixedFunctionProgram& pair = device->GetFixedFunctionProgram(states[k]);
            ASSERT_NE(nullptr, pair.GetVertexShader());
            ASSERT_NE(nullptr, pair.GetPixelShader());
            ASSERT_NE(nullptr, pair.GetInputSignature());
            EXPECT_NE(nullptr, GetD3D11InputLayouts().GetImmediateInputLayout(pair.GetInputSignature()));
            EXPECT_EQ(&pair, &device->GetFixedFunctionProgram(states[k]));
        }
        EXPECT_EQ(before + distinct.size(), device->GetFixedFunctionProgramCount());
        EXPECT_FALSE(log.Contains("Failed to create fixed function shader pair"));
        EXPECT_TRUE(env.layer.errors.empty());
    }
}
}  // namespace ffshaders
