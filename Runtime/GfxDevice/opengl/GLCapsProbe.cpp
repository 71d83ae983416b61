// The probe's steps follow the capability record's order: version and strings, driver and
// video memory, limits, blending, programs, texturing, buffers, multisampling, render
// textures, then the driver workarounds and the shader level.
#include "Runtime/GfxDevice/opengl/GLCapsProbe.h"
#include <algorithm>
#include <cstring>
#include "Platform/Win32/GDI.h"
#include "PlatformDependent/Win/VideoMemory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLExtensions.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// A missing entry point and a null answer from the driver both come back as "", so callers can
// copy or parse the result without a null test.
const char* GLString(GLenum name)
{
    const GLubyte* text = gGL.glGetString != nullptr ? gGL.glGetString(name) : nullptr;
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// glGetIntegerv leaves its output untouched when it rejects the enum, so the preset 0 is what
// callers see for a limit the driver doesn't know. The texture unit code below relies on that 0.
int GLInteger(GLenum name)
{
    GLint value = 0;
    gGL.glGetIntegerv(name, &value);
    return value;
}

// Reads one limit of an ARB program target. Without glGetProgramivARB the answer is 0, which reads
// as "no capacity" in the shader level thresholds.
int ProgramLimit(GLenum target, GLenum name)
{
    GLint value = 0;
    if (gGL.glGetProgramivARB != nullptr)
        gGL.glGetProgramivARB(target, name, &value);
    return value;
}

bool Has(const char* name) { return IsGLExtensionSupported(name); }

// GL object names shared by the successive format probes, so that one framebuffer, one depth
// buffer and one texture serve them in turn. ProbeRenderTextureFormats creates and deletes them; 0
// means no object.
struct FramebufferProbe
{
    GLuint framebuffer = 0, depth = 0, texture = 0;
};

// Asks the driver directly whether a colour format can be rendered to: it respecifies the shared
// texture in that format, attaches it with the depth buffer and checks completeness. The probe's
// framebuffer must already be bound, because the attachments go to whichever framebuffer is
// current.
bool ProbeFramebufferFormat(const FramebufferProbe& probe, GLint internalFormat, GLenum format, GLenum type)
{
    gGL.glEnable(GL_TEXTURE_2D);
    gGL.glBindTexture(GL_TEXTURE_2D, probe.texture);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With the top level set to 0, the single 8x8 image makes a complete texture. The default
    // maximum level and a mipmapping filter would expect smaller levels that are never uploaded.
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // The null pointer allocates storage without uploading pixels. Calling this again on the same
    // texture replaces the previous format, so the texture can be reused between probes.
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 8, 8, 0, format, type, nullptr);
    gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, probe.texture, 0);
    // Depth is attached too, so a format passes only if it works together with a depth buffer. The
    // renderbuffer is 8x8 like the texture, since EXT framebuffers require attachments of equal
    // size.
    gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, probe.depth);
    const bool complete = gGL.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    return complete;
}

// Fills slots 4, 5 and 6 by trial rather than from extension names. It calls the framebuffer entry
// points without null tests, so the caller runs it only when GL_EXT_framebuffer_object is
// reported.
void ProbeRenderTextureFormats(GraphicsCaps& caps)
{
    FramebufferProbe probe;
    gGL.glGenFramebuffersEXT(1, &probe.framebuffer);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, probe.framebuffer);
    gGL.glGenRenderbuffersEXT(1, &probe.depth);
    gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, probe.depth);
    gGL.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, 8, 8);
    gGL.glGenTextures(1, &probe.texture);
    caps.supportsRenderTextureFormat[4] = ProbeFramebufferFormat(probe, GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    caps.supportsRenderTextureFormat[5] = ProbeFramebufferFormat(probe, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4);
    caps.supportsRenderTextureFormat[6] = ProbeFramebufferFormat(probe, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_5_5_5_1);
    // Both attachments are dropped and framebuffer 0 is bound again before the names are deleted,
    // so later drawing goes to the window's framebuffer.
    gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    gGL.glDeleteFramebuffersEXT(1, &probe.framebuffer);
    gGL.glDeleteRenderbuffersEXT(1, &probe.depth);
    gGL.glDeleteTextures(1, &probe.texture);
}

// Walks up a ladder of requirements and returns at the first one that fails, so each level implies
// those before it. It reads the record rather than the driver, and therefore sees limits that have
// already been clamped or changed by the workarounds.
int ComputeShaderCaps(const GraphicsCaps& caps)
{
    if (!caps.hasMultiTexture || caps.maxTexUnits <= 1)
        return 5;
    if (!caps.hasCubeTextures || !Has("GL_ARB_texture_env_dot3"))
        return 6;
    if (!caps.hasVertexPrograms || caps.maxTexUnits < 4 || !caps.has3DTextures)
        return 7;
    const GraphicsCaps::GLCaps& gl = caps.gl;
    // Falling short in any one limit is enough to stay at 10. Exactly 96 instructions, 32 texture
    // instructions, 64 ALU instructions and 16 temporaries passes and goes on to the next test.
    if (!caps.hasFragmentPrograms || gl.maxFragmentProgramInstructions < 96 || gl.maxFragmentProgramTexInstructions < 32 ||
        gl.maxFragmentProgramALUInstructions < 64 || gl.maxFragmentProgramTemporaries < 16)
        return 10;
    // The top level needs all four larger limits together: 1024, 512, 512 and 32 temporaries give
    // 30, while the same driver with 31 temporaries gives 20.
    if (gl.maxFragmentProgramInstructions >= 1024 && gl.maxFragmentProgramTexInstructions >= 512 &&
        gl.maxFragmentProgramALUInstructions >= 512 && gl.maxFragmentProgramTemporaries >= 32)
        return 30;
    return 20;
}
}

// Scans once from the start and stops at the first character that isn't a digit. "2.1.0" gives 2,
// 1 and 21; "4.10" gives minor 1 and ver 41, as one digit is read after the dot. Null, empty or
// text starting with a letter gives 0, 0 and 0.
void ParseGLVersion(const char* text, int& major, int& minor, int& ver)
{
    major = 0;
    minor = 0;
    for (const char* at = text != nullptr ? text : ""; *at != '\0'; ++at)
    {
        if (*at >= '0' && *at <= '9')
        {
            // A run of digits longer than any real version keeps its first eight (ver stays in range).
            if (major < 10000000)
                major = major * 10 + (*at - '0');
            continue;
        }
        // Looking at at[1] is within bounds even when the dot ends the text, because it is then
        // the terminator. "3." therefore keeps minor 0.
        if (*at == '.' && at[1] >= '0' && at[1] <= '9')
            minor = at[1] - '0';
        break;
    }
    ver = major * 10 + minor % 10;
}

// Fills the record from top to bottom, and the order matters: later capabilities are derived from
// ver and from earlier fields, and the shader level is computed from the finished record. A GL
// context must be current on the calling thread, since the strings and limits are read from it.
void ProbeGLCapabilities(GraphicsCaps& caps)
{
    int major, minor, ver;
    caps.driverVersionString = GLString(GL_VERSION);
    ParseGLVersion(caps.driverVersionString.c_str(), major, minor, ver);
    caps.rendererString = GLString(GL_RENDERER);
    caps.vendorString = GLString(GL_VENDOR);
    // Takes the three numbers by reference and may change them, so it runs before the display
    // string is built and before ver is compared below. The driver's own text stays in
    // driverVersionString.
    ApplyGLVersionWorkaround(caps, ver, major, minor);
    // The precision of 200 bounds how much driver text enters the string, whatever length the
    // driver returns.
    caps.fixedVersionString = Format("OpenGL %d.%d [%.200s]", major, minor, caps.driverVersionString.c_str());
    GetDisplayAdapterIds(caps.vendorID, caps.rendererID);
    caps.driverLibraryString = "n/a";
    LogPrintf("OpenGL:\n");
    LogPrintf("    Version:  %s\n", caps.fixedVersionString.c_str());
    LogPrintf("    Renderer: %s\n", caps.rendererString.c_str());
    LogPrintf("    Vendor:   %s\n", caps.vendorString.c_str());

    EngineString driverName;
    UInt32 driverVersion[2] = {0, 0};
    if (ReadVideoDriverRegistryInfo(nullptr, &driverName, driverVersion))
    {
        // Each 32-bit word packs two 16-bit parts, high half first. The words 0x0008000F and
        // 0x000A05D2 print as 8.15.10.1490. If the registry read fails, the string stays "n/a".
        caps.driverLibraryString = Format("%s %i.%i.%i.%i", driverName.c_str(), int(driverVersion[0] >> 16),
                                          int(driverVersion[0] & 0xFFFF), int(driverVersion[1] >> 16),
                                          int(driverVersion[1] & 0xFFFF));
        LogPrintf("    Driver:   %s\n", caps.driverLibraryString.c_str());
    }
    const char* method = "";
    caps.videoMemoryMB = float(GetVideoMemorySizeMB(MonitorFromWindow(GetDesktopWindow(), MONITOR_DEFAULTTOPRIMARY), &method));
    LogPrintf("    VRAM:     %i MB (via %s)\n", int(caps.videoMemoryMB), method);
    LogPrintf("    Extensions: %s\n", GetGLExtensionsString());

    caps.hasHalfFloatVertices = Has("GL_ARB_half_float_vertex");
    caps.needsToSwizzleVertexColors = false;
    // A rejected query leaves 0, which stays 0 here; a driver offering more than 8 lights is
    // reported as 8.
    caps.maxLights = std::clamp(GLInteger(GL_MAX_LIGHTS), 0, 8);
    caps.maxTextureSize = GLInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = GLInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderTextureSize = caps.maxTextureSize;

    caps.hasBlendSquare = Has("GL_NV_blend_square");
    caps.hasSeparateAlphaBlend = Has("GL_EXT_blend_func_separate");
    caps.hasBlendSub = Has("GL_EXT_blend_subtract");
    caps.hasBlendMinMax = Has("GL_EXT_blend_minmax");
    // A driver with separate alpha functions but no separate alpha equation reports neither
    // subtract nor min/max blending. Without separate alpha functions, the two flags keep the
    // answers of their own extensions.
    if (caps.hasSeparateAlphaBlend && !Has("GL_EXT_blend_equation_separate"))
        caps.hasBlendSub = caps.hasBlendMinMax = false;

    GraphicsCaps::GLCaps& gl = caps.gl;
    caps.hasVertexPrograms = Has("GL_ARB_vertex_program");
    caps.hasFragmentPrograms = Has("GL_ARB_fragment_program");
    gl.hasGLSL = Has("GL_ARB_shader_objects") && Has("GL_ARB_vertex_shader") && Has("GL_ARB_fragment_shader");
    // The native limits are queried, meaning what the hardware runs itself, rather than the larger
    // totals a driver may accept and emulate. The query is skipped when the program type is
    // missing, leaving 0.
    gl.maxVertexProgramInstructions = caps.hasVertexPrograms
                                          ? ProgramLimit(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB) : 0;
    gl.maxVertexAttribs = caps.hasVertexPrograms
                              ? std::min(ProgramLimit(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_ATTRIBS_ARB), 16) : 0;
    const bool fp = caps.hasFragmentPrograms;
    gl.maxFragmentProgramInstructions = fp ? ProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB) : 0;
    gl.maxFragmentProgramTemporaries = fp ? ProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB) : 0;
    gl.maxFragmentProgramALUInstructions =
        fp ? ProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB) : 0;
    gl.maxFragmentProgramTexInstructions =
        fp ? ProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB) : 0;

    caps.hasCubeTextures = Has("GL_ARB_texture_cube_map");
    gl.hasTextureEnvCombine3 = Has("GL_ATI_texture_env_combine3");
    gl.hasTextureEnvCombine4 = Has("GL_NV_texture_env_combine4");
    gl.hasTextureEnvDot3 = Has("GL_ARB_texture_env_dot3");
    caps.hasTexGenProjection = true;

    caps.hasMultiTexture = Has("GL_ARB_multitexture");
    if (caps.hasMultiTexture)
    {
        caps.maxTexUnits = GLInteger(GL_MAX_TEXTURE_UNITS);
        caps.maxTexImageUnits = GLInteger(GL_MAX_TEXTURE_IMAGE_UNITS);
        // GL_MAX_TEXTURE_IMAGE_UNITS comes from the programmable pipeline, so an older driver
        // rejects it and GLInteger gives 0. The fixed-function unit count then stands in.
        if (caps.maxTexImageUnits == 0)
            caps.maxTexImageUnits = caps.maxTexUnits;
        // GL_MAX_TEXTURE_COORDS also arrived with fragment programs, hence the test on fp. With 32
        // image units and 10 coordinate sets reported, the record keeps 16 and 8.
        caps.maxTexCoords = fp ? GLInteger(GL_MAX_TEXTURE_COORDS) : caps.maxTexUnits;
        caps.maxTexCoords = std::min(caps.maxTexCoords, 8);
        caps.maxTexImageUnits = std::min(caps.maxTexImageUnits, 16);
    }
    else
        caps.maxTexUnits = caps.maxTexImageUnits = caps.maxTexCoords = 1;
    // Applied after both branches, so maxTexUnits lies in 1 to 16 whatever the driver answered.
    // ComputeShaderCaps compares this clamped value.
    caps.maxTexUnits = std::clamp(caps.maxTexUnits, 1, 16);

    caps.hasAnisoFilter = Has("GL_EXT_texture_filter_anisotropic");
    caps.maxAnisoLevel = caps.hasAnisoFilter ? GLInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT) : 1;
    // ver is major * 10 + minor, so 14 means OpenGL 1.4, where the LOD bias became core. Newer
    // drivers pass on the version even if they no longer list the old extension.
    caps.hasMipLevelBias = ver >= 14 || Has("GL_EXT_texture_lod_bias");
    caps.hasS3TCCompression = HasS3TCTextureFormats();
    gl.hasVertexBufferObject = Has("GL_ARB_vertex_buffer_object");
    gl.hasMapBufferRange = Has("GL_ARB_map_buffer_range");
    // 3D textures, edge clamping, normal rescaling, separate specular and packed pixels all
    // entered the core in OpenGL 1.2, hence the repeated comparison with 12.
    caps.has3DTextures = Has("GL_EXT_texture3D") || ver >= 12;
    caps.npot = caps.npotRT = Has("GL_ARB_texture_non_power_of_two") ? 2 : 0;
    caps.hasTextureEdgeClamp = Has("GL_SGIS_texture_edge_clamp") || ver >= 12;
    gl.hasRescaleNormal = Has("GL_EXT_rescale_normal") || ver >= 12;
    gl.hasSeparateSpecular = gl.hasPackedPixels = ver >= 12;
    caps.hasTimerQuery = Has("GL_EXT_timer_query");

    caps.hasMultiSample = Has("GL_ARB_multisample") && IsWGLExtensionSupported("WGL_ARB_multisample");
    // The extension name alone isn't enough: both entry points must have been resolved too. This
    // call also guarantees that the WGL extension string has been fetched and logged by now, even
    // if the multisample test above stopped at its first half.
    gl.hasWGLPixelFormat = IsWGLExtensionSupported("WGL_ARB_pixel_format") && gGL.wglChoosePixelFormatARB != nullptr &&
                           gGL.wglGetPixelFormatAttribivARB != nullptr;
    // A multisampled window format is chosen through wglChoosePixelFormatARB, so multisampling is
    // withdrawn when that path is incomplete, even if GL_ARB_multisample is listed.
    if (!gl.hasWGLPixelFormat)
    {
        caps.hasMultiSample = false;
        LogPrintf("GL: disabling multisample because WGL_ARB_pixel_format not fully supported\n");
    }
    gl.hasWGLSwapControl = IsWGLExtensionSupported("WGL_EXT_swap_control");
    caps.hasSRGBReadWrite = Has("GL_EXT_texture_sRGB") && Has("GL_EXT_framebuffer_sRGB");

    caps.hasRenderToTexture = Has("GL_EXT_framebuffer_object");
    caps.hasRenderToCubemap = caps.hasRenderToTexture && caps.hasCubeTextures;
    // Framebuffer objects render into mipmapped textures and attach depth textures.
    caps.hasMipMappedRenderTextures = caps.hasRenderToTexture;
    caps.hasSampleableDepthSurface = caps.hasRenderToTexture;
    caps.hasRenderTargetStencil = Has("GL_EXT_packed_depth_stencil");
    // Without draw buffers there is still one render target. With them the driver's answer is held
    // to 1 to 4, so 8 becomes 4 and a failed query becomes 1.
    caps.maxMRTs = Has("GL_ARB_draw_buffers") ? std::clamp(GLInteger(GL_MAX_DRAW_BUFFERS_ARB), 1, 4) : 1;
    caps.hasTwoSidedStencil = ver >= 20;
    caps.hasNativeDepthTexture = true;
    caps.hasStencilInDepthTexture = true;
    caps.hasNativeShadowMap = false;
    // Writes the whole array: formats 0 to 13 become true and higher indices false, without asking
    // the driver.
    for (int i = 0; i < kTexFormatTotalCount; ++i)
        caps.supportsTextureFormat[i] = i <= 13;

    const bool rt = caps.hasRenderToTexture;
    const bool floats = Has("GL_ARB_texture_float") && Has("GL_ARB_half_float_pixel");
    const bool rg = Has("GL_ARB_texture_rg");
    caps.supportsRenderTextureFormat[0] = rt;
    caps.supportsRenderTextureFormat[1] = Has("GL_ARB_depth_texture");
    caps.supportsRenderTextureFormat[8] = caps.supportsRenderTextureFormat[10] = false;
    // Cleared first because the probe that fills these three slots is skipped without framebuffer
    // objects, and the record could otherwise keep older values.
    caps.supportsRenderTextureFormat[4] = caps.supportsRenderTextureFormat[5] = caps.supportsRenderTextureFormat[6] = false;
    if (rt)
        ProbeRenderTextureFormats(caps);
    // These slots are inferred from extension names rather than by building a framebuffer. The
    // combined slots 13 and 15 need framebuffer objects, both float extensions and
    // GL_ARB_texture_rg.
    caps.supportsRenderTextureFormat[2] = rt && floats;
    caps.supportsRenderTextureFormat[16] = rt && rg;
    caps.supportsRenderTextureFormat[13] = caps.supportsRenderTextureFormat[15] = rt && floats && rg;
    caps.supportsRenderTextureFormat[7] = rt;
    caps.supportsRenderTextureFormat[3] = false;
    gl.hasFramebufferBlit = Has("GL_EXT_framebuffer_blit");
    caps.hasAutoMipMapGeneration = ver >= 14 || Has("GL_SGIS_generate_mipmap");

    // Runs once the capabilities are filled, so that its changes aren't overwritten by a later
    // probe step. The attribute count and the shader level follow it because they depend on fields
    // it may change.
    ApplyGLDriverWorkarounds(caps, ver);
    // Keeps the record consistent: if vertex programs are off after the workarounds, the attribute
    // count read earlier no longer applies.
    if (!caps.hasVertexPrograms)
        gl.maxVertexAttribs = 0;
    caps.shaderCaps = ComputeShaderCaps(caps);
}
