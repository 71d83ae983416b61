/*
 * Fills the capability table for an OpenGL ES 2.0 context from the extension list, integer limits,
 * entry points and the renderer name. Most entries follow directly from an extension string, but
 * features that call optional functions also require those functions to have loaded. Some entries
 * are derived from earlier ones, so the order of assignments matters. Sixteen-bit render formats
 * go through a framebuffer probe, which runs only after its entry points are known to exist. The
 * results steer other device code, such as whether the alpha test becomes part of the generated
 * shaders.
 */
#include "Runtime/GfxDevice/gles20/GLES20CapsProbe.h"
#include <algorithm>
#include "Runtime/GfxDevice/gles11/GLES11CapsProbe.h"
#include "Runtime/GfxDevice/gles20/GLES20TimerQueryPool.h"
#include "Runtime/GfxDevice/opengl/GLExtensions.h"

namespace
{
int ReadES20Integer(GLenum name, int fallback) { return ReadGLESInteger(gGLES20.glGetIntegerv, name, fallback); }

// Covers each function that ProbeGLES20FramebufferFormat hands to its base class, except the slot
// it passes as null. A function added to that list needs a check here too, or the probe could call
// a null pointer.
bool HasFramebufferEntryPoints(const GLES20Functions& gl)
{
    return gl.glGenFramebuffers != nullptr && gl.glBindFramebuffer != nullptr && gl.glDeleteFramebuffers != nullptr &&
           gl.glGenRenderbuffers != nullptr && gl.glBindRenderbuffer != nullptr &&
           gl.glDeleteRenderbuffers != nullptr && gl.glRenderbufferStorage != nullptr &&
           gl.glCheckFramebufferStatus != nullptr && gl.glFramebufferTexture2D != nullptr &&
           gl.glFramebufferRenderbuffer != nullptr && gl.glGenTextures != nullptr && gl.glDeleteTextures != nullptr &&
           gl.glBindTexture != nullptr && gl.glTexParameteri != nullptr && gl.glTexImage2D != nullptr;
}
}

// The entry points are matched by position, so their order must follow the base class's table.
ProbeGLES20FramebufferFormat::ProbeGLES20FramebufferFormat()
    : FramebufferFormatProbeGLES({gGLES20.glGenFramebuffers, gGLES20.glBindFramebuffer, gGLES20.glDeleteFramebuffers,
                                  gGLES20.glGenRenderbuffers, gGLES20.glBindRenderbuffer, gGLES20.glDeleteRenderbuffers,
                                  gGLES20.glRenderbufferStorage, gGLES20.glCheckFramebufferStatus,
                                  gGLES20.glFramebufferTexture2D, gGLES20.glFramebufferRenderbuffer,
                                  gGLES20.glGenTextures, gGLES20.glDeleteTextures, gGLES20.glBindTexture,
                                  gGLES20.glTexParameteri, gGLES20.glTexImage2D, nullptr})
{
}

// Some entries are read back as fallbacks for failed queries, so caps should arrive with usable
// defaults for the size limits.
void ProbeGLES20Capabilities(GraphicsCaps& caps)
{
    const char* extensions = QueryGLESDriverStrings(caps, gGLES20.glGetString);
    auto has = [extensions](const char* name) { return IsExtensionInList(extensions, name); };
    // Captures caps by reference and searches the renderer string at the time of the call, so that
    // string has to be filled in by then.
    auto rendererHas = [&caps](const char* part) { return caps.rendererString.find(part) != EngineString::npos; };
    GraphicsCaps::GLES20Caps& es = caps.gles20;

    caps.shaderCaps = 30;
    caps.hasVertexPrograms = caps.hasFragmentPrograms = true;
    // Matches the four light slots declared by the generated vertex shader.
    caps.maxLights = 4;
    caps.hasMultiTexture = true;

    ProbeGLESAnisotropy(caps, extensions, gGLES20.glGetFloatv);
    // Limits the driver's answer to 1..8: 32 becomes 8 and 0 becomes 1. The built-in vector table
    // has env colours for eight units.
    caps.maxTexImageUnits = std::min(8, std::max(1, ReadES20Integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 8)));
    caps.maxTexCoords = caps.maxTexUnits = caps.maxTexImageUnits;
    caps.maxTextureSize = ReadES20Integer(GL_MAX_TEXTURE_SIZE, caps.maxTextureSize);
    caps.maxCubeMapSize = ReadES20Integer(GL_MAX_CUBE_MAP_TEXTURE_SIZE, caps.maxCubeMapSize);
    caps.maxRenderTextureSize = ReadES20Integer(GL_MAX_RENDERBUFFER_SIZE, caps.maxRenderTextureSize);

    caps.hasMipLevelBias = has("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = has("GL_APPLE_texture_max_level");
    caps.hasMultiSample = has("GL_APPLE_framebuffer_multisample");
    caps.hasBlendSquare = caps.hasSeparateAlphaBlend = caps.hasBlendSub = true;
    caps.hasBlendMinMax = has("GL_EXT_blend_minmax");
    caps.hasTextureEdgeClamp = true;
    caps.hasS3TCCompression = false;
    caps.hasTexGenProjection = true;
    caps.hasAutoMipMapGeneration = false;
    caps.hasCubeTextures = true;
    caps.has3DTextures = false;

    // The conditional applies to the whole "or", so either extension gives 2. The lower level is 1
    // and not 0 because OpenGL ES 2.0 itself allows such textures, though only with clamped
    // wrapping and no mipmaps.
    caps.npot = has("GL_OES_texture_npot") || has("GL_ARB_texture_non_power_of_two") ? 2 : 1;
    caps.npotRT = caps.npot;

    // Render textures need the core framebuffer entry points (the probe below uses them too).
    caps.hasRenderToTexture = HasFramebufferEntryPoints(gGLES20);
    caps.hasRenderToCubemap = caps.hasRenderToTexture;
    caps.hasRenderTargetStencil = has("GL_OES_packed_depth_stencil");
    caps.hasTwoSidedStencil = caps.hasRenderTargetStencil;
    caps.noNativeShadowKeyword = caps.threeUnitRenderPath = false;

    caps.supportsTextureFormat[kTexFormatBGRA32] = has("GL_APPLE_texture_format_BGRA8888");
    caps.supportsTextureFormat[kTexFormatARGB32] = false;
    caps.supportsTextureFormat[kTexFormatBGR24] = false;
    caps.supportsTextureFormat[kTexFormatAlpha16] = false;
    // Float textures go up as half floats.
    caps.supportsTextureFormat[kTexFormatARGBFloat] = has("GL_OES_texture_half_float");
    ProbeGLESCompressedTextureFormats(caps, extensions);
    // Must follow the shared probe: "|=" keeps a format that probe has already found and only adds
    // to it.
    caps.supportsTextureFormat[kTexFormatDXT3] |= has("GL_CHROMIUM_texture_compression_dxt3");
    caps.supportsTextureFormat[kTexFormatDXT5] |= has("GL_CHROMIUM_texture_compression_dxt5");

    caps.supportsRenderTextureFormat[0] = true;
    // Rendering to half floats and sampling them are separate extensions, and a usable render
    // texture needs both. Entries 13 and 15 additionally depend on the red/green texture
    // extension.
    const bool halfFloat = has("GL_EXT_color_buffer_half_float") && has("GL_OES_texture_half_float");
    const bool rg = has("GL_EXT_texture_rg");
    caps.supportsRenderTextureFormat[2] = halfFloat;
    caps.supportsRenderTextureFormat[13] = halfFloat && rg;
    caps.supportsRenderTextureFormat[15] = halfFloat && rg;
    caps.supportsRenderTextureFormat[16] = rg;
    caps.supportsRenderTextureFormat[8] = caps.supportsRenderTextureFormat[10] = false;

    // The probe calls the framebuffer functions, so it is skipped when any of them is missing.
    if (caps.hasRenderToTexture)
    {
        ProbeGLES20FramebufferFormat().ProbeSixteenBitFormats(caps);
    }

    caps.hasNativeDepthTexture = has("GL_OES_depth_texture") || has("GL_GOOGLE_depth_texture");
    caps.supportsRenderTextureFormat[1] = caps.hasNativeDepthTexture;
    // Derived from two entries set above, so it has to stay after both.
    caps.hasStencilInDepthTexture = caps.hasRenderTargetStencil && caps.hasNativeDepthTexture;
    es.hasDepth24 = has("GL_OES_depth24");
    caps.hasNativeShadowMap = has("GL_EXT_shadow_samplers");
    caps.supportsRenderTextureFormat[3] = caps.hasNativeShadowMap;

    caps.hasHalfFloatVertices = has("GL_OES_vertex_half_float");
    caps.needsToSwizzleVertexColors = false;
    caps.hasSRGBReadWrite = has("GL_EXT_sRGB") && has("GL_NV_sRGB_formats");

    caps.noSoftShadows = true;
    caps.noFullscreen = caps.needsSoftwareVPForProjectiveTexGen = false;
    caps.noRenderToCubemap = caps.deviceUnusable = false;
    // Serves as the fallback for the GL_MAX_VERTEX_ATTRIBS query at the end.
    es.maxVertexAttribs = 16;
    es.hasGLSL = true;

    es.hasVertexArrayObject = has("GL_OES_vertex_array_object");
    // A capability whose entry points are missing stays off.
    es.hasMapBuffer = has("GL_OES_mapbuffer") && gGLES20.glMapBufferOES != nullptr &&
                      gGLES20.glUnmapBufferOES != nullptr;
    es.hasDepthNonlinear = has("GL_NV_depth_nonlinear");
    // When this is set, FillFixedFunctionState leaves the alpha test out of the key and the
    // generated fragment shaders contain no discard for it.
    es.hasAlphaTestQCOM = has("GL_QCOM_alpha_test") && GetGLES20ExtensionFunction("glAlphaFuncQCOM") != nullptr;
    es.hasBinaryProgramCache = false;

    es.hasNVDrawBuffers = has("GL_NV_draw_buffers") && has("GL_NV_fbo_color_attachments");
    // Without both extensions maxMRTs keeps its earlier value. With them the reported count is
    // limited to 1..4, so 8 becomes 4.
    if (es.hasNVDrawBuffers)
        caps.maxMRTs = std::min(4, std::max(1, ReadES20Integer(GL_MAX_DRAW_BUFFERS_NV, 1)));

    // GPU families are recognised by a case-sensitive part of the renderer string. A name matching
    // none of them leaves all the family flags false.
    const bool adreno = rendererHas("Adreno"), mali = rendererHas("Mali");
    const bool powerVR = rendererHas("PowerVR"), tegra = rendererHas("Tegra");
    es.isAdreno = adreno;
    es.isMali = es.isMaliCopy = es.useClientIndices = mali;
    es.isTegra = tegra;
    es.isPowerVROrAdreno = powerVR || adreno;
    es.isPowerVRAdrenoOrMali = powerVR || adreno || mali;
    es.spare0 = es.spare1 = es.unused = es.useMappedDynamicRings = false;

    es.hasDebugMarker = has("GL_EXT_debug_marker");
    es.hasDiscardFramebuffer = has("GL_EXT_discard_framebuffer");
    es.hasTextureHalfFloatLinear = has("GL_OES_texture_half_float_linear");

    caps.hasTimerQuery = ProbeGLES20TimerQuery(extensions);

    es.maxVertexAttribs = ReadES20Integer(GL_MAX_VERTEX_ATTRIBS, es.maxVertexAttribs);
    es.maxVaryingVectors = ReadES20Integer(GL_MAX_VARYING_VECTORS, es.maxVaryingVectors);
}
