#pragma once
// GLGfxDevice: the desktop OpenGL device. Draws through the master context and the window
// contexts of GLContext.h; every OpenGL call goes through the function table (GLFunctions.h).
// This file holds the device object, its state cache and every state operation; texture
// uploads live in TexturesGL, render surfaces and readback in RenderTextureGL, GPU program
// binding and per-draw uploads in GpuProgramsGL, texture combiners in TextureCombinersGL. Mesh buffers are
// GLBufferVBO (GLArrayVBO without buffer objects), the dynamic buffer DynamicGLVBO (vertex arrays in VertexArraysGL.h).
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/DeviceStateGL.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

class NullDynamicVBO;

class GLGfxDevice : public GfxThreadableDevice
{
public:
    GLGfxDevice();
    ~GLGfxDevice() override;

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
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetInvertCulling(bool invert) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_State.wireframe; }

    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    void GetWorldViewMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override { return m_State.worldMatrix.GetPtr(); }
    const float* GetViewMatrix() const override { return m_BuiltinParamValues.GetMatrixParam(kShaderMatView); }
    const float* GetProjectionMatrix() const override { return m_BuiltinParamValues.GetMatrixParam(kShaderMatProj); }
    const float* GetDeviceProjectionMatrix() const override { return GetProjectionMatrix(); }
    void SetNormalizationBackface(int mode, bool backface) override;
    void SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outValues[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_State.scissor == 1; }
    void GetScissorRect(int outValues[4]) const override;

    // Texture combiners: TextureCombinersGL.h. Null for more stages than units, a colour word the
    // driver cannot run or (with a sheet) a texture dimension the device lacks.
    TextureCombinersHandle CreateTextureCombiners(int count, const Prismel::TexStage* stages,
                                                  const Prismel::PropertyValueSheet* props, bool, bool) override;
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    // Prepares each stage's texture and constant colour, then SetTextureCombinersThreadable.
    void SetTextureCombiners(TextureCombinersHandle combiners, const Prismel::PropertyValueSheet* props) override;
    void SetTexture(ShaderType shaderType, int unit, int samplerUnit, GfxTextureId texture, int dim, float bias) override;
    void SetTextureParams(GfxTextureId texture, int texDim, int filter, int wrap, int anisoLevel, bool hasMipMap,
                          int colorSpace) override;
    void SetTextureTransform(int unit, int dim, int texGen, bool identity, const float matrix[16]) override;
    // Kept until the next draw: BeforeDrawCall uploads the block's values to the bound programs'
    // parameters of the same names, then empties it.
    void SetMaterialProperties(const MaterialPropertyBlock& block) override { m_MaterialProperties = block; }

    // The shared body: parameters prepared per stage, then SetShadersThreadable.
    void SetShaders(Prismel::ProgramVariant* const programs[kShaderTypeCount],
                    const Prismel::PropertyValueSheet* props) override
    {
        SetShadersShared(programs, props);
    }
    bool IsShaderActive(ShaderType type) const override { return m_State.activeGpuProgram[type] != nullptr; }
    // Stages bound to one of the program's variants forget their binding; then the program is
    // deleted (with the shader label).
    void DestroyGpuProgram(GpuProgram* program) override;

    void DisableLights(int startLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    // A GLBufferVBO, or a GLArrayVBO without vertex buffer objects; registered in the buffer list.
    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override { DeleteVBOShared(vbo); }
    DynamicVBO& GetDynamicVBO() override;

    RenderSurfaceRef CreateRenderColorSurface(GfxTextureId textureID, int width, int height, int depth, int dim,
                                              int format, UInt32 createFlags) override;
    RenderSurfaceRef CreateRenderDepthSurface(GfxTextureId textureID, int width, int height, int dim, int depthFormat,
                                              UInt32 createFlags) override;
    void DestroyRenderSurface(RenderSurfaceRef& rs) override;
    void SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                          int cubeFace) override;
    void ResolveDepthIntoTexture(RenderSurfaceRef colorHandle, RenderSurfaceRef depthHandle) override;
    RenderSurfaceRef GetActiveRenderColorSurface(int index) override;
    RenderSurfaceRef GetActiveRenderDepthSurface() override;
    void GetRenderSurfaceSize(RenderSurfaceRef rs, int* outWidth, int* outHeight) override;
    void SetSurfaceFlags(RenderSurfaceRef, UInt32, UInt32) override {}

    void UploadTexture2D(GfxTextureId texture, int dimension, const UInt8* srcData, int srcSize, int width, int height,
                         int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int usageMode,
                         int colorSpace) override;
    void UploadTextureSubData2D(GfxTextureId texture, const UInt8* srcData, int srcSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(GfxTextureId texture, const UInt8* srcData, int srcSize, int faceDataSize, int size,
                           int format, int mipCount, UInt32 uploadFlags, int colorSpace) override;
    void UploadTexture3D(GfxTextureId texture, const UInt8* srcData, int srcSize, int width, int height, int depth,
                         int format, int mipCount, UInt32 uploadFlags) override;
    // Frees the texture and its registered memory; texture units that held it become unknown.
    void DeleteTexture(GfxTextureId texture) override;

    int IsRenderingThreaded() const override { return 0; }
    void BeginFrame() override { m_InsideFrame = true; }
    void EndFrame() override { m_InsideFrame = false; }
    // Swaps the buffers of the current context.
    void PresentFrame() override;
    bool IsValidState() override { return true; }
    void FinishRendering() override;

    void ImmediateVertex(float x, float y, float z) override { m_State.immediate.Vertex(x, y, z); }
    void ImmediateNormal(float x, float y, float z) override { m_State.immediate.Normal(x, y, z); }
    void ImmediateColor(float r, float g, float b, float a) override { m_State.immediate.Color(r, g, b, a); }
    void ImmediateTexCoordAll(float x, float y, float z) override { m_State.immediate.TexCoordAll(x, y, z); }
    void ImmediateTexCoord(int unit, float x, float y, float z) override { m_State.immediate.TexCoord(unit, x, y, z); }
    void ImmediateBegin(GfxPrimitiveType type) override { m_State.immediate.Begin(type); }
    // Draws the collected batch between glBegin and glEnd with every vertex array off; nothing
    // (no OpenGL call) when it holds no vertex.
    void ImmediateEnd() override;

    // Reads RGBA bytes from the current read buffer.
    bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceRef rs, RenderSurfaceRef rd, int x, int y, int width, int height) override;
    // Uploads "_Object2World", "_World2Object" and "vorna_Scale" to the bound programs that use them.
    void BeforeDrawCall(bool immediateMode) override;
    bool IsPositionRequiredForTexGen() const override { return false; }
    bool IsPositionRequiredForTexGen(int) const override { return false; }
    bool IsNormalRequiredForTexGen() const override { return false; }
    bool IsNormalRequiredForTexGen(int) const override { return false; }
    // Makes the context (a GraphicsContextHandle) current: only wglMakeCurrent.
    void SetActiveContext(void* context) override;

    // Timer queries: TimerQueryGL.h.
    GfxTimerQuery* CreateTimerQuery() override;
    void DeleteTimerQuery(GfxTimerQuery* query) override;
    void BeginTimerQueries() override;
    void EndTimerQueries() override;
    void* GetNativeTexturePointer(GfxTextureId id) override { return reinterpret_cast<void*>(uintptr_t(id)); }

    // Makes the current context current on the calling thread (the thread that will own the device).
    void FinishDeviceCreation(bool onWorkerThread) override;
    bool IsCombineModeSupported(UInt32 combiner) override;
    // Applies the stages on their units; units above the stage count lose their texture
    // enables unless a fragment program is bound.
    void SetTextureCombinersThreadable(TextureCombinersHandle combiners, const void* texEnvData,
                                       const float* texColors) override;
    // Binds the vertex and fragment programs (a GLSL program on the vertex stage alone) in their
    // variants for the current fog mode and uploads each stage's parameter values.
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParamList* const params[kShaderTypeCount],
                              UInt8* const paramsBuffer[kShaderTypeCount]) override;
    // Builds the program's variant for the fog mode and returns its prepared parameter list (the
    // plain list when the variant could not be built); null without a program.
    GpuProgramParamList* CreateShaderParameters(Prismel::ProgramVariant* program, int fogMode) override;

    // A program name was bound outside the stage cache: the stage's binding becomes unknown.
    void ForgetProgramStage(int stage);
    // The OpenGL device that exists now (one at a time), or null.
    static GLGfxDevice* GetLiveDevice();
    // Behind the threaded client only (otherwise nothing): a context is current on one thread at a
    // time, so the giving thread releases it and the taking thread makes the current context current.
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    // Disables the enabled texture targets, unbinds GPU programs and the array and element
    // buffers of the current context (before and after a context switch).
    void ReleaseContextBindings();
    const DeviceStateGL& GetState() const { return m_State; }
    // The framebuffers the device renders and resolves through, made on first need (0 without
    // render-to-texture support).
    GLuint GetRenderFramebuffer();
    GLuint GetResolveFramebuffer();

private:
    void ApplyFrontFace();
    void BindProgramStage(int fogMode, int stage, GpuProgram* program);
    void UnbindProgramKind(int stage, int kind);
    void DisableTextureTargets(int cachedDim);
    void UploadMaterialProperties();
    bool IsFragmentProgramBound() const { return m_State.activeGpuProgram[kShaderFragment] != nullptr; }

    DeviceStateGL m_State;
    GLenum m_WrapModes[2];
    NullDynamicVBO* m_DynamicVBO; // a DynamicGLVBO, made on first use
    // Each stage's parameter list as SetShadersThreadable applied it (null without a program).
    const GpuProgramParamList* m_StageParams[kShaderTypeCount] = {};
    MaterialPropertyBlock m_MaterialProperties; // pending until the next BeforeDrawCall
};
