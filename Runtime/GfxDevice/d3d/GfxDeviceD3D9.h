#pragma once
// D3D9GfxDevice: the Direct3D 9 device object of device kind 1. Frames, presentation, device
// loss, render surfaces and targets, target sizes, profiler markers, the native pointers, the
// render state (cached: only changes reach Direct3D), texture uploads and binding, vertex and
// index buffers, vertex declarations, programs, immediate mode, readback and timer queries are its
// own; every other operation answers as the null device does.
#include "Runtime/GfxDevice/GfxStateObjectMap.h"
#include "Runtime/GfxDevice/TransformState.h"
#include "Runtime/GfxDevice/d3d/D3D9ShaderConstantCache.h"
#include "Runtime/GfxDevice/d3d/DeviceStateD3D9.h"
#include "Runtime/GfxDevice/d3d/FixedFunctionShaderGeneratorD3D9.h"
#include "Runtime/GfxDevice/d3d/FixedFunctionStateD3D9.h"
#include "Runtime/GfxDevice/d3d/ImmediateModeD3D9.h"
#include "Runtime/GfxDevice/d3d/TexturesD3D9.h"
#include "Runtime/GfxDevice/d3d/TimerQueryD3D9.h"
#include "Runtime/GfxDevice/d3d/VertexDeclarationCacheD3D9.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

class DynamicD3D9VBO;
class ShaderChannelBindings;

class D3D9GfxDevice : public NullGfxDevice
{
public:
    // Made before the Direct3D device exists (CreateD3D9GfxDevice creates it afterwards).
    D3D9GfxDevice();
    // Tells the plug-ins first, then releases every Direct3D object and ends the context.
    ~D3D9GfxDevice() override;

    void InvalidateState() override;
    void Clear(UInt32 clearFlags, const float color[4], float depth, int stencil) override;
    // The flag half: the projection's inversion flips the cull table.
    void SetInvertProjectionMatrix(bool enable) override;
    bool GetInvertProjectionMatrix() const override { return m_State.invertProjMatrix; }
    GfxBlendStateObject* CreateBlendState(const GfxBlendState& state) override;
    GfxDepthStateObject* CreateDepthState(const GfxDepthState& state) override;
    GfxStencilStateObject* CreateStencilState(const GfxStencilState& state) override;
    GfxRasterStateObject* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const GfxBlendStateObject* state, float alphaRef) override;
    void SetRasterState(const GfxRasterStateObject* state) override;
    void SetDepthState(const GfxDepthStateObject* state) override;
    void SetStencilState(const GfxStencilStateObject* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetInvertCulling(bool invert) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_State.wireframe; }
    // Mode 2 (full normalization) sets the key's normalize bit; mirroring by a negative scale
    // flips the cull table.
    void SetNormalizationBackface(int mode, bool backface) override;
    int GetNormalizationMode() const { return m_FixedFunction.normalizationMode; }

    // Fixed function: values kept on the engine side (lights in eye space) and packed into the
    // fixed-function key; BeforeDrawCall hands them to the generated shaders or the fixed pipeline.
    void SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial) override;
    // Power = shininess clamped to 0..1, times 128.
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    // Lights from startLight on are off; the built-in colours of lights startLight..3 become 0.
    void DisableLights(int startLight) override;
    // Indices 0-7 only; 0-3 also update the vertex-lit built-ins.
    void SetLight(int light, const GfxVertexLight& data) override;
    // The same colour twice writes nothing.
    void SetAmbient(const float ambient[4]) override;
    // The unit's matrix mode, projected bit and coordinate source (units 0-7).
    void SetTextureTransform(int unit, int dim, int texGen, bool identity, const float matrix[16]) override;
    // After the buffers bound their streams: the units' UV sets and the vertex-colour bit (fixed
    // function only).
    void UpdateTexCoordSources(const ShaderChannelBindings& channels);
    const FixedFunctionStateD3D9& GetFixedFunctionKey() const { return m_FixedFunctionKey; }
    const FixedFunctionDataD3D9& GetFixedFunctionData() const { return m_FixedFunction; }
    const float* GetTextureMatrix(int unit) const { return m_Transform.texMatrices[unit]; }
    FixedFunctionVertexShadersD3D9& GetFixedFunctionShaders() { return m_FixedFunctionShaders; }
    // Engine-side records to their reset values; with a device, the pipeline's defaults at once.
    void ResetFixedFunctionState(IDirect3DDevice9* device);
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outValues[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_State.scissor == 1; }
    void GetScissorRect(int outValues[4]) const override;
    void SetTexture(ShaderType shaderType, int unit, int samplerUnit, GfxTextureId texture, int dim,
                    float bias) override;
    void SetTextureParams(GfxTextureId texture, int texDim, int filter, int wrap, int anisoLevel, bool hasMipMap,
                          int colorSpace) override;
    void DeleteTexture(GfxTextureId texture) override;
    // Uploads go to the texture table (the data byte size is not used).
    void UploadTexture2D(GfxTextureId texture, int dimension, const UInt8* srcData, int srcSize, int width, int height,
                         int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int usageMode,
                         int colorSpace) override
    {
        m_Textures.UploadTexture2D(texture, dimension, srcData, width, height, format, mipCount, uploadFlags,
                                   skipMipLevels, usageMode, colorSpace);
    }
    void UploadTextureSubData2D(GfxTextureId texture, const UInt8* srcData, int srcSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override
    {
        m_Textures.UploadTextureSubData2D(texture, srcData, mipLevel, x, y, width, height, format, colorSpace);
    }
    void UploadTextureCube(GfxTextureId texture, const UInt8* srcData, int srcSize, int faceDataSize, int size,
                           int format, int mipCount, UInt32 uploadFlags, int colorSpace) override
    {
        m_Textures.UploadTextureCube(texture, srcData, faceDataSize, size, format, mipCount, uploadFlags, colorSpace);
    }
    void UploadTexture3D(GfxTextureId texture, const UInt8* srcData, int srcSize, int width, int height, int depth,
                         int format, int mipCount, UInt32 uploadFlags) override
    {
        m_Textures.UploadTexture3D(texture, srcData, width, height, depth, format, mipCount, uploadFlags);
    }
    void* GetNativeTexturePointer(GfxTextureId texture) override { return m_Textures.GetTexture(texture); }
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    VBO* CreateVBO() override;
    DynamicVBO& GetDynamicVBO() override;

    // Matrices: the device projection is the engine's with Direct3D's depth range (and the
    // vertical flip while the projection is inverted); per-object matrices derive from them.
    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    void GetWorldViewMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override { return m_Transform.worldMatrix; }
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override { return m_Transform.projectionMatrixOriginal; }
    const float* GetDeviceProjectionMatrix() const override;

    // Programs: shaders bound with the fog variant of the current fog mode, their values through
    // the constant caches, uploaded once per draw by BeforeDrawCall.
    void SetShaders(Prismel::ProgramVariant* const programs[kShaderTypeCount],
                    const Prismel::PropertyValueSheet* props) override
    {
        SetShadersShared(programs, props);
    }
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParamList* const params[kShaderTypeCount],
                              UInt8* const paramsBuffer[kShaderTypeCount]) override;
    bool IsShaderActive(ShaderType type) const override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetMaterialProperties(const MaterialPropertyBlock& block) override { m_MaterialProperties = block; }
    // Nothing while a pixel shader is bound; else the texture factor (and pixel register 4 when
    // combiners run as pixel shaders).
    void SetColor(const float color[4]) override;
    bool IsCombineModeSupported(UInt32) override { return true; }
    // A combiner object (CombinerD3D): a shared ps_1_1 program or texture-stage operations.
    TextureCombinersHandle CreateTextureCombiners(int count, const Prismel::TexStage* stages,
                                                  const Prismel::PropertyValueSheet* props,
                                                  bool hasVertexColorOrLighting, bool usesAddSpecular) override;
    void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override;
    // Binds a combiner object (TextureCombinersD3D9): each stage's texture data and constant
    // colour, the extra units of a previous, longer combiner unbound; its pixel shader with the
    // colours in registers 0.., or its texture-stage operations and the texture factor.
    void SetTextureCombiners(TextureCombinersHandle combiners, const Prismel::PropertyValueSheet* props) override;
    void SetTextureCombinersThreadable(TextureCombinersHandle combiners, const void* texEnvData,
                                       const float* texColors) override;
    // The last set-up of every draw: per-object matrices of the bound programs, the material
    // property block, software vertex processing, then both constant caches uploaded.
    void BeforeDrawCall(bool immediateMode) override;

    // Readback of render target 0: the engine's rectangle (origin bottom-left), bottom row first.
    // Both answer false for a surface format other than the 32- and 16-bit RGB ones.
    bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) override;
    // The rectangle must lie inside the target ("Trying to read pixel out of bounds" otherwise);
    // only ARGB32 and RGB24 images are filled, a destination reaching past the image is cut.
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;

    // Immediate mode: vertices collected on the CPU, drawn from memory at ImmediateEnd.
    void ImmediateBegin(GfxPrimitiveType type) override { m_Immediate.Begin(type); }
    void ImmediateVertex(float x, float y, float z) override { m_Immediate.Vertex(*this, x, y, z); }
    void ImmediateNormal(float x, float y, float z) override { m_Immediate.Normal(x, y, z); }
    void ImmediateColor(float r, float g, float b, float a) override { m_Immediate.Color(r, g, b, a); }
    void ImmediateTexCoordAll(float s, float t, float r) override { m_Immediate.TexCoordAll(s, t, r); }
    void ImmediateTexCoord(int unit, float s, float t, float r) override { m_Immediate.TexCoord(unit, s, t, r); }
    void ImmediateEnd() override { m_Immediate.End(*this); }

    // Timer queries: time stamps chained across frames (a frame's queries only with hasTimerQuery).
    GfxTimerQuery* CreateTimerQuery() override;
    void DeleteTimerQuery(GfxTimerQuery* query) override;
    void BeginTimerQueries() override;
    void EndTimerQueries() override;
    TimerQuerySetD3D9& GetTimerQueries() { return m_TimerQueries; }

    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override { return !m_DeviceLost; }
    bool HandleInvalidState() override;
    void ResetDynamicResources() override;
    int IsRenderingThreaded() const override { return 0; }

    // Render surfaces (RenderTextureD3D): no 3D surfaces, so a colour surface's volume depth and a
    // depth surface's dimension are not used.
    RenderSurfaceRef CreateRenderColorSurface(GfxTextureId textureID, int width, int height, int depth, int dim,
                                              int format, UInt32 createFlags) override;
    RenderSurfaceRef CreateRenderDepthSurface(GfxTextureId textureID, int width, int height, int dim, int depthFormat,
                                              UInt32 createFlags) override;
    void DestroyRenderSurface(RenderSurfaceRef& rs) override;
    void SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                          int cubeFace) override;
    // The driver's depth resolve: one point drawn with the depth texture on sampler 0 between the
    // point sizes 0 and the resolve value.
    void ResolveDepthIntoTexture(RenderSurfaceRef colorHandle, RenderSurfaceRef depthHandle) override;
    // Copies the engine's rectangle of render target 0 into level 0 of the colour surface's texture.
    void GrabIntoRenderTexture(RenderSurfaceRef rs, RenderSurfaceRef rd, int x, int y, int width,
                               int height) override;
    RenderSurfaceRef GetActiveRenderColorSurface(int index) override;
    RenderSurfaceRef GetActiveRenderDepthSurface() override;
    void GetRenderSurfaceSize(RenderSurfaceRef rs, int* outWidth, int* outHeight) override;

    // A name that does not fit 100 wide characters with its terminator opens an empty marker.
    void BeginProfileEvent(const char* name) override;
    void EndProfileEvent() override;

    int GetCurrentTargetWidth() const override { return m_CurrentTargetWidth; }
    int GetCurrentTargetHeight() const override { return m_CurrentTargetHeight; }
    void SetCurrentTargetSize(int width, int height) override;
    void SetCurrentWindowSize(int width, int height) override;
    int GetWindowWidth() const { return m_WindowWidth; }
    int GetWindowHeight() const { return m_WindowHeight; }
    void* GetNativeGfxDevice() override;

    bool IsDeviceLost() const { return m_DeviceLost; }
    void SetDeviceLost(bool lost) { m_DeviceLost = lost; }

    // Recomputes the cull table and re-sends the applied cull mode when its value changed.
    void ApplyCullMode();
    // Takes the texture off every pixel and vertex sampler that holds it.
    void UnbindTextureEverywhere(GfxTextureId texture);
    const DeviceStateD3D9& GetState() const { return m_State; }
    TexturesD3D9& GetTextures() { return m_Textures; }
    VertexDeclarationCacheD3D9& GetVertexDeclarations() { return m_VertexDecls; }
    D3D9ShaderConstantCache& GetVertexShaderConstantCache() { return m_VertexConstants; }
    D3D9ShaderConstantCache& GetPixelShaderConstantCache() { return m_PixelConstants; }
    // Deletes the dynamic buffer (a default-pool resource) before a reset; made again on next use.
    void DeleteDynamicVBO();

private:
    // Step of BeforeDrawCall: the pending block's values into the bound programs' registers.
    void UploadMaterialProperties();
    void InitializeLights();
    // Units below 8 raise the key's unit count to unit + 1.
    void RaiseFixedFunctionUnitCount(int unit);

    DeviceStateD3D9 m_State;
    GfxStateObjectMap<GfxBlendState, DeviceBlendStateD3D9> m_BlendStates;
    GfxStateObjectMap<GfxDepthState, DeviceDepthStateD3D9> m_DepthStates;
    GfxStateObjectMap<GfxStencilState, DeviceStencilStateD3D9> m_StencilStates;
    GfxStateObjectMap<GfxRasterState, DeviceRasterStateD3D9> m_RasterStates;
    const DeviceBlendStateD3D9* m_CurrBlendState = nullptr;
    const DeviceDepthStateD3D9* m_CurrDepthState = nullptr;
    const DeviceStencilStateD3D9* m_CurrStencilState = nullptr;
    const DeviceRasterStateD3D9* m_CurrRasterState = nullptr;
    TexturesD3D9 m_Textures;
    VertexDeclarationCacheD3D9 m_VertexDecls;
    D3D9ShaderConstantCache m_VertexConstants{true};
    D3D9ShaderConstantCache m_PixelConstants{false};
    DynamicD3D9VBO* m_DynamicD3D9VBO = nullptr;
    TimerQuerySetD3D9 m_TimerQueries;
    ImmediateModeD3D9 m_Immediate;
    TransformState m_Transform;
    MaterialPropertyBlock m_MaterialProperties;
    const GpuProgramParamList* m_StageParams[kShaderTypeCount] = {};
    FixedFunctionStateD3D9 m_FixedFunctionKey;
    FixedFunctionDataD3D9 m_FixedFunction;
    // What the fixed-function set-up last sent; its cache part is reset when a vertex shader is
    // bound or the kind of set-up changes.
    FixedFunctionAppliedD3D9 m_FixedFunctionApplied;
    FixedFunctionVertexShadersD3D9 m_FixedFunctionShaders;

    bool m_DeviceLost = false;
    int m_CurrentTargetWidth = 0, m_CurrentTargetHeight = 0;
    int m_WindowWidth = 0, m_WindowHeight = 0;
};
