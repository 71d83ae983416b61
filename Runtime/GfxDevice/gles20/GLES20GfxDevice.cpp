/*
 * Creates and tears down the OpenGL ES 2.0 device, clears and presents frames, feeds the vertex
 * attributes and resets the cached state. Creation checks the function table, makes the EGL
 * context, probes the capabilities and then constructs the device, whose methods call through
 * gGLES20 and read gGraphicsCaps. InvalidateState is the common reset, run by the constructor and
 * again at the end of FinishDeviceCreation. Code that changes GL state directly, as Clear does,
 * must also update the cached value and drop the matching state object, or the cache would stand
 * for state that is no longer applied. The attribute set-up, disable and reset methods share one
 * bit mask of enabled arrays.
 */
#include "Runtime/GfxDevice/gles20/GLES20GfxDevice.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/IdentityMatrix.h"
#include "Runtime/GfxDevice/gles11/GLES11CapsProbe.h"
#include "Runtime/GfxDevice/gles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/gles20/GLES20BuiltinVectors.h"
#include "Runtime/GfxDevice/gles20/GLES20CapsProbe.h"
#include "Runtime/GfxDevice/gles20/GLES20Context.h"
#include "Runtime/GfxDevice/gles20/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/gles20/RenderSurfacesGLES20.h"
#include "Runtime/GfxDevice/gles20/TimerQueryGLES20.h"
#include "Runtime/GfxDevice/gles20/VBOGLES20.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// Every OpenGL ES entry the device calls unguarded (the OES pair is tested where it is used).
bool HasCoreEntryPoints(const GLES20Functions& table)
{
    bool present = true;
// Applied to each entry of the function list, so a function added to that list is checked here as
// well. One null pointer turns the result false for good, since each step keeps the former result
// in the conjunction.
#define VORNA_GLES20_REQUIRED(ret, name, params, args) present = present && table.name != nullptr;
    VORNA_GLES20_GL_FUNCTIONS(VORNA_GLES20_REQUIRED)
#undef VORNA_GLES20_REQUIRED
    return present;
}
}

GLES20GfxDevice::GLES20GfxDevice()
{
    LogPrintf("Creating OpenGLES2.0 graphics device\n");
    m_InsideFrame = false;
    m_ActiveRenderTexture = nullptr;
    // Also gives the first values to members without an initialiser in the class, such as the
    // material colours and light types. The attribute mask is still 0 here, so no array gets
    // disabled.
    InvalidateState();
    m_Renderer = kGfxDeviceKindGLES20;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    // A new device: no render target is active and the framebuffers of a former context are gone.
    ResetGLES20RenderTargetState();
}

GLES20GfxDevice::~GLES20GfxDevice()
{
    // The generated programs live in process-wide caches; they go with the context.
    ClearFixedFunctionPrograms();
    VORNA_DELETE(m_DynamicVBO, kMemGfxDevice);
    // Comes after the programs and the buffer, because GL objects can only be deleted while a
    // context is current.
    DestroyEGLContext();
}

void GLES20GfxDevice::InvalidateState()
{
    m_DepthFunc = m_DepthWrite = m_BlendEnabled = -1;
    m_SrcBlend = m_DstBlend = m_SrcBlendAlpha = m_DstBlendAlpha = -1;
    m_BlendOp = m_BlendOpAlpha = -1;
    m_AlphaFunc = -1;
    m_AlphaRef = -1.0f;
    m_CullMode = -1;
    m_BackfaceFlip = m_InvertCulling = false;
    m_NormalizationMode = -1;
    m_ScissorEnabled = -1;
    m_Lighting = m_SeparateSpecular = false;
    for (float* color : {m_MatDiffuse, m_MatAmbient, m_MatSpecular, m_MatEmission, m_AmbientLight, m_ConstantColor})
        color[0] = color[1] = color[2] = color[3] = -1.0f;
    m_Shininess = -1.0f;
    m_ColorMaterialMode = -1;
    // An offset of -1 is an ordinary value to ask for, so the "matches nothing" mark lies far
    // outside the usual range here.
    m_PolygonOffsetFactor = m_PolygonOffsetUnits = -1000.0f;
    m_ColorWriteMask = -1;
    for (TextureUnitStateGLES20& unit : m_Units)
        unit = TextureUnitStateGLES20();
    m_UnitCount = 0;
    m_ActiveUnit = -1;
    m_PositionTexGenMask = m_NormalTexGenMask = 0;
    m_LightCount = 0;
    for (int& type : m_LightTypes)
        type = kLightDirectional;
    m_Transform.Invalidate();
    m_HasVertexColor = true;
    std::memset(m_Viewport, 0, sizeof(m_Viewport));
    std::memset(m_ScissorRect, 0, sizeof(m_ScissorRect));
    m_CurrentProgram = nullptr;
    m_CurrentProperties = nullptr;
    // 0 is a value glUseProgram accepts, so only a negative number can mean that no program has
    // been given yet.
    m_UsedProgram = -1;
    // The cached values above no longer match the applied objects: the next of each applies.
    m_CurrentBlend = nullptr;
    m_CurrentDepth = nullptr;
    m_CurrentStencil = nullptr;
    m_CurrentRaster = nullptr;
    m_StencilRef = -1;

    const GLES20Functions& gl = gGLES20;
    // Clockwise front faces belong to the two culling flags cleared above; the flags and the GL
    // setting have to be reset together.
    if (gl.glFrontFace != nullptr)
        gl.glFrontFace(GL_CW);
    if (gl.glDisableVertexAttribArray != nullptr)
    {
        // One step per bit of the mask: 0b1011 disables attributes 0, 1 and 3 and makes no call
        // for the rest.
        for (int attribute = 0; attribute < 32; ++attribute)
            if (m_EnabledAttribArrays & (1u << attribute))
                gl.glDisableVertexAttribArray(GLuint(attribute));
    }
    m_EnabledAttribArrays = 0;

    m_FogParams.mode = -1;
    m_FogParams.Invalidate();
    BuiltinShaderParamValues& builtins = m_BuiltinParamValues;
    builtins.SetMatrixParam(kShaderMatView, kIdentity);
    builtins.SetMatrixParam(kShaderMatProj, kIdentity);
    builtins.SetMatrixParam(kShaderMatViewProj, kIdentity);
    const GLES20BuiltinVectors& vectors = GetGLES20BuiltinVectors();
    for (int index : {vectors.matEmission, vectors.matAmbient, vectors.matDiffuse, vectors.matSpecular,
                      vectors.matShininess})
        builtins.SetVectorParam(index, 1.0f, 1.0f, 1.0f, 1.0f);
    builtins.SetVectorParam(vectors.ffColor, 1.0f, 1.0f, 1.0f, 1.0f);
    // Relies on the environment colour indices of the units being consecutive, from envColor0 to
    // envColor0 + 7.
    for (int unit = 0; unit < kMaxTextureUnits; ++unit)
        builtins.SetVectorParam(vectors.envColor0 + unit, 0.0f, 0.0f, 0.0f, 0.0f);
    builtins.SetVectorParam(vectors.alphaTestReference, 0.0f, 0.0f, 0.0f, 0.0f);
    builtins.SetVectorParam(vectors.fogColor, 0.0f, 0.0f, 0.0f, 0.0f);
    builtins.SetVectorParam(vectors.fogParams, 0.0f, 0.0f, 0.0f, 0.0f);
}

// Formats 1 and 3 are the depth formats; the back buffer's -1 passes the test and keeps its colour
// writes.
bool GLES20GfxDevice::AreColorWritesAllowed() const { return m_ActiveColorFormat != 1 && m_ActiveColorFormat != 3; }

void GLES20GfxDevice::Clear(UInt32 clearFlags, const float color[4], float depth, int stencil)
{
    const GLES20Functions& gl = gGLES20;
    GetGLES20DefaultFramebuffer();
    // With a depth format active, a request for colour and depth is reduced to depth alone, and
    // the colour mask stays untouched.
    if (!AreColorWritesAllowed())
        clearFlags &= ~UInt32(kGfxClearColor);
    GLbitfield bits = 0;
    if (clearFlags & kGfxClearColor)
    {
        // glClear obeys the colour mask, so a partial mask would leave channels uncleared. The
        // cached blend object is forgotten because its own mask may no longer be the applied one;
        // the next blend state is then set in full.
        if (m_ColorWriteMask != kColorWriteAll)
        {
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_ColorWriteMask = kColorWriteAll;
            m_CurrentBlend = nullptr;
        }
        gl.glClearColor(color[0], color[1], color[2], color[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        // The depth mask governs glClear too: with depth writes off, the depth buffer would keep
        // its old contents. The cache records the opened mask, and the depth object is dropped so
        // that the next one is applied again.
        gl.glDepthMask(GL_TRUE);
        m_DepthWrite = 1;
        m_CurrentDepth = nullptr;
        gl.glClearDepthf(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        gl.glClearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // May be 0 when the colour bit was the only one and got removed above; glClear then clears
    // nothing and raises no error.
    gl.glClear(bits);
}

void GLES20GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    if (program != nullptr)
        VORNA_DELETE(program, kMemShader);
}

VBO* GLES20GfxDevice::CreateVBO()
{
    VBOGLES20* vbo = VORNA_NEW(VBOGLES20, kMemGfxDevice)(*this);
    RegisterVBO(vbo);
    return vbo;
}

DynamicVBO& GLES20GfxDevice::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = VORNA_NEW(DynamicVBOGLES20, kMemGfxDevice)(*this);
    return *m_DynamicVBO;
}

GfxTimerQuery* GLES20GfxDevice::CreateTimerQuery()
{
    if (!gGraphicsCaps.hasTimerQuery)
        return nullptr;
    return VORNA_NEW(TimerQueryGLES20, kMemGfxDevice)(m_TimerQueries);
}

void GLES20GfxDevice::DeleteTimerQuery(GfxTimerQuery* query)
{
    if (query != nullptr)
        VORNA_DELETE(query, kMemGfxDevice);
}

void GLES20GfxDevice::BeginTimerQueries()
{
    if (!gGraphicsCaps.hasTimerQuery)
        return;
    gGLES20.glFlush();
    AdvanceGLES20TimerQuerySlot();
}

void GLES20GfxDevice::EndTimerQueries()
{
    if (gGraphicsCaps.hasTimerQuery)
        gGLES20.glFlush();
}

void GLES20GfxDevice::BeginProfileEvent(const char* name)
{
    if (!gGraphicsCaps.gles20.hasDebugMarker)
        return;
    // The flag, not the pointer, tells whether the lookup was made, so a driver that returns null
    // is not asked again at every event.
    if (!m_PushGroupMarkerLooked)
    {
        m_PushGroupMarker = reinterpret_cast<PushGroupMarkerFn>(GetGLES20ExtensionFunction("glPushGroupMarkerEXT"));
        m_PushGroupMarkerLooked = true;
    }
    if (m_PushGroupMarker != nullptr)
        m_PushGroupMarker(0, name);
}

void GLES20GfxDevice::EndProfileEvent()
{
    if (!gGraphicsCaps.gles20.hasDebugMarker)
        return;
    if (!m_PopGroupMarkerLooked)
    {
        m_PopGroupMarker = reinterpret_cast<PopGroupMarkerFn>(GetGLES20ExtensionFunction("glPopGroupMarkerEXT"));
        m_PopGroupMarkerLooked = true;
    }
    if (m_PopGroupMarker != nullptr)
        m_PopGroupMarker();
}

void GLES20GfxDevice::DisableVertexAttributes()
{
    const GLES20Functions& gl = gGLES20;
    // Vertex, normal, colour, then the texture coordinates of the units.
    const int maxAttribs = gGraphicsCaps.gles20.maxVertexAttribs;
    // The loop below stops at whichever limit comes first. With 8 units and 8 attributes, units 0
    // to 4 use attributes 3 to 7 and the other three are skipped, as an index at or past the limit
    // is a GL error.
    const int units = std::min(8, std::max(0, gGraphicsCaps.maxTexCoords));
    const GLuint order[3] = {0, 2, 1};
    for (GLuint attribute : order)
        if (int(attribute) < maxAttribs)
            gl.glDisableVertexAttribArray(attribute);
    for (int unit = 0; unit < units && 3 + unit < maxAttribs; ++unit)
        gl.glDisableVertexAttribArray(GLuint(3 + unit));
    m_EnabledAttribArrays = 0;
}

void GLES20GfxDevice::SetupVertexAttributes(const ShaderChannelBindings& channels, const UInt8* base,
                                            const UInt32 offsets[], const UInt32 strides[],
                                            const ChannelInfo layout[], UInt32 presentMask)
{
    static const GLenum kFormats[kVertexFormatCount] = {GL_FLOAT, GL_HALF_FLOAT_OES, GL_UNSIGNED_BYTE, GL_BYTE};
    const GLES20Functions& gl = gGLES20;
    const int maxAttribs = gGraphicsCaps.gles20.maxVertexAttribs;
    UInt32 wanted = 0;
    auto feed = [&](int attribute, int channel) {
        // The order of the tests matters: a negative channel must be refused before it is used as
        // a shift count and as an index into layout. Attributes from 32 up have no bit in the
        // mask. A refused input leaves its bit out of wanted, so its array ends up disabled.
        if (attribute < 0 || attribute >= maxAttribs || attribute >= 32 || channel < 0 ||
            !(presentMask & (1u << channel)) || layout[channel].format >= kVertexFormatCount)
            return;
        const ChannelInfo& info = layout[channel];
        const GLenum format = kFormats[info.format];
        // Packed colours have four components whatever dimension the layout gives.
        const GLint size = info.format == kVertexFormatColor ? 4 : GLint(info.dimension);
        // Normalized integers reach the shader as fractions: a colour byte of 255 arrives as 1.0.
        // Unsigned bytes in other channels keep their value, so 255 arrives as 255.0.
        const GLboolean normalized = channel == kShaderChannelColor || format == GL_BYTE ? GL_TRUE : GL_FALSE;
        // An offset into the bound buffer when base is null.
        const void* pointer = reinterpret_cast<const void*>(uintptr_t(base) + offsets[channel]);
        gl.glVertexAttribPointer(GLuint(attribute), size, format, normalized, GLsizei(strides[channel]), pointer);
        wanted |= 1u << attribute;
    };
    const GLES20VertexAttribute* table = GetGLES20VertexAttributeTable();
    for (int row = 0; row < kGLES20VertexAttributeCount; ++row)
        feed(table[row].location, channels.GetSourceChannel(table[row].input));
    // Generated programs compute texgen coordinates from the position or normal, so that stream
    // goes into the unit's own texture coordinate attribute, 3 + unit. Position wins when both
    // flags are set. Runs after the table, so its pointer replaces one set there for the same
    // attribute.
    if (m_CurrentProgram == nullptr && channels.GetSourceChannel(1) >= 0)
    {
        for (int unit = 0; unit < m_UnitCount && unit < kMaxTextureUnits; ++unit)
        {
            if (m_Units[unit].texGenNeedsPosition)
                feed(3 + unit, kShaderChannelVertex);
            else if (m_Units[unit].texGenNeedsNormal)
                feed(3 + unit, kShaderChannelNormal);
        }
    }
    // Only the differences cause GL calls. With 0b0011 enabled and 0b0101 wanted, attribute 2 is
    // enabled, 1 is disabled and 0 is left alone.
    for (int attribute = 0; attribute < 32; ++attribute)
    {
        const UInt32 bit = 1u << attribute;
        if ((wanted & bit) && !(m_EnabledAttribArrays & bit))
            gl.glEnableVertexAttribArray(GLuint(attribute));
        else if (!(wanted & bit) && (m_EnabledAttribArrays & bit))
            gl.glDisableVertexAttribArray(GLuint(attribute));
    }
    m_EnabledAttribArrays = wanted;
}

void GLES20GfxDevice::PresentFrame()
{
    const GLES20ContextRecord& context = GetGLES20Context();
    if (context.display != nullptr && gGLES20.eglSwapBuffers != nullptr)
        gGLES20.eglSwapBuffers(context.display, context.surface);
}

void GLES20GfxDevice::FinishRendering() { gGLES20.glFinish(); }

bool GLES20GfxDevice::CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32)
{
    // Four bytes per pixel, rows from the bottom up: the caller's buffer needs width x height x 4
    // bytes, 8192 for a 64 x 32 area.
    gGLES20.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

int GLES20GfxDevice::GetDefaultRTFormat() const
{
    int format = m_ActiveColorFormat;
    // Negative stands for the back buffer, which has no render-texture format of its own; one is
    // derived from the channel sizes of the bound framebuffer.
    if (format < 0)
    {
        GLint red = 0, green = 0, blue = 0, alpha = 0;
        gGLES20.glGetIntegerv(GL_RED_BITS, &red);
        gGLES20.glGetIntegerv(GL_GREEN_BITS, &green);
        gGLES20.glGetIntegerv(GL_BLUE_BITS, &blue);
        gGLES20.glGetIntegerv(GL_ALPHA_BITS, &alpha);
        format = RenderTextureFormatFromChannelBits(red, green, blue, alpha);
    }
    // The range test precedes the table lookup. A format the driver cannot render to is replaced
    // by format 0.
    return format < kRTFormatCount && gGraphicsCaps.supportsRenderTextureFormat[format] ? format : 0;
}

int GLES20GfxDevice::GetDefaultHDRRTFormat() const
{
    return gGraphicsCaps.supportsRenderTextureFormat[2] ? 2 : GetDefaultRTFormat();
}

void GLES20GfxDevice::FinishDeviceCreation(bool)
{
    RecreateAllVBOs();
    m_Immediate.Recreate();
    ReloadResources(kReloadRenderTextures | kReloadShaders | kReloadTextures);
    ClearFixedFunctionPrograms();
    ClearGLES20FramebufferCache();
    // Last, so that nothing cached while the resources were made again outlives the reload.
    InvalidateState();
}

GfxDevice* CreateGLES20GfxDevice()
{
    if (!HasCoreEntryPoints(gGLES20))
    {
        LogPrintf("GLES20: the OpenGL ES 2.0 library is missing entry points\n");
        return nullptr;
    }
    // Without a window or a current context there is nothing to draw into: the player falls back.
    if (!InitializeGLES20Context())
    {
        // Initialization can fail part way, so whatever it did set up is released before giving
        // up.
        DestroyEGLContext();
        return nullptr;
    }
    // Needs the context made above, since GL answers queries only while one is current.
    ProbeGLES20Capabilities(gGraphicsCaps);
    SetGpuProgramCreator(kGfxDeviceKindGLES20, &CreateGpuProgramGLES20);
    // Raw storage, then placement new, then the registration of the finished object as an
    // allocation root under its own name.
    void* memory = operator new(sizeof(GLES20GfxDevice), kMemGfxDevice, true, __FILE__, __LINE__);
    GLES20GfxDevice* device = new (memory) GLES20GfxDevice();
    PopAndRegisterAllocationRoot(device, kMemGfxDevice, "GLES20GfxDevice", nullptr);
    return device;
}
