// A scripted 64 x 64 frame on the OpenGL ES 2.0 device, compared per pixel with a reference
// computed from the fixed-function and fog formulas: on the left a lit quad (colour material,
// one directional light) with linear fog, a combiner modulating a constant colour and an alpha
// test that discards the quad's left half; on the right a GLSL ES program under exp2 fog.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#include "Runtime/GfxDevice/gles20/GlslGpuProgramGLES20.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Shaders/TexStage.h"
#include "Tests/GfxDevice/gles20/GLES20DeviceFixture.h"

namespace
{
// Colour of the modulated constant over the previous stage, every channel.
const UInt32 kModulateConstant = 0x01020100;

float ToByte(float value) { return std::floor(std::min(1.0f, std::max(0.0f, value)) * 255.0f + 0.5f); }
}

TEST_F(GLES20DeviceTest, AScriptedFrameMatchesTheFormulas)
{
    const float black[4] = {0, 0, 0, 0};
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    m_Device->SetDepthState(m_Device->CreateDepthState([] {
        GfxDepthState off;
        off.depthFunc = kFuncDisabled;
        off.depthWrite = 0;
        return off;
    }()));
    GfxRasterState noCull;
    noCull.cullMode = kCullOff;
    m_Device->SetRasterState(m_Device->CreateRasterState(noCull));

    // Left half: lighting with ambient and diffuse from the vertex colour, a light shining
    // into the screen, the unit's constant colour times the lit colour, linear fog over 0..3.
    m_Device->SetViewport(0, 0, 32, 64);
    const float zero[4] = {0, 0, 0, 0}, one[4] = {1, 1, 1, 1};
    m_Device->SetMaterial(one, one, zero, zero, 0.0f);
    m_Device->SetFixedFunctionLighting(true, false, 2);
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    m_Device->SetAmbient(ambient);
    GfxVertexLight light;
    light.type = kLightDirectional;
    light.position[0] = light.position[1] = 0.0f;
    light.position[2] = -1.0f;
    light.position[3] = 0.0f;
    light.color[0] = light.color[1] = light.color[2] = 0.5f;
    light.color[3] = 1.0f;
    m_Device->SetLight(0, light);
    m_Device->DisableLights(1);

    Prismel::TexStage stage;
    stage.colorCombiner = stage.alphaCombiner = kModulateConstant;
    stage.constantColor = Prismel::VectorProperty(1.0f, 1.0f, 0.5f, 1.0f);
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(1, &stage, nullptr, true, false);
    ASSERT_TRUE(combiners.IsValid());
    m_Device->SetTextureCombiners(combiners, nullptr);

    GfxBlendState alphaTested;
    alphaTested.alphaTest = kFuncGreater;
    m_Device->SetBlendState(m_Device->CreateBlendState(alphaTested), 0.5f);
    GfxFogParams linear;
    linear.mode = kFogLinear;
    linear.start = 0.0f;
    linear.end = 3.0f;
    linear.color[2] = linear.color[3] = 1.0f;
    m_Device->EnableFog(linear);

    // Every corner is 1.5 from the eye, so the per-vertex fog factor is the same everywhere.
    const float vertexColor[3] = {1.0f, 0.5f, 0.25f};
    std::vector<Vertex> quad = Quad(-1, -1, 1, 1, 0.5f, one);
    for (Vertex& v : quad)
    {
        std::copy(vertexColor, vertexColor + 3, v.color);
        v.color[3] = v.position[0] < 0.0f ? 0.0f : 1.0f;
    }
    DrawTriangles(quad);
    m_Device->DeleteTextureCombiners(combiners);

    // Right half: a GLSL ES program drawing red under blue exp2 fog at clip depth 0.5.
    m_Device->SetViewport(32, 0, 32, 64);
    m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()), 0.0f);
    Prismel::ProgramVariant variant;
    GlslGpuProgramGLES20 program(variant, "#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                                          "void main() { gl_Position = _glesVertex; }\n#endif\n"
                                          "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n"
                                          "#endif\n");
    ASSERT_TRUE(program.IsSupported());
    variant.SetGpuProgram(&program);
    Prismel::ProgramVariant* programs[kShaderTypeCount] = {};
    programs[kShaderFragment] = &variant;
    m_Device->SetShaders(programs, nullptr);
    GfxFogParams exp2 = linear;
    exp2.mode = kFogExp2;
    exp2.density = 1.0f;
    m_Device->EnableFog(exp2);
    DrawTriangles(Quad(-1, -1, 1, 1, 0.5f, one));
    variant.SetGpuProgram(nullptr);
    ASSERT_EQ(GLenum(GL_NO_ERROR), gGLES20.glGetError());

    std::vector<unsigned char> pixels(kSize * kSize * 4);
    gGLES20.glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    const float linearFactor = (3.0f - 1.5f) / 3.0f;
    const float exp2Argument = 1.2011224f * 0.5f;
    const float exp2Factor = std::exp2(-exp2Argument * exp2Argument);
    int worst = 0;
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            float expected[4] = {0, 0, 0, 0};
            if (x < 32)
            {
                const float alpha = (float(x) + 0.5f) / 32.0f;
                if (alpha > 0.5f)
                {
                    const float envColor[3] = {1.0f, 1.0f, 0.5f};
                    for (int c = 0; c < 3; ++c)
                    {
                        // Emission 0 + ambient 0.2 x colour, plus N.L = 1 x colour x light 0.5.
                        const float lit = std::min(1.0f, vertexColor[c] * 0.2f + std::min(1.0f, vertexColor[c] * 0.5f));
                        const float combined = envColor[c] * lit;
                        expected[c] = linear.color[c] + (combined - linear.color[c]) * linearFactor;
                    }
                    expected[3] = alpha;
                }
            }
            else
            {
                const float red[3] = {1.0f, 0.0f, 0.0f};
                for (int c = 0; c < 3; ++c)
                    expected[c] = red[c] * exp2Factor + exp2.color[c] * (1.0f - exp2Factor);
                expected[3] = 1.0f;
            }
            for (int c = 0; c < 4; ++c)
            {
                const int got = pixels[(y * kSize + x) * 4 + c];
                const int difference = std::abs(got - int(ToByte(expected[c])));
                worst = std::max(worst, difference);
                ASSERT_LE(difference, 3) << "pixel " << x << "," << y << " channel " << c << " got " << got
                                         << " expected " << ToByte(expected[c]);
            }
        }
    }
    EXPECT_LE(worst, 3);
}
