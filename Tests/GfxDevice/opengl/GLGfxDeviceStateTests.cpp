// The desktop OpenGL device's state cache on Mesa, with the calls counted by the interceptor and
// the resulting OpenGL state read back from the driver.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Tests/GfxDevice/Support/GLCallCounter.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"

// A macro, because GTEST_SKIP returns from the function it is written in; inside a helper it would
// leave only the helper and the test would carry on without a context.
#define REQUIRE_GL_DEVICE(device) \
    if (!(device).IsValid())      \
    GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)"

namespace
{
GLint Integer(GLenum name)
{
    GLint value = 0;
    gGL.glGetIntegerv(name, &value);
    return value;
}

// Uses the same factors and operation for colour and alpha, so one set of arguments describes the
// whole blend.
GfxBlendState Blend(int src, int dst, int op)
{
    GfxBlendState state;
    state.srcBlend = state.srcBlendAlpha = UInt32(src);
    state.dstBlend = state.dstBlendAlpha = UInt32(dst);
    state.blendOp = state.blendOpAlpha = UInt32(op);
    return state;
}

// The equation may go out through either entry point, so both are added and the tests do not
// depend on which one is used.
int EquationCalls(const GLCallCounter& counter)
{
    return counter.Count("glBlendEquation") + counter.Count("glBlendEquationSeparateEXT");
}
}

TEST(GLDeviceState, FactorsOneZeroTurnBlendingOffWhateverTheOperation)
{
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    GLGfxDevice& device = gl.Device();
    device.SetBlendState(device.CreateBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOpAdd)), 0.0f);
    ASSERT_TRUE(gGL.glIsEnabled(GL_BLEND));
    for (int op : {kBlendOpAdd, kBlendOpSub, kBlendOpMax})
    {
        // Turns blending on again before each operation; otherwise the disable would already be
        // cached after the first round and the count of one would fail.
        device.SetBlendState(device.CreateBlendState(Blend(kBlendSrcAlpha, kBlendOne, kBlendOpAdd)), 0.0f);
        GLCallCounter counter;
        device.SetBlendState(device.CreateBlendState(Blend(kBlendOne, kBlendZero, op)), 0.0f);
        EXPECT_FALSE(gGL.glIsEnabled(GL_BLEND)) << op;
        EXPECT_EQ(1, counter.Count("glDisable")) << op;
        // With blending off the equation has no effect, so none is sent, even for kBlendOpMax.
        EXPECT_EQ(0, EquationCalls(counter)) << op;
    }
}

TEST(GLDeviceState, UnsupportedEquationIsNeitherSentNorCached)
{
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    GLGfxDevice& device = gl.Device();
    // The capability is cleared before any state is set, so the reverse subtraction below counts
    // as unsupported.
    gGraphicsCaps.hasBlendSub = false;
    device.SetBlendState(device.CreateBlendState(Blend(kBlendOne, kBlendOne, kBlendOpAdd)), 0.0f);
    {
        GLCallCounter counter;
        device.SetBlendState(device.CreateBlendState(Blend(kBlendOne, kBlendOne, kBlendOpRevSub)), 0.0f);
        EXPECT_EQ(0, EquationCalls(counter));
        // Driver and cache must agree on the old equation. If the cache took the refused one,
        // later comparisons would be made against a state the driver never had.
        EXPECT_EQ(GL_FUNC_ADD, Integer(GL_BLEND_EQUATION_RGB));
        EXPECT_EQ(GL_FUNC_ADD, gl.Device().GetState().blendOp);
    }
    GLCallCounter counter;
    // A supported equation after the refused one must still go out, exactly once.
    device.SetBlendState(device.CreateBlendState(Blend(kBlendOne, kBlendOne, kBlendOpMax)), 0.0f);
    EXPECT_EQ(1, EquationCalls(counter));
    EXPECT_EQ(GL_MAX, Integer(GL_BLEND_EQUATION_RGB));
}

namespace
{
// One call of each cached setter with fixed values.
void SetEverything(GLGfxDevice& device)
{
    GfxDepthState depth;
    depth.depthFunc = kFuncLEqual;
    GfxRasterState raster;
    raster.cullMode = kCullFront;
    raster.depthBias = 2;
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    const float diffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.start = 1.0f;
    fog.end = 10.0f;
    fog.color[0] = 0.5f;
    GfxVertexLight light;
    light.color[0] = 1.0f;
    light.quadAtten = 0.25f;
    GfxBlendState blend = Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOpAdd);
    blend.alphaTest = kFuncGreater;
    // Every call builds its state objects again from equal descriptions, so the repeat test also
    // shows that creating an equal state and setting it causes no driver calls.
    device.SetBlendState(device.CreateBlendState(blend), 0.5f);
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetStencilState(device.CreateStencilState(stencil), 3);
    device.SetFixedFunctionLighting(true, true, kColorMatDisabled);
    device.SetMaterial(ambient, diffuse, diffuse, ambient, 0.5f);
    device.SetAmbient(ambient);
    device.EnableFog(fog);
    device.SetNormalizationBackface(2, false);
    device.SetLight(0, light);
}
}

TEST(GLDeviceState, RepeatedSettersIssueNothingUntilInvalidated)
{
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    GLGfxDevice& device = gl.Device();
    // The first pass fills the cache; only the second is counted.
    SetEverything(device);
    GLCallCounter counter;
    SetEverything(device);
    // SetLight sends position, direction and colours every time; everything else is cached.
    EXPECT_EQ(counter.Count("glLightfv"), counter.Total());
    EXPECT_EQ(4, counter.Count("glLightfv"));

    device.InvalidateState();
    // Reset after the invalidation, so calls made by InvalidateState itself cannot stand for those
    // the setters must send.
    counter.Reset();
    SetEverything(device);
    // Each group of setters has at least one call in this list. Only presence is checked, as one
    // setter may use the same function several times.
    for (const char* call : {"glBlendFuncSeparateEXT", "glBlendEquationSeparateEXT", "glAlphaFunc", "glDepthFunc",
                             "glCullFace", "glPolygonOffset", "glStencilMask", "glLightModeli", "glMaterialfv",
                             "glMaterialf", "glLightModelfv", "glFogi", "glFogfv", "glLightf"})
        EXPECT_GT(counter.Count(call), 0) << call;
}

TEST(GLDeviceState, SpotLightCutOffAndExponent)
{
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    GfxVertexLight light;
    light.type = kLightSpot;
    light.spotAngle = 60.0f;
    gl.Device().SetLight(1, light);
    float cutoff = 0, exponent = 0;
    gGL.glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, &cutoff);
    gGL.glGetLightfv(GL_LIGHT1, GL_SPOT_EXPONENT, &exponent);
    // OpenGL measures the cut-off from the axis to the edge of the cone, so a full angle of 60
    // degrees becomes 30.
    EXPECT_FLOAT_EQ(30.0f, cutoff);
    EXPECT_FLOAT_EQ(12.0f, exponent);
    EXPECT_TRUE(gGL.glIsEnabled(GL_LIGHT1));
}

TEST(GLDeviceState, ShininessIsClampedThenScaled)
{
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    const float color[4] = {1, 1, 1, 1};
    // The input is limited to 0 to 1 and then multiplied by 128, the largest exponent OpenGL
    // accepts: 1.5 becomes 1 and sends 128, -0.2 sends 0, and 0.25 sends 32.
    struct Case { float given, sent; } cases[] = {{1.5f, 128.0f}, {-0.2f, 0.0f}, {0.25f, 32.0f}};
    for (const Case& c : cases)
    {
        gl.Device().SetMaterial(color, color, color, color, c.given);
        float shininess = -1;
        gGL.glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
        EXPECT_FLOAT_EQ(c.sent, shininess) << c.given;
    }
}

TEST(GLDeviceState, FrontFaceFollowsBothCullingFlags)
{
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    GLGfxDevice& device = gl.Device();
    // Each flag alone flips the winding and both together cancel out, so the face is
    // counter-clockwise only when the flags differ.
    struct Case { bool invert, negativeScale; GLint face; } cases[] = {
        {false, false, GL_CW}, {true, false, GL_CCW}, {false, true, GL_CCW}, {true, true, GL_CW},
    };
    for (const Case& c : cases)
    {
        device.SetInvertCulling(c.invert);
        device.SetNormalizationBackface(0, c.negativeScale);
        // Read after both setters, since either one can change the result; the two printed flags
        // identify the failing case.
        EXPECT_EQ(c.face, Integer(GL_FRONT_FACE)) << c.invert << c.negativeScale;
    }
}

TEST(GLDeviceState, TrilinearWithoutMipsIsBilinear)
{
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    GLuint texture = 0;
    gGL.glGenTextures(1, &texture);
    // Filter 2 without mips must use plain GL_LINEAR, because a texture lacking its mip levels is
    // incomplete under a mipmap filter and would not be sampled properly. The magnification filter
    // never uses mips.
    struct Case { int filter; bool mips; GLint mag, min; } cases[] = {
        {2, false, GL_LINEAR, GL_LINEAR}, {2, true, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
        {0, false, GL_NEAREST, GL_NEAREST}, {1, true, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
    };
    // All cases share one texture, so a parameter wrongly kept from the previous case would show
    // up in the next.
    for (const Case& c : cases)
    {
        gl.Device().SetTextureParams(texture, kTexDim2D, c.filter, 1, 1, c.mips, 0);
        GLint mag = 0, min = 0, wrap = 0;
        gGL.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        gGL.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        gGL.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(c.mag, mag) << c.filter << c.mips;
        EXPECT_EQ(c.min, min) << c.filter << c.mips;
        EXPECT_EQ(GL_CLAMP_TO_EDGE, wrap);
    }
    // The name was generated directly through the driver, so the test deletes it the same way.
    gGL.glDeleteTextures(1, &texture);
}

TEST(GLDeviceState, TextureBiasInfinityLeavesTheBias)
{
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    GLCallCounter counter;
    // Infinity means that the bias is left alone, so no glTexEnvf is sent.
    gl.Device().SetTexture(kShaderFragment, 0, 0, 0, kTexDim2D, std::numeric_limits<float>::infinity());
    EXPECT_EQ(0, counter.Count("glTexEnvf"));
    // Zero is a real bias and must be sent this first time, so the cache may not assume that the
    // driver already holds it.
    gl.Device().SetTexture(kShaderFragment, 0, 0, 0, kTexDim2D, 0.0f);
    EXPECT_EQ(1, counter.Count("glTexEnvf"));
    EXPECT_TRUE(gGL.glIsEnabled(GL_TEXTURE_2D));
}
