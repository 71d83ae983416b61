/*
 * Implements the device interface mostly with empty bodies and constant answers. Setters drop
 * their arguments and the matching getters return fixed values, so code running on this device
 * cannot read back what it has set. What does change is small: the inside-frame flag follows
 * BeginFrame and EndFrame, vertex buffers are created and deleted, and one dynamic buffer is kept
 * for the device's lifetime. Creation calls for surfaces and timer queries return null, while
 * state creation returns usable pointers.
 */
#pragma once
// NullGfxDevice: the device of batch mode. Accepts every operation, draws
// nothing and keeps no API objects, so the engine runs headless.
#include "Runtime/GfxDevice/GfxDevice.h"

// A forward declaration is enough because the class holds just a pointer; the creation and
// deletion, which need the full type, sit in the source file.
class NullDynamicVBO;

class NullGfxDevice : public GfxThreadableDevice
{
public:
    NullGfxDevice();
    ~NullGfxDevice() override;

    void InvalidateState() override {}
    void Clear(UInt32, const float[4], float, int) override {}
    void SetInvertProjectionMatrix(bool) override {}
    // Stays false even after SetInvertProjectionMatrix(true), since the setter stores nothing;
    // GetSRGBWrite and GetWireframe behave the same way.
    bool GetInvertProjectionMatrix() const override { return false; }
    GfxBlendStateObject* CreateBlendState(const GfxBlendState&) override;
    GfxDepthStateObject* CreateDepthState(const GfxDepthState&) override;
    GfxStencilStateObject* CreateStencilState(const GfxStencilState&) override;
    GfxRasterStateObject* CreateRasterState(const GfxRasterState&) override;
    void SetBlendState(const GfxBlendStateObject*, float) override {}
    void SetRasterState(const GfxRasterStateObject*) override {}
    void SetDepthState(const GfxDepthStateObject*) override {}
    void SetStencilState(const GfxStencilStateObject*, int) override {}
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetInvertCulling(bool) override {}
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetWorldMatrix(const float[16]) override {}
    void SetViewMatrix(const float[16]) override {}
    void SetProjectionMatrix(const float[16]) override {}
    void GetWorldViewMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override;
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override;
    // Forwards to the plain projection getter, so both return the same pointer and no
    // device-specific adjustment is applied.
    const float* GetDeviceProjectionMatrix() const override { return GetProjectionMatrix(); }
    void SetNormalizationBackface(int, bool) override {}
    void SetFixedFunctionLighting(bool, bool, int) override {}
    void SetMaterial(const float[4], const float[4], const float[4], const float[4], float) override {}
    void SetColor(const float[4]) override {}
    void SetViewport(int, int, int, int) override {}
    void GetViewport(int outValues[4]) const override;
    void SetScissorRect(int, int, int, int) override {}
    void DisableScissor() override {}
    // Answers false even right after SetScissorRect, although GetScissorRect still fills in a
    // rectangle; test this before giving that rectangle any meaning.
    bool IsScissorEnabled() const override { return false; }
    void GetScissorRect(int outValues[4]) const override;
    TextureCombinersHandle CreateTextureCombiners(int, const Prismel::TexStage*, const Prismel::PropertyValueSheet*,
                                                  bool, bool) override;
    void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override;
    void SetTextureCombiners(TextureCombinersHandle, const Prismel::PropertyValueSheet*) override {}
    void SetTexture(ShaderType, int, int, GfxTextureId, int, float) override {}
    void SetTextureParams(GfxTextureId, int, int, int, int, bool, int) override {}
    void SetTextureTransform(int, int, int, bool, const float[16]) override {}
    void SetMaterialProperties(const MaterialPropertyBlock&) override {}
    void SetShaders(Prismel::ProgramVariant* const[kShaderTypeCount], const Prismel::PropertyValueSheet*) override {}
    // SetShaders keeps no record of its programs, so no shader type is reported as active.
    bool IsShaderActive(ShaderType) const override { return false; }
    void DestroyGpuProgram(GpuProgram*) override {}
    void DisableLights(int) override {}
    void SetLight(int, const GfxVertexLight&) override {}
    void SetAmbient(const float[4]) override {}
    void EnableFog(const GfxFogParams&) override {}
    void DisableFog() override {}
    VBO* CreateVBO() override;
    // Counterpart of CreateVBO, which registers each buffer it makes; buffers must come back
    // through here rather than be deleted directly, so that the shared code handles them.
    void DeleteVBO(VBO* vbo) override { DeleteVBOShared(vbo); }
    DynamicVBO& GetDynamicVBO() override;
    // Null is the normal result here and not a sign of failure. The surface calls below take such
    // references and ignore them, so callers can pass them on unchanged.
    RenderSurfaceRef CreateRenderColorSurface(GfxTextureId, int, int, int, int, int, UInt32) override { return nullptr; }
    RenderSurfaceRef CreateRenderDepthSurface(GfxTextureId, int, int, int, int, UInt32) override { return nullptr; }
    void DestroyRenderSurface(RenderSurfaceRef&) override {}
    void SetRenderTargets(int, RenderSurfaceRef*, RenderSurfaceRef, int) override {}
    RenderSurfaceRef GetActiveRenderColorSurface(int) override { return nullptr; }
    RenderSurfaceRef GetActiveRenderDepthSurface() override { return nullptr; }
    // Writes neither output: both integers keep the values they had before the call, so a caller
    // that reads them afterwards has to set them first.
    void GetRenderSurfaceSize(RenderSurfaceRef, int*, int*) override {}
    void SetSurfaceFlags(RenderSurfaceRef, UInt32, UInt32) override {}
    // The upload calls never read the source pointer or check sizes and formats, so an upload that
    // passes here proves nothing about its arguments.
    void UploadTexture2D(GfxTextureId, int, const UInt8*, int, int, int, int, int, UInt32, int, int, int) override {}
    void UploadTextureSubData2D(GfxTextureId, const UInt8*, int, int, int, int, int, int, int, int) override {}
    void UploadTextureCube(GfxTextureId, const UInt8*, int, int, int, int, int, UInt32, int) override {}
    void UploadTexture3D(GfxTextureId, const UInt8*, int, int, int, int, int, int, UInt32) override {}
    void DeleteTexture(GfxTextureId) override {}
    // Zero agrees with calls running directly on the calling thread; nothing in this class queues
    // work for another one.
    int IsRenderingThreaded() const override { return 0; }
    // Sets the inherited flag without counting, so nested calls do not add up: after two
    // BeginFrame calls a single EndFrame clears it.
    void BeginFrame() override { m_InsideFrame = true; }
    void EndFrame() override { m_InsideFrame = false; }
    void PresentFrame() override {}
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    void ImmediateVertex(float, float, float) override {}
    void ImmediateNormal(float, float, float) override {}
    void ImmediateColor(float, float, float, float) override {}
    void ImmediateTexCoordAll(float, float, float) override {}
    void ImmediateTexCoord(int, float, float, float) override {}
    void ImmediateBegin(GfxPrimitiveType) override {}
    void ImmediateEnd() override {}
    // Report success without writing any pixel.
    bool CaptureScreenshot(int, int, int, int, UInt8*) override { return true; }
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override { return true; }
    void GrabIntoRenderTexture(RenderSurfaceRef, RenderSurfaceRef, int, int, int, int) override {}
    void BeforeDrawCall(bool) override {}
    // The four queries answer false because no texture generation is ever set up:
    // SetTextureTransform discards its mode and matrix.
    bool IsPositionRequiredForTexGen() const override { return false; }
    bool IsPositionRequiredForTexGen(int) const override { return false; }
    bool IsNormalRequiredForTexGen() const override { return false; }
    bool IsNormalRequiredForTexGen(int) const override { return false; }
    // There is no query object to time with, so callers must accept null; DeleteTimerQuery takes
    // that null back and does nothing.
    GfxTimerQuery* CreateTimerQuery() override { return nullptr; }
    void DeleteTimerQuery(GfxTimerQuery*) override {}
    void BeginTimerQueries() override {}
    void EndTimerQueries() override {}

private:
    // Owned by the device. Null until the first GetDynamicVBO call, then the same object for each
    // later call, so references to it end with the device.
    NullDynamicVBO* m_DynamicVBO;
};

// Fills GraphicsCaps for the null device, logs its description and creates it (label GfxDevice).
GfxDevice* CreateNullGfxDevice();
