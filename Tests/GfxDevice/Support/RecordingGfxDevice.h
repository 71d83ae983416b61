#pragma once
// Test support: a device that records every call with its arguments as one text
// line ("SetViewport(0, 0, 640, 480)"), keeps the matrices and viewport it is
// given, and caches state objects by descriptor bytes like a real backend.
// Rendering tests compare the recorded lines with what they expect.
#include <map>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateObjectMap.h"
#include "Runtime/GfxDevice/ImmediateModeBatch.h"
#include "Runtime/GfxDevice/null/NullDynamicVBO.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

class RecordingGfxDevice : public GfxThreadableDevice
{
public:
    // kind decides the conventions: the OpenGL family uses OpenGL clip space, Direct3D 9 the half-texel offset.
    explicit RecordingGfxDevice(GfxDeviceKind kind = kGfxDeviceKindOpenGL);

    std::vector<std::string> calls;
    void ClearCalls() { calls.clear(); }
    // Calls whose line starts with name followed by "(".
    std::vector<std::string> CallsNamed(const char* name) const;

    // Values of the last SetShadersThreadable: the programs and a copy of each parameter buffer.
    GpuProgram* lastPrograms[kShaderTypeCount] = {};
    std::vector<UInt8> lastParamBuffers[kShaderTypeCount];
    // Every non-empty parameter buffer of any stage, in the order the stages were bound.
    std::vector<std::vector<UInt8>> boundParamBuffers;
    int createShaderParametersCalls = 0;
    // The pixel bytes of the last texture upload (empty when it came without data).
    std::vector<UInt8> lastUploadData;
    bool validState = true;
    // A copy of the last SetMaterialProperties block.
    MaterialPropertyBlock lastMaterialProperties;
    // IsCombineModeSupported refuses this combiner word (every other word is supported).
    UInt32 unsupportedCombiner = 0;
    // Copies of the last SetTextureCombinersThreadable's prepared records and colours.
    std::vector<UInt8> lastTexEnvRecords;
    std::vector<float> lastCombinerColors;

    void InvalidateState() override;
    void ClearCachedStateFlags() override;
    void Clear(UInt32 clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    bool GetInvertProjectionMatrix() const override { return m_InvertProjection; }
    GfxBlendStateObject* CreateBlendState(const GfxBlendState& state) override;
    GfxDepthStateObject* CreateDepthState(const GfxDepthState& state) override;
    GfxStencilStateObject* CreateStencilState(const GfxStencilState& state) override;
    GfxRasterStateObject* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const GfxBlendStateObject* state, float alphaRef) override;
    void SetRasterState(const GfxRasterStateObject* state) override;
    void SetDepthState(const GfxDepthStateObject* state) override;
    void SetStencilState(const GfxStencilStateObject* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetInvertCulling(bool invert) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    void GetWorldViewMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override { return m_World; }
    const float* GetViewMatrix() const override { return m_View; }
    const float* GetProjectionMatrix() const override { return m_Projection; }
    const float* GetDeviceProjectionMatrix() const override;
    void SetNormalizationBackface(int mode, bool backface) override;
    void SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outValues[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    void GetScissorRect(int outValues[4]) const override;
    TextureCombinersHandle CreateTextureCombiners(int count, const Prismel::TexStage* stages,
                                                  const Prismel::PropertyValueSheet* props, bool hasVertexColorOrLighting,
                                                  bool usesAddSpecular) override;
    void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override;
    void SetTextureCombiners(TextureCombinersHandle textureCombiners, const Prismel::PropertyValueSheet* props) override;
    void SetTexture(ShaderType shaderType, int unit, int samplerUnit, GfxTextureId texture, int dim, float bias) override;
    void SetTextureParams(GfxTextureId texture, int texDim, int filter, int wrap, int anisoLevel, bool hasMipMap,
                          int colorSpace) override;
    void SetTextureTransform(int unit, int dim, int texGen, bool identity, const float matrix[16]) override;
    void SetMaterialProperties(const MaterialPropertyBlock& block) override;
    void SetShaders(Prismel::ProgramVariant* const programs[kShaderTypeCount], const Prismel::PropertyValueSheet* props) override;
    bool IsShaderActive(ShaderType type) const override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetConstantBufferInfo(int id, int size) override;
    void DisableLights(int startLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    // Recorded as "BeginProfileEvent(name)" and "EndProfileEvent()".
    void BeginProfileEvent(const char* name) override;
    void EndProfileEvent() override;
    // Null buffers, or RecordingVBOs (which record their uploads) when set.
    bool createRecordingVBOs = false;
    // What those buffers answer when asked whether they draw from the caller's bytes.
    bool recordingVBOsUseSource = false;
    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    // A test may put its own dynamic buffer in place of the null one.
    DynamicVBO* dynamicVBOOverride = nullptr;
    DynamicVBO& GetDynamicVBO() override { return dynamicVBOOverride ? *dynamicVBOOverride : m_DynamicVBO; }
    RenderSurfaceRef CreateRenderColorSurface(GfxTextureId textureID, int width, int height, int depth, int dim,
                                              int format, UInt32 createFlags) override;
    RenderSurfaceRef CreateRenderDepthSurface(GfxTextureId textureID, int width, int height, int dim, int depthFormat,
                                              UInt32 createFlags) override;
    void DestroyRenderSurface(RenderSurfaceRef& rs) override;
    void DiscardContents(RenderSurfaceRef& rs) override;
    void SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle, int cubeFace) override;
    RenderSurfaceRef GetActiveRenderColorSurface(int index) override;
    RenderSurfaceRef GetActiveRenderDepthSurface() override;
    void GetRenderSurfaceSize(RenderSurfaceRef rs, int* outWidth, int* outHeight) override;
    void SetSurfaceFlags(RenderSurfaceRef surf, UInt32 flags, UInt32 keepFlags) override;
    void UploadTexture2D(GfxTextureId texture, int dimension, const UInt8* srcData, int srcSize, int width, int height,
                         int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int usageMode,
                         int colorSpace) override;
    void UploadTextureSubData2D(GfxTextureId texture, const UInt8* srcData, int srcSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(GfxTextureId texture, const UInt8* srcData, int srcSize, int faceDataSize, int size,
                           int format, int mipCount, UInt32 uploadFlags, int colorSpace) override;
    void UploadTexture3D(GfxTextureId texture, const UInt8* srcData, int srcSize, int width, int height, int depth,
                         int format, int mipCount, UInt32 uploadFlags) override;
    void DeleteTexture(GfxTextureId texture) override;
    int IsRenderingThreaded() const override { return 0; }
    void WaitOnCPUFence(UInt32 fence) override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    void FinishRendering() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType type) override;
    void ImmediateEnd() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceRef rs, RenderSurfaceRef rd, int x, int y, int width, int height) override;
    void BeforeDrawCall(bool immediateMode) override;
    void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawProceduralIndirect(GfxPrimitiveType topology, UInt32 bufferHandle, UInt32 argsOffset) override;
    bool IsPositionRequiredForTexGen() const override { return false; }
    bool IsPositionRequiredForTexGen(int) const override { return false; }
    bool IsNormalRequiredForTexGen() const override { return false; }
    bool IsNormalRequiredForTexGen(int) const override { return false; }
    GfxTimerQuery* CreateTimerQuery() override;
    void DeleteTimerQuery(GfxTimerQuery* query) override;
    void BeginTimerQueries() override;
    void EndTimerQueries() override;

    // Compute buffers live in memory under their handles, with a hidden counter each (0 unless a
    // test sets initialComputeCounter); the compute operations are listed in computeCalls, apart from calls.
    // A buffer stores only the bytes written so far (the rest reads as zero), so a test may create
    // buffers of any size the engine accepts without the device filling gigabytes.
    struct ComputeBufferBytes
    {
        size_t size = 0;
        std::vector<UInt8> written;
    };
    std::map<UInt32, ComputeBufferBytes> computeBuffers;
    std::map<UInt32, UInt32> computeCounters;
    UInt32 initialComputeCounter = 0;
    std::vector<std::string> computeCalls;
    // The constant bytes of the last UpdateComputeConstantBuffers.
    std::vector<UInt8> lastComputeConstants;
    void CreateComputeBuffer(UInt32 bufferHandle, size_t count, size_t stride, UInt32 flags) override;
    void DestroyComputeBuffer(UInt32 bufferHandle) override;
    void SetComputeBufferData(UInt32 bufferHandle, const void* data, int size) override;
    void GetComputeBufferData(UInt32 bufferHandle, void* dest, int destSize) override;
    void CopyComputeBufferCount(UInt32 srcBuffer, UInt32 dstBuffer, UInt32 dstOffset) override;
    void UpdateComputeConstantBuffers(unsigned count, const UInt32* cbs, UInt32 cbDirty, size_t dataSize,
                                      const UInt8* data, const UInt32* cbSizes, const UInt32* cbOffsets,
                                      const int* bindPoints) override;
    void UpdateComputeResources(unsigned texCount, const GfxTextureId* textures, const int* texBindPoints,
                                unsigned samplerCount, const unsigned* samplers, unsigned inBufferCount,
                                const UInt32* inBuffers, const int* inBufferBindPoints, unsigned outBufferCount,
                                const UInt32* outBuffers, const int* outBufferBindPoints,
                                const UInt32* outBufferCounterFlags) override;
    void DispatchComputeProgram(UInt32 programHandle, unsigned threadsX, unsigned threadsY, unsigned threadsZ) override;

    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParamList* const params[kShaderTypeCount],
                              UInt8* const paramsBuffer[kShaderTypeCount]) override;
    GpuProgramParamList* CreateShaderParameters(Prismel::ProgramVariant* program, int fogMode) override;
    bool IsCombineModeSupported(UInt32 combiner) override { return combiner != unsupportedCombiner; }
    void SetTextureCombinersThreadable(TextureCombinersHandle textureCombiners, const void* texEnvData,
                                       const float* texColors) override;

private:
    template<class... Args> void Record(const char* name, const Args&... args);

    float m_World[16], m_View[16], m_Projection[16];
    mutable float m_DeviceProjection[16];
    int m_Viewport[4] = { 0, 0, 0, 0 };
    int m_Scissor[4] = { 0, 0, 0, 0 };
    bool m_ScissorEnabled = false;
    int m_CombinerCount = 0;  // of the last CreateTextureCombiners
    bool m_InvertProjection = false;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    // The targets of the last SetRenderTargets (a destroyed one is forgotten).
    RenderSurfaceRef m_ActiveColor = nullptr;
    RenderSurfaceRef m_ActiveDepth = nullptr;
    GfxStateObjectMap<GfxBlendState, GfxBlendStateObject> m_BlendStates;
    GfxStateObjectMap<GfxDepthState, GfxDepthStateObject> m_DepthStates;
    GfxStateObjectMap<GfxStencilState, GfxStencilStateObject> m_StencilStates;
    GfxStateObjectMap<GfxRasterState, GfxRasterStateObject> m_RasterStates;
    NullDynamicVBO m_DynamicVBO;
    ImmediateModeBatch m_Immediate;
};
