#pragma once
// GfxClientDevice: the device the engine talks to when a client stands in front of the real
// backend. Threaded, operations become commands that GfxDeviceWorker runs on its thread;
// same-thread, they call the real device at once. In both modes the client keeps on the main
// thread the state that callers read back, so no getter waits for the worker.
//
// Index: creation / state and transforms / frames, fences and ownership / objects / statistics.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateObjectMap.h"
#include "Runtime/GfxDevice/TransformState.h"
#include "Runtime/GfxDevice/threaded/ClientDeviceObjects.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/RecordedCommandList.h"
#include "Runtime/Threads/CommandStreamBuffer.h"

class GfxDeviceWorker;
class ThreadedDynamicVBO;

// The client factory installed with SetClientGfxDeviceFactory: flags bit 0 threaded, bit 1 the
// backend's creation flag, bit 2 the real device alone. Null when the backend cannot be created.
GfxDevice* CreateGfxClientDevice(int kind, UInt32 flags);

class GfxClientDevice : public GfxDevice
{
public:
    explicit GfxClientDevice(bool threaded);
    ~GfxClientDevice() override;

    // Has the worker create the real device; false when the backend could not be created.
    bool CreateRealDevice(int kind, bool useRef);
    GfxThreadableDevice& GetRealDevice() const { return *m_RealDevice; }
    GfxDeviceWorker& GetWorker() { return *m_Worker; }
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serialize; }
    bool IsRecording() const { return m_Recording; }
    // Where the buffer proxies write their commands: the recording while one is made, else the ring.
    CommandStreamBuffer& GetCommandStream() { return *m_CurrentStream; }
    // The ring, for commands that never go into a recording (buffer creation and deletion).
    CommandStreamBuffer& GetMainStream() { return m_MainStream; }

    // Recording (both modes): commands go into a list until EndRecording; flags != 0 calls the
    // list once when it ends. Recordings do not nest.
    bool BeginRecording(UInt32 flags) override;
    // The list (one reference, the caller's), or false and null when the recording cannot be replayed.
    bool EndRecording(GfxDisplayList** outDisplayList) override;
    // Replays a list: its property values refreshed, then played by the worker (threaded or while
    // recording, through a call command) or at once on this thread.
    void CallRecordedList(RecordedCommandList& list);
    // The current recording (if any) cannot be replayed.
    void MarkRecordingFailed()
    {
        if (m_Recording)
            m_Context.failed = true;
    }

    void InvalidateState() override;
    void SetMaxBufferedFrames(int frames) override;
    void Clear(UInt32 clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    bool GetInvertProjectionMatrix() const override { return m_InvertProjection; }

    GfxBlendStateObject* CreateBlendState(const GfxBlendState& state) override;
    GfxDepthStateObject* CreateDepthState(const GfxDepthState& state) override;
    GfxStencilStateObject* CreateStencilState(const GfxStencilState& state) override;
    GfxRasterStateObject* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const GfxBlendStateObject* state, float alphaRef) override;
    void SetBlendStateWithProperty(const GfxBlendStateObject* state, const Prismel::FloatProperty& alphaRef,
                                   const Prismel::PropertyValueSheet* props) override;
    void SetMaterialFromProperties(const Prismel::VectorProperty& ambient, const Prismel::VectorProperty& diffuse,
                                   const Prismel::VectorProperty& specular, const Prismel::VectorProperty& emissive,
                                   const Prismel::FloatProperty& shininess,
                                   const Prismel::PropertyValueSheet* props) override;
    void SetColorFromProperty(const Prismel::VectorProperty& color, const Prismel::PropertyValueSheet* props) override;
    void EnableFogFromProperties(int fogMode, const Prismel::FloatProperty& start, const Prismel::FloatProperty& end,
                                 const Prismel::FloatProperty& density, const Prismel::VectorProperty& color,
                                 const Prismel::PropertyValueSheet* props) override;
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
    const float* GetWorldMatrix() const override { return m_Transform.worldMatrix; }
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override { return m_Transform.projectionMatrixOriginal; }
    const float* GetDeviceProjectionMatrix() const override;
    void SetInverseScale(float invScale) override;
    void SetNormalizationBackface(int mode, bool backface) override;
    void SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outValues[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    void GetScissorRect(int outValues[4]) const override;

    TextureCombinersHandle CreateTextureCombiners(int count, const Prismel::TexStage* stages,
                                                  const Prismel::PropertyValueSheet* props,
                                                  bool hasVertexColorOrLighting, bool usesAddSpecular) override;
    void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override;
    void SetTextureCombiners(TextureCombinersHandle textureCombiners, const Prismel::PropertyValueSheet* props) override;
    void SetTexture(ShaderType shaderType, int unit, int samplerUnit, GfxTextureId texture, int dim,
                    float bias) override;
    void SetTextureParams(GfxTextureId texture, int texDim, int filter, int wrap, int anisoLevel, bool hasMipMap,
                          int colorSpace) override;
    void SetTextureTransform(int unit, int dim, int texGen, bool identity, const float matrix[16]) override;
    void SetMaterialProperties(const MaterialPropertyBlock& block) override;

    GpuProgram* CreateGpuProgram(Prismel::ProgramVariant& variant, const char* source,
                                 GpuProgramCreationOutput& output) override;
    void SetShaders(Prismel::ProgramVariant* const programs[kShaderTypeCount],
                    const Prismel::PropertyValueSheet* props) override;
    bool IsShaderActive(ShaderType type) const override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetConstantBufferInfo(int id, int size) override;

    void DisableLights(int startLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;

    void BeginSkinning(int count) override;
    bool SkinMesh(const SkinningJobData& info, VBO* vbo) override;
    void EndSkinning() override;

    RenderSurfaceRef CreateRenderColorSurface(GfxTextureId textureID, int width, int height, int depth, int dim,
                                              int format, UInt32 createFlags) override;
    RenderSurfaceRef CreateRenderDepthSurface(GfxTextureId textureID, int width, int height, int dim, int depthFormat,
                                              UInt32 createFlags) override;
    void DestroyRenderSurface(RenderSurfaceRef& rs) override;
    void SetRenderTargetsWithFlags(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                                   int cubeFace, UInt32 flags) override;
    void SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                          int cubeFace) override;
    void DiscardContents(RenderSurfaceRef& rs) override;
    void ResolveDepthIntoTexture(RenderSurfaceRef colorHandle, RenderSurfaceRef depthHandle) override;
    RenderSurfaceRef GetActiveRenderColorSurface(int index) override;
    RenderSurfaceRef GetActiveRenderDepthSurface() override { return m_ActiveDepthSurface; }
    void GetRenderSurfaceSize(RenderSurfaceRef rs, int* outWidth, int* outHeight) override;
    bool IsRenderTextureSizeSupported(int width, int height, int format, int depthFormat) override;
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

    int IsRenderingThreaded() const override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void ResetDynamicResources() override;
    bool IsReadyToBeginFrame() override;
    void FinishRendering() override;
    UInt32 InsertCPUFence() override;
    UInt32 GetNextCPUFence() override;
    void WaitOnCPUFence(UInt32 fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType type) override;
    void ImmediateEnd() override;

    bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceRef rs, RenderSurfaceRef rd, int x, int y, int width, int height) override;
    void BeforeDrawCall(bool immediateMode) override;
    bool IsPositionRequiredForTexGen() const override;
    bool IsPositionRequiredForTexGen(int texStageIndex) const override;
    bool IsNormalRequiredForTexGen() const override;
    bool IsNormalRequiredForTexGen(int texStageIndex) const override;
    void SetActiveContext(void* context) override;

    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveFrameStats() override;
    void RestoreFrameStats() override;
    void SynchronizeStats() override;
    void BeginProfileEvent(const char* name) override;
    void EndProfileEvent() override;
    GfxTimerQuery* CreateTimerQuery() override;
    void DeleteTimerQuery(GfxTimerQuery* query) override;
    void BeginTimerQueries() override;
    void EndTimerQueries() override;

    int GetCurrentTargetWidth() const override { return m_CurrentTargetWidth; }
    int GetCurrentTargetHeight() const override { return m_CurrentTargetHeight; }
    void SetCurrentTargetSize(int width, int height) override;
    void SetCurrentWindowSize(int width, int height) override;
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;
    void* GetNativeGfxDevice() override;
    void* GetNativeTexturePointer(GfxTextureId id) override;
    void IssuePluginEvent(int eventID) override;

    void SetComputeBufferData(UInt32 bufferHandle, const void* data, int size) override;
    void GetComputeBufferData(UInt32 bufferHandle, void* dest, int destSize) override;
    void CopyComputeBufferCount(UInt32 srcBuffer, UInt32 dstBuffer, UInt32 dstOffset) override;
    void SetRandomWriteTargetBuffer(int index, UInt32 bufferHandle) override;
    void ClearRandomWriteTargets() override;
    void CreateComputeBuffer(UInt32 bufferHandle, size_t count, size_t stride, UInt32 flags) override;
    void DestroyComputeBuffer(UInt32 bufferHandle) override;
    void SetRandomWriteTargetTexture(int index, RenderSurfaceRef rs) override;
    // Compute handles are the client's: numbers for cells the worker fills with the real handles.
    UInt32 CreateComputeProgram(const UInt8* code, size_t codeSize) override;
    void DestroyComputeProgram(UInt32& programHandle) override;
    void CreateComputeConstantBuffers(unsigned count, const UInt32* sizes, UInt32* outCBs) override;
    void DestroyComputeConstantBuffers(unsigned count, UInt32* cbs) override;
    void UpdateComputeConstantBuffers(unsigned count, const UInt32* cbs, UInt32 cbDirty, size_t dataSize,
                                      const UInt8* data, const UInt32* cbSizes, const UInt32* cbOffsets,
                                      const int* bindPoints) override;
    void UpdateComputeResources(unsigned texCount, const GfxTextureId* textures, const int* texBindPoints,
                                unsigned samplerCount, const unsigned* samplers, unsigned inBufferCount,
                                const UInt32* inBuffers, const int* inBufferBindPoints, unsigned outBufferCount,
                                const UInt32* outBuffers, const int* outBufferBindPoints,
                                const UInt32* outBufferCounterFlags) override;
    void DispatchComputeProgram(UInt32 programHandle, unsigned threadsX, unsigned threadsY,
                                unsigned threadsZ) override;
    void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawProceduralIndirect(GfxPrimitiveType topology, UInt32 bufferHandle, UInt32 argsOffset) override;

private:
    friend class UnrecordedScope;
    friend class RecordedValueSink;
    // The stream commands are written to, and publication of what was written.
    CommandStreamBuffer& Stream() { return *m_CurrentStream; }
    void Publish() { m_CurrentStream->SubmitWrites(); }
    void WriteCommand(GfxCommand command) { WriteGfxCommand(*m_CurrentStream, command); }
    template<class T> void Write(const T& value) { WriteGfxCommandField(*m_CurrentStream, value); }
    void WriteBool(bool value) { WriteGfxCommandBool(*m_CurrentStream, value); }
    // A call with one payload: made on the real device at once when commands are not serialized,
    // else written as the command followed by the payload.
    template<class Device, class Payload, class... Params, class... Args>
    void CallOrWrite(void (Device::*call)(Params...), GfxCommand command, const Payload& payload, Args... args)
    {
        if (!m_Serialize)
            return (m_RealDevice->*call)(args...);
        WriteCommand(command);
        Write(payload);
    }
    void WriteMatrixCommand(GfxCommand command, const float matrix[16]);
    void WriteVectorCommand(GfxCommand command, const float vector[4]);
    void WriteRectCommand(GfxCommand command, int x, int y, int width, int height);
    // Publishes and blocks until the worker has run the command just written.
    void PublishAndWait();
    // A state object made once per descriptor: directly on the real device, or by a command that
    // hands the worker the client object to fill.
    template<class State, class ClientState, class Creator>
    ClientState* CreateClientState(GfxStateObjectMap<State, ClientState>& states, const State& state,
                                   GfxCommand command, Creator createReal)
    {
        bool inserted = false;
        ClientState* object = states.GetOrCreate(state, &inserted);
        if (!inserted)
            return object;
        if (!m_Serialize)
            object->realState = (m_RealDevice->*createReal)(state);
        else
        {
            WriteCommand(command);
            Write(object);
            Publish();
        }
        return object;
    }
    // Has the real device prepare a program's parameter list for a fog mode; the list it prepared.
    GpuProgramParamList* PrepareShaderParameters(Prismel::ProgramVariant* program, int fogMode);
    // Recording: values written at a place of the recording stream that came from the global or
    // built-in values (or were not found) are refreshed at every replay.
    static bool IsPatchedSource(int source);
    int RecordOffset(const void* at) const { return int(static_cast<const UInt8*>(at) - m_RecordStream.GetBuffer()); }
    void NotePatch(PropertyPatchSet::PatchList& patches, int nameID, int source, const void* at);
    void NoteTexEnvPatch(int nameID, int source, int dimension, int stage, const void* at);
    // Writes a property's value at at, noting a patch while recording.
    void EvaluateFloat(const Prismel::FloatProperty& property, const Prismel::PropertyValueSheet* props, float* at);
    void EvaluateVector(const Prismel::VectorProperty& property, const Prismel::PropertyValueSheet* props, float* at);
    // The current values of a list's patches, in the call command's order, into stream (noted as
    // patches of the current recording when stream is the recording).
    void WritePatchValues(CommandStreamBuffer& stream, const PropertyPatchSet& patches);
    // The client's copies after a list ran: fog and the stages with a program.
    void UpdateAfterCall(RecordedCommandList& list);
    // False, with an error naming the operation, for a compute list longer than the worker takes.
    static bool CheckComputeCount(unsigned count, const char* operation);
    void UpdateRenderTargetCopies(int count, const RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle);

    GfxDeviceWorker* m_Worker;
    GfxThreadableDevice* m_RealDevice;
    bool m_Threaded;
    bool m_Serialize;
    CommandStreamBuffer m_MainStream;
    ThreadedDynamicVBO* m_DynamicVBO;
    bool m_InvertProjection;
    GfxStateObjectMap<GfxBlendState, ClientBlendState> m_BlendStates;
    GfxStateObjectMap<GfxDepthState, ClientDepthState> m_DepthStates;
    GfxStateObjectMap<GfxStencilState, ClientStencilState> m_StencilStates;
    GfxStateObjectMap<GfxRasterState, ClientRasterState> m_RasterStates;
    TransformState m_Transform;
    int m_Viewport[4];
    int m_ScissorRect[4];
    int m_ScissorState;
    RenderSurfaceRef m_ActiveColorSurfaces[4];
    RenderSurfaceRef m_ActiveDepthSurface;
    int m_CurrentTargetWidth;
    int m_CurrentTargetHeight;
    int m_WindowWidth;
    int m_WindowHeight;
    int m_OwnershipCount;
    UInt32 m_CPUFenceCounter;
    int m_PresentCounter;
    bool m_PresentPending;
    bool m_Wireframe;
    bool m_SRGBWrite;
    double m_WriteWaitAtFrameStart;
    // Recording: the level-1 context and its stream; m_CurrentStream is that or the ring;
    // m_StageActive the stage flags of the current level (m_ShaderActive at level 0).
    bool m_Recording;
    bool m_CallAfterRecording;
    RecordingContext m_Context;
    CommandStreamBuffer m_RecordStream;
    CommandStreamBuffer* m_CurrentStream;
    bool* m_StageActive;
    ClientHandleTable<ComputeProgramCell> m_ComputePrograms;
    ClientHandleTable<ComputeConstantBufferCell> m_ComputeConstantBuffers;
    // The real device's answer for each stage right after the last SetShaders.
    bool m_ShaderActive[kShaderTypeCount];
};
