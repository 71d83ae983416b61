// The OpenGL ES 1.1 state cache on a Mesa client-version-1 context, its calls counted by the
// interceptor and its results read back from the driver.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/GfxDevice/gles11/DeviceStateGLES11.h"
#include "Tests/GfxDevice/Support/GLES11CallCounter.h"
#include "Tests/GfxDevice/gles11/GLES11TestContext.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Each test drives m_State and then asks the driver what it holds, so an expectation covers the GL
// calls actually made and not just the cached values. gtest builds a new fixture, and with it a
// new context and cache, for each test.
class DeviceStateGLES11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so no GL call below
        // is made without a context.
        if (!m_Context.IsValid())
            GTEST_SKIP() << "Mesa gave no OpenGL ES 1.1 context";
        // The caps are global and outlive a test. Resetting the gles11 block also clears the
        // isPowerVR flag that the alpha test cases set.
        gGraphicsCaps.maxTexUnits = 2;
        gGraphicsCaps.maxLights = 8;
        gGraphicsCaps.gles11 = GraphicsCaps::GLES11Caps();
        m_State.InvalidateState();
    }
    bool Enabled(GLenum capability) { return gGLES11.glIsEnabled(capability) == GL_TRUE; }
    // Builds a state object from the four factors with all four colour channels writable (15 is
    // binary 1111). Leaving alphaTest at 0 gives a state that asks for no alpha test function.
    const GfxBlendStateObject* Blend(UInt32 src, UInt32 dst, UInt32 srcAlpha, UInt32 dstAlpha, UInt32 alphaTest = 0)
    {
        GfxBlendState desc;
        desc.srcBlend = src;
        desc.dstBlend = dst;
        desc.srcBlendAlpha = srcAlpha;
        desc.dstBlendAlpha = dstAlpha;
        desc.renderTargetWriteMask = 15;
        desc.alphaTest = alphaTest;
        return m_State.CreateBlendState(desc);
    }

    // The declaration order matters: m_State is initialised from m_Fog, and the context, declared
    // first, is destroyed last, after the cache.
    GLES11TestContext m_Context;
    GfxFogParams m_Fog;
    DeviceStateGLES11 m_State{m_Fog};
};
}

TEST_F(DeviceStateGLES11Test, BlendFactorsTurnBlendingOnOrOff)
{
    GLES11CallCounter calls;
    {
        LogCapture log;
        // Blending is switched on first, so that the later EXPECT_FALSE sees a real change and not
        // the driver's initial state.
        m_State.SetBlendState(Blend(kBlendSrcAlpha, kBlendOne, kBlendOne, kBlendZero), 0.0f);
        ASSERT_TRUE(Enabled(GL_BLEND));
        calls.Reset();
        // One and Zero give source * 1 + destination * 0, which is the plain source colour. The
        // cache turns GL_BLEND off for it and has no need to send the factors.
        m_State.SetBlendState(Blend(kBlendOne, kBlendZero, kBlendOne, kBlendZero), 0.0f);
        EXPECT_FALSE(Enabled(GL_BLEND));
        EXPECT_EQ(0, calls.Count("glBlendFunc"));
        EXPECT_FALSE(log.Contains("Blend mode not supported"));
    }

    m_State.SetBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero), 0.0f);
    EXPECT_TRUE(Enabled(GL_BLEND));
    // The count still runs from the Reset in the block above. The One/Zero state added nothing to
    // it, so this single call belongs to the state just set.
    EXPECT_EQ(1, calls.Count("glBlendFunc"));
    GLint src = 0, dst = 0;
    gGLES11.glGetIntegerv(GL_BLEND_SRC, &src);
    gGLES11.glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(GL_SRC_ALPHA, src);
    EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, dst);

    // Source colour as a source factor (and destination colour as a destination) has no ES 1.1 form.
    const struct
    {
        // The second row has two unsupported factors and looks for the destination message, so a
        // bad source factor must not end the check early.
        UInt32 src, dst;
        const char* message;
    } unsupported[] = {
        {kBlendSrcColor, kBlendOne, "Blend mode not supported by OpenGLES! Check source factor"},
        {kBlendSrcColor, kBlendDstColor, "Blend mode not supported by OpenGLES! Check destination factor"},
        {kBlendOne, kBlendDstColor, "Blend mode not supported by OpenGLES! Check destination factor"},
    };
    for (const auto& c : unsupported)
    {
        // Every row starts from a working blend, so GL_BLEND being off afterwards is the result of
        // the unsupported pair and not left over from the row before.
        m_State.SetBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero), 0.0f);
        ASSERT_TRUE(Enabled(GL_BLEND));
        LogCapture log;
        calls.Reset();
        m_State.SetBlendState(Blend(c.src, c.dst, kBlendOne, kBlendZero), 0.0f);
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_FALSE(Enabled(GL_BLEND));
        EXPECT_EQ(0, calls.Count("glBlendFunc"));
    }
}

TEST_F(DeviceStateGLES11Test, NearlyZeroGreaterAlphaTestIsDroppedOnPowerVROnly)
{
    const struct
    {
        // With the Greater function, 0.005 is near enough to zero to be dropped on PowerVR, while
        // 0.5 is kept there. Other renderers keep 0.005 too.
        bool powerVR;
        float reference;
        bool enabled;
    } cases[] = {{true, 0.005f, false}, {true, 0.5f, true}, {false, 0.005f, true}};
    for (const auto& c : cases)
    {
        gGraphicsCaps.gles11.isPowerVR = c.powerVR;
        // The first and third rows ask for the same state and reference and differ only in the
        // PowerVR flag. Invalidating makes the cache decide anew for each row.
        m_State.InvalidateState();
        m_State.SetBlendState(Blend(kBlendOne, kBlendZero, kBlendOne, kBlendZero, kFuncGreater), c.reference);
        EXPECT_EQ(c.enabled, Enabled(GL_ALPHA_TEST)) << c.powerVR << " " << c.reference;
        if (c.enabled)
        {
            GLint function = 0;
            GLfloat reference = 0;
            gGLES11.glGetIntegerv(GL_ALPHA_TEST_FUNC, &function);
            gGLES11.glGetFloatv(GL_ALPHA_TEST_REF, &reference);
            EXPECT_EQ(GL_GREATER, function);
            EXPECT_NEAR(c.reference, reference, 1e-3f);
        }
    }
}

TEST_F(DeviceStateGLES11Test, LightsReachTheDriverInItsTerms)
{
    GfxVertexLight directional;
    directional.position[0] = 0;
    directional.position[1] = 1;
    directional.position[2] = 0;
    // A fourth component of 0 makes this a directional light.
    directional.position[3] = 0;
    directional.color[0] = directional.color[1] = directional.color[2] = directional.color[3] = 1;
    m_State.SetLight(0, directional);
    GLfloat position[4] = {};
    gGLES11.glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    EXPECT_FLOAT_EQ(0.0f, position[0]);
    // For a directional light GL expects the vector towards the light, so (0, 1, 0) reaches the
    // driver negated, as (0, -1, 0). GL also transforms the position by the current modelview
    // matrix, so these values rely on that being identity.
    EXPECT_FLOAT_EQ(-1.0f, position[1]);
    EXPECT_FLOAT_EQ(0.0f, position[2]);
    EXPECT_FLOAT_EQ(0.0f, position[3]);
    GLfloat cutoff = 0;
    gGLES11.glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff);
    // 180 is GL's special cutoff for a light without a cone.
    EXPECT_FLOAT_EQ(180.0f, cutoff);
    EXPECT_TRUE(Enabled(GL_LIGHT0));

    GfxVertexLight spot = directional;
    // With 1 here the copied (0, 1, 0) becomes a place instead of a direction. The colour is kept
    // from the directional light.
    spot.position[3] = 1;
    spot.spotAngle = 60;
    spot.spotDirection[0] = 0;
    spot.spotDirection[2] = -1;
    spot.quadAtten = 0.25f;
    m_State.SetLight(1, spot);
    GLfloat exponent = 0, quadratic = 0;
    gGLES11.glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, &cutoff);
    gGLES11.glGetLightfv(GL_LIGHT1, GL_SPOT_EXPONENT, &exponent);
    gGLES11.glGetLightfv(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, &quadratic);
    // spotAngle is the full cone and GL's cutoff is measured from the axis, so 60 becomes 30.
    EXPECT_FLOAT_EQ(30.0f, cutoff);
    EXPECT_FLOAT_EQ(12.0f, exponent);
    EXPECT_FLOAT_EQ(0.25f, quadratic);

    // The argument is the first light to switch off: light 0 stays on and light 1 goes out.
    m_State.DisableLights(1);
    EXPECT_TRUE(Enabled(GL_LIGHT0));
    EXPECT_FALSE(Enabled(GL_LIGHT1));
}

TEST_F(DeviceStateGLES11Test, MaterialAndColorMaterial)
{
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.5f}, diffuse[4] = {0.4f, 0.5f, 0.6f, 0.7f};
    const float specular[4] = {1, 1, 1, 0.2f}, emission[4] = {0, 0, 0, 0};
    m_State.SetMaterial(ambient, diffuse, specular, emission, 2.0f);
    GLfloat value[4] = {};
    gGLES11.glGetMaterialfv(GL_FRONT, GL_SHININESS, value);
    // A shininess of 2 would be legal in GL and read back as 2. Reading 128 shows that the input
    // is scaled up, and 128 is the largest value GL accepts.
    EXPECT_FLOAT_EQ(128.0f, value[0]);
    gGLES11.glGetMaterialfv(GL_FRONT, GL_AMBIENT, value);
    EXPECT_FLOAT_EQ(1.0f, value[3]); // ambient alpha is always 1
    // Reading the back face here, after the front face above, shows that the material is set for
    // both.
    gGLES11.glGetMaterialfv(GL_BACK, GL_DIFFUSE, value);
    EXPECT_FLOAT_EQ(0.7f, value[3]);

    LogCapture log;
    // Mode 1 logs the message but still enables colour material. Mode 2 is accepted silently, and
    // mode 0 turns it off.
    m_State.SetFixedFunctionLighting(true, 1);
    EXPECT_TRUE(log.Contains("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!"));
    EXPECT_TRUE(Enabled(GL_LIGHTING));
    EXPECT_TRUE(Enabled(GL_COLOR_MATERIAL));
    log.Clear();
    m_State.SetFixedFunctionLighting(true, 2);
    EXPECT_FALSE(log.Contains("Unsupported color material mode"));
    m_State.SetFixedFunctionLighting(false, 0);
    EXPECT_FALSE(Enabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(Enabled(GL_LIGHTING));
}

TEST_F(DeviceStateGLES11Test, RepeatedSettersAreSkippedUntilTheStateIsInvalidated)
{
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.start = 1;
    fog.end = 10;
    fog.color[3] = 1;
    GfxDepthState depthDesc;
    depthDesc.depthFunc = kFuncLEqual;
    // The state objects are created once, outside the lambda, so each applyAll passes the same
    // pointers.
    const GfxDepthStateObject* depth = m_State.CreateDepthState(depthDesc);
    GfxRasterState rasterDesc;
    rasterDesc.cullMode = kCullFront;
    rasterDesc.depthBias = 1;
    const GfxRasterStateObject* raster = m_State.CreateRasterState(rasterDesc);
    const GfxBlendStateObject* blend = Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero, kFuncLess);
    auto applyAll = [&] {
        m_State.SetColor(colour);
        m_State.SetAmbient(colour);
        m_State.EnableFog(fog);
        m_State.SetDepthState(depth);
        m_State.SetRasterState(raster);
        m_State.SetBlendState(blend, 0.5f);
        m_State.SetFixedFunctionLighting(true, 2);
        m_State.SetNormalizationBackface(1, true);
    };
    applyAll();
    EXPECT_TRUE(Enabled(GL_FOG));
    EXPECT_TRUE(Enabled(GL_CULL_FACE));
    EXPECT_TRUE(Enabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_TRUE(Enabled(GL_RESCALE_NORMAL));
    GLint face = 0;
    gGLES11.glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(GL_CCW, face);

    // The counter starts after the first applyAll has filled the cache, so it sees the repeated
    // setters alone.
    GLES11CallCounter calls;
    applyAll();
    EXPECT_EQ(0, calls.Total());

    m_State.InvalidateState();
    // InvalidateState does more than forget the cached values: it also puts the driver back to a
    // known state, here with fog and lighting off.
    EXPECT_FALSE(Enabled(GL_FOG));
    EXPECT_FALSE(Enabled(GL_LIGHTING));
    // Drops the calls made by InvalidateState itself, so that each count of 1 below comes from
    // applyAll.
    calls.Reset();
    applyAll();
    EXPECT_EQ(1, calls.Count("glColor4f"));
    EXPECT_EQ(1, calls.Count("glLightModelfv"));
    EXPECT_EQ(1, calls.Count("glFogx"));
    EXPECT_EQ(1, calls.Count("glDepthFunc"));
    EXPECT_EQ(1, calls.Count("glCullFace"));
    EXPECT_EQ(1, calls.Count("glBlendFunc"));
    EXPECT_EQ(1, calls.Count("glAlphaFunc"));
}

TEST_F(DeviceStateGLES11Test, ClearResetsTheMasksItNeeds)
{
    GfxBlendState noColour;
    // glClear obeys the colour and depth write masks. With both closed, Clear has to open them
    // first or the red would never reach the buffer.
    noColour.renderTargetWriteMask = 0;
    m_State.SetBlendState(m_State.CreateBlendState(noColour), 0.0f);
    GfxDepthState noWrite;
    noWrite.depthWrite = 0;
    m_State.SetDepthState(m_State.CreateDepthState(noWrite));
    const float red[4] = {1, 0, 0, 1};
    m_State.Clear(kGfxClearAll, red, 1.0f, 0);
    GLint masks[4] = {};
    gGLES11.glGetIntegerv(GL_COLOR_WRITEMASK, masks);
    for (GLint m : masks)
        EXPECT_EQ(1, m);
    unsigned char pixel[4] = {};
    m_Context.ReadPixel(10, 10, pixel);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[1]);
    // Both state objects were forgotten: setting them again goes through.
    GLES11CallCounter calls;
    m_State.SetDepthState(m_State.CreateDepthState(noWrite));
    // Clear opened the depth mask, so the no-write state needs one glDepthMask call to close it
    // again. A cache still holding that state as current would skip the call and leave depth
    // writes on.
    EXPECT_EQ(1, calls.Count("glDepthMask"));
}
