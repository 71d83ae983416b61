// The sample's level 0 rendered by its camera on the vertex-lit path into the back buffer of the
// Direct3D 11 device over its recording layer, at feature levels 11_0 and 9_1: each recorded draw
// of the cube runs its generated fixed-function pair through the evaluator of its level (the
// shader-model 4 tokens, or the "Aon9" twin), with the constants bound at the draw, lands on the
// reference's pixels and gives each visible face its reference colour within 2 per channel.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Platform/D3D11/D3D11Layer.h"
#include "Platform/D3D11/D3D11Shaders.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Tests/Camera/SampleCubeFaceCheck.h"
#include "Tests/Camera/SampleLevelBuilder.h"
#include "Tests/Camera/SceneRenderingScope.h"
#include "Tests/GfxDevice/Support/D3D11ShaderEvaluator.h"
#include "Tests/GfxDevice/Support/D3D9ShaderEvaluator.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/GfxDevice/d3d11/ShaderContainerTestSupport.h"

namespace samplecube11
{
// Renders the sample scene once per feature level, then replays the recorded draws on the CPU and
// judges the results. The fixture makes a device and scene for each run; the test clears the draw
// log, lets the camera render, and walks the records. FindElement and ElementValue pull vertex
// attributes out of a record's captured streams, and ShadeVertex runs the bound vertex and pixel
// shaders on them, one vertex at a time. The clip positions decide whether a draw counts as the
// cube, and only then are its normals and colours handed to the face check, which gathers its
// verdict across draws until Finish.
const int kSize = 64;

// An element's value of one fetched vertex as four floats (w 1 unless given).
void ElementValue(const D3D11DrawRecord& draw, const ID3D11InputLayout::Element& element, size_t vertex, float out[4])
{
    // Defaults come first because a format may fill fewer than four floats: a float3 position (1,
    // 2, 3) ends as (1, 2, 3, 1). If no recorded stream has the element's slot, the result stays
    // (0, 0, 0, 1).
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    for (const D3D11FetchedStream& stream : draw.streams)
    {
        if (stream.slot != element.inputSlot)
            continue;
        // With a stride of 24 and an offset of 12, vertex 2 is read from byte 60. The caller keeps
        // the vertex index within the recorded range.
        const uint8_t* bytes = &stream.bytes[vertex * stream.stride + element.alignedByteOffset];
        // Bytes are already in R, G, B, A order, so no swizzle is needed; 51 becomes 0.2 and 255
        // becomes 1.
        if (element.format == DXGI_FORMAT_R8G8B8A8_UNORM)
            for (int c = 0; c < 4; ++c)
                out[c] = bytes[c] / 255.0f;
        else
        {
            const int count = element.format == DXGI_FORMAT_R32G32B32A32_FLOAT ? 4
                              : element.format == DXGI_FORMAT_R32G32B32_FLOAT  ? 3
                              : element.format == DXGI_FORMAT_R32G32_FLOAT     ? 2
                                                                               : 1;
            std::memcpy(out, bytes, size_t(count) * 4);
        }
    }
}

// Null means either that the draw had no input layout or that no element has this semantic at
// index 0. The test skips a draw lacking a position or normal, while ShadeVertex leaves the input
// register at zero.
const ID3D11InputLayout::Element* FindElement(const D3D11DrawRecord& draw, const char* semantic)
{
    const ID3D11InputLayout* layout = static_cast<const ID3D11InputLayout*>(draw.inputLayout);
    if (layout == nullptr)
        return nullptr;
    for (const ID3D11InputLayout::Element& element : layout->Elements())
        if (element.semanticName == semantic && element.semanticIndex == 0)
            return &element;
    return nullptr;
}

// A signature chunk's (name, semantic index, register) entries.
struct SignatureEntry
{
    std::string name;
    uint32_t index, reg;
};
// The chunk starts with an entry count, and 24-byte entries follow from byte 8. Entry 1 therefore
// starts at byte 32 and has its register number at byte 48. An entry's first word is the offset of
// its name from the start of the chunk data, and the name is copied because that data is local.
// Data shorter than 8 bytes gives an empty list.
std::vector<SignatureEntry> Signature(const std::vector<uint8_t>& container, uint32_t tag)
{
    const TestBytes data = TestChunkData(container, tag);
    std::vector<SignatureEntry> entries;
    for (uint32_t i = 0; data.size() >= 8 && i < TestWord(&data[0]); ++i)
    {
        const uint8_t* e = &data[8 + 24 * i];
        entries.push_back({reinterpret_cast<const char*>(&data[TestWord(e)]), TestWord(e + 4), TestWord(e + 16)});
    }
    return entries;
}

// Bytes beyond the last whole float are dropped, so 10 bytes give two values.
std::vector<float> Floats(const std::vector<uint8_t>& bytes)
{
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

// The draw's pair on one vertex: clip position and the pixel colour (every texture white).
bool ShadeVertex(const D3D11DrawRecord& draw, size_t vertex, bool level9, float clip[4], float color[4])
{
    // Slot 0 holds the vertex shader and slot 1 the pixel shader. Both are dereferenced without a
    // test here, so the caller must have rejected draws where either is null.
    const std::vector<uint8_t>& vs = static_cast<const D3D11LayerShader*>(draw.shaders[0])->Bytecode();
    const std::vector<uint8_t>& ps = static_cast<const D3D11LayerShader*>(draw.shaders[1])->Bytecode();
    const std::vector<float> vertexConstants = Floats(draw.constants[0]), pixelConstants = Floats(draw.constants[1]);
    const std::vector<SignatureEntry> inputs = Signature(vs, kISGN), outputs = Signature(vs, kOSGN);
    // An input with no matching element keeps all four components at zero, including w, since
    // ElementValue and its default of 1 are never reached for it.
    float in[16][4] = {};
    for (const SignatureEntry& input : inputs)
        if (const ID3D11InputLayout::Element* element = FindElement(draw, input.name.c_str()))
            ElementValue(draw, *element, vertex, in[input.reg]);
    // Runs parallel to outputs: varyings[o] is the value of outputs[o], whichever branch fills it.
    // The semantic lookups below depend on that pairing.
    std::vector<std::array<float, 4>> varyings(outputs.size());
    std::string error;
    if (!level9)
    {
        D3D11ShaderRegisters r;
        // Constants are regrouped into four-float registers; an incomplete last group is left out.
        for (size_t i = 0; i + 4 <= vertexConstants.size(); i += 4)
            r.constantBuffers[0].push_back({vertexConstants[i], vertexConstants[i + 1], vertexConstants[i + 2], vertexConstants[i + 3]});
        for (int i = 0; i < 16; ++i)
            std::copy(in[i], in[i] + 4, r.input[size_t(i)].begin());
        // The failure is recorded with the evaluator's message, then the comma expression returns
        // false, which the caller's ASSERT_TRUE turns into the end of the test.
        if (!EvaluateD3D11Shader(TestProgramWords(vs), r, D3D11SampleFn(), &error))
            return ADD_FAILURE() << error, false;
        for (size_t o = 0; o < outputs.size(); ++o)
            varyings[o] = r.output[outputs[o].reg];
    }
    else
    {
        D3D9ShaderRegisters r;
        // Float 9 lands in register 2, component 1. Values past register 255 are ignored.
        for (size_t i = 0; i < vertexConstants.size() && i / 4 < 256; ++i)
            r.constF[i / 4][i % 4] = vertexConstants[i];
        // Has to follow the constant copy, which may have written register 64; zero keeps any
        // shift out of the clip position.
        std::fill(r.constF[64], r.constF[64] + 4, 0.0f);  // the runtime's half-pixel offset
        std::memcpy(r.input, in, sizeof(r.input));
        if (!EvaluateD3D9Shader(TestLevel9Program(vs), r, D3D9SampleFn(), &error))
            return ADD_FAILURE() << error, false;
        // oPos for the position, oD for the colours, oT in order for the rest.
        int texCoord = 0;
        // Outputs named SV_POSITION, COLOR0, TEXCOORD0 and TEXCOORD1 read rastOut[0], attrOut[0],
        // output[0] and output[1]. The counter advances only for the last kind, so signature order
        // decides which register belongs to which name. The masks keep the indices within two
        // colours and eight coordinates.
        for (size_t o = 0; o < outputs.size(); ++o)
        {
            const float* value = outputs[o].name == "SV_POSITION" ? r.rastOut[0]
                                 : outputs[o].name == "COLOR"     ? r.attrOut[outputs[o].index & 1]
                                                                  : r.output[texCoord++ & 7];
            std::copy(value, value + 4, varyings[o].begin());
        }
    }
    // Without an SV_POSITION output clip is left as passed in, which is why the caller starts it
    // at zero.
    for (size_t o = 0; o < outputs.size(); ++o)
        if (outputs[o].name == "SV_POSITION")
            std::copy(varyings[o].begin(), varyings[o].end(), clip);
    // The pixel shader on the vertex's outputs, matched by semantic.
    const std::vector<SignatureEntry> pixelInputs = Signature(ps, kISGN);
    // Returns a copy, or zeros when the vertex shader writes no such semantic. Nothing is
    // interpolated: the pixel shader sees exactly one vertex's outputs.
    const auto varying = [&](const SignatureEntry& input) {
        for (size_t o = 0; o < outputs.size(); ++o)
            if (outputs[o].name == input.name && outputs[o].index == input.index)
                return varyings[o];
        return std::array<float, 4>{};
    };
    if (!level9)
    {
        D3D11ShaderRegisters r;
        for (size_t i = 0; i + 4 <= pixelConstants.size(); i += 4)
            r.constantBuffers[0].push_back({pixelConstants[i], pixelConstants[i + 1], pixelConstants[i + 2], pixelConstants[i + 3]});
        // Fixes the buffer at ten registers, padding a shorter one and cutting a longer one, the
        // same limit the level 9 branch applies.
        r.constantBuffers[0].resize(10);
        for (const SignatureEntry& input : pixelInputs)
            r.input[input.reg] = varying(input);
        // A white sample leaves a multiplied colour unchanged, so the result shows the lighting
        // alone.
        const D3D11SampleFn white = [](int, int, const float*, float out[4]) { std::fill(out, out + 4, 1.0f); };
        if (!EvaluateD3D11Shader(TestProgramWords(ps), r, white, &error))
            return ADD_FAILURE() << error, false;
        // Clamped as a normalised colour target would be: 1.3 becomes 1 and -0.2 becomes 0.
        for (int c = 0; c < 4; ++c)
            color[c] = std::min(1.0f, std::max(0.0f, r.output[0][size_t(c)]));
    }
    else
    {
        D3D9ShaderRegisters r;
        for (size_t i = 0; i < pixelConstants.size() && i / 4 < 10; ++i)
            r.constF[i / 4][i % 4] = pixelConstants[i];
        // The colours in v, the rest in t in order.
        int texCoord = 0;
        // Values are found by semantic before a register is chosen, so this counter need not agree
        // with the one used for the vertex outputs.
        for (size_t p = 0; p < pixelInputs.size(); ++p)
        {
            const std::array<float, 4> value = varying(pixelInputs[p]);
            float* target = pixelInputs[p].name == "COLOR" ? r.input[pixelInputs[p].index & 1] : r.texture[texCoord++ & 7];
            std::copy(value.begin(), value.end(), target);
        }
        const D3D9SampleFn white = [](int, const float*, float out[4]) { std::fill(out, out + 4, 1.0f); };
        if (!EvaluateD3D9Shader(TestLevel9Program(ps), r, white, &error))
            return ADD_FAILURE() << error, false;
        for (int c = 0; c < 4; ++c)
            color[c] = std::min(1.0f, std::max(0.0f, r.colorOut[0][c]));
    }
    return true;
}

class SampleCubeD3D11 : public testing::TestWithParam<D3D_FEATURE_LEVEL>
{
protected:
    void SetUp() override
    {
        // The shared error shader made here holds programs of this device and is freed with it;
        // one made by an earlier test (on another device) is left to that test's suite.
        sharedShadersWereMade = Shader::GetShaderErrorShader() != nullptr;
        device = env.CreateDeviceAtLevel(GetParam());
        // A fatal failure here skips the test body, but TearDown still runs, hence its own null
        // check.
        ASSERT_NE(nullptr, device);
        ASSERT_TRUE(env.SetupResolution(kSize, kSize, 1));
        current.reset(new ScopedGfxDevice(device));
        device->SetCurrentWindowSize(kSize, kSize);
        device->InvalidateState();
        scene.Begin(kSize);
        GetRenderLoopPathServices().vertexLit = &DoVertexLitRenderPath;
    }
    void TearDown() override
    {
        if (device == nullptr)
            return;
        // Teardown reverses SetUp: the scene's objects go while the device is still current, then
        // the scope ends, and the device is destroyed last.
        scene.End(!sharedShadersWereMade);
        current.reset();
        env.DestroyDevice();
    }

    D3D11TestEnvironment env;
    D3D11GfxDevice* device = nullptr;
    std::unique_ptr<ScopedGfxDevice> current;
    SceneRenderingScope scene;
    bool sharedShadersWereMade = false;
    // These alias the scene's own lists, so whatever the level builder adds through them belongs
    // to the scene. They must be declared after scene, as members are initialised in declaration
    // order.
    std::vector<Object*>& objects = scene.objects;
    std::vector<Vorna::GameObject*>& made = scene.made;
};

TEST_P(SampleCubeD3D11, TheVertexLitPathGivesEachVisibleFaceItsReferenceColour)
{
    // Feature level values rise with the level, so this is true for 9_1 and false for 11_0.
    const bool level9 = GetParam() < D3D_FEATURE_LEVEL_10_0;
    Camera* camera = BuildSampleLevel(nullptr, objects, made);
    ASSERT_NE(nullptr, camera);
    camera->SetRenderingPath(Camera::kRenderPathVertex);
    ASSERT_EQ(int(Camera::kRenderPathVertex), camera->CalculateRenderingPath());
    // Drops whatever was recorded during set-up, so the loop below sees only the camera's draws.
    env.layer.draws.clear();
    camera->Cull();
    camera->Render(Camera::kRenderFlagSetRenderTarget);
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(env.layer.errors.empty()) << env.layer.errors.front();

    SampleCubeFaceCheck check(kSize, true);
    ASSERT_EQ(3, check.VisibleFaceCount());
    for (const D3D11DrawRecord& draw : env.layer.draws)
    {
        const ID3D11InputLayout::Element* position = FindElement(draw, "POSITION");
        const ID3D11InputLayout::Element* normal = FindElement(draw, "NORMAL");
        if (position == nullptr || normal == nullptr || draw.shaders[0] == nullptr || draw.shaders[1] == nullptr)
            continue;
        std::vector<float> normals, colors;
        bool onTheCube = true;
        for (size_t v = 0; v < draw.vertices.size(); ++v)
        {
            float p[4], n[4], clip[4] = {}, color[4];
            ElementValue(draw, *position, v, p);
            ElementValue(draw, *normal, v, n);
            ASSERT_TRUE(ShadeVertex(draw, v, level9, clip, color));
            // One vertex off the reference rules out the whole draw, and the check is not asked
            // again for its remaining vertices. Such a draw is passed over, not failed.
            onTheCube = onTheCube && check.OnTheReference(p, clip);
            // Both lists take three floats per vertex, so vertex v starts at 3v in each; w and
            // alpha are left out.
            normals.insert(normals.end(), n, n + 3);
            colors.insert(colors.end(), color, color + 3);
        }
        if (onTheCube)
            check.CheckCubeDraw(normals, colors);
    }
    check.Finish();
}

// The two values send ShadeVertex down its two branches, one per run.
INSTANTIATE_TEST_SUITE_P(Levels11_0And9_1, SampleCubeD3D11,
                         testing::Values(D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_9_1));
}  // namespace samplecube11
