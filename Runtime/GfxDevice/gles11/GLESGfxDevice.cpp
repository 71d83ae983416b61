/*
 * Creates and destroys the device and carries out the operations that take more than a plain
 * forward to the state cache. CreateGLES11GfxDevice checks the function table, makes the context
 * and probes the capabilities before it constructs the object, and the destructor releases things
 * in the reverse direction, with the context last. Render-surface calls go to free functions that
 * receive m_State, while the active surfaces are read back from the record behind
 * GetGLES11FramebufferState. Requests for GPU programs, cube textures or 3D textures end in a
 * logged error.
 */
#include "Runtime/GfxDevice/gles11/GLESGfxDevice.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles11/GLES11CapsProbe.h"
#include "Runtime/GfxDevice/gles11/GLES11Context.h"
#include "Runtime/GfxDevice/gles11/GLES11RenderSurfaces.h"
#include "Runtime/GfxDevice/gles11/GLESDynamicVBO.h"
#include "Runtime/GfxDevice/gles11/GLESVBO.h"
#include "Runtime/GfxDevice/gles11/TextureCombinersGLES11.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Every entry the device calls unguarded; the OES group is tested where it is used.
bool HasCoreEntryPoints(const GLES11Functions& table)
{
    bool present = true;
// The function list expands to one such statement per entry, so a single null pointer makes the
// result false and keeps it false.
#define VORNA_GLES11_REQUIRED(ret, name, params, args) present = present && table.name != nullptr;
    VORNA_GLES11_GL_FUNCTIONS(VORNA_GLES11_REQUIRED)
#undef VORNA_GLES11_REQUIRED
    return present;
}
}

// m_Immediate is handed m_State and the statistics, so m_State has to be constructed first; the
// declaration order in the class ensures that.
GLESGfxDevice::GLESGfxDevice() : m_State(m_FogParams), m_Immediate(m_State, m_Stats)
{
    LogPrintf("Creating OpenGLES1.x graphics device\n");
    InvalidateState();
    m_Renderer = kGfxDeviceKindGLES11;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
}

GLESGfxDevice::~GLESGfxDevice()
{
    VORNA_DELETE(m_DynamicVBO, kMemGfxDevice);
    // GL objects have to be deleted while the context still exists. The delete function belongs to
    // the optional OES group, hence the null test.
    if (m_State.renderFramebuffer != 0 && gGLES11.glDeleteFramebuffersOES != nullptr)
        gGLES11.glDeleteFramebuffersOES(1, &m_State.renderFramebuffer);
    // This record lives outside the device, so it is reset here to keep it from naming surfaces of
    // a device that is gone.
    GetGLES11FramebufferState() = GLES11FramebufferState();
    DestroyGLES11Context();
}

void GLESGfxDevice::SetColor(const float color[4])
{
    m_State.SetColor(color);
    m_Immediate.Color(color[0], color[1], color[2], color[3]);
}

TextureCombinersHandle GLESGfxDevice::CreateTextureCombiners(int count, const Prismel::TexStage* stages,
                                                             const Prismel::PropertyValueSheet* props, bool, bool)
{
    return TextureCombinersHandle(CreateTextureCombinersGLES11(count, stages, props));
}

void GLESGfxDevice::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    // The object may be the one applied last: the reuse check must not match a new object at its address.
    if (combiners.object == m_State.lastCombiners)
        m_State.InvalidateCachedTextureCombiners();
    DeleteTextureCombinersGLES11(static_cast<TextureCombinersGLES11*>(combiners.object));
    // The caller's handle is emptied too, so it no longer points at the freed object.
    combiners = TextureCombinersHandle();
}

void GLESGfxDevice::SetShaders(Prismel::ProgramVariant* const programs[kShaderTypeCount],
                               const Prismel::PropertyValueSheet*)
{
    // One program of either type is enough for the error; a null array or an array with neither
    // passes silently.
    if (programs != nullptr && (programs[kShaderVertex] != nullptr || programs[kShaderFragment] != nullptr))
        ErrorString("Shaders are not supported by OpenGLES!");
}

void GLESGfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    if (program != nullptr)
        VORNA_DELETE(program, kMemShader);
}

VBO* GLESGfxDevice::CreateVBO()
{
    GLESVBO* vbo = VORNA_NEW(GLESVBO, kMemGfxDevice)(m_State, m_Stats);
    RegisterVBO(vbo);
    return vbo;
}

DynamicVBO& GLESGfxDevice::GetDynamicVBO()
{
    // Later calls return the same object, and the reference stays valid until the device is
    // destroyed.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = VORNA_NEW(GLESDynamicVBO, kMemGfxDevice)(m_State, m_Stats);
    return *m_DynamicVBO;
}

RenderSurfaceRef GLESGfxDevice::CreateRenderColorSurface(GfxTextureId textureID, int width, int height, int, int dim,
                                                         int format, UInt32 createFlags)
{
    return CreateRenderColorSurfaceGLES11(m_State, textureID, width, height, dim, format, createFlags);
}

RenderSurfaceRef GLESGfxDevice::CreateRenderDepthSurface(GfxTextureId textureID, int width, int height, int,
                                                         int depthFormat, UInt32)
{
    return CreateRenderDepthSurfaceGLES11(m_State, textureID, width, height, depthFormat);
}

void GLESGfxDevice::DestroyRenderSurface(RenderSurfaceRef& rs) { DestroyRenderSurfaceGLES11(m_State, rs); }

void GLESGfxDevice::SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                                     int cubeFace)
{
    // Colour handles after the first are ignored, and a count of 0 or a null array selects a null
    // colour surface.
    SetRenderTargetsGLES11(m_State, count > 0 && colorHandles != nullptr ? colorHandles[0] : nullptr, depthHandle,
                           cubeFace, &m_Stats);
}

RenderSurfaceRef GLESGfxDevice::GetActiveRenderColorSurface(int index)
{
    // Only one colour surface can be active, so other indices have nothing to return.
    return index == 0 ? ToSurfaceRef(GetGLES11FramebufferState().activeColor) : nullptr;
}

RenderSurfaceRef GLESGfxDevice::GetActiveRenderDepthSurface()
{
    return ToSurfaceRef(GetGLES11FramebufferState().activeDepth);
}

void GLESGfxDevice::GetRenderSurfaceSize(RenderSurfaceRef rs, int* outWidth, int* outHeight)
{
    // A null surface reports 0 by 0, and either output pointer may be null when the caller wants
    // one value only.
    const RenderSurfaceGLES11* surface = ToSurfaceGLES11(rs);
    if (outWidth != nullptr)
        *outWidth = surface != nullptr ? surface->width : 0;
    if (outHeight != nullptr)
        *outHeight = surface != nullptr ? surface->height : 0;
}

void GLESGfxDevice::UploadTextureCube(GfxTextureId, const UInt8*, int, int, int, int, int, UInt32, int)
{
    ErrorString("Cube textures are not supported by OpenGLES!");
}

void GLESGfxDevice::UploadTexture3D(GfxTextureId, const UInt8*, int, int, int, int, int, int, UInt32)
{
    ErrorString("3D textures are not supported by OpenGLES!");
}

void GLESGfxDevice::PresentFrame()
{
    const GLES11ContextRecord& context = GetGLES11Context();
    // Without a display or a swap function there is nothing to present, and the call does nothing.
    if (context.display != nullptr && gGLES11.eglSwapBuffers != nullptr)
        gGLES11.eglSwapBuffers(context.display, context.surface);
}

bool GLESGfxDevice::CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32)
{
    // The buffer needs four bytes a pixel, so 100 by 50 pixels take 20000 bytes. GL counts from
    // the lower left corner and writes the bottom row first.
    gGLES11.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

void GLESGfxDevice::GrabIntoRenderTexture(RenderSurfaceRef rs, RenderSurfaceRef, int x, int y, int width, int height)
{
    GrabIntoRenderTextureGLES11(m_State, rs, x, y, width, height);
    // A grab without a target surface is not counted.
    if (rs != nullptr && m_Stats.active)
        m_Stats.renderTextureGrabs += 1;
}

int GLESGfxDevice::GetDefaultRTFormat() const { return GetGLES11DefaultRTFormat(); }

void GLESGfxDevice::FinishDeviceCreation(bool)
{
    RecreateAllVBOs();
    ReloadResources(kReloadRenderTextures | kReloadShaders | kReloadTextures);
    // Comes last because making buffers and textures again can change GL bindings that the cache
    // believes it knows.
    InvalidateState();
}

GfxDevice* CreateGLES11GfxDevice()
{
    // Tested before anything else, since the device later calls these functions without null
    // checks.
    if (!HasCoreEntryPoints(gGLES11))
    {
        LogPrintf("GLES11: the OpenGL ES 1.1 library is missing entry points\n");
        return nullptr;
    }
    if (!InitializeGLES11Context())
    {
        // Initialization can stop partway, so what it did set up is torn down before giving up.
        DestroyGLES11Context();
        return nullptr;
    }
    // The probe comes after the context, which GL queries need, and before the constructor, so the
    // device starts with the capabilities filled in.
    ProbeGLES11Capabilities(gGraphicsCaps);
    void* memory = operator new(sizeof(GLESGfxDevice), kMemGfxDevice, true, __FILE__, __LINE__);
    // The device is built in place in the labelled memory, and only the constructed object is
    // registered as an allocation root.
    GLESGfxDevice* device = new (memory) GLESGfxDevice();
    PopAndRegisterAllocationRoot(device, kMemGfxDevice, "GLESGfxDevice", nullptr);
    return device;
}
