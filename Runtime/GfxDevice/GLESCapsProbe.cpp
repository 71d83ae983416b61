/*
 * Fills in device capabilities from driver queries, from the extension list and by trying formats
 * on a real framebuffer. The free functions only need an entry point or the extension string.
 * FramebufferFormatProbeGLES instead works on GL objects, so its context must be current from
 * construction to destruction, and its framebuffer must stay bound between the calls to Probe.
 */
#include "Runtime/GfxDevice/GLESCapsProbe.h"
#include <GLES2/gl2ext.h>
#include "Runtime/GfxDevice/opengl/GLExtensions.h"

int ReadGLESInteger(GLESGetIntegervFn getIntegerv, GLenum name, int fallback)
{
    if (getIntegerv == nullptr)
        return fallback;
    // GL leaves the output alone when a query fails, so the preset fallback survives an unknown
    // name.
    GLint value = fallback;
    getIntegerv(name, &value);
    return value;
}

void ProbeGLESAnisotropy(GraphicsCaps& caps, const char* extensions, GLESGetFloatvFn getFloatv)
{
    caps.hasAnisoFilter = IsExtensionInList(extensions, "GL_EXT_texture_filter_anisotropic");
    caps.maxAnisoLevel = 1;
    if (caps.hasAnisoFilter)
    {
        // The level stays 1 when the entry point is missing; the cast below drops any fraction.
        GLfloat level = 1.0f;
        if (getFloatv != nullptr)
            getFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &level);
        caps.maxAnisoLevel = int(level);
    }
}

void ProbeGLESCompressedTextureFormats(GraphicsCaps& caps, const char* extensions)
{
    auto has = [extensions](const char* name) { return IsExtensionInList(extensions, name); };
    const bool s3tc = has("GL_EXT_texture_compression_s3tc");
    // The full S3TC extension covers all three DXT formats, the narrower one DXT1 alone.
    caps.supportsTextureFormat[kTexFormatDXT1] = s3tc || has("GL_EXT_texture_compression_dxt1");
    caps.supportsTextureFormat[kTexFormatDXT3] = s3tc;
    caps.supportsTextureFormat[kTexFormatDXT5] = s3tc;
    const bool pvrtc = has("GL_IMG_texture_compression_pvrtc");
    // The loop relies on the PVRTC formats having consecutive enum values from RGB2 to RGBA4.
    for (int format = kTexFormatPVRTC_RGB2; format <= kTexFormatPVRTC_RGBA4; ++format)
        caps.supportsTextureFormat[format] = pvrtc;
    caps.supportsTextureFormat[kTexFormatETC_RGB4] = has("GL_OES_compressed_ETC1_RGB8_texture");
    const bool atc = has("GL_AMD_compressed_ATC_texture") || has("GL_ATI_texture_compression_atitc");
    caps.supportsTextureFormat[kTexFormatATC_RGB4] = atc;
    caps.supportsTextureFormat[kTexFormatATC_RGBA8] = atc;
}

FramebufferFormatProbeGLES::FramebufferFormatProbeGLES(const FramebufferProbeFunctionsGLES& gl) : m_GL(gl)
{
    m_GL.genFramebuffers(1, &m_Framebuffer);
    m_GL.bindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    m_GL.genRenderbuffers(1, &m_Renderbuffer);
    m_GL.bindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
    // ES 2.0 requires attachments of equal size, so this 8 x 8 must match the texture size in
    // Probe.
    m_GL.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8);
    m_GL.genTextures(1, &m_Texture);
}

FramebufferFormatProbeGLES::~FramebufferFormatProbeGLES()
{
    // The attachments are released while the framebuffer is still bound, since these calls act on
    // the bound one. The bindings end at 0, not at what was bound before construction.
    m_GL.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    m_GL.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    m_GL.bindFramebuffer(GL_FRAMEBUFFER, 0);
    m_GL.deleteFramebuffers(1, &m_Framebuffer);
    m_GL.bindRenderbuffer(GL_RENDERBUFFER, 0);
    m_GL.deleteRenderbuffers(1, &m_Renderbuffer);
    m_GL.deleteTextures(1, &m_Texture);
}

bool FramebufferFormatProbeGLES::Probe(GLint internalFormat, GLenum format, GLenum type) const
{
    if (m_GL.enable != nullptr)
        m_GL.enable(GL_TEXTURE_2D);
    m_GL.bindTexture(GL_TEXTURE_2D, m_Texture);
    // Only level 0 gets an image, and the default minifying filter expects mipmaps, which would
    // leave the texture incomplete.
    m_GL.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    m_GL.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_GL.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_GL.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Null pixels reserve storage without uploading anything. Each try redefines the same texture,
    // so one object serves all formats.
    m_GL.texImage2D(GL_TEXTURE_2D, 0, internalFormat, 8, 8, 0, format, type, nullptr);
    m_GL.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Texture, 0);
    m_GL.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Renderbuffer);
    const GLenum status = m_GL.checkFramebufferStatus(GL_FRAMEBUFFER);
    m_GL.bindTexture(GL_TEXTURE_2D, 0);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

void FramebufferFormatProbeGLES::ProbeSixteenBitFormats(GraphicsCaps& caps) const
{
    // ES 2.0 wants the internal format equal to the format, so the type alone asks for the 16-bit
    // layout.
    caps.supportsRenderTextureFormat[4] = Probe(GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    caps.supportsRenderTextureFormat[5] = Probe(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    caps.supportsRenderTextureFormat[6] = Probe(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
}
