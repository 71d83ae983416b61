#pragma once
// GfxDevice: the abstract graphics device every drawing operation goes through,
// the base state every device holds, and the process-wide device registry.
//
// Index: base state and helpers / virtual operations (in dispatch order; the
// threaded client and every backend use this order) / registry functions.
//
// Matrices are 16 floats, column-major; colours are four floats. No operation
// throws: creation returns null, unsupported requests are skipped.
#include "Runtime/GfxDevice/BuiltinShaderParamIndices.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDeviceRecords.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxFrameStatistics.h"

class RenderTexture;
class MaterialPropertyBlock;
class ImageReference;
class GfxTimerQuery;
class GfxDisplayList;
class GpuProgram;
class GpuProgramParamList;
class DynamicVBO;
class VBO;
class ShaderChannelBindings;
struct VertexBufferData;
struct SkinningJobData;
struct GpuProgramCreationOutput;
namespace Prismel
{
class PropertyValueSheet;
class FloatProperty;
class VectorProperty;
class ProgramVariant;
struct TexStage;
}

// What a batch drew: primitives (by topology) and vertices.
struct GfxBatchResult
{
    int primitives;
    int vertices;
};

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();

    virtual void InvalidateState() = 0;
    virtual void SetMaxBufferedFrames(int frames) { m_MaxBufferedFrames = frames; }
    virtual void Clear(UInt32 clearFlags, const float color[4], float depth, int stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool enable) = 0;
    virtual bool GetInvertProjectionMatrix() const = 0;

    virtual GfxBlendStateObject* CreateBlendState(const GfxBlendState& state) = 0;
    virtual GfxDepthStateObject* CreateDepthState(const GfxDepthState& state) = 0;
    virtual GfxStencilStateObject* CreateStencilState(const GfxStencilState& state) = 0;
    virtual GfxRasterStateObject* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const GfxBlendStateObject* state, float alphaRef) = 0;
    // Evaluates the alpha reference against the sheet and calls SetBlendState.
    virtual void SetBlendStateWithProperty(const GfxBlendStateObject* state, const Prismel::FloatProperty& alphaRef,
                                           const Prismel::PropertyValueSheet* props);
    virtual void SetRasterState(const GfxRasterStateObject* state) = 0;
    virtual void SetDepthState(const GfxDepthStateObject* state) = 0;
    virtual void SetStencilState(const GfxStencilStateObject* state, int stencilRef) = 0;
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetInvertCulling(bool invert) = 0;
    virtual void SetWireframe(bool wire) = 0;
    virtual bool GetWireframe() const = 0;

    // SetWorldMatrix, then SetNormalizationBackface(type & 3, type bit 2).
    virtual void SetWorldMatrixAndType(const float matrix[16], int transformType);
    virtual void SetWorldMatrix(const float matrix[16]) = 0;
    virtual void SetViewMatrix(const float matrix[16]) = 0;
    virtual void SetProjectionMatrix(const float matrix[16]) = 0;
    virtual void GetWorldViewMatrix(float outMatrix[16]) const = 0;
    virtual const float* GetWorldMatrix() const = 0;
    virtual const float* GetViewMatrix() const = 0;
    virtual const float* GetProjectionMatrix() const = 0;
    virtual const float* GetDeviceProjectionMatrix() const = 0;
    // Stores (0, 0, 0, scale) into "vorna_Scale".
    virtual void SetInverseScale(float invScale);
    virtual void SetNormalizationBackface(int mode, bool backface) = 0;
    virtual void SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial) = 0;
    virtual void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                             const float emissive[4], float shininess) = 0;
    virtual void SetMaterialFromProperties(const Prismel::VectorProperty& ambient, const Prismel::VectorProperty& diffuse,
                                           const Prismel::VectorProperty& specular, const Prismel::VectorProperty& emissive,
                                           const Prismel::FloatProperty& shininess, const Prismel::PropertyValueSheet* props);
    virtual void SetColor(const float color[4]) = 0;
    virtual void SetColorFromProperty(const Prismel::VectorProperty& color, const Prismel::PropertyValueSheet* props);
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void GetViewport(int outValues[4]) const = 0;
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual void GetScissorRect(int outValues[4]) const = 0;

    virtual TextureCombinersHandle CreateTextureCombiners(int count, const Prismel::TexStage* stages,
                                                          const Prismel::PropertyValueSheet* props,
                                                          bool hasVertexColorOrLighting, bool usesAddSpecular) = 0;
    virtual void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) = 0;
    virtual void SetTextureCombiners(TextureCombinersHandle textureCombiners, const Prismel::PropertyValueSheet* props) = 0;
    virtual void SetTexture(ShaderType shaderType, int unit, int samplerUnit, GfxTextureId texture, int dim,
                            float bias) = 0;
    virtual void SetTextureParams(GfxTextureId texture, int texDim, int filter, int wrap, int anisoLevel,
                                  bool hasMipMap, int colorSpace) = 0;
    virtual void SetTextureTransform(int unit, int dim, int texGen, bool identity, const float matrix[16]) = 0;
    virtual void SetMaterialProperties(const MaterialPropertyBlock& block) = 0;

    // Recognises the program kind from the text's prefix (see GpuProgramFactory.h).
    virtual GpuProgram* CreateGpuProgram(Prismel::ProgramVariant& variant, const char* source,
                                         GpuProgramCreationOutput& output);
    virtual void SetShaders(Prismel::ProgramVariant* const programs[kShaderTypeCount],
                            const Prismel::PropertyValueSheet* props) = 0;
    virtual bool IsShaderActive(ShaderType type) const = 0;
    virtual void DestroyGpuProgram(GpuProgram* program) = 0;
    virtual void SetConstantBufferInfo(int id, int size) {}

    virtual void DisableLights(int startLight) = 0;
    virtual void SetLight(int light, const GfxVertexLight& data) = 0;
    virtual void SetAmbient(const float ambient[4]) = 0;
    virtual void EnableFog(const GfxFogParams& fog) = 0;
    // Builds a GfxFogParams from the mode and the evaluated values and calls EnableFog.
    virtual void EnableFogFromProperties(int fogMode, const Prismel::FloatProperty& start, const Prismel::FloatProperty& end,
                                         const Prismel::FloatProperty& density, const Prismel::VectorProperty& color,
                                         const Prismel::PropertyValueSheet* props);
    virtual void DisableFog() = 0;

    // Every device links the new buffer into its list (RegisterVBO).
    virtual VBO* CreateVBO() = 0;
    // The shared body unlinks and deletes the buffer (label VertexData).
    virtual void DeleteVBO(VBO* vbo) = 0;
    virtual DynamicVBO& GetDynamicVBO() = 0;

    // CPU skinning: one job group per pass, one job per mesh writing into the mapped stream 0
    // of its VBO. SkinMesh is false (the record's memory freed) when the buffer cannot be mapped;
    // EndSkinning waits for every job, then unmaps each buffer once.
    virtual void BeginSkinning(int count);
    virtual bool SkinMesh(const SkinningJobData& info, VBO* vbo);
    virtual void EndSkinning();

    // Static batching: index ranges of meshes sharing one VBO collected into the batching
    // buffer and drawn at once. One batch at a time. StaticBatchMesh is false and adds nothing
    // when the mesh (strip joins included) does not fit the room left: the caller ends the batch
    // and begins a new one; a mesh that alone exceeds the buffer is also logged.
    virtual void BeginStaticBatching(const ShaderChannelBindings& channels, GfxPrimitiveType topology);
    virtual bool StaticBatchMesh(UInt32 firstVertex, UInt32 vertexCount, const UInt16* indices, UInt32 firstIndexByte,
                                 UInt32 indexCount);
    virtual GfxBatchResult EndStaticBatching(VBO& vbo, const float matrix[16], int transformType, int sourceChannels);
    // Dynamic batching: meshes transformed on the CPU into a chunk of the dynamic buffer.
    // Room is checked against the granted maxima (strip joins included) like the static batch;
    // false as well when no chunk was granted.
    virtual void BeginDynamicBatching(const ShaderChannelBindings& channels, UInt32 availableChannels,
                                      UInt32 maxVertices, UInt32 maxIndices, GfxPrimitiveType topology);
    virtual bool DynamicBatchMesh(const float matrix[16], const VertexBufferData& vertices, UInt32 firstVertex,
                                  UInt32 vertexCount, const UInt16* indices, UInt32 firstIndexByte, UInt32 indexCount);
    virtual GfxBatchResult EndDynamicBatching(int transformType);
    // Adds to the statistics while they are recording.
    virtual void AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls);

    virtual RenderSurfaceRef CreateRenderColorSurface(GfxTextureId textureID, int width, int height, int depth,
                                                      int dim, int format, UInt32 createFlags) = 0;
    virtual RenderSurfaceRef CreateRenderDepthSurface(GfxTextureId textureID, int width, int height, int dim,
                                                      int depthFormat, UInt32 createFlags) = 0;
    virtual void DestroyRenderSurface(RenderSurfaceRef& rs) = 0;
    // SetRenderTargets without the flags (only the threaded client records them).
    virtual void SetRenderTargetsWithFlags(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                                           int cubeFace, UInt32 flags);
    virtual void SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                                  int cubeFace) = 0;
    virtual void DiscardContents(RenderSurfaceRef& rs) {}
    virtual void ResolveDepthIntoTexture(RenderSurfaceRef colorHandle, RenderSurfaceRef depthHandle) {}
    virtual RenderSurfaceRef GetActiveRenderColorSurface(int index) = 0;
    virtual RenderSurfaceRef GetActiveRenderDepthSurface() = 0;
    virtual void GetRenderSurfaceSize(RenderSurfaceRef rs, int* outWidth, int* outHeight) = 0;
    // True when neither side exceeds the maximum render-texture size.
    virtual bool IsRenderTextureSizeSupported(int width, int height, int format, int depthFormat);
    virtual void SetSurfaceFlags(RenderSurfaceRef surf, UInt32 flags, UInt32 keepFlags) = 0;

    // Next identifier from the process-wide counter (atomic; safe from any thread). First is 11.
    virtual GfxTextureId CreateTextureID();
    virtual void FreeTextureID(GfxTextureId texture) {}
    virtual void UploadTexture2D(GfxTextureId texture, int dimension, const UInt8* srcData, int srcSize, int width,
                                 int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels,
                                 int usageMode, int colorSpace) = 0;
    virtual void UploadTextureSubData2D(GfxTextureId texture, const UInt8* srcData, int srcSize, int mipLevel, int x,
                                        int y, int width, int height, int format, int colorSpace) = 0;
    virtual void UploadTextureCube(GfxTextureId texture, const UInt8* srcData, int srcSize, int faceDataSize, int size,
                                   int format, int mipCount, UInt32 uploadFlags, int colorSpace) = 0;
    virtual void UploadTexture3D(GfxTextureId texture, const UInt8* srcData, int srcSize, int width, int height,
                                 int depth, int format, int mipCount, UInt32 uploadFlags) = 0;
    virtual void DeleteTexture(GfxTextureId texture) = 0;

    // 0: statistics gathered on the calling thread; 1: by a worker.
    virtual int IsRenderingThreaded() const = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    virtual void ResetDynamicResources() {}
    virtual bool IsReadyToBeginFrame() { return true; }
    virtual void FinishRendering() = 0;
    virtual UInt32 InsertCPUFence() { return 0; }
    virtual UInt32 GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(UInt32 fence) {}
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}

    virtual void ImmediateVertex(float x, float y, float z) = 0;
    virtual void ImmediateNormal(float x, float y, float z) = 0;
    virtual void ImmediateColor(float r, float g, float b, float a) = 0;
    virtual void ImmediateTexCoordAll(float x, float y, float z) = 0;
    virtual void ImmediateTexCoord(int unit, float x, float y, float z) = 0;
    virtual void ImmediateBegin(GfxPrimitiveType type) = 0;
    virtual void ImmediateEnd() = 0;

    virtual bool BeginRecording(UInt32 flags) { return false; }
    virtual bool EndRecording(GfxDisplayList** outDisplayList) { return false; }

    // Reads RGBA bytes of the back buffer; false on failure.
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) = 0;
    virtual bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                               int destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceRef rs, RenderSurfaceRef rd, int x, int y, int width,
                                       int height) = 0;
    // The backend applies pending state just before a draw.
    virtual void BeforeDrawCall(bool immediateMode) = 0;
    virtual bool IsPositionRequiredForTexGen() const = 0;
    virtual bool IsPositionRequiredForTexGen(int texStageIndex) const = 0;
    virtual bool IsNormalRequiredForTexGen() const = 0;
    virtual bool IsNormalRequiredForTexGen(int texStageIndex) const = 0;
    virtual void SetActiveContext(void* context) {}
    // Forgets the cached fixed-function state flags (the vertex-lit loop calls it when the
    // lightmap changes); the devices here cache none beyond their pass set-up.
    virtual void ClearCachedStateFlags() {}

    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveFrameStats();
    virtual void RestoreFrameStats();
    virtual void SynchronizeStats() {}
    virtual void BeginProfileEvent(const char* name) {}
    virtual void EndProfileEvent() {}
    virtual GfxTimerQuery* CreateTimerQuery() = 0;
    virtual void DeleteTimerQuery(GfxTimerQuery* query) = 0;
    virtual void BeginTimerQueries() = 0;
    virtual void EndTimerQueries() = 0;

    virtual int GetCurrentTargetWidth() const { return 0; }
    virtual int GetCurrentTargetHeight() const { return 0; }
    virtual void SetCurrentTargetSize(int width, int height) {}
    virtual void SetCurrentWindowSize(int width, int height) {}
    virtual int GetDefaultRTFormat() const { return 0; }
    virtual int GetDefaultHDRRTFormat() const { return 2; }
    virtual void* GetNativeGfxDevice() { return nullptr; }
    virtual void* GetNativeTexturePointer(GfxTextureId id) { return nullptr; }
    // Hands the event to the native plug-ins through the registered dispatcher.
    virtual void IssuePluginEvent(int eventID);

    // Compute and procedural operations: only Direct3D 11 implements them; the base does nothing.
    virtual void SetComputeBufferData(UInt32 bufferHandle, const void* data, int size) {}
    virtual void GetComputeBufferData(UInt32 bufferHandle, void* dest, int destSize) {}
    virtual void CopyComputeBufferCount(UInt32 srcBuffer, UInt32 dstBuffer, UInt32 dstOffset) {}
    virtual void SetRandomWriteTargetTexture(int index, RenderSurfaceRef rs) {}
    virtual void SetRandomWriteTargetBuffer(int index, UInt32 bufferHandle) {}
    virtual void ClearRandomWriteTargets() {}
    virtual UInt32 CreateComputeProgram(const UInt8* code, size_t codeSize) { return 0; }
    virtual void DestroyComputeProgram(UInt32& programHandle) {}
    virtual void CreateComputeConstantBuffers(unsigned count, const UInt32* sizes, UInt32* outCBs) {}
    virtual void DestroyComputeConstantBuffers(unsigned count, UInt32* cbs) {}
    virtual void CreateComputeBuffer(UInt32 bufferHandle, size_t count, size_t stride, UInt32 flags) {}
    virtual void DestroyComputeBuffer(UInt32 bufferHandle) {}
    virtual void UpdateComputeConstantBuffers(unsigned count, const UInt32* cbs, UInt32 cbDirty, size_t dataSize,
                                              const UInt8* data, const UInt32* cbSizes, const UInt32* cbOffsets,
                                              const int* bindPoints) {}
    virtual void UpdateComputeResources(unsigned texCount, const GfxTextureId* textures, const int* texBindPoints,
                                        unsigned samplerCount, const unsigned* samplers, unsigned inBufferCount,
                                        const UInt32* inBuffers, const int* inBufferBindPoints, unsigned outBufferCount,
                                        const UInt32* outBuffers, const int* outBufferBindPoints,
                                        const UInt32* outBufferCounterFlags) {}
    virtual void DispatchComputeProgram(UInt32 programHandle, unsigned threadsX, unsigned threadsY, unsigned threadsZ) {}
    virtual void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount) {}
    virtual void DrawProceduralIndirect(GfxPrimitiveType topology, UInt32 bufferHandle, UInt32 argsOffset) {}
    virtual void InvalidateCachedTextureCombiners() {}

    // Base state -----------------------------------------------------------
    GfxDeviceKind GetRenderer() const { return m_Renderer; }
    bool UsesOpenGLTextureCoords() const { return m_UsesOpenGLTextureCoords; }
    // Render textures come out the same way up as the back buffer (the OpenGL conventions).
    bool RendersIntoTexturesWithoutFlip() const { return m_UsesOpenGLTextureCoords; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    void SetInsideFrame(bool v) { m_InsideFrame = v; }
    RenderTexture* GetActiveRenderTexture() const { return m_ActiveRenderTexture; }
    void SetActiveRenderTexture(RenderTexture* rt) { m_ActiveRenderTexture = rt; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    const GfxFogParams& GetFogParams() const { return m_FogParams; }
    GfxFrameStatistics& GetFrameStats() { return m_Stats; }
    const GfxFrameStatistics& GetFrameStats() const { return m_Stats; }
    const GfxFrameStatistics& GetSavedFrameStats() const { return m_SavedStats; }
    // The built-in index record of the program last bound on a stage (the no-program record when none).
    const BuiltinShaderParamIndices& GetBuiltinParamIndices(int stage) const { return *m_BuiltinParamIndices[stage]; }

    // The device's buffer list: every VBO made by CreateVBO is on it until deleted.
    void RegisterVBO(VBO* vbo);
    void UnregisterVBO(VBO* vbo);
    // Count and memory of the listed buffers that are not hidden from statistics.
    int GetVBOCount() const;
    int GetTotalVBOBytes() const;
    // Recreate on every buffer, then on the dynamic buffer (after a context loss).
    void RecreateAllVBOs();
    void ResetAllDynamicVBOStreams();

    // Reload flag bits: 4 re-uploads every texture, 2 recreates every shader, 1 releases every
    // render texture. Each runs the handler its subsystem installed (none until installed).
    enum { kReloadRenderTextures = 1, kReloadShaders = 2, kReloadTextures = 4 };
    void ReloadResources(UInt32 flags);
    typedef void (*ReloadResourcesFn)();
    static void SetReloadResourcesHandlers(ReloadResourcesFn textures, ReloadResourcesFn shaders,
                                           ReloadResourcesFn renderTextures);

    // Plug-in dispatcher of IssuePluginEvent; null (the default) drops the event.
    typedef void (*PluginRenderEventFn)(int eventID);
    static void SetPluginRenderEventHandler(PluginRenderEventFn fn);

    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

protected:
    BuiltinShaderParamValues m_BuiltinParamValues;
    GfxFogParams m_FogParams;
    GfxFrameStatistics m_Stats;
    GfxFrameStatistics m_SavedStats;
    bool m_InsideFrame;
    RenderTexture* m_ActiveRenderTexture;
    const BuiltinShaderParamIndices* m_BuiltinParamIndices[kShaderTypeCount];
    BuiltinShaderParamIndices m_NullParamIndices;
    GfxDeviceKind m_Renderer;
    bool m_UsesOpenGLTextureCoords;
    bool m_UsesHalfTexelOffset;
    int m_MaxBufferedFrames;
    VBO* m_VBOListHead;

    // Shared body of DeleteVBO.
    void DeleteVBOShared(VBO* vbo);
};

// Real devices append these operations after the table of the base class and the client.
class GfxThreadableDevice : public GfxDevice
{
public:
    // Called right after creation when a client wraps the device (worker: true, then main thread: false).
    virtual void FinishDeviceCreation(bool onWorkerThread) {}
    virtual bool IsCombineModeSupported(UInt32 combiner) { return false; }
    virtual void SetTextureCombinersThreadable(TextureCombinersHandle textureCombiners, const void* texEnvData,
                                               const float* texColors) {}
    // Binds six programs with their parameter lists and the values PrepareValues wrote (null entries skipped).
    virtual void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                      const GpuProgramParamList* const params[kShaderTypeCount],
                                      UInt8* const paramsBuffer[kShaderTypeCount]) {}
    // Prepares the parameter list of a program for a fog mode (empty on Direct3D).
    virtual GpuProgramParamList* CreateShaderParameters(Prismel::ProgramVariant* program, int fogMode) { return nullptr; }

protected:
    // The body of SetShaders that desktop OpenGL and the Direct3D devices share: prepares each
    // stage's parameter values in temporary buffers and calls SetShadersThreadable.
    void SetShadersShared(Prismel::ProgramVariant* const programs[kShaderTypeCount],
                          const Prismel::PropertyValueSheet* props);
};

// Converts an engine projection (OpenGL clip space) into the Direct3D form in place:
// nothing with OpenGL conventions; else y negated when flipping and depth mapped to 0..1.
void CalculateDeviceProjectionMatrix(float matrix[16], bool usesOpenGLConventions, bool invertY);

// Registry ----------------------------------------------------------------
GfxDevice& GetGfxDevice();
bool IsGfxDevice();
// Waits until the registered device has executed every operation given to it (nothing without one).
void FinishAllRendering();
// Registers the current device and tells the change callback.
void SetGfxDevice(GfxDevice* device);
// Told of the device that becomes current: right after SetGfxDevice (null when none is left;
// the previous device may already be gone) and, with null and destroying set, right before
// DestroyGfxDevice deletes the current one (still readable then), so that what points into a
// device's built-in values (the shader library's global sheet) follows it. One callback; null
// removes it. Main thread.
typedef void (*GfxDeviceChangeCallback)(GfxDevice* device, bool destroying);
void SetGfxDeviceChangeCallback(GfxDeviceChangeCallback callback);
// The real device behind a client; the current device when none is registered.
GfxDevice& GetRealGfxDevice();
// True when a real device is registered and the calling thread is not its device thread.
bool IsGfxDeviceOwnedByOtherThread();
// Stores the real device and records the calling thread as the device thread.
void SetRealGfxDevice(GfxDevice* device);
void SetGfxDeviceThread();
// Tells the change callback (null), deletes the device (label GfxDevice) and clears the global;
// nothing when null.
void DestroyGfxDevice();
// Deletes the registered real device (label GfxThread) and clears it; nothing when null.
void DestroyRealGfxDevice();
void SetGfxThreadingMode(GfxThreadingMode mode);
GfxThreadingMode GetGfxThreadingMode();
// -1 until set; 0 gamma, 1 linear.
void SetActiveColorSpace(int colorSpace);
int GetActiveColorSpace();
// Next compute-buffer handle (atomic); the first is 1.
UInt32 CreateComputeBufferID();
// Index capacity of the batching buffer.
int GetMaxBatchIndexCount();
