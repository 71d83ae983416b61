#include "Runtime/GfxDevice/gles11/GLES11CapsProbe.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/gles11/GLES11RenderSurfaces.h"
#include "Runtime/GfxDevice/opengl/GLExtensions.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GLES11FramebufferState s_Framebuffer;

const char* ReadString(GLESGetStringFn getString, GLenum name)
{
    return getString != nullptr ? reinterpret_cast<const char*>(getString(name)) : nullptr;
}

// An integer from the driver, or the fallback when the entry is missing or the read fails.
int ReadInteger(GLenum name, int fallback)
{
    if (gGLES11.glGetIntegerv == nullptr)
        return fallback;
    GLint value = fallback;
    gGLES11.glGetIntegerv(name, &value);
    return value;
}

// The 8 x 8 frame-buffer object the render-texture formats are tried on.
class FramebufferFormatProbe
{
public:
    FramebufferFormatProbe()
    {
        const GLES11Functions& gl = gGLES11;
        gl.glGenFramebuffersOES(1, &m_Framebuffer);
        gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, m_Framebuffer);
        gl.glGenRenderbuffersOES(1, &m_Renderbuffer);
        gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, m_Renderbuffer);
        gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, 8, 8);
        gl.glGenTextures(1, &m_Texture);
    }
    ~FramebufferFormatProbe()
    {
        const GLES11Functions& gl = gGLES11;
        gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
        gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0);
        gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
        gl.glDeleteFramebuffersOES(1, &m_Framebuffer);
        gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, 0);
        gl.glDeleteRenderbuffersOES(1, &m_Renderbuffer);
        gl.glDeleteTextures(1, &m_Texture);
    }
    bool Try(GLint internalFormat, GLenum format, GLenum type) const
    {
        const GLES11Functions& gl = gGLES11;
        gl.glEnable(GL_TEXTURE_2D);
        gl.glBindTexture(GL_TEXTURE_2D, m_Texture);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 8, 8, 0, format, type, nullptr);
        gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, m_Texture, 0);
        gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                        m_Renderbuffer);
        const GLenum status = gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        return status == GL_FRAMEBUFFER_COMPLETE_OES;
    }

    FramebufferFormatProbe(const FramebufferFormatProbe&) = delete;
    FramebufferFormatProbe& operator=(const FramebufferFormatProbe&) = delete;

private:
    GLuint m_Framebuffer = 0;
    GLuint m_Renderbuffer = 0;
    GLuint m_Texture = 0;
};

bool StartsWith(const char* text, size_t length, const char* prefix)
{
    const size_t prefixLength = std::strlen(prefix);
    return length >= prefixLength && std::strncmp(text, prefix, prefixLength) == 0;
}
}

GLES11FramebufferState& GetGLES11FramebufferState() { return s_Framebuffer; }

EngineString ExtractDriverLibraryString(const char* version)
{
    if (version == nullptr)
        return "n/a";
    // Words split at single spaces: the first three, then everything behind the third's space.
    const char* words[3];
    size_t lengths[3];
    const char* at = version;
    for (int i = 0; i < 3; ++i)
    {
        const char* space = std::strchr(at, ' ');
        words[i] = at;
        lengths[i] = space != nullptr ? size_t(space - at) : std::strlen(at);
        if (space == nullptr)
            return "n/a";
        at = space + 1;
    }
    const bool expected = StartsWith(words[0], lengths[0], "OpenGL") && StartsWith(words[1], lengths[1], "ES") &&
                          lengths[2] > 0 && words[2][0] >= '0' && words[2][0] <= '9';
    return expected ? EngineString(at) : EngineString("n/a");
}

const char* QueryGLESDriverStrings(GraphicsCaps& caps) { return QueryGLESDriverStrings(caps, gGLES11.glGetString); }

const char* QueryGLESDriverStrings(GraphicsCaps& caps, GLESGetStringFn getString)
{
    caps.vendorID = 0;
    caps.rendererID = 0;
    const char* renderer = ReadString(getString, GL_RENDERER);
    const char* vendor = ReadString(getString, GL_VENDOR);
    const char* version = ReadString(getString, GL_VERSION);
    caps.rendererString = renderer != nullptr ? renderer : "<unknown>";
    caps.vendorString = vendor != nullptr ? vendor : "<unknown>";
    caps.driverVersionString = version != nullptr ? version : "<unknown>";
    caps.driverLibraryString = ExtractDriverLibraryString(version);
    caps.fixedVersionString = caps.driverVersionString;
    const char* extensions = ReadString(getString, GL_EXTENSIONS);
    LogPrintf("Renderer: %s\n", caps.rendererString.c_str());
    LogPrintf("Vendor:   %s\n", caps.vendorString.c_str());
    LogPrintf("Version:  %s\n", caps.driverVersionString.c_str());
    if (extensions != nullptr)
        LogPrintLines(extensions);
    else
        LogPrintf("glGetString(GL_EXTENSIONS) - failure");
    caps.videoMemoryMB = 256;
    return extensions;
}

void ProbeGLES11Capabilities(GraphicsCaps& caps)
{
    const char* extensions = QueryGLESDriverStrings(caps);
    auto has = [extensions](const char* name) { return IsExtensionInList(extensions, name); };
    auto rendererHas = [&caps](const char* part) { return caps.rendererString.find(part) != EngineString::npos; };

    caps.shaderCaps = 6;
    caps.maxLights = 8;
    caps.hasAnisoFilter = has("GL_EXT_texture_filter_anisotropic");
    caps.maxAnisoLevel = 1;
    if (caps.hasAnisoFilter)
    {
        GLfloat level = 1.0f;
        if (gGLES11.glGetFloatv != nullptr)
            gGLES11.glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &level);
        caps.maxAnisoLevel = int(level);
    }
    caps.maxTexImageUnits = 0;
    caps.maxTexCoords = 2;
    caps.hasMultiTexture = true;
    caps.maxTexUnits = std::min(8, std::max(1, ReadInteger(GL_MAX_TEXTURE_UNITS, 2)));
    caps.maxTextureSize = ReadInteger(GL_MAX_TEXTURE_SIZE, 1024);
    caps.maxCubeMapSize = 0;
    caps.maxRenderTextureSize = ReadInteger(GL_MAX_RENDERBUFFER_SIZE_OES, 1024);
    caps.hasMipLevelBias = has("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = has("GL_APPLE_texture_max_level");
    caps.hasSeparateAlphaBlend = false;
    caps.hasTextureEdgeClamp = true;
    caps.hasS3TCCompression = false;
    caps.hasTexGenProjection = true;
    caps.hasAutoMipMapGeneration = false;
    caps.hasVertexPrograms = caps.hasFragmentPrograms = caps.hasMultiSample = false;
    caps.hasBlendSquare = true;
    caps.hasCubeTextures = caps.has3DTextures = false;

    caps.npot = 0;
    if (has("GL_APPLE_texture_2D_limited_npot") || has("GL_IMG_texture_npot") || rendererHas("Host GL:"))
        caps.npot = 1;
    if (has("GL_OES_texture_npot") || has("GL_ARB_texture_non_power_of_two"))
        caps.npot = 2;
    caps.npotRT = caps.npot;

    // Render textures need the OES entry points too: the libraries export none of them.
    caps.hasRenderToTexture = has("GL_OES_framebuffer_object") && HasGLES11FramebufferEntryPoints(gGLES11);
    caps.hasRenderToCubemap = caps.hasTwoSidedStencil = caps.threeUnitRenderPath = false;
    caps.hasRenderTargetStencil = caps.hasNativeDepthTexture = false;
    caps.hasStencilInDepthTexture = caps.hasNativeShadowMap = false;

    caps.supportsTextureFormat[kTexFormatBGRA32] = true;
    caps.supportsTextureFormat[kTexFormatARGB32] = false;
    caps.supportsTextureFormat[kTexFormatBGR24] = false;
    caps.supportsTextureFormat[kTexFormatAlpha16] = false;
    const bool s3tc = has("GL_EXT_texture_compression_s3tc");
    caps.supportsTextureFormat[kTexFormatDXT1] = s3tc || has("GL_EXT_texture_compression_dxt1");
    caps.supportsTextureFormat[kTexFormatDXT3] = s3tc;
    caps.supportsTextureFormat[kTexFormatDXT5] = s3tc;
    const bool pvrtc = has("GL_IMG_texture_compression_pvrtc");
    for (int format = kTexFormatPVRTC_RGB2; format <= kTexFormatPVRTC_RGBA4; ++format)
        caps.supportsTextureFormat[format] = pvrtc;
    caps.supportsTextureFormat[kTexFormatETC_RGB4] = has("GL_OES_compressed_ETC1_RGB8_texture");
    const bool atc = has("GL_AMD_compressed_ATC_texture") || has("GL_ATI_texture_compression_atitc");
    caps.supportsTextureFormat[kTexFormatATC_RGB4] = atc;
    caps.supportsTextureFormat[kTexFormatATC_RGBA8] = atc;

    if (caps.hasRenderToTexture)
    {
        caps.supportsRenderTextureFormat[0] = true;
        FramebufferFormatProbe probe;
        caps.supportsRenderTextureFormat[4] = probe.Try(GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        caps.supportsRenderTextureFormat[5] = probe.Try(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
        caps.supportsRenderTextureFormat[6] = probe.Try(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    }
    const int unsupported[] = {1, 2, 3, 8, 10};
    for (int format : unsupported)
        caps.supportsRenderTextureFormat[format] = false;

    caps.needsToSwizzleVertexColors = false;
    caps.gles11.hasVertexArrayObject = has("GL_OES_vertex_array_object");
    caps.gles11.hasDepth24 = has("GL_OES_depth24");
    caps.gles11.isMali = rendererHas("Mali");
    caps.gles11.isPowerVR = rendererHas("PowerVR");
    caps.gles11.isAdreno = rendererHas("Adreno");
}

int GetFramebufferColorFormat()
{
    const int red = ReadInteger(GL_RED_BITS, 0), green = ReadInteger(GL_GREEN_BITS, 0);
    const int blue = ReadInteger(GL_BLUE_BITS, 0), alpha = ReadInteger(GL_ALPHA_BITS, 0);
    return RenderTextureFormatFromChannelBits(red, green, blue, alpha);
}

int RenderTextureFormatFromChannelBits(int red, int green, int blue, int alpha)
{
    if (red == 4 && green == 4 && blue == 4 && alpha == 4)
        return 5;
    if (red == 5 && green == 5 && blue == 5 && alpha == 1)
        return 6;
    if (red == 5 && green == 6 && blue == 5 && alpha == 0)
        return 4;
    return 0;
}

int GetCurrentColorFormat()
{
    return s_Framebuffer.activeColor != nullptr ? s_Framebuffer.activeColor->format : GetFramebufferColorFormat();
}

int GetGLES11DefaultRTFormat()
{
    const int format = GetCurrentColorFormat();
    return format >= 0 && format < kRTFormatCount && gGraphicsCaps.supportsRenderTextureFormat[format] ? format : 0;
}

GLuint GetDefaultFramebuffer()
{
    if (s_Framebuffer.defaultFramebuffer != -1)
        return GLuint(s_Framebuffer.defaultFramebuffer);
    const GLES11Functions& gl = gGLES11;
    if (gl.glGetError != nullptr)
    {
        // Bounded: a lost context may answer the same error forever.
        for (int i = 0; i < 64 && gl.glGetError() != GL_NO_ERROR; ++i)
        {
        }
    }
    int name = 0;
    if (gGraphicsCaps.hasRenderToTexture && gl.glGetIntegerv != nullptr)
    {
        GLint bound = 0;
        gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
        name = gl.glGetError != nullptr && gl.glGetError() != GL_NO_ERROR ? 0 : bound;
    }
    s_Framebuffer.defaultFramebuffer = name;
    return GLuint(name);
}
