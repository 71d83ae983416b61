/*
 * Maps the general device interface onto fixed-function GL, mostly through inline overrides that
 * forward to m_State or, for immediate-mode vertices, to m_Immediate. Arguments that have no use
 * here are left unnamed or not passed on, and features the device lacks have empty setters paired
 * with getters that return a fixed answer, so callers need no special case. m_State is the shared
 * centre: immediate mode, mesh buffers, the dynamic buffer and the render-surface functions all
 * receive it. Texture matrices are the one thing applied late, just before a draw.
 */
#pragma once
// GLESGfxDevice: the OpenGL ES 1.1 device (kind 7). Fixed function only: the state cache and
// texture units are DeviceStateGLES11, mesh buffers GLESVBO, per-frame geometry GLESDynamicVBO,
// immediate mode ImmediateModeGLES11, render surfaces GLES11RenderSurfaces.h. Every call goes
// through gGLES11; the EGL context is GLES11Context.h.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/gles11/DeviceStateGLES11.h"
#include "Runtime/GfxDevice/gles11/ImmediateModeGLES11.h"

// A forward declaration is enough for the pointer member; code that creates or deletes the buffer
// needs the full type, so it stays in the source file.
class GLESDynamicVBO;

// Holds the state cache and immediate mode by value and owns the dynamic buffer through a pointer.
// Objects are meant to come from CreateGLES11GfxDevice, which puts the function table and the
// context in place first.
class GLESGfxDevice : public GfxThreadableDevice
{
public:
    // Resets the state cache, so the function table must be checked and the context made before
    // this runs.
    GLESGfxDevice();
    // Deletes the dynamic buffer and destroys the EGL context.
    ~GLESGfxDevice() override;

    // Also run by the constructor and as the last step of FinishDeviceCreation, when cached values
    // can no longer be relied on.
    void InvalidateState() override { m_State.InvalidateState(); }
    void Clear(UInt32 clearFlags, const float color[4], float depth, int stencil) override
    {
        m_State.Clear(clearFlags, color, depth, stencil);
    }
    // The request is dropped and the getter below reports false, so callers see a projection that
    // is never inverted.
    void SetInvertProjectionMatrix(bool) override {}
    bool GetInvertProjectionMatrix() const override { return false; }

    GfxBlendStateObject* CreateBlendState(const GfxBlendState& state) override { return m_State.CreateBlendState(state); }
    GfxDepthStateObject* CreateDepthState(const GfxDepthState& state) override { return m_State.CreateDepthState(state); }
    GfxStencilStateObject* CreateStencilState(const GfxStencilState& state) override
    {
        return m_State.CreateStencilState(state);
    }
    GfxRasterStateObject* CreateRasterState(const GfxRasterState& state) override
    {
        return m_State.CreateRasterState(state);
    }
    // The alpha reference comes with this call and not with the state object, so one object can
    // serve several reference values; SetStencilState treats stencilRef the same way.
    void SetBlendState(const GfxBlendStateObject* state, float alphaRef) override { m_State.SetBlendState(state, alphaRef); }
    void SetRasterState(const GfxRasterStateObject* state) override { m_State.SetRasterState(state); }
    void SetDepthState(const GfxDepthStateObject* state) override { m_State.SetDepthState(state); }
    void SetStencilState(const GfxStencilStateObject* state, int stencilRef) override
    {
        m_State.SetStencilState(state, stencilRef);
    }
    // Linear-to-sRGB conversion on write is not offered: the request is ignored and the getter
    // reports false.
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetInvertCulling(bool invert) override { m_State.SetInvertCulling(invert); }
    // OpenGL ES has no polygon mode to switch to lines, so the request is ignored and the getter
    // keeps reporting false.
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }

    void SetWorldMatrix(const float matrix[16]) override { m_State.SetWorldMatrix(matrix); }
    void SetViewMatrix(const float matrix[16]) override { m_State.SetViewMatrix(matrix); }
    void SetProjectionMatrix(const float matrix[16]) override { m_State.SetProjectionMatrix(matrix); }
    void GetWorldViewMatrix(float outMatrix[16]) const override { m_State.GetWorldViewMatrix(outMatrix); }
    const float* GetWorldMatrix() const override { return m_State.GetWorldMatrix(); }
    const float* GetViewMatrix() const override { return m_State.GetViewMatrix(); }
    const float* GetProjectionMatrix() const override { return m_State.GetProjectionMatrix(); }
    // No device-specific conversion is made, so this is the same matrix that GetProjectionMatrix
    // returns.
    const float* GetDeviceProjectionMatrix() const override { return GetProjectionMatrix(); }
    void SetNormalizationBackface(int mode, bool backface) override { m_State.SetNormalizationBackface(mode, backface); }
    // The unnamed flag has no effect here; only the switch and the colour-material mode reach the
    // state.
    void SetFixedFunctionLighting(bool on, bool, int colorMaterial) override
    {
        m_State.SetFixedFunctionLighting(on, colorMaterial);
    }
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override
    {
        m_State.SetMaterial(ambient, diffuse, specular, emissive, shininess);
    }
    // Also the colour of the immediate-mode vertices that follow.
    void SetColor(const float color[4]) override;
    void SetViewport(int x, int y, int width, int height) override { m_State.SetViewport(x, y, width, height); }
    void GetViewport(int outValues[4]) const override { m_State.GetViewport(outValues); }
    void SetScissorRect(int x, int y, int width, int height) override { m_State.SetScissorRect(x, y, width, height); }
    void DisableScissor() override { m_State.DisableScissor(); }
    bool IsScissorEnabled() const override { return m_State.IsScissorEnabled(); }
    void GetScissorRect(int outValues[4]) const override { m_State.GetScissorRect(outValues); }

    // The two flags are ignored. The returned handle wraps a TextureCombinersGLES11 object, which
    // the caller gives back through DeleteTextureCombiners.
    TextureCombinersHandle CreateTextureCombiners(int count, const Prismel::TexStage* stages,
                                                  const Prismel::PropertyValueSheet* props, bool, bool) override;
    // Takes the handle by reference because it is emptied once the object is freed.
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, const Prismel::PropertyValueSheet* props) override
    {
        m_State.SetTextureCombiners(combiners.object, props);
    }
    // DeleteTextureCombiners relies on this when it frees the object applied last; otherwise a new
    // object at the same address could be mistaken for it.
    void InvalidateCachedTextureCombiners() override { m_State.InvalidateCachedTextureCombiners(); }
    // Fixed function has one set of texture units, so the shader type is dropped and the unit
    // alone selects the slot.
    void SetTexture(ShaderType, int unit, int, GfxTextureId texture, int, float bias) override
    {
        m_State.SetTexture(unit, texture, bias);
    }
    // Only the filter, wrap, anisotropy and mip-map settings are passed on; the unnamed arguments
    // have no effect.
    void SetTextureParams(GfxTextureId texture, int, int filter, int wrap, int anisoLevel, bool hasMipMap, int) override
    {
        m_State.SetTextureParams(texture, filter, wrap, anisoLevel, hasMipMap);
    }
    void SetTextureTransform(int unit, int, int texGen, bool identity, const float matrix[16]) override
    {
        m_State.SetTextureTransform(unit, texGen, identity, matrix);
    }
    // Property blocks have no effect on this device.
    void SetMaterialProperties(const MaterialPropertyBlock&) override {}

    // GPU programs are refused: a vertex or fragment program logs "Shaders are not supported by OpenGLES!".
    void SetShaders(Prismel::ProgramVariant* const programs[kShaderTypeCount],
                    const Prismel::PropertyValueSheet* props) override;
    // Always false, in line with SetShaders, which accepts no program.
    bool IsShaderActive(ShaderType) const override { return false; }
    void DestroyGpuProgram(GpuProgram* program) override;

    void DisableLights(int startLight) override { m_State.DisableLights(startLight); }
    void SetLight(int light, const GfxVertexLight& data) override { m_State.SetLight(light, data); }
    void SetAmbient(const float ambient[4]) override { m_State.SetAmbient(ambient); }
    void EnableFog(const GfxFogParams& fog) override { m_State.EnableFog(fog); }
    void DisableFog() override { m_State.DisableFog(); }

    VBO* CreateVBO() override;
    // The counterpart of CreateVBO, which registers each buffer with the base class; deletion
    // therefore goes through the base class too.
    void DeleteVBO(VBO* vbo) override { DeleteVBOShared(vbo); }
    DynamicVBO& GetDynamicVBO() override;

    // The depth argument is ignored; the dimension and the creation flags are passed on.
    RenderSurfaceRef CreateRenderColorSurface(GfxTextureId textureID, int width, int height, int depth, int dim,
                                              int format, UInt32 createFlags) override;
    // The dimension and the creation flags are ignored, so the depth format alone decides what
    // kind of surface is asked for.
    RenderSurfaceRef CreateRenderDepthSurface(GfxTextureId textureID, int width, int height, int dim, int depthFormat,
                                              UInt32 createFlags) override;
    // Pass the handle that is really kept, not a copy: it is cleared, and a copy elsewhere would
    // still point at the freed surface.
    void DestroyRenderSurface(RenderSurfaceRef& rs) override;
    void SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                          int cubeFace) override;
    RenderSurfaceRef GetActiveRenderColorSurface(int index) override;
    RenderSurfaceRef GetActiveRenderDepthSurface() override;
    void GetRenderSurfaceSize(RenderSurfaceRef rs, int* outWidth, int* outHeight) override;
    // Surface flags are ignored, so callers cannot count on them to change how a surface is
    // handled.
    void SetSurfaceFlags(RenderSurfaceRef, UInt32, UInt32) override {}

    // The upload flags, usage mode and colour space are not passed on, so they make no difference
    // to the texture. The number of skipped mip levels is.
    void UploadTexture2D(GfxTextureId texture, int dimension, const UInt8* srcData, int srcSize, int width, int height,
                         int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int usageMode,
                         int colorSpace) override
    {
        m_State.UploadTexture2D(texture, dimension, srcData, srcSize, width, height, format, mipCount, skipMipLevels);
    }
    void UploadTextureSubData2D(GfxTextureId texture, const UInt8* srcData, int srcSize, int mipLevel, int x, int y,
                                int width, int height, int format, int) override
    {
        m_State.UploadTextureSubData2D(texture, srcData, srcSize, mipLevel, x, y, width, height, format);
    }
    // This and the 3D upload only log an error; the texture is left without data.
    void UploadTextureCube(GfxTextureId, const UInt8*, int, int, int, int, int, UInt32, int) override;
    void UploadTexture3D(GfxTextureId, const UInt8*, int, int, int, int, int, int, UInt32) override;
    void DeleteTexture(GfxTextureId texture) override { m_State.DeleteTexture(texture); }

    int IsRenderingThreaded() const override { return 0; }
    // Only sets the flag that EndFrame clears. Neither call touches GL, and showing the frame is
    // left to PresentFrame.
    void BeginFrame() override { m_InsideFrame = true; }
    void EndFrame() override { m_InsideFrame = false; }
    void PresentFrame() override;
    bool IsValidState() override { return true; }
    // Blocks until GL has completed all commands issued so far, so it is costly inside a frame.
    void FinishRendering() override { gGLES11.glFinish(); }

    void ImmediateVertex(float x, float y, float z) override { m_Immediate.Vertex(x, y, z); }
    void ImmediateNormal(float x, float y, float z) override { m_Immediate.Normal(x, y, z); }
    void ImmediateColor(float r, float g, float b, float a) override { m_Immediate.Color(r, g, b, a); }
    // The third coordinate is dropped here and in ImmediateTexCoord, as immediate mode takes two
    // per vertex.
    void ImmediateTexCoordAll(float x, float y, float) override { m_Immediate.TexCoordAll(x, y); }
    void ImmediateTexCoord(int unit, float x, float y, float) override { m_Immediate.TexCoord(unit, x, y); }
    void ImmediateBegin(GfxPrimitiveType type) override { m_Immediate.Begin(type); }
    void ImmediateEnd() override { m_Immediate.End(); }

    // The buffer must hold width * height * 4 bytes.
    bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override
    {
        return m_State.ReadbackImage(image, left, bottom, width, height, destX, destY);
    }
    // The second surface is ignored; the pixels go to rs, and a null rs is not counted in the
    // statistics.
    void GrabIntoRenderTexture(RenderSurfaceRef rs, RenderSurfaceRef rd, int x, int y, int width, int height) override;
    // Texture matrices must be applied before the draw that uses them. GLESDynamicVBO::DrawChunk
    // makes the same call itself, so its chunks do not depend on this one.
    void BeforeDrawCall(bool) override { m_State.ApplyTextureMatrices(); }
    bool IsPositionRequiredForTexGen() const override { return m_State.IsPositionRequiredForTexGen(); }
    bool IsPositionRequiredForTexGen(int unit) const override { return m_State.IsPositionRequiredForTexGen(unit); }
    bool IsNormalRequiredForTexGen() const override { return m_State.IsNormalRequiredForTexGen(); }
    bool IsNormalRequiredForTexGen(int unit) const override { return m_State.IsNormalRequiredForTexGen(unit); }

    // There are no timer queries: callers get null and must cope with it, and the three calls
    // below do nothing.
    GfxTimerQuery* CreateTimerQuery() override { return nullptr; }
    void DeleteTimerQuery(GfxTimerQuery*) override {}
    void BeginTimerQueries() override {}
    void EndTimerQueries() override {}
    int GetDefaultRTFormat() const override;
    // There is no separate high-range format, so callers asking for one get the ordinary default.
    int GetDefaultHDRRTFormat() const override { return GetDefaultRTFormat(); }
    // The id doubles as the GL texture name, so the result is a number in pointer form: id 5 gives
    // the pointer value 5. It must never be dereferenced.
    void* GetNativeTexturePointer(GfxTextureId id) override { return reinterpret_cast<void*>(uintptr_t(id)); }
    // Buffers and resources made again, then the state cache reset.
    void FinishDeviceCreation(bool onWorkerThread) override;

    // Gives direct, changeable access to the cache, so changes made through it affect every later
    // call on the device.
    DeviceStateGLES11& GetState() { return m_State; }

private:
    // Must stay ahead of m_Immediate, which is constructed with it. Members are destroyed in
    // reverse order, so the state also outlives immediate mode.
    DeviceStateGLES11 m_State;
    ImmediateModeGLES11 m_Immediate;
    // Owned by the device and deleted by hand in the destructor, before the context goes.
    GLESDynamicVBO* m_DynamicVBO = nullptr; // made on first use
};

// The creator of kind 7: the context on the main window, the capability probe and the device;
// null without a window or when the context cannot be made (the player then falls back).
GfxDevice* CreateGLES11GfxDevice();
