// The OpenGL ES 2.0 device's state cache on Mesa's strict ES 2.0 context: calls counted by the
// interceptor, results read back from the driver and from the built-in values it writes.
#include <cmath>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Tests/GfxDevice/Support/GLES20CallCounter.h"
#include "Tests/GfxDevice/gles20/GLES20DeviceFixture.h"

namespace
{
// Checks which state the device sends to the driver and which it holds back. The helpers create
// state objects with a few fields changed and read results from the driver or the device's
// built-in values. A GLES20CallCounter counts from where it is declared, so tests first bring the
// device to a known state and then declare the counter. The Mesa context, the device and the
// probed capabilities come from GLES20DeviceTest.
class GLES20StateTest : public GLES20DeviceTest
{
protected:
    const GfxBlendStateObject* Blend(UInt32 src, UInt32 dst, UInt32 op = kBlendOpAdd, UInt32 alphaTest = 0)
    {
        GfxBlendState desc;
        // Colour and alpha share their factors and equation, so a test may read back either half:
        // the source from RGB and the destination from alpha, for example.
        desc.srcBlend = desc.srcBlendAlpha = src;
        desc.dstBlend = desc.dstBlendAlpha = dst;
        desc.blendOp = desc.blendOpAlpha = op;
        desc.alphaTest = alphaTest;
        return m_Device->CreateBlendState(desc);
    }
    const GfxDepthStateObject* Depth(UInt32 function, bool write = true)
    {
        GfxDepthState desc;
        desc.depthFunc = function;
        desc.depthWrite = write ? 1 : 0;
        return m_Device->CreateDepthState(desc);
    }
    bool Enabled(GLenum capability) { return gGLES20.glIsEnabled(capability) == GL_TRUE; }
    GLint Integer(GLenum name)
    {
        GLint value = 0;
        gGLES20.glGetIntegerv(name, &value);
        return value;
    }
    const float* Builtin(int index) { return m_Device->GetBuiltinParamValues().GetVectorParam(index); }
};
}

TEST_F(GLES20StateTest, BlendStateAppliesOnlyWhatChangedAndKeepsTheAlphaReference)
{
    const GfxBlendStateObject* alphaBlend = Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOpAdd, kFuncGreater);
    m_Device->SetBlendState(alphaBlend, 0.5f);
    EXPECT_TRUE(Enabled(GL_BLEND));
    EXPECT_EQ(GL_SRC_ALPHA, Integer(GL_BLEND_SRC_RGB));
    EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, Integer(GL_BLEND_DST_ALPHA));
    EXPECT_EQ(kFuncGreater, m_Device->GetAlphaFunc());

    GLES20CallCounter calls;
    m_Device->SetBlendState(alphaBlend, 0.5f);
    EXPECT_EQ(0, calls.Total());
    // A new alpha reference with the same object must still be stored, though OpenGL ES 2.0 has no
    // alpha test state to send it to.
    m_Device->SetBlendState(alphaBlend, 0.25f);
    EXPECT_FLOAT_EQ(0.25f, m_Device->GetAlphaRef());
    // Nothing of the driver's state changed, so nothing was sent again.
    EXPECT_EQ(0, calls.Total());

    // One and zero amount to no blending, so GL_BLEND goes off and the factors are not sent. The
    // counter has been running since before the repeated calls, so the zero covers those too.
    m_Device->SetBlendState(Blend(kBlendOne, kBlendZero), 0.25f);
    EXPECT_FALSE(Enabled(GL_BLEND));
    EXPECT_EQ(0, calls.Count("glBlendFuncSeparate"));
    EXPECT_EQ(kFuncDisabled, m_Device->GetAlphaFunc());
}

TEST_F(GLES20StateTest, MinWithoutTheCapabilityKeepsThePreviousEquationUncached)
{
    // Overrides what the probe found in SetUp, so the unsupported path is taken whatever Mesa
    // offers.
    gGraphicsCaps.hasBlendMinMax = false;
    m_Device->SetBlendState(Blend(kBlendOne, kBlendOne, kBlendOpSub), 0.0f);
    EXPECT_EQ(GL_FUNC_SUBTRACT, Integer(GL_BLEND_EQUATION_RGB));
    GLES20CallCounter calls;
    m_Device->SetBlendState(Blend(kBlendOne, kBlendOne, kBlendOpMin), 0.0f);
    EXPECT_EQ(0, calls.Count("glBlendEquationSeparate"));
    EXPECT_EQ(GL_FUNC_SUBTRACT, Integer(GL_BLEND_EQUATION_RGB));
    // The cache still holds subtract: going back to it sends nothing.
    m_Device->SetBlendState(Blend(kBlendOne, kBlendOne, kBlendOpSub), 0.0f);
    EXPECT_EQ(0, calls.Count("glBlendEquationSeparate"));
    // Shows that a supported equation is still sent after the ignored one. The count of 1 covers
    // every call since the counter began; had the minimum been cached, the return to subtract
    // would have made it 2.
    m_Device->SetBlendState(Blend(kBlendOne, kBlendOne, kBlendOpRevSub), 0.0f);
    EXPECT_EQ(1, calls.Count("glBlendEquationSeparate"));
    EXPECT_EQ(GL_FUNC_REVERSE_SUBTRACT, Integer(GL_BLEND_EQUATION_RGB));
}

TEST_F(GLES20StateTest, NeverAndDisabledDepthFunctionsBothSwitchTheTestOff)
{
    const struct
    {
        // The GL function of the switched-off rows is a filler 0, which the loop never compares.
        UInt32 function;
        bool enabled;
        GLint glFunction;
    } cases[] = {{kFuncLess, true, GL_LESS},     {kFuncNever, false, 0}, {kFuncGEqual, true, GL_GEQUAL},
                 {kFuncDisabled, false, 0},      {kFuncAlways, true, GL_ALWAYS}};
    for (const auto& c : cases)
    {
        m_Device->SetDepthState(Depth(c.function, c.function != kFuncNever));
        EXPECT_EQ(c.enabled, Enabled(GL_DEPTH_TEST)) << c.function;
        if (c.enabled)
        {
            EXPECT_EQ(c.glFunction, Integer(GL_DEPTH_FUNC)) << c.function;
        }
    }
    // Never and disabled are one GL function: switching between them sends nothing.
    m_Device->SetDepthState(Depth(kFuncNever, true));
    GLES20CallCounter calls;
    m_Device->SetDepthState(Depth(kFuncDisabled, true));
    EXPECT_EQ(0, calls.Total());
}

TEST_F(GLES20StateTest, DepthFormatTargetTurnsColourWritesOffAndClearKeepsTheColour)
{
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    // Red goes in first so that a colour clear wrongly let through would show as green.
    m_Device->Clear(kGfxClearColor, red, 1.0f, 0);
    m_Device->SetActiveColorSurfaceFormat(1);
    m_Device->SetBlendState(Blend(kBlendOne, kBlendZero), 0.0f);
    // Starts as all true, so a query that wrote nothing would fail the check.
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    gGLES20.glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (GLboolean channel : mask)
        EXPECT_EQ(GL_FALSE, channel);
    GLES20CallCounter calls;
    // Asks for both clears while the target is a depth format. The colour part is dropped, leaving
    // one glClear and no glClearColor, and the pixel stays red.
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, green, 1.0f, 0);
    EXPECT_EQ(0, calls.Count("glClearColor"));
    EXPECT_EQ(1, calls.Count("glClear"));
    unsigned char pixel[4];
    ReadPixel(10, 10, pixel);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[1]);

    m_Device->SetActiveColorSurfaceFormat(-1);
    // glClear obeys the colour mask, which was off a moment ago. Green arriving without another
    // blend state being set shows that the device has turned the mask on again.
    m_Device->Clear(kGfxClearColor, green, 1.0f, 0);
    ReadPixel(10, 10, pixel);
    EXPECT_EQ(0, pixel[0]);
    EXPECT_EQ(255, pixel[1]);
}

TEST_F(GLES20StateTest, ScissorIsEnabledOnceAndLightsAreCappedAtFour)
{
    GLES20CallCounter calls;
    m_Device->SetScissorRect(1, 2, 30, 40);
    m_Device->SetScissorRect(3, 4, 10, 20);
    // The second rectangle sends only glScissor, because the test is already on; the second
    // DisableScissor further down likewise sends nothing.
    EXPECT_EQ(1, calls.Count("glEnable"));
    EXPECT_EQ(2, calls.Count("glScissor"));
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    int rect[4];
    m_Device->GetScissorRect(rect);
    EXPECT_EQ(3, rect[0]);
    // The rectangle is kept as x, y, width and height, so the last call leaves 3 first and 20
    // last.
    EXPECT_EQ(20, rect[3]);
    m_Device->DisableScissor();
    m_Device->DisableScissor();
    EXPECT_EQ(1, calls.Count("glDisable"));
    EXPECT_FALSE(Enabled(GL_SCISSOR_TEST));

    GfxVertexLight light;
    light.color[0] = 1.0f;
    // Five lights are set, but the one at index 4 is dropped. DisableLights(9) can't raise the
    // count above 4, and DisableLights(1) keeps only light 0.
    for (int i = 0; i < 5; ++i)
        m_Device->SetLight(i, light);
    m_Device->DisableLights(9);
    EXPECT_EQ(4, m_Device->GetLightCount());
    m_Device->DisableLights(1);
    EXPECT_EQ(1, m_Device->GetLightCount());
    // A light that is switched off gets a black colour and a position with z = 1, so its slot
    // holds defined values; light 0 keeps its red of 1.
    EXPECT_EQ(0.0f, Builtin(kShaderVecLightColor0 + 1)[0]);
    EXPECT_EQ(1.0f, Builtin(kShaderVecLightPosition0 + 3)[2]);
    EXPECT_EQ(1.0f, Builtin(kShaderVecLightColor0)[0]);
}

TEST_F(GLES20StateTest, LightsAreWrittenInViewSpace)
{
    // A view that moves the world by (0, 0, -5).
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    m_Device->SetViewMatrix(view);
    GfxVertexLight spot;
    spot.type = kLightSpot;
    spot.position[0] = 1.0f;
    spot.position[3] = 1.0f;
    spot.spotDirection[0] = 0.0f;
    spot.spotDirection[2] = 1.0f;
    spot.spotAngle = 60.0f;
    spot.quadAtten = 0.25f;
    spot.range = 10.0f;
    m_Device->SetLight(0, spot);
    const float* atten = Builtin(kShaderVecLightAtten0);
    // A 60 degree cone is stored by its half and quarter angles: cos 30 = 0.866 goes in first,
    // then 1 / (0.966 - 0.866), about 10.01. The quadratic factor follows unchanged, and the range
    // of 10 is stored squared as 100.
    const float cos30 = std::cos(30.0f * 3.14159265f / 180.0f), cos15 = std::cos(15.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(cos30, atten[0], 1e-5f);
    EXPECT_NEAR(1.0f / (cos15 - cos30), atten[1], 1e-3f);
    EXPECT_FLOAT_EQ(0.25f, atten[2]);
    EXPECT_FLOAT_EQ(100.0f, atten[3]);
    const float* position = Builtin(kShaderVecLightPosition0);
    EXPECT_FLOAT_EQ(1.0f, position[0]);
    EXPECT_FLOAT_EQ(-5.0f, position[2]);
    EXPECT_FLOAT_EQ(1.0f, position[3]);
    // Directions are negated and not translated: the spot's z of 1 becomes -1 in spite of the
    // view's offset, and so does the sun's y below.
    EXPECT_FLOAT_EQ(-1.0f, Builtin(kShaderVecLightSpotDirection0)[2]);

    GfxVertexLight sun;
    sun.type = kLightDirectional;
    sun.position[0] = 0.0f;
    sun.position[1] = 1.0f;
    sun.position[3] = 0.0f;
    m_Device->SetLight(1, sun);
    const float* direction = Builtin(kShaderVecLightPosition0 + 1);
    EXPECT_FLOAT_EQ(-1.0f, direction[1]);
    EXPECT_FLOAT_EQ(0.0f, direction[3]);
    // A light that is not a spot gets -1 in place of the cone's cosine and a spot direction with z
    // = 1.
    EXPECT_FLOAT_EQ(-1.0f, Builtin(kShaderVecLightAtten0 + 1)[0]);
    EXPECT_FLOAT_EQ(1.0f, Builtin(kShaderVecLightSpotDirection0 + 1)[2]);
    // Indices above 3 are ignored.
    m_Device->SetLight(4, spot);
    // This is the vector just past the four attenuations; a fifth light written there would leave
    // 0.866 instead of 0.
    EXPECT_EQ(0.0f, Builtin(kShaderVecLightAtten0 + 4)[0]);
}

TEST_F(GLES20StateTest, FogParametersFollowTheModeAndADegenerateRange)
{
    int fogParams = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_glesFogParams", &fogParams));
    const struct
    {
        int mode;
        float start, end;
        // Linear fog stores -1 / (end - start) and end / (end - start): for 2 to 6 that is -1/4 =
        // -0.25 and 6/4 = 1.5. With start equal to end the division is avoided and both are 0, as
        // they are for exponential fog.
        float z, w;
    } cases[] = {{kFogLinear, 2.0f, 2.0f, 0.0f, 0.0f},
                 {kFogLinear, 2.0f, 6.0f, -0.25f, 1.5f},
                 {kFogExp2, 2.0f, 6.0f, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        GfxFogParams fog;
        fog.mode = c.mode;
        fog.start = c.start;
        fog.end = c.end;
        fog.density = 0.5f;
        m_Device->EnableFog(fog);
        DrawTriangles(Quad(-1, -1, 1, 1, 0, fog.color));
        const float* value = Builtin(fogParams);
        // The two density terms are written in every mode, linear included; a density of 0.5 gives
        // about 0.6006 and 0.7213.
        EXPECT_NEAR(0.5f * 1.2011224f, value[0], 1e-5f);
        EXPECT_NEAR(0.5f * 1.442695f, value[1], 1e-5f);
        EXPECT_NEAR(c.z, value[2], 1e-6f) << c.mode << " " << c.end;
        EXPECT_NEAR(c.w, value[3], 1e-6f) << c.mode << " " << c.end;
    }
    m_Device->DisableFog();
    EXPECT_EQ(kFogDisabled, m_Device->GetFogParams().mode);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gGLES20.glGetError());
}

TEST_F(GLES20StateTest, InvalidateStateMakesTheSameObjectsApplyAgain)
{
    const GfxDepthStateObject* less = Depth(kFuncLess);
    m_Device->SetDepthState(less);
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState()));
    EXPECT_TRUE(Enabled(GL_CULL_FACE));
    // Changes the driver behind the device's back, so its cache still claims both are on. Setting
    // the same states again would send nothing without the InvalidateState call.
    gGLES20.glDisable(GL_DEPTH_TEST);
    gGLES20.glDisable(GL_CULL_FACE);
    m_Device->InvalidateState();
    m_Device->SetDepthState(less);
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState()));
    EXPECT_TRUE(Enabled(GL_DEPTH_TEST));
    EXPECT_TRUE(Enabled(GL_CULL_FACE));
    EXPECT_EQ(GL_BACK, Integer(GL_CULL_FACE_MODE));
    EXPECT_EQ(GL_CW, Integer(GL_FRONT_FACE));
    m_Device->SetInvertCulling(true);
    EXPECT_EQ(GL_CCW, Integer(GL_FRONT_FACE));
    // Both flags reverse the winding, so together they cancel: CW becomes CCW with the first and
    // CW again with the second. Each takes effect at once, with no raster state set in between.
    m_Device->SetNormalizationBackface(0, true);
    EXPECT_EQ(GL_CW, Integer(GL_FRONT_FACE));
}
