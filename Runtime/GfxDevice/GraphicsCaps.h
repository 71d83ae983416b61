#pragma once
// GraphicsCaps: the one process-wide record of what the graphics device can do.
// The chosen backend's creator fills it before the device is used; the whole
// engine reads the fields directly.
#include "Platform/D3D9/D3D9DeviceCaps.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/EngineString.h"

enum { kRTFormatCount = 20 };
// Render-texture formats with a meaning of their own to the devices and the render loops.
enum { kRTFormatDefault = 7, kRTFormatDefaultHDR = 9, kRTFormatDepth = 1, kRTFormatShadowMap = 3 };

struct GraphicsCaps
{
    GraphicsCaps();

    // Largest sample count whose back buffer fits in video memory; 0 = no multisampling.
    int ClampAntiAliasingToVRAM(int width, int height, int colorBytes, int depthBytes, int backBytes,
                                int requestedSamples) const;

    EngineString rendererString;
    EngineString vendorString;
    EngineString driverVersionString;
    EngineString fixedVersionString;
    EngineString driverLibraryString;
    int vendorID;
    int rendererID;
    int shaderCaps;
    float videoMemoryMB;
    int maxVSyncInterval;
    int maxLights;
    int maxAnisoLevel;
    int maxTexImageUnits;
    int maxTexCoords;
    int maxTexUnits;
    int maxTextureSize;
    int maxCubeMapSize;
    int maxRenderTextureSize;
    int maxMRTs;
    bool hasAnisoFilter;
    bool hasMipLevelBias;
    bool hasMipMaxLevel;
    bool hasFixedFunction;
    bool hasVertexPrograms;
    bool hasFragmentPrograms;
    bool hasMultiSample;
    bool hasBlendSquare;
    bool hasSeparateAlphaBlend;
    bool hasBlendSub;
    bool hasBlendMinMax;
    bool hasTextureEdgeClamp;
    bool hasS3TCCompression;
    bool hasTexGenProjection;
    bool hasVertexTextures;
    bool hasTimerQuery;
    bool timerQueryDisjoint;
    bool hasAutoMipMapGeneration;
    bool hasMultiTexture;
    bool supportsTextureFormat[kTexFormatTotalCount];
    bool supportsRenderTextureFormat[kRTFormatCount];
    bool hasCubeTextures;
    bool has3DTextures;
    int npot;
    int npotRT;
    bool hasSRGBReadWrite;
    bool hasComputeShader;
    bool hasInstancing;
    bool hasNonFullscreenClear;
    bool hasRenderToTexture;
    bool hasRenderToCubemap;
    bool hasRenderTo3D;
    bool hasMipMappedRenderTextures;  // render textures may keep a mip chain
    bool hasSampleableDepthSurface;   // a render texture's depth surface can be bound as a texture
    bool hasRenderTargetStencil;
    bool hasNativeDepthTexture;
    bool hasStencilInDepthTexture;
    bool hasNativeShadowMap;
    // Value parameters a GPU program may have (the shader build refuses programs with more); 0 = no limit.
    int maxGpuProgramConstantVectors = 0;
    bool noNativeShadowKeyword;
    bool hasTwoSidedStencil;
    bool threeUnitRenderPath;
    bool hasHalfFloatVertices;
    bool needsToSwizzleVertexColors;   // meshes keep vertex colours as b, g, r, a bytes while set
    bool acceptsCompressedVertexChannels;  // meshes may keep half and byte channels; no device here sets it
    bool disableSoftShadows;        // read by the text-mesh code; no backend writes it (always false)
    bool hasShaderLevelFallback;    // read by the shader loader; no backend writes it (always true)
    bool hasRGBMLightmaps;          // passes decode RGBM lightmaps (VERTEXLMRGBM); no backend here sets it

    // Desktop OpenGL section, written only by the OpenGL device's probe.
    struct GLCaps
    {
        int maxVertexAttribs = 0;                  // ARB vertex programs (at most 16; 0 without them)
        int maxVertexProgramInstructions = 0;      // native limit
        int maxFragmentProgramInstructions = 0;    // native limits of fragment programs
        int maxFragmentProgramTexInstructions = 0;
        int maxFragmentProgramALUInstructions = 0;
        int maxFragmentProgramTemporaries = 0;
        bool hasGLSL = false;
        bool hasTextureEnvCombine3 = false;        // ATI combine3
        bool hasTextureEnvCombine4 = false;        // NV combine4
        bool hasTextureEnvDot3 = false;
        bool hasSeparateSpecular = false;
        bool hasWGLPixelFormat = false;            // the full WGL pixel-format interface
        bool hasWGLSwapControl = false;
        bool hasVertexBufferObject = false;
        bool hasMapBufferRange = false;
        bool hasPackedPixels = false;              // BGRA and packed-pixel formats of OpenGL 1.2
        bool hasRescaleNormal = false;
        bool hasFramebufferBlit = false;
        // Workaround flags, cleared by the driver-workaround pass; only the first is ever set.
        bool needsDummyColorForDepthRT = false;    // a colour renderbuffer for depth-format render textures
        bool workaroundFlags[6] = {};
    } gl;

    // OpenGL ES 1.1 section, written only by that device's probe.
    struct GLES11Caps
    {
        bool hasVertexArrayObject = false; // GL_OES_vertex_array_object (nothing reads it)
        bool hasDepth24 = false;           // depth render buffers use 24-bit depth
        bool isPowerVR = false;            // the renderer string names "PowerVR" (alpha-test rule)
        bool isMali = false;               // "Mali" (nothing reads it)
        bool isAdreno = false;             // "Adreno" (every mesh buffer gets a buffer object)
    } gles11;

    // OpenGL ES 2.0 section, written only by that device's probe.
    struct GLES20Caps
    {
        int maxVertexAttribs = 16;            // bounds every attribute binding
        int maxVaryingVectors = 0;            // nothing reads it
        bool hasGLSL = false;
        bool hasBinaryProgramCache = false;   // always false
        bool hasDepth24 = false;              // GL_OES_depth24
        bool hasVertexArrayObject = false;    // nothing reads it
        bool hasMapBuffer = false;            // GL_OES_mapbuffer and both of its entry points
        bool useMappedDynamicRings = false;   // always false: the dynamic buffer uses unmapped rings
        bool hasDebugMarker = false;          // GL_EXT_debug_marker
        bool hasDiscardFramebuffer = false;   // GL_EXT_discard_framebuffer
        bool isPowerVROrAdreno = false;       // a Greater alpha test with a tiny reference is dropped
        bool isPowerVRAdrenoOrMali = false;   // a pending discard clears when the target is bound
        bool isAdreno = false;                // nothing reads it
        bool spare0 = false;
        bool isMali = false;                  // nothing reads it
        bool isMaliCopy = false;              // nothing reads it
        bool unused = false;
        bool useClientIndices = false;        // custom-indexed draws read indices from client memory
        bool isTegra = false;                 // selects the fragment precision prefix
        bool spare1 = false;
        bool hasTextureHalfFloatLinear = false; // nothing reads it
        bool hasDepthNonlinear = false;       // GL_NV_depth_nonlinear
        bool hasNVDrawBuffers = false;        // GL_NV_draw_buffers with GL_NV_fbo_color_attachments
        bool hasAlphaTestQCOM = false;        // the extension and its entry point
    } gles20;

    // Direct3D 9 section, written only by that device's probe.
    struct D3D9Caps
    {
        D3DCAPS9 d3dcaps = {};
        int defaultTextureFormat = 0;            // used when a texture's own format is unsupported
        bool hasPixelShader11 = false;
        bool hasTextureFormat[14] = {};          // per TextureFormat 0-13
        bool hasTextureFormatA8 = false, hasTextureFormatL8 = false;
        bool hasTextureFormatA8L8 = false, hasTextureFormatL16 = false;
        bool hasDepthDF16 = false, hasDepthDF24 = false, hasDepthINTZ = false, hasDepthRAWZ = false;
        bool hasNULLRenderTarget = false, hasRESZ = false;
        bool emulateFixedFunction = false;       // draws without a vertex program use generated shaders
        bool noProjectedTextureTransforms = false;
        bool slowINTZ = false;
    } d3d;

    // Direct3D 11 section, written only by that device's probe.
    struct D3D11Caps
    {
        int featureLevel = 0;  // index: 0 = 9_1 ... 2 = 9_3, 3 = 10_0, 4 = 10_1, 5 = 11_0
        // Bit n: n-sample multisampling of R8G8B8A8_UNORM (of its sRGB twin) has a quality level.
        UInt32 msaaSampleMaskRGBA8 = 0;
        UInt32 msaaSampleMaskRGBA8SRGB = 0;
    } d3d11;

    // Driver-defect flags written by the backends' probes.
    bool noFullscreen;
    bool needsSoftwareVPForProjectiveTexGen;
    bool noSoftShadows;
    bool noRenderToCubemap;
    bool noFullscreenAA;
    bool deviceUnusable;
};

// Feature-level indices of the Direct3D 11 section; 3 or more is Direct3D 10-class hardware.
enum { kDX11Level9_1 = 0, kDX11Level9_2, kDX11Level9_3, kDX11Level10_0, kDX11Level10_1, kDX11Level11_0 };

extern GraphicsCaps gGraphicsCaps;
