#pragma once
// GLES20GfxDevice: the OpenGL ES 2.0 device (kind 8). OpenGL ES 2.0 has no fixed function: the
// device caches the API state it sets (a cached value of -1 matches no real one, so the next call
// goes through), records the fixed-function state (lighting, material, fog, texture units and
// their combiners, alpha test) and turns it before every draw into a generated program
// (FixedFunctionProgramGLES20.h) or the current GLSL ES program (GlslGpuProgramGLES20.h) with its
// uniforms. Every call goes through gGLES20; the EGL context is GLES20Context.h.
//
// Files: GLES20GfxDevice.cpp (creation, frame, resources), GLES20DeviceState.cpp (state objects,
// transforms, lights, texture units), GLES20BeforeDrawCall.cpp (the per-draw set-up).
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateObjectMap.h"
#include "Runtime/GfxDevice/TransformState.h"
#include "Runtime/GfxDevice/gles20/GLES20Functions.h"
#include "Runtime/GfxDevice/gles20/ImmediateBatchGLES20.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

class DynamicVBOGLES20;
class TimerQueryGLES20;
class ShaderChannelBindings;
struct ChannelInfo;
class GlslGpuProgramGLES20;
struct FixedFunctionStateGLES20;

struct DeviceBlendStateGLES20 : GfxBlendStateObject
{
};
struct DeviceDepthStateGLES20 : GfxDepthStateObject
{
    GLenum depthFunc = GL_NEVER;
};
struct DeviceStencilStateGLES20 : GfxStencilStateObject
{
    GLenum funcFront = GL_ALWAYS, failFront = GL_KEEP, depthFailFront = GL_KEEP, passFront = GL_KEEP;
    GLenum funcBack = GL_ALWAYS, failBack = GL_KEEP, depthFailBack = GL_KEEP, passBack = GL_KEEP;
};
struct DeviceRasterStateGLES20 : GfxRasterStateObject
{
};

// The engine's numbers as GL enums (blend factors 0-10, blend operations 0-4, compare functions
// 0-8 with 0 as GL_NEVER, stencil operations 0-7); out-of-range numbers give the first entry.
GLenum GLES20BlendFactor(UInt32 factor);
GLenum GLES20BlendEquation(UInt32 op);
GLenum GLES20CompareFunction(UInt32 function);
GLenum GLES20StencilOp(UInt32 op);

// One recorded fixed-function texture unit.
struct TextureUnitStateGLES20
{
    int texture = -1;
    int dimension = 0;                 // 2 = 2D, 4 = cube
    UInt32 colorCombiner = 0xFFFFFFFFu;
    UInt32 alphaCombiner = 0xFFFFFFFFu;
    float envColor[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    int texGen = -1;
    float matrix[16];
    float mipBias = 1000000.0f;
    bool matrixIsIdentity = true;
    bool texGenNeedsPosition = false;
    bool texGenNeedsNormal = false;
    TextureUnitStateGLES20();
};

class GLES20GfxDevice : public GfxThreadableDevice
{
public:
    enum { kMaxTextureUnits = 8, kMaxLights = 8, kMaxVertexLights = 4 };

    GLES20GfxDevice();
    // Deletes the generated programs and the dynamic buffer and destroys the EGL context.
    ~GLES20GfxDevice() override;

    void InvalidateState() override;
    void Clear(UInt32 clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool) override {}
    bool GetInvertProjectionMatrix() const override { return false; }

    GfxBlendStateObject* CreateBlendState(const GfxBlendState& state) override;
    GfxDepthStateObject* CreateDepthState(const GfxDepthState& state) override;
    GfxStencilStateObject* CreateStencilState(const GfxStencilState& state) override;
    GfxRasterStateObject* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const GfxBlendStateObject* state, float alphaRef) override;
    void SetRasterState(const GfxRasterStateObject* state) override;
    void SetDepthState(const GfxDepthStateObject* state) override;
    void SetStencilState(const GfxStencilStateObject* state, int stencilRef) override;
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetInvertCulling(bool invert) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }

    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    void GetWorldViewMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override { return m_Transform.worldMatrix; }
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override { return m_Transform.projectionMatrixOriginal; }
    const float* GetDeviceProjectionMatrix() const override { return GetProjectionMatrix(); }
    void SetNormalizationBackface(int mode, bool backface) override;
    void SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    // Also the colour of the immediate-mode vertices that follow.
    void SetColor(const float color[4]) override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outValues[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled == 1; }
    void GetScissorRect(int outValues[4]) const override;

    // Null when the stages and the vertex, colour and normal inputs do not fit the vertex attributes.
    TextureCombinersHandle CreateTextureCombiners(int count, const Prismel::TexStage* stages,
                                                  const Prismel::PropertyValueSheet* props, bool, bool) override;
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, const Prismel::PropertyValueSheet* props) override;
    void SetTexture(ShaderType, int unit, int, GfxTextureId texture, int dim, float bias) override;
    void SetTextureParams(GfxTextureId texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMap,
                          int colorSpace) override;
    void SetTextureTransform(int unit, int dim, int texGen, bool identity, const float matrix[16]) override;
    void SetMaterialProperties(const MaterialPropertyBlock& block) override { m_Properties = block; }

    void SetShaders(Prismel::ProgramVariant* const programs[kShaderTypeCount],
                    const Prismel::PropertyValueSheet* props) override;
    bool IsShaderActive(ShaderType) const override { return m_CurrentProgram != nullptr; }
    void DestroyGpuProgram(GpuProgram* program) override;

    void DisableLights(int startLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override { DeleteVBOShared(vbo); }
    DynamicVBO& GetDynamicVBO() override;

    // Render surfaces (RenderSurfacesGLES20.cpp): null without render textures or for a colour
    // format the driver cannot render to.
    RenderSurfaceRef CreateRenderColorSurface(GfxTextureId texture, int width, int height, int depth, int dimension,
                                              int format, UInt32 flags) override;
    RenderSurfaceRef CreateRenderDepthSurface(GfxTextureId texture, int width, int height, int dimension,
                                              int depthFormat, UInt32 flags) override;
    // An active surface is reported and the back buffer bound first.
    void DestroyRenderSurface(RenderSurfaceRef& rs) override;
    // A first colour surface with a depth surface binds the framebuffer of their size; anything
    // else the back buffer. The same targets again do nothing.
    void SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                          int cubeFace) override;
    void DiscardContents(RenderSurfaceRef& rs) override;
    RenderSurfaceRef GetActiveRenderColorSurface(int index) override;
    RenderSurfaceRef GetActiveRenderDepthSurface() override;
    void GetRenderSurfaceSize(RenderSurfaceRef rs, int* outWidth, int* outHeight) override;
    void SetSurfaceFlags(RenderSurfaceRef, UInt32, UInt32) override {}

    // Textures (TexturesGLES20.cpp): the level loop skips the quality levels and levels above the
    // maximum size, so that level 0 is the largest uploaded; data shorter than its chain stops
    // the loop. The texture's bytes are registered under its name.
    void UploadTexture2D(GfxTextureId texture, int dimension, const UInt8* data, int dataSize, int width, int height,
                         int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int usageMode,
                         int colorSpace) override;
    void UploadTextureSubData2D(GfxTextureId texture, const UInt8* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    // Faces +X to -Z, each from its offset (face x faceDataSize), every level; no skipping.
    void UploadTextureCube(GfxTextureId texture, const UInt8* data, int dataSize, int faceDataSize, int size,
                           int format, int mipCount, UInt32 uploadFlags, int colorSpace) override;
    void UploadTexture3D(GfxTextureId, const UInt8*, int, int, int, int, int, int, UInt32) override;
    // Also resets every texture unit record that holds it.
    void DeleteTexture(GfxTextureId texture) override;

    int IsRenderingThreaded() const override { return 0; }
    void BeginFrame() override { m_InsideFrame = true; }
    void EndFrame() override { m_InsideFrame = false; }
    void PresentFrame() override;
    bool IsValidState() override { return true; }
    void FinishRendering() override;

    void ImmediateVertex(float x, float y, float z) override { m_Immediate.Vertex(x, y, z); }
    void ImmediateNormal(float x, float y, float z) override { m_Immediate.Normal(x, y, z); }
    void ImmediateColor(float r, float g, float b, float a) override { m_Immediate.Color(r, g, b, a); }
    void ImmediateTexCoordAll(float x, float y, float z) override { m_Immediate.TexCoordAll(x, y, z); }
    void ImmediateTexCoord(int unit, float x, float y, float z) override { m_Immediate.TexCoord(unit, x, y, z); }
    void ImmediateBegin(GfxPrimitiveType type) override { m_Immediate.Begin(type); }
    void ImmediateEnd() override { m_Immediate.End(); }
    const ImmediateBatchGLES20& GetImmediateBatch() const { return m_Immediate; }

    bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) override;
    // Alpha8, RGB24, RGBA32, ARGB32 and RGB565 images; false for other formats.
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    // glCopyTexSubImage2D into a power-of-two surface; otherwise only ARGB32, read and specified again.
    void GrabIntoRenderTexture(RenderSurfaceRef rs, RenderSurfaceRef rd, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall(bool immediateMode) override;
    bool IsPositionRequiredForTexGen() const override;
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen() const override;
    bool IsNormalRequiredForTexGen(int unit) const override;

    // Null without hasTimerQuery; otherwise a query in this device's list.
    GfxTimerQuery* CreateTimerQuery() override;
    void DeleteTimerQuery(GfxTimerQuery* query) override;
    // With hasTimerQuery: glFlush, and the start of a frame advances the pool's slot counter.
    void BeginTimerQueries() override;
    void EndTimerQueries() override;
    // With hasDebugMarker, "glPushGroupMarkerEXT" (length 0, the name) and "glPopGroupMarkerEXT",
    // each looked up once; nothing when the lookup found none.
    void BeginProfileEvent(const char* name) override;
    void EndProfileEvent() override;
    const TimerQueryGLES20* GetTimerQueries() const { return m_TimerQueries; }
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;
    void* GetNativeTexturePointer(GfxTextureId id) override { return reinterpret_cast<void*>(uintptr_t(id)); }
    // Buffers, textures, shaders and render textures made again, generated programs and cached
    // framebuffers forgotten, then the state cache reset.
    void FinishDeviceCreation(bool onWorkerThread) override;

    // The texture-coordinate matrix of a unit for the world-view and world matrices (modes 1, 3,
    // 4 and 5 computed, 0 and 2 the unit's own matrix); false when it is the plain identity.
    bool TexGenMatrix(const float worldView[16], const float world[16], int unit, float out[16]) const;
    // glUseProgram unless the program is the one given last.
    void UseProgramCached(GLuint program);
    // Fills the fixed-function key from the recorded state (the key filling of the generator).
    void FillFixedFunctionState(FixedFunctionStateGLES20& key) const;
    // Feeds the attributes of the channel assignment: for each input slot of the attribute table
    // whose channel is present, the channel's dimension, format and stride at base + offset
    // (base null: offsets into the bound buffer). Arrays no longer wanted are disabled. Without
    // a GLSL program, units whose texgen needs positions or normals get those streams.
    void SetupVertexAttributes(const ShaderChannelBindings& channels, const UInt8* base,
                               const UInt32 offsets[], const UInt32 strides[], const ChannelInfo layout[],
                               UInt32 presentMask);
    // Disables the attribute arrays this device enabled and clears its mask.
    void DisableVertexAttributes();
    // Arrays enabled by code outside SetupVertexAttributes (immediate mode).
    void AddEnabledVertexAttributes(UInt32 mask) { m_EnabledAttribArrays |= mask; }
    UInt32 GetEnabledVertexAttributes() const { return m_EnabledAttribArrays; }
    // The vertex data of the coming draw carries a colour channel (set by the buffer code).
    void SetHasVertexColor(bool has) { m_HasVertexColor = has; }
    GlslGpuProgramGLES20* GetCurrentProgram() const { return m_CurrentProgram; }
    int GetUnitCount() const { return m_UnitCount; }
    int GetLightCount() const { return m_LightCount; }
    int GetAlphaFunc() const { return m_AlphaFunc; }
    float GetAlphaRef() const { return m_AlphaRef; }
    const TextureUnitStateGLES20& GetUnit(int unit) const { return m_Units[unit]; }
    // The render-texture format of the active colour surface (-1: the back buffer), kept by the
    // render-surface code; a depth format turns colour writes off.
    void SetActiveColorSurfaceFormat(int format) { m_ActiveColorFormat = format; }

    GLES20GfxDevice(const GLES20GfxDevice&) = delete;
    GLES20GfxDevice& operator=(const GLES20GfxDevice&) = delete;

private:
    void ApplyFrontFace();
    // Binds the texture on unit 0 and leaves unit 0 selected.
    void BindOnUnit0(GfxTextureId texture, int dimension);
    // SetRenderTargets without the device's own follow-up; true when the targets changed.
    bool BindRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle, int cubeFace);
    void UpdateTexGenMasks(int unit);
    // False while the active colour surface has a depth format.
    bool AreColorWritesAllowed() const;
    void UploadInstanceMatrices(const BuiltinShaderParamIndices& indices);

    // Cached API state.
    int m_DepthFunc = -1, m_DepthWrite = -1, m_BlendEnabled = -1;
    int m_SrcBlend = -1, m_DstBlend = -1, m_SrcBlendAlpha = -1, m_DstBlendAlpha = -1;
    int m_BlendOp = -1, m_BlendOpAlpha = -1;
    int m_AlphaFunc = -1;
    float m_AlphaRef = -1.0f;
    int m_CullMode = -1;
    bool m_BackfaceFlip = false;
    bool m_InvertCulling = false;
    int m_NormalizationMode = -1;
    int m_ScissorEnabled = -1;
    // Recorded fixed-function state.
    bool m_Lighting = false;
    bool m_SeparateSpecular = false;
    float m_MatDiffuse[4], m_MatAmbient[4], m_MatSpecular[4], m_MatEmission[4];
    float m_AmbientLight[4];
    float m_Shininess = -1.0f;
    int m_ColorMaterialMode = -1;
    float m_PolygonOffsetFactor = -1000.0f, m_PolygonOffsetUnits = -1000.0f;
    int m_ColorWriteMask = -1;
    float m_ConstantColor[4];
    TextureUnitStateGLES20 m_Units[kMaxTextureUnits];
    int m_UnitCount = 0;
    int m_ActiveUnit = -1;
    int m_PositionTexGenMask = 0, m_NormalTexGenMask = 0;
    int m_LightCount = 0;
    int m_LightTypes[kMaxLights];
    TransformState m_Transform;
    DynamicVBOGLES20* m_DynamicVBO = nullptr; // made on first use
    bool m_HasVertexColor = true;
    int m_Viewport[4] = {0, 0, 0, 0};
    int m_ScissorRect[4] = {0, 0, 0, 0};
    GlslGpuProgramGLES20* m_CurrentProgram = nullptr;
    const Prismel::PropertyValueSheet* m_CurrentProperties = nullptr;
    int m_UsedProgram = -1;
    // Vertex attribute arrays this device enabled (bit per attribute).
    UInt32 m_EnabledAttribArrays = 0;
    GfxStateObjectMap<GfxBlendState, DeviceBlendStateGLES20> m_BlendStates;
    GfxStateObjectMap<GfxDepthState, DeviceDepthStateGLES20> m_DepthStates;
    GfxStateObjectMap<GfxStencilState, DeviceStencilStateGLES20> m_StencilStates;
    GfxStateObjectMap<GfxRasterState, DeviceRasterStateGLES20> m_RasterStates;
    const DeviceBlendStateGLES20* m_CurrentBlend = nullptr;
    const DeviceDepthStateGLES20* m_CurrentDepth = nullptr;
    const DeviceStencilStateGLES20* m_CurrentStencil = nullptr;
    const DeviceRasterStateGLES20* m_CurrentRaster = nullptr;
    int m_StencilRef = -1;
    int m_ActiveColorFormat = -1;
    MaterialPropertyBlock m_Properties;
    ImmediateBatchGLES20 m_Immediate{*this};
    TimerQueryGLES20* m_TimerQueries = nullptr;
    typedef void (*PushGroupMarkerFn)(GLsizei length, const GLchar* marker);
    typedef void (*PopGroupMarkerFn)();
    PushGroupMarkerFn m_PushGroupMarker = nullptr;
    PopGroupMarkerFn m_PopGroupMarker = nullptr;
    bool m_PushGroupMarkerLooked = false;
    bool m_PopGroupMarkerLooked = false;
};

// The creator of kind 8: the context on the main window, the capability probe and the device;
// null without a window or when the context cannot be made (the player then falls back).
GfxDevice* CreateGLES20GfxDevice();
