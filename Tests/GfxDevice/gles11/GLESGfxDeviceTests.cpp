// The OpenGL ES 1.1 device object: creation and its fall-back, refused features, render
// textures and grabs, and a scripted frame on Mesa compared with the fixed-function formulas.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/gles11/GLES11CapsProbe.h"
#include "Runtime/GfxDevice/gles11/GLES11Context.h"
#include "Runtime/GfxDevice/gles11/GLESGfxDevice.h"
#include "Runtime/GfxDevice/gles11/GLESVBO.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Tests/GfxDevice/Support/GLES11CallCounter.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/gles11/GLES11TestContext.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Exercises the OpenGL ES 1.1 device from outside: one test sends device selection into a failing
// creation, the others draw or count calls on a real Mesa context. The free functions here are the
// callbacks of the selection test. The fixture probes the capabilities, builds the device and
// installs it with a ScopedGfxDevice, and its GLES11TestContext restores the function table and
// capabilities that the tests change. The selection test has no fixture, so it saves and restores
// those globals itself.
bool ForceGLES11(const char* name) { return std::strcmp(name, "force-gles11") == 0; }
void IgnoreFatal(const char*) {}
EGLDisplay NoDisplay(EGLNativeDisplayType) { return nullptr; }
// The handle only has to differ from null; NoDisplay does not look at its argument.
HWND SomeWindow() { return reinterpret_cast<HWND>(uintptr_t(1)); }

// A device on the test's own Mesa context (the device's EGL record stays empty), probed there.
class GLESGfxDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_Context.IsValid())
            GTEST_SKIP() << "Mesa gave no OpenGL ES 1.1 context";
        // This overwrites the global capabilities; m_Context copied them before and puts them back
        // when it is destroyed.
        ProbeGLES11Capabilities(gGraphicsCaps);
        m_Device = new GLESGfxDevice();
        m_Scope = new ScopedGfxDevice(m_Device);
        m_Device->GetFrameStats().active = true;
        m_Device->SetViewport(0, 0, GLES11TestContext::kSize, GLES11TestContext::kSize);
    }
    void TearDown() override
    {
        // The scope goes before the device it was given. After a skipped SetUp both pointers are
        // still null, and deleting null does nothing.
        delete m_Scope;
        delete m_Device;
    }
    // The margin of 3 byte steps absorbs rounding: 0.5 asks for 127.5, so stored values from 125
    // to 130 pass.
    void ExpectPixel(int x, int y, float r, float g, float b)
    {
        unsigned char pixel[4] = {};
        m_Context.ReadPixel(x, y, pixel);
        EXPECT_NEAR(r * 255.0f, pixel[0], 3.0f) << x << "," << y;
        EXPECT_NEAR(g * 255.0f, pixel[1], 3.0f) << x << "," << y;
        EXPECT_NEAR(b * 255.0f, pixel[2], 3.0f) << x << "," << y;
    }

    GLES11TestContext m_Context;
    // Both objects are deleted in TearDown, which runs before the members are destroyed, so the
    // Mesa context is still there for the device's own clean-up.
    GLESGfxDevice* m_Device = nullptr;
    ScopedGfxDevice* m_Scope = nullptr;
};
}

TEST(GLES11DeviceCreation, NoContextMeansNoDeviceAndSelectionFallsBack)
{
    const GLES11Functions saved = gGLES11;
    const GLES11ContextServices savedServices = GetGLES11ContextServices();
    const GraphicsCaps savedCaps = gGraphicsCaps;
    gGLES11 = MakeDoNothingGLES11Functions();
    // Without a main window: no device.
    EXPECT_EQ(nullptr, CreateGLES11GfxDevice());
    // A window whose EGL display cannot be had: no device either, and selection moves on.
    GLES11ContextServices services;
    // With a window supplied, the failure has to come from the display and not from the missing
    // window tested above.
    services.getMainWindow = &SomeWindow;
    SetGLES11ContextServices(services);
    gGLES11.eglGetDisplay = &NoDisplay;
    SetRealGfxDeviceCreator(kGfxDeviceKindGLES11, [](bool) { return CreateGLES11GfxDevice(); });
    // This handler returns, so a fatal error reported during selection still lets the test reach
    // its checks.
    SetGfxFatalErrorHandler(&IgnoreFatal);
    ParseGfxDeviceCommandLine(&ForceGLES11);
    LogCapture log;
    GfxDeviceSetupInput input = {1, false, false, nullptr};
    InitializeGfxDevice(input);
    EXPECT_TRUE(log.Contains("Forcing GfxDevice: 7\n"));
    EXPECT_TRUE(log.Contains("D3D9 initialization failed, trying OpenGL\n"));
    // The line that announces the device must be absent, because creation ended without a context.
    EXPECT_FALSE(log.Contains("Creating OpenGLES1.x graphics device"));
    // The device is destroyed while the replaced table and services are still installed; only then
    // are the creator, the handler, the selection and the saved globals put back.
    DestroyGfxDevice();
    SetRealGfxDeviceCreator(kGfxDeviceKindGLES11, nullptr);
    SetGfxFatalErrorHandler(nullptr);
    ResetGfxDeviceSelection();
    SetGLES11ContextServices(savedServices);
    gGLES11 = saved;
    gGraphicsCaps = savedCaps;
}

TEST_F(GLESGfxDeviceTest, RefusedFeaturesAreLogged)
{
    EXPECT_EQ(kGfxDeviceKindGLES11, m_Device->GetRenderer());
    LogCapture log;
    Prismel::ProgramVariant* programs[kShaderTypeCount] = {};
    // An array of null programs asks for no shader, so it must pass without the message.
    m_Device->SetShaders(programs, nullptr);
    EXPECT_FALSE(log.Contains("Shaders are not supported"));
    // A made-up address that is not null: the refusal must depend on the pointer alone and never
    // read through it.
    programs[kShaderFragment] = reinterpret_cast<Prismel::ProgramVariant*>(uintptr_t(16));
    m_Device->SetShaders(programs, nullptr);
    EXPECT_TRUE(log.Contains("Shaders are not supported by OpenGLES!"));
    EXPECT_FALSE(m_Device->IsShaderActive(kShaderFragment));
    // No pixels are passed here or in the 3D call below, so the refusal has to come before any use
    // of the data.
    m_Device->UploadTextureCube(1, nullptr, 0, 0, 4, kTexFormatRGBA32, 1, 0, 0);
    EXPECT_TRUE(log.Contains("Cube textures are not supported by OpenGLES!"));
    m_Device->UploadTexture3D(1, nullptr, 0, 4, 4, 4, kTexFormatRGBA32, 1, 0);
    EXPECT_TRUE(log.Contains("3D textures are not supported by OpenGLES!"));
}

TEST_F(GLESGfxDeviceTest, GrabsAndActiveRenderTextures)
{
    ASSERT_TRUE(gGraphicsCaps.hasRenderToTexture) << "Mesa's ES 1.1 has framebuffer objects";
    // Green marks the default framebuffer and red the render texture, so a single pixel tells
    // which of them is bound.
    const float green[4] = {0, 1, 0, 1};
    m_Device->Clear(kGfxClearAll, green, 1.0f, 0);
    GLuint names[2] = {};
    gGLES11.glGenTextures(2, names);
    const struct
    {
        // The size selects the path: 100 is not a power of two and is expected to go through a
        // read-back, while 128 is one and is copied directly from the framebuffer.
        GLuint texture;
        int size;
        const char* path;
    } cases[] = {{names[0], 100, "glReadPixels"}, {names[1], 128, "glCopyTexSubImage2D"}};
    for (const auto& c : cases)
    {
        RenderSurfaceRef color =
            m_Device->CreateRenderColorSurface(c.texture, c.size, c.size, 1, kTexDim2D, 0, 0);
        ASSERT_NE(nullptr, color);
        // Counting starts once the surface exists, so storage allocated at its creation is not
        // mistaken for a resize during the grab.
        GLES11CallCounter calls;
        m_Device->GrabIntoRenderTexture(color, nullptr, 0, 0, 32, 32);
        EXPECT_EQ(1, calls.Count(c.path)) << c.size;
        // Checks that the other path stayed unused: for 100 the direct copy, for 128 the
        // read-back.
        EXPECT_EQ(0, calls.Count(c.size == 100 ? "glCopyTexSubImage2D" : "glReadPixels"));
        EXPECT_EQ(0, calls.Count("glTexImage2D")); // the texture keeps its size

        // Render into it, then destroy it while it is active.
        RenderSurfaceRef depth = m_Device->CreateRenderDepthSurface(0, c.size, c.size, kTexDim2D, 1, 0);
        m_Device->SetRenderTargets(1, &color, depth, 0);
        EXPECT_EQ(color, m_Device->GetActiveRenderColorSurface(0));
        const float red[4] = {1, 0, 0, 1};
        m_Device->Clear(kGfxClearAll, red, 1.0f, 0);
        ExpectPixel(1, 1, 1, 0, 0);
        LogCapture log;
        // The call clears the caller's reference as well, so color cannot be used again by
        // accident.
        m_Device->DestroyRenderSurface(color);
        EXPECT_EQ(nullptr, color);
        EXPECT_TRUE(log.Contains(
            "RenderTexture warning: Destroying active render texture. Switching to main context."));
        EXPECT_EQ(nullptr, m_Device->GetActiveRenderColorSurface(0));
        m_Device->DestroyRenderSurface(depth);
        ExpectPixel(1, 1, 0, 1, 0); // the default framebuffer again
    }
    // No render texture of a format the driver cannot render to.
    gGraphicsCaps.supportsRenderTextureFormat[5] = false;
    EXPECT_EQ(nullptr, m_Device->CreateRenderColorSurface(names[0], 8, 8, 1, kTexDim2D, 5, 0));
}

TEST_F(GLESGfxDeviceTest, ScriptedFrameMatchesTheFixedFunctionFormulas)
{
    const float black[4] = {0, 0, 0, 1};
    m_Device->Clear(kGfxClearAll, black, 1.0f, 0);
    m_Device->SetAmbient(black);
    // A 2 x 2 texture: red, green / blue, white (rows from the bottom), point-sampled.
    const UInt8 texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const GfxTextureId texture = 77;
    // The 16 is the size of the data in bytes: 2 x 2 texels of 4 bytes.
    m_Device->UploadTexture2D(texture, kTexDim2D, texels, 16, 2, 2, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    m_Device->SetTextureParams(texture, kTexDim2D, 0, 1, 1, false, 0);

    // Left half: the texture modulated by a grey immediate colour (the default environment).
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    m_Device->SetColor(grey);
    m_Device->ImmediateBegin(kPrimitiveQuads);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners)
    {
        m_Device->ImmediateTexCoordAll(c[0], c[1], 0);
        // Maps the corners from 0..1 to x from -1 to 0 and y from -1 to 1, the left half of the
        // window. Pixel (8, 8) then has its centre at s = 8.5 / 32 = 0.27 and t = 8.5 / 64 = 0.13,
        // inside the lower left texel, which is red.
        m_Device->ImmediateVertex(c[0] - 1, c[1] * 2 - 1, 0);
    }
    m_Device->ImmediateEnd();
    ExpectPixel(8, 8, 0.5f, 0, 0);     // red texel
    ExpectPixel(24, 8, 0, 0.5f, 0);    // green
    ExpectPixel(8, 56, 0, 0, 0.5f);    // blue
    ExpectPixel(24, 56, 0.5f, 0.5f, 0.5f);

    // Right half: a sphere-mapped quad from a mesh buffer whose normals lean to +x and +y: the
    // coordinates 0.5 + 0.5 n land in the white texel; unlit, vertex colours absent (white).
    const float n = 0.5f, nz = std::sqrt(1.0f - 2 * n * n);
    // With n = 0.5, nz is the root of 0.5, so the normal has length 1 (0.25 + 0.25 + 0.5). Both
    // coordinates become 0.5 + 0.5 * 0.5 = 0.75, the centre of the upper right texel, at every
    // vertex, so the whole quad is white.
    const float vertices[4][6] = {{0, -1, 0, n, n, nz}, {1, -1, 0, n, n, nz}, {1, 1, 0, n, n, nz}, {0, 1, 0, n, n, nz}};
    const UInt16 indices[6] = {0, 1, 2, 0, 2, 3};
    VertexBufferData data = {};
    data.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    // The normal follows three position floats, hence offset 12; six floats per vertex make the
    // stride 24.
    data.channels[kShaderChannelNormal] = {0, 12, kVertexFormatFloat, 3};
    data.streams[0].channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal);
    data.streams[0].stride = 24;
    data.buffer = reinterpret_cast<const UInt8*>(vertices);
    data.bufferSize = sizeof(vertices);
    data.vertexCount = 4;
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(data);
    IndexBufferData indexData = {indices, 6, 1u << kPrimitiveTriangles};
    vbo->UpdateIndexData(indexData);
    const float white[4] = {1, 1, 1, 1};
    // White keeps the texel as it is under modulation; the grey left from the first quad would
    // halve it.
    m_Device->SetColor(white);
    m_Device->SetTextureTransform(0, kTexDim2D, kTexGenSphereMap, true, nullptr);
    ShaderChannelBindings bindings;
    // Only the position is bound. The normals must still reach the texture unit, because the
    // sphere map needs them even though the pass does not ask for them.
    bindings.Bind(kShaderChannelVertex, 1);
    GLES11CallCounter calls;
    vbo->DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_EQ(1, calls.Count("glDrawElements"));
    // Both pixels lie next to the diagonal shared by the two triangles, one low and one high, so a
    // missing triangle or a seam would show.
    ExpectPixel(40, 16, 1, 1, 1);
    ExpectPixel(56, 48, 1, 1, 1);
    m_Device->DeleteVBO(vbo);
    m_Device->DeleteTexture(texture);
}

TEST_F(GLESGfxDeviceTest, BuffersFollowTheRendererRule)
{
    const float vertices[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    VertexBufferData data = {};
    data.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    data.streams[0].channelMask = 1u << kShaderChannelVertex;
    data.streams[0].stride = 12;
    data.buffer = reinterpret_cast<const UInt8*>(vertices);
    data.bufferSize = sizeof(vertices);
    data.vertexCount = 3;
    const struct
    {
        // Static data gets a buffer object. Dynamic data stays without one, except on an Adreno
        // renderer, where it gets one too.
        bool dynamic, adreno, bufferObject;
    } cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases)
    {
        gGraphicsCaps.gles11.isAdreno = c.adreno;
        GLESVBO* vbo = static_cast<GLESVBO*>(m_Device->CreateVBO());
        // The mode is set before the data arrives, so the first upload already follows it.
        vbo->SetVertexStreamMode(0, c.dynamic ? kStreamModeDynamic : kStreamModeStatic);
        vbo->UpdateVertexData(data);
        EXPECT_EQ(c.bufferObject, vbo->GetBufferObject() != 0) << c.dynamic << c.adreno;
        EXPECT_FALSE(vbo->IsVertexBufferLost());
        m_Device->DeleteVBO(vbo);
    }
    // Normals wanted from data without normals: no normal array.
    GLESVBO* vbo = static_cast<GLESVBO*>(m_Device->CreateVBO());
    // The last case of the loop leaves isAdreno true, and this buffer keeps its default stream
    // mode.
    vbo->UpdateVertexData(data);
    const UInt16 indices[3] = {0, 1, 2};
    IndexBufferData indexData = {indices, 3, 1u << kPrimitiveTriangles};
    vbo->UpdateIndexData(indexData);
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 1);
    bindings.Bind(kShaderChannelNormal, 3);
    GLES11CallCounter calls;
    vbo->DrawVBO(bindings, 0, 3, kPrimitiveTriangles, 0, 3);
    EXPECT_EQ(0, calls.Count("glNormalPointer"));
    EXPECT_FALSE(gGLES11.glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_TRUE(gGLES11.glIsEnabled(GL_VERTEX_ARRAY));
    // An index range past the kept indices draws nothing.
    calls.Reset();
    // Three indices are kept, and a count of 3 from a start of 2 runs past them, so the draw must
    // be dropped and not shortened.
    vbo->DrawVBO(bindings, 2, 3, kPrimitiveTriangles, 0, 3);
    EXPECT_EQ(0, calls.Count("glDrawElements"));
    m_Device->DeleteVBO(vbo);

    // A channel of a format the API has not: logged, drawn as floats.
    data.channels[kShaderChannelVertex].format = 4;
    vbo = static_cast<GLESVBO*>(m_Device->CreateVBO());
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(indexData);
    LogCapture log;
    vbo->DrawVBO(bindings, 0, 3, kPrimitiveTriangles, 0, 3);
    EXPECT_TRUE(log.Contains("Vertex channel has invalid type for GLES"));
    m_Device->DeleteVBO(vbo);
}
