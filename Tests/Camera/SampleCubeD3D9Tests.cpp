// The sample's level 0 rendered by its camera on the vertex-lit path into a render texture on the
// Direct3D 9 device over its recording layer, by the fixed pipeline and by generated vertex
// shaders: each recorded draw of the cube, run through Direct3D 9's fixed-function lighting
// formulas (the fixed pipeline) or by the token evaluator (generated shaders), then through the
// pixel stage with the material's white texture, lands on the reference's pixels and gives each
// visible face its reference colour within 2 per channel.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Tests/Camera/SampleCubeFaceCheck.h"
#include "Tests/Camera/SampleLevelBuilder.h"
#include "Tests/Camera/SceneRenderingScope.h"
#include "Tests/GfxDevice/Support/D3D9ShaderEvaluator.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"

namespace
{
const int kSize = 64;

// A fetched element's values of one vertex as four floats (w 1 unless given).
void ElementValue(const D3D9FetchedElement& element, size_t vertex, float out[4])
{
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    if (element.type == D3DDECLTYPE_D3DCOLOR)
    {
        const uint8_t* b = &element.bytes[vertex * 4];
        const uint8_t rgba[4] = {b[2], b[1], b[0], b[3]};
        for (int i = 0; i < 4; ++i)
            out[i] = rgba[i] / 255.0f;
        return;
    }
    const int count = element.type <= D3DDECLTYPE_FLOAT4 ? int(element.type) + 1 : 0;
    if (count > 0)
        std::memcpy(out, &element.bytes[vertex * count * 4], size_t(count) * 4);
}

const D3D9FetchedElement* FindElement(const D3D9DrawRecord& draw, BYTE usage)
{
    for (const D3D9FetchedElement& element : draw.elements)
        if (element.usage == usage && element.usageIndex == 0)
            return &element;
    return nullptr;
}

// Row vector times Direct3D matrix.
void Transform4(const float in[4], const D3DMATRIX& m, float out[4])
{
    float r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + in[3] * m.m[3][c];
    std::memcpy(out, r, sizeof(r));
}

// The vertex's clip position and diffuse colour by Direct3D 9's fixed pipeline: positions through
// world, view and projection; lighting (directional lights, the only kind in the level) in the
// world space of the set transforms, the material's colours or the vertex colour per source.
void FixedPipelineVertex(const D3D9DrawRecord& draw, size_t vertex, float clip[4], float diffuse[4])
{
    float p[4], n[4] = {0, 0, 0, 0}, color[4] = {1, 1, 1, 1};
    ElementValue(*FindElement(draw, D3DDECLUSAGE_POSITION), vertex, p);
    Transform4(p, draw.transforms[0], clip);
    Transform4(clip, draw.transforms[1], clip);
    Transform4(clip, draw.transforms[2], clip);
    const D3D9FetchedElement* colorElement = FindElement(draw, D3DDECLUSAGE_COLOR);
    if (colorElement != nullptr)
        ElementValue(*colorElement, vertex, color);
    if (!draw.renderStates[D3DRS_LIGHTING])
    {
        std::copy(color, color + 4, diffuse);
        return;
    }
    if (const D3D9FetchedElement* normal = FindElement(draw, D3DDECLUSAGE_NORMAL))
        ElementValue(*normal, vertex, n);
    n[3] = 0.0f;
    Transform4(n, draw.transforms[0], n);
    if (draw.renderStates[D3DRS_NORMALIZENORMALS])
    {
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int i = 0; i < 3; ++i)
            n[i] /= length;
    }
    const bool vertexColor = draw.renderStates[D3DRS_COLORVERTEX] && colorElement != nullptr;
    const auto source = [&](D3DRENDERSTATETYPE state, const D3DCOLORVALUE& material, float out[4]) {
        if (vertexColor && draw.renderStates[state] == D3DMCS_COLOR1)
            std::copy(color, color + 4, out);
        else
            out[0] = material.r, out[1] = material.g, out[2] = material.b, out[3] = material.a;
    };
    float ambientMaterial[4], diffuseMaterial[4], emissive[4];
    source(D3DRS_AMBIENTMATERIALSOURCE, draw.material.Ambient, ambientMaterial);
    source(D3DRS_DIFFUSEMATERIALSOURCE, draw.material.Diffuse, diffuseMaterial);
    source(D3DRS_EMISSIVEMATERIALSOURCE, draw.material.Emissive, emissive);
    const DWORD ambient = draw.renderStates[D3DRS_AMBIENT];
    const float globalAmbient[3] = {((ambient >> 16) & 0xFF) / 255.0f, ((ambient >> 8) & 0xFF) / 255.0f,
                                    (ambient & 0xFF) / 255.0f};
    float lit[3] = {0, 0, 0}, lightAmbient[3] = {0, 0, 0};
    for (int i = 0; i < 8; ++i)
    {
        if (!draw.lightEnabled[i])
            continue;
        const D3DLIGHT9& light = draw.lights[i];
        EXPECT_EQ(D3DLIGHT_DIRECTIONAL, light.Type) << "light " << i;
        const float nDotL = -(n[0] * light.Direction.x + n[1] * light.Direction.y + n[2] * light.Direction.z);
        const float d = std::max(0.0f, nDotL);
        const float lightDiffuse[3] = {light.Diffuse.r, light.Diffuse.g, light.Diffuse.b};
        const float lightAmb[3] = {light.Ambient.r, light.Ambient.g, light.Ambient.b};
        for (int c = 0; c < 3; ++c)
        {
            lit[c] += d * lightDiffuse[c];
            lightAmbient[c] += lightAmb[c];
        }
    }
    for (int c = 0; c < 3; ++c)
        diffuse[c] = std::min(1.0f, std::max(0.0f, emissive[c] + ambientMaterial[c] * (globalAmbient[c] + lightAmbient[c]) +
                                                     diffuseMaterial[c] * lit[c]));
    diffuse[3] = std::min(1.0f, std::max(0.0f, diffuseMaterial[3]));
}

// The bound generated shader run by the evaluator on one vertex: each declared input from the
// draw's element of that usage.
bool GeneratedShaderVertex(const D3D9DrawRecord& draw, size_t vertex, float clip[4], float diffuse[4])
{
    const std::vector<uint32_t> tokens(draw.vertexShader.begin(), draw.vertexShader.end());
    D3D9ShaderRegisters registers;
    std::memcpy(registers.constF, draw.vertexConstants.data(), sizeof(registers.constF));
    std::memcpy(registers.constI, draw.vertexConstantsI.data(), sizeof(registers.constI));
    // dcl tokens: the instruction, the usage (bits 0-4, index in bits 16-19), the input register.
    for (size_t at = 1; at < tokens.size() && tokens[at] != 0x0000FFFFu;)
    {
        const uint32_t token = tokens[at];
        if ((token & 0xFFFFu) == 0xFFFEu)
        {
            at += 1 + ((token >> 16) & 0x7FFFu);
            continue;
        }
        if ((token & 0xFFFFu) == 31 && at + 2 < tokens.size())
        {
            const uint32_t usage = tokens[at + 1] & 0x1Fu, index = (tokens[at + 1] >> 16) & 0xFu;
            const uint32_t reg = tokens[at + 2] & 0x7FFu;
            for (const D3D9FetchedElement& element : draw.elements)
                if (element.usage == usage && element.usageIndex == index && reg < 16)
                    ElementValue(element, vertex, registers.input[reg]);
        }
        at += 1 + ((token >> 24) & 0xFu);
    }
    std::string error;
    if (!EvaluateD3D9Shader(tokens, registers, D3D9SampleFn(), &error))
    {
        ADD_FAILURE() << error;
        return false;
    }
    std::copy(registers.rastOut[0], registers.rastOut[0] + 4, clip);
    for (int c = 0; c < 4; ++c)
        diffuse[c] = std::min(1.0f, std::max(0.0f, registers.attrOut[0][c]));
    return true;
}

// The pixel stage on a vertex colour with every texture white: the combiner's pixel shader run by
// the evaluator, or texture stage 0's colour operation.
bool PixelStage(const D3D9DrawRecord& draw, const float diffuse[4], float out[4])
{
    if (!draw.pixelShader.empty())
    {
        const std::vector<uint32_t> tokens(draw.pixelShader.begin(), draw.pixelShader.end());
        D3D9ShaderRegisters registers;
        std::copy(diffuse, diffuse + 4, registers.input[0]);
        std::string error;
        const D3D9SampleFn white = [](int, const float*, float sampled[4]) { std::fill(sampled, sampled + 4, 1.0f); };
        if (!EvaluateD3D9Shader(tokens, registers, white, &error))
        {
            ADD_FAILURE() << error;
            return false;
        }
        for (int c = 0; c < 4; ++c)
            out[c] = std::min(1.0f, std::max(0.0f, registers.colorOut[0][c]));
        return true;
    }
    const DWORD* stage = &draw.textureStageStates[0];
    const auto arg = [&](DWORD which, int c) { return which == D3DTA_TEXTURE ? 1.0f : diffuse[c]; };
    const DWORD op = stage[D3DTSS_COLOROP];
    for (int c = 0; c < 3; ++c)
    {
        const float a = arg(stage[D3DTSS_COLORARG1], c), b = arg(stage[D3DTSS_COLORARG2], c);
        switch (op)
        {
        case D3DTOP_SELECTARG1: out[c] = a; break;
        case D3DTOP_SELECTARG2: out[c] = b; break;
        case D3DTOP_MODULATE: out[c] = a * b; break;
        case D3DTOP_MODULATE2X: out[c] = std::min(1.0f, 2.0f * a * b); break;
        default: ADD_FAILURE() << "stage 0 colour operation " << op << " not modelled"; return false;
        }
    }
    out[3] = diffuse[3];
    return true;
}

class SampleCubeD3D9 : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // The shared error shader holds the texture combiners of the device it was parsed for:
        // one made by an earlier test is left to it, one made here is released here.
        sharedShadersWereMade = Shader::GetShaderErrorShader() != nullptr;
        device = env.CreateDevice();
        ASSERT_NE(nullptr, device);
        current.reset(new ScopedGfxDevice(device));
        // The typical adapter's answers leave render textures out; the layer creates them.
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.supportsRenderTextureFormat[0] = true;
        gGraphicsCaps.d3d.emulateFixedFunction = GetParam();
        device->InvalidateState();
        scene.Begin(kSize);
        GetRenderLoopPathServices().vertexLit = &DoVertexLitRenderPath;
    }
    void TearDown() override
    {
        if (device == nullptr)
            return;
        RenderTexture::SetActive(nullptr);
        scene.End(!sharedShadersWereMade);
        current.reset();
        env.DestroyDevice();
    }

    D3D9TestEnvironment env;
    GfxDevice* device = nullptr;
    std::unique_ptr<ScopedGfxDevice> current;
    SceneRenderingScope scene;
    bool sharedShadersWereMade = false;
    std::vector<Object*>& objects = scene.objects;
    std::vector<Vorna::GameObject*>& made = scene.made;
};
}  // namespace

TEST_P(SampleCubeD3D9, TheVertexLitPathGivesEachVisibleFaceItsReferenceColour)
{
    RenderTexture* target = NewTestObject<RenderTexture>();
    objects.push_back(target);
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->SetDepthFormat(1);
    ASSERT_TRUE(target->Create());
    Camera* camera = BuildSampleLevel(target, objects, made);
    ASSERT_NE(nullptr, camera);
    camera->SetRenderingPath(Camera::kRenderPathVertex);
    ASSERT_EQ(int(Camera::kRenderPathVertex), camera->CalculateRenderingPath());
    env.layer.draws.clear();
    camera->Cull();
    camera->Render(Camera::kRenderFlagSetRenderTarget);
    EXPECT_TRUE(env.layer.errors.empty()) << env.layer.errors.front();

    SampleCubeFaceCheck check(kSize, false);  // a render texture keeps its rows bottom first
    ASSERT_EQ(3, check.VisibleFaceCount());
    for (const D3D9DrawRecord& draw : env.layer.draws)
    {
        const D3D9FetchedElement* position = FindElement(draw, D3DDECLUSAGE_POSITION);
        const D3D9FetchedElement* normal = FindElement(draw, D3DDECLUSAGE_NORMAL);
        if (position == nullptr || normal == nullptr)
            continue;
        ASSERT_EQ(GetParam(), !draw.vertexShader.empty());
        std::vector<float> normals, colors;
        bool onTheCube = true;
        for (size_t v = 0; v < draw.vertices.size(); ++v)
        {
            float p[4], n[4], clip[4], diffuse[4], color[4];
            ElementValue(*position, v, p);
            ElementValue(*normal, v, n);
            bool ran = true;
            if (GetParam())
                ran = GeneratedShaderVertex(draw, v, clip, diffuse);
            else
                FixedPipelineVertex(draw, v, clip, diffuse);
            ASSERT_TRUE(ran);
            ASSERT_TRUE(PixelStage(draw, diffuse, color));
            onTheCube = onTheCube && check.OnTheReference(p, clip);
            normals.insert(normals.end(), n, n + 3);
            colors.insert(colors.end(), color, color + 3);
        }
        if (onTheCube)
            check.CheckCubeDraw(normals, colors);
    }
    check.Finish();
}

INSTANTIATE_TEST_SUITE_P(FixedPipelineAndGeneratedShaders, SampleCubeD3D9, testing::Bool());
