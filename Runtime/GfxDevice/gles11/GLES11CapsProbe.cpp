/*
 * Fills a GraphicsCaps record from the driver's strings, limits and extension list, and tracks the
 * framebuffer and surfaces in use. The string query runs first, because later tests search the
 * extension list it returns and the renderer name it stores. Render-texture formats are probed
 * only after the extension and entry-point check they depend on. The colour-format helpers join
 * both halves: they take the active surface from the shared framebuffer state and test its format
 * against gGraphicsCaps. Driver queries need a loaded entry-point table and a current context.
 */
#include "Runtime/GfxDevice/gles11/GLES11CapsProbe.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/GLESCapsProbe.h"
#include "Runtime/GfxDevice/gles11/GLES11RenderSurfaces.h"
#include "Runtime/GfxDevice/opengl/GLExtensions.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// One instance for the process, handed out by reference, so writes made through
// GetGLES11FramebufferState change what the format and framebuffer helpers below answer.
GLES11FramebufferState s_Framebuffer;

const char* ReadString(GLESGetStringFn getString, GLenum name)
{
    return getString != nullptr ? reinterpret_cast<const char*>(getString(name)) : nullptr;
}

int ReadES11Integer(GLenum name, int fallback) { return ReadGLESInteger(gGLES11.glGetIntegerv, name, fallback); }

// The OES framebuffer entry points (and the texture enable fixed-function texturing needs).
FramebufferProbeFunctionsGLES FramebufferProbeFunctions(const GLES11Functions& gl)
{
    // The entries are matched by position, and several share a signature (the three glGen calls,
    // for instance), so a swapped pair would still compile.
    return {gl.glGenFramebuffersOES,      gl.glBindFramebufferOES,      gl.glDeleteFramebuffersOES,
            gl.glGenRenderbuffersOES,     gl.glBindRenderbufferOES,     gl.glDeleteRenderbuffersOES,
            gl.glRenderbufferStorageOES,  gl.glCheckFramebufferStatusOES, gl.glFramebufferTexture2DOES,
            gl.glFramebufferRenderbufferOES, gl.glGenTextures,          gl.glDeleteTextures,
            gl.glBindTexture,             gl.glTexParameteri,           gl.glTexImage2D,
            gl.glEnable};
}

bool StartsWith(const char* text, size_t length, const char* prefix)
{
    // The text is not terminated at length: it runs on into the rest of the version string. The
    // length test keeps the match inside the word, and "ES-CM" passes for the prefix "ES".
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
        // A missing space here means fewer than three words or nothing behind the third, so
        // "OpenGL ES 2.0" gives "n/a".
        if (space == nullptr)
            return "n/a";
        at = space + 1;
    }
    // "OpenGL ES-CM 1.1 Mesa 10.1" splits into "OpenGL", "ES-CM" and "1.1", and the result is
    // "Mesa 10.1" with its inner space kept. A doubled space makes an empty word, which the length
    // test on the third word catches before its first character is read.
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
    // Takes the raw version pointer rather than the stored string, so a missing version ends as
    // "n/a" and the "<unknown>" placeholder is not parsed.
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
    // A fixed figure; no driver query stands behind it.
    caps.videoMemoryMB = 256;
    return extensions;
}

void ProbeGLES11Capabilities(GraphicsCaps& caps)
{
    const char* extensions = QueryGLESDriverStrings(caps);
    auto has = [extensions](const char* name) { return IsExtensionInList(extensions, name); };
    // Plain case-sensitive substring search in the string that QueryGLESDriverStrings has just
    // stored, so that call has to come first.
    auto rendererHas = [&caps](const char* part) { return caps.rendererString.find(part) != EngineString::npos; };

    caps.shaderCaps = 6;
    caps.maxLights = 8;
    ProbeGLESAnisotropy(caps, extensions, gGLES11.glGetFloatv);
    caps.maxTexImageUnits = 0;
    caps.maxTexCoords = 2;
    caps.hasMultiTexture = true;
    // Clamped to 1..8: a driver answer of 32 becomes 8 and an answer of 0 becomes 1.
    caps.maxTexUnits = std::min(8, std::max(1, ReadES11Integer(GL_MAX_TEXTURE_UNITS, 2)));
    caps.maxTextureSize = ReadES11Integer(GL_MAX_TEXTURE_SIZE, 1024);
    caps.maxCubeMapSize = 0;
    caps.maxRenderTextureSize = ReadES11Integer(GL_MAX_RENDERBUFFER_SIZE_OES, 1024);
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

    // Three levels: 0 for none, 1 for limited, 2 for full support. The full test runs second so
    // that a driver listing both kinds of extension ends at 2.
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
    ProbeGLESCompressedTextureFormats(caps, extensions);

    if (caps.hasRenderToTexture)
    {
        // Format 0 is taken as supported without a probe once framebuffer objects are usable; the
        // sixteen-bit formats have to pass one.
        caps.supportsRenderTextureFormat[0] = true;
        FramebufferFormatProbeGLES(FramebufferProbeFunctions(gGLES11)).ProbeSixteenBitFormats(caps);
    }
    // Cleared outside the branch above, so these stay off whether or not render textures exist,
    // and whatever the probe wrote for them.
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
    const int red = ReadES11Integer(GL_RED_BITS, 0), green = ReadES11Integer(GL_GREEN_BITS, 0);
    const int blue = ReadES11Integer(GL_BLUE_BITS, 0), alpha = ReadES11Integer(GL_ALPHA_BITS, 0);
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
    // Anything but the three exact layouts lands here: 8-8-8-8 gives 0, and so does 5-6-5 with 8
    // alpha bits.
    return 0;
}

int GetCurrentColorFormat()
{
    // A null active colour surface means drawing goes to the default framebuffer, whose channel
    // bits are then read from the driver on each call.
    return s_Framebuffer.activeColor != nullptr ? s_Framebuffer.activeColor->format : GetFramebufferColorFormat();
}

int GetGLES11DefaultRTFormat()
{
    const int format = GetCurrentColorFormat();
    // The range test must precede the table lookup, since a surface's format is used as the index.
    // The fallback 0 is returned without checking that it is supported itself.
    return format >= 0 && format < kRTFormatCount && gGraphicsCaps.supportsRenderTextureFormat[format] ? format : 0;
}

GLuint GetDefaultFramebuffer()
{
    // Only the first call asks the driver. It must come after gGraphicsCaps is filled and before
    // another framebuffer is bound, or the wrong name stays cached.
    if (s_Framebuffer.defaultFramebuffer != -1)
        return GLuint(s_Framebuffer.defaultFramebuffer);
    const GLES11Functions& gl = gGLES11;
    // Clears errors left by earlier calls, so that the check after the binding query below reports
    // on that query alone.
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
