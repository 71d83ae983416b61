#pragma once
// The Direct3D 11 device object: construction and destruction, presenting, markers, target
// sizes, timer queries, the state objects with their lazily built API states, the constant-buffer
// set, matrices, lights, material, fog, viewport and scissor, clears, texture bookkeeping, the
// fixed-function state record, vertex and index buffers and the per-draw set-up. Operations the
// backend does not implement yet answer as the null device.
#include <map>
#include "Platform/D3D11/D3D11Interfaces.h"
#include "Runtime/GfxDevice/GfxStateObjectMap.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TransformState.h"
#include "Runtime/GfxDevice/d3d11/D3D11ComputeBufferMap.h"
#include "Runtime/GfxDevice/d3d11/D3D11ConstantBufferSet.h"
#include "Runtime/GfxDevice/d3d11/D3D11HandleTable.h"
#include "Runtime/GfxDevice/d3d11/D3D11StageProgram.h"
#include "Runtime/GfxDevice/d3d11/FixedFunctionStateD3D11.h"
#include "Runtime/GfxDevice/d3d11/ImmediateModeD3D11.h"
#include "Runtime/GfxDevice/d3d11/TimerQueryD3D11.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

class D3D11FixedFunctionProgram;
class DynamicD3D11VBO;
class D3D11ComputeTextures;
class ShaderChannelBindings;
class TexturesD3D11;
struct D3D11ColorSurface;

// One texture of the resolve cache: its key (size, render-texture format, sRGB), the texture and
// view it owns and its last use.
struct D3D11ResolveEntry
{
    int width, height, format;
    bool sRGB;
    ID3D11Texture2D* texture;
    ID3D11ShaderResourceView* shaderView;
    UInt32 lastUse;
};

// The texture store's binding half as the device reaches it: binds the texture (and its sampler
// at a slot of 0 or more) on the stage; false when it cannot.
class D3D11TextureBinder
{
public:
    virtual ~D3D11TextureBinder() {}
    virtual bool SetTexture(ShaderType stage, int unit, int samplerSlot, GfxTextureId texture, float bias) = 0;
    // Every bound sampler forgotten (InvalidateState).
    virtual void ForgetSamplers() = 0;
};

// The engine's blend object: the descriptor, then the API state made from it (null when its
// creation failed: binding it binds the API default).
struct D3D11BlendStateObject : GfxBlendStateObject
{
    ID3D11BlendState* apiState = nullptr;
};
struct D3D11DepthStateObject : GfxDepthStateObject {};
struct D3D11StencilStateObject : GfxStencilStateObject {};
struct D3D11RasterStateObject : GfxRasterStateObject {};

// The rasterizer key: raster descriptor, winding and flags, zero-filled and compared bytewise.
struct D3D11RasterizerKey
{
    UInt8 bytes[16];
};
// The depth-stencil key: depth descriptor (or zeros), then stencil descriptor (or zeros).
struct D3D11DepthStencilKey
{
    UInt8 bytes[44];
};

// The order of fixed-function records (one generated shader pair per distinct record): lighting,
// separate specular, light count, stage count, texture-coordinate sources, the three masks, the
// alpha test, the combiners of the stages below the stage count, vertex colour, colour material,
// fog mode.
bool operator<(const D3D11FixedFunctionState& a, const D3D11FixedFunctionState& b);

// A combiner object: the caller's stage records and their count.
struct D3D11TextureCombiners
{
    const Prismel::TexStage* stages;
    int stageCount;
};

class D3D11GfxDevice : public NullGfxDevice
{
public:
    // Made after InitializeD3D11; adds the fog-patch constant buffer.
    D3D11GfxDevice();
    // Tells the plug-ins first, then releases every API object and ends the context.
    ~D3D11GfxDevice() override;

    void InvalidateState() override;
    // With the viewport covering the target, clears the bound views; else draws the quad.
    void Clear(UInt32 clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    bool GetInvertProjectionMatrix() const override { return m_InvertProjection; }

    // State objects: one per distinct descriptor, alive until the device goes.
    GfxBlendStateObject* CreateBlendState(const GfxBlendState& state) override;
    GfxDepthStateObject* CreateDepthState(const GfxDepthState& state) override;
    GfxStencilStateObject* CreateStencilState(const GfxStencilState& state) override;
    GfxRasterStateObject* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const GfxBlendStateObject* state, float alphaRef) override;
    void SetRasterState(const GfxRasterStateObject* state) override;
    void SetDepthState(const GfxDepthStateObject* state) override;
    void SetStencilState(const GfxStencilStateObject* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetInvertCulling(bool invert) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetNormalizationBackface(int mode, bool backface) override;
    // Before each draw, in this order: the depth-stencil state, then the rasterizer state of the
    // bound objects and flags, each made once per distinct key.
    void ApplyDepthStencilState();
    void ApplyRasterizerState();

    // Matrices: the device projection is the engine's converted for Direct3D (inverted while the
    // projection is).
    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    void GetWorldViewMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override { return m_Transform.worldMatrix; }
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override { return m_Transform.projectionMatrixOriginal; }
    const float* GetDeviceProjectionMatrix() const override;

    // Fixed-function values as built-in vectors and the state record.
    void SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
    void DisableLights(int startLight) override;
    // Indices at or above the maximum lights write nothing.
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override { m_FogParams = fog; }
    void DisableFog() override;
    void SetTextureTransform(int unit, int dim, int texGen, bool identity, const float matrix[16]) override;
    TextureCombinersHandle CreateTextureCombiners(int count, const Prismel::TexStage* stages,
                                                  const Prismel::PropertyValueSheet* props,
                                                  bool hasVertexColorOrLighting, bool usesAddSpecular) override;
    void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, const Prismel::PropertyValueSheet* props) override;
    void SetTextureCombinersThreadable(TextureCombinersHandle combiners, const void* texEnvData,
                                       const float* texColors) override;
    bool IsCombineModeSupported(UInt32) override { return true; }
    // The units' texture-coordinate sources (without a vertex program) and the vertex-colour flag
    // from a draw's channel bindings.
    void UpdateFixedFunctionChannels(const ShaderChannelBindings& channels);

    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outValues[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    void GetScissorRect(int outValues[4]) const override;

    // Textures reach the store only when the unit or the sampler slot does not hold them already.
    void SetTexture(ShaderType shaderType, int unit, int samplerUnit, GfxTextureId texture, int dim,
                    float bias) override;
    // Takes the texture off every stage and unit that holds it.
    void UnbindTextureEverywhere(GfxTextureId texture);
    void SetTextureBinder(D3D11TextureBinder* binder) { m_TextureBinder = binder; }

    // The texture store (GfxDeviceD3D11Textures.cpp): uploads, deletion and parameters first take
    // the texture off every stage (rectangle uploads do not).
    TexturesD3D11& GetTextures() { return *m_TextureStore; }
    void SetTextureParams(GfxTextureId texture, int texDim, int filter, int wrap, int anisoLevel, bool hasMipMap,
                          int colorSpace) override;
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
    void* GetNativeTexturePointer(GfxTextureId id) override;

    // Render surfaces (GfxDeviceD3D11Textures.cpp).
    RenderSurfaceRef CreateRenderColorSurface(GfxTextureId textureID, int width, int height, int depth, int dim,
                                              int format, UInt32 createFlags) override;
    RenderSurfaceRef CreateRenderDepthSurface(GfxTextureId textureID, int width, int height, int dim, int depthFormat,
                                              UInt32 createFlags) override;
    void DestroyRenderSurface(RenderSurfaceRef& rs) override;
    void ResolveDepthIntoTexture(RenderSurfaceRef colorHandle, RenderSurfaceRef depthHandle) override;
    RenderSurfaceRef GetActiveRenderColorSurface(int index) override;
    RenderSurfaceRef GetActiveRenderDepthSurface() override;
    void GetRenderSurfaceSize(RenderSurfaceRef rs, int* outWidth, int* outHeight) override;
    // Slots 0-3; another index is refused with an error.
    void SetRandomWriteTargetTexture(int index, RenderSurfaceRef rs) override;
    void SetRandomWriteTargetBuffer(int index, UInt32 bufferHandle) override;
    void ClearRandomWriteTargets() override;

    // Copies out of the current target (GfxDeviceD3D11Readback.cpp): a rectangle outside the
    // target answers false; image destinations are clipped to the image.
    bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceRef rs, RenderSurfaceRef rd, int x, int y, int width, int height) override;
    // The cached resolve texture of the key, made (evicting the least recently used of 8) when new.
    const D3D11ResolveEntry* GetResolveTexture(int width, int height, int format, bool sRGB);
    // A quad over the viewport sampling the view on fragment unit 0 with the point/clamp sampler.
    void DrawTextureQuadD3D11(float uLeft, float vBottom, float uRight, float vTop, float z,
                              ID3D11ShaderResourceView* view);

    // Programs: the stages' programs of the last call; the fixed-function path is taken while the
    // vertex or the pixel slot is empty.
    void SetShaders(Prismel::ProgramVariant* const programs[kShaderTypeCount],
                    const Prismel::PropertyValueSheet* props) override
    {
        SetShadersShared(programs, props);
    }
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParamList* const params[kShaderTypeCount],
                              UInt8* const paramsBuffer[kShaderTypeCount]) override;
    bool IsShaderActive(ShaderType type) const override;
    // Frees a program made for this device; a stage still holding it, and the API shaders bound,
    // are cleared (the next draw binds its shaders again).
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetMaterialProperties(const MaterialPropertyBlock& block) override { m_MaterialProperties = block; }
    // The last set-up of every draw: states, matrices, fog, shaders, per-object matrices, material
    // properties, then the constant buffers uploaded and bound.
    void BeforeDrawCall(bool immediateMode) override;

    VBO* CreateVBO() override;
    DynamicVBO& GetDynamicVBO() override;

    // Immediate mode: vertices collected on the CPU, drawn from the immediate ring at ImmediateEnd.
    void ImmediateBegin(GfxPrimitiveType type) override { m_Immediate.Begin(type); }
    void ImmediateVertex(float x, float y, float z) override { m_Immediate.Vertex(*this, x, y, z); }
    void ImmediateNormal(float x, float y, float z) override { m_Immediate.Normal(x, y, z); }
    void ImmediateColor(float r, float g, float b, float a) override { m_Immediate.Color(r, g, b, a); }
    void ImmediateTexCoordAll(float s, float t, float r) override { m_Immediate.TexCoordAll(s, t, r); }
    void ImmediateTexCoord(int unit, float s, float t, float r) override { m_Immediate.TexCoord(unit, s, t, r); }
    void ImmediateEnd() override { m_Immediate.End(*this); }
    ImmediateModeD3D11& GetImmediate() { return m_Immediate; }
    // An immediate batch's fixed-function inputs: its colour flag, and unit i reading texture
    // coordinate i where no coordinate generation is set (without a vertex program).
    void SetImmediateChannels(bool hasColor);

    void SetConstantBufferInfo(int id, int size) override { m_ConstantBuffers.AddBuffer(id, size); }
    D3D11ConstantBufferSet& GetConstantBuffers() { return m_ConstantBuffers; }
    const D3D11FixedFunctionState& GetFixedFunctionState() const { return m_FixedFunctionState; }
    // The generated shader pair of a record, made on first use and kept until the device goes.
    D3D11FixedFunctionProgram& GetFixedFunctionProgram(const D3D11FixedFunctionState& state);
    size_t GetFixedFunctionProgramCount() const { return m_FixedFunctionPrograms.size(); }

    // Binds the colour and depth records (none: the back buffer); the target takes the window's size.
    void SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                          int cubeFace) override;

    void PresentFrame() override;
    bool IsValidState() override { return true; }
    int IsRenderingThreaded() const override { return 0; }
    void* GetNativeGfxDevice() override;
    // Without the debugger-event entries these do nothing; a name that does not fit 100 wide
    // characters opens an empty marker.
    void BeginProfileEvent(const char* name) override;
    void EndProfileEvent() override;
    int GetCurrentTargetWidth() const override { return m_TargetWidth; }
    int GetCurrentTargetHeight() const override { return m_TargetHeight; }
    void SetCurrentTargetSize(int width, int height) override;
    void SetCurrentWindowSize(int width, int height) override;
    int GetWindowWidth() const { return m_WindowWidth; }
    int GetWindowHeight() const { return m_WindowHeight; }

    // Timer queries: time stamps chained across frames (a frame's queries only with hasTimerQuery).
    GfxTimerQuery* CreateTimerQuery() override;
    void DeleteTimerQuery(GfxTimerQuery* query) override;
    void BeginTimerQueries() override;
    void EndTimerQueries() override;
    TimerQuerySetD3D11& GetTimerQueries() { return m_TimerQueries; }

    // Compute (GfxDeviceD3D11Compute.cpp): programs and their constant buffers under 32-bit
    // handles, compute buffers in the compute-buffer map, binds, dispatch and procedural draws.
    UInt32 CreateComputeProgram(const UInt8* code, size_t codeSize) override;
    void DestroyComputeProgram(UInt32& programHandle) override;
    void CreateComputeConstantBuffers(unsigned count, const UInt32* sizes, UInt32* outCBs) override;
    void DestroyComputeConstantBuffers(unsigned count, UInt32* cbs) override;
    // A count x stride that does not fit 32 bits is refused with an error and makes no record.
    void CreateComputeBuffer(UInt32 bufferHandle, size_t count, size_t stride, UInt32 flags) override;
    void DestroyComputeBuffer(UInt32 bufferHandle) override;
    // Both move at most the buffer's byte width.
    void SetComputeBufferData(UInt32 bufferHandle, const void* data, int size) override;
    void GetComputeBufferData(UInt32 bufferHandle, void* dest, int destSize) override;
    void CopyComputeBufferCount(UInt32 srcBuffer, UInt32 dstBuffer, UInt32 dstOffset) override;
    void UpdateComputeConstantBuffers(unsigned count, const UInt32* cbs, UInt32 cbDirty, size_t dataSize,
                                      const UInt8* data, const UInt32* cbSizes, const UInt32* cbOffsets,
                                      const int* bindPoints) override;
    // Outputs: buffer handles, texture IDs and bind words (bit 31 marks a texture output).
    void UpdateComputeResources(unsigned texCount, const GfxTextureId* textures, const int* texBindPoints,
                                unsigned samplerCount, const unsigned* samplers, unsigned inBufferCount,
                                const UInt32* inBuffers, const int* inBufferBindPoints, unsigned outputCount,
                                const UInt32* outBuffers, const int* outTextures, const UInt32* outBindWords) override;
    void DispatchComputeProgram(UInt32 programHandle, unsigned threadsX, unsigned threadsY, unsigned threadsZ) override;
    void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawProceduralIndirect(GfxPrimitiveType topology, UInt32 bufferHandle, UInt32 argsOffset) override;
    // Binds the buffer's shader view (null without record) at the slot of stage 1-5 and forgets
    // the texture remembered there.
    void SetComputeBufferOnStage(ShaderType stage, int slot, UInt32 bufferHandle);
    const D3D11ComputeBufferMap& GetComputeBuffers() const { return m_ComputeBuffers; }
    ID3D11ComputeShader* FindComputeProgram(UInt32 handle) const { return m_ComputePrograms.Find(handle); }
    ID3D11Buffer* FindComputeConstantBuffer(UInt32 handle) const { return m_ComputeConstantBuffers.Find(handle); }
    // Textures of kernels come from this (tests) or, when null, from the texture store.
    void SetComputeTextures(D3D11ComputeTextures* textures) { m_ComputeTextures = textures; }
    // The random-write view of a compute buffer of the current device (null when none): the
    // random-write targets' lookup.
    static ID3D11View* FindComputeBufferRandomWriteView(UInt32 handle);

    // Tests: how many API states the caches hold.
    size_t GetRasterizerStateCount() const { return m_RasterizerStates.size(); }
    size_t GetDepthStencilStateCount() const { return m_DepthStencilStates.size(); }
    // The key the bound objects and flags give now.
    D3D11RasterizerKey MakeRasterizerKey() const;
    D3D11DepthStencilKey MakeDepthStencilKey() const;

private:
    template <class Key>
    struct KeyBytesLess
    {
        bool operator()(const Key& a, const Key& b) const { return std::memcmp(a.bytes, b.bytes, sizeof(a.bytes)) < 0; }
    };

    // A procedural draw's set-up: no vertex buffer, the per-draw set-up, no input layout, the
    // topology; false when the topology cannot be drawn.
    bool PrepareProceduralDraw(GfxPrimitiveType topology, ID3D11DeviceContext* context);
    // Binds the views of the requested sRGB mode when the targets have the other.
    void ApplySRGBWrite();
    // BeforeDrawCall's steps: the shaders of the bound programs, the per-object matrices and
    // the material properties.
    void ChooseProgramShaders(ID3D11DeviceChild* shaders[kShaderTypeCount]);
    void WritePerObjectMatrices();
    void WriteMaterialProperties();
    // The fixed-function path of BeforeDrawCall: the record's pair and its constants.
    void ApplyFixedFunctionPath(ID3D11DeviceChild* shaders[kShaderTypeCount]);

    ImmediateModeD3D11 m_Immediate;
    TransformState m_Transform;
    D3D11ConstantBufferSet m_ConstantBuffers;
    DynamicD3D11VBO* m_DynamicVBO = nullptr;
    TimerQuerySetD3D11 m_TimerQueries;
    D3D11FixedFunctionState m_FixedFunctionState;
    GfxStateObjectMap<GfxBlendState, D3D11BlendStateObject> m_BlendStates;
    GfxStateObjectMap<GfxDepthState, D3D11DepthStateObject> m_DepthStates;
    GfxStateObjectMap<GfxStencilState, D3D11StencilStateObject> m_StencilStates;
    GfxStateObjectMap<GfxRasterState, D3D11RasterStateObject> m_RasterStates;
    std::map<D3D11RasterizerKey, ID3D11RasterizerState*, KeyBytesLess<D3D11RasterizerKey>,
             stl_allocator<std::pair<const D3D11RasterizerKey, ID3D11RasterizerState*>, kMemGfxDeviceId> >
        m_RasterizerStates;
    std::map<D3D11DepthStencilKey, ID3D11DepthStencilState*, KeyBytesLess<D3D11DepthStencilKey>,
             stl_allocator<std::pair<const D3D11DepthStencilKey, ID3D11DepthStencilState*>, kMemGfxDeviceId> >
        m_DepthStencilStates;
    const D3D11BlendStateObject* m_BlendState = nullptr;
    const D3D11RasterStateObject* m_RasterState = nullptr;
    const D3D11DepthStateObject* m_DepthState = nullptr;
    const D3D11StencilStateObject* m_StencilState = nullptr;
    ID3D11RasterizerState* m_APIRasterizerState = nullptr;
    ID3D11DepthStencilState* m_APIDepthStencilState = nullptr;
    int m_StencilRef = 0;
    int m_AppliedStencilRef = -1;
    bool m_InvertProjection = false;
    bool m_BackfaceFlip = false;
    bool m_InvertCulling = false;
    bool m_Wireframe = false;
    bool m_ScissorEnabled = false;
    bool m_SRGBWrite = false;
    bool m_AppliedSRGBWrite = false;
    int m_Viewport[4] = {};
    int m_ScissorRect[4] = {};
    int m_TargetWidth = 0, m_TargetHeight = 0;
    int m_WindowWidth = 0, m_WindowHeight = 0;
    enum { kTextureUnits = 16 };
    GfxTextureId m_BoundTextures[kShaderTypeCount][kTextureUnits];
    GfxTextureId m_SamplerTextures[kShaderTypeCount][kTextureUnits];
    D3D11TextureBinder* m_TextureBinder = nullptr;
    TexturesD3D11* m_TextureStore = nullptr;
    enum { kResolveCacheSize = 8 };
    D3D11ResolveEntry m_ResolveCache[kResolveCacheSize] = {};
    UInt32 m_ResolveUse = 0;
    GpuProgram* m_Programs[kShaderTypeCount] = {};
    const GpuProgramParamList* m_ProgramParams[kShaderTypeCount] = {};
    ID3D11DeviceChild* m_BoundShaders[kShaderTypeCount] = {};
    MaterialPropertyBlock m_MaterialProperties;
    std::map<D3D11FixedFunctionState, D3D11FixedFunctionProgram*, std::less<D3D11FixedFunctionState>,
             stl_allocator<std::pair<const D3D11FixedFunctionState, D3D11FixedFunctionProgram*>, kMemGfxDeviceId> >
        m_FixedFunctionPrograms;
    // The buffer of the per-object matrices of the fixed-function pair in use (-1 with programs).
    int m_FixedFunctionVertexBuffer = -1;
    D3D11ComputeBufferMap m_ComputeBuffers;
    D3D11HandleTable<ID3D11ComputeShader> m_ComputePrograms;
    D3D11HandleTable<ID3D11Buffer> m_ComputeConstantBuffers;
    D3D11ComputeTextures* m_ComputeTextures = nullptr;
};

// The Direct3D 11 device object alive now (one per process), or null; kept by the context, whose
// back-buffer steps reach the device's timer queries.
D3D11GfxDevice* GetCurrentD3D11GfxDevice();
void SetCurrentD3D11GfxDevice(D3D11GfxDevice* device);
