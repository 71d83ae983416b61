// The bodies of VornaEngine.GL: immediate drawing, matrices, viewport and clears on the current
// device (fetched on every call), with the three matrix stacks behind PushMatrix and PopMatrix.
#include "GraphicsBindings.gen.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/GfxDevice/SavedMatrixState.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
// The managed primitive modes and the device primitives they start; -1 for no mode.
int DevicePrimitiveOfMode(int mode)
{
    // Managed mode numbers are not the device's values, so each is mapped by hand. Mode 7 gives
    // quads, while 0 or 6 falls through to -1 and makes GL_Begin raise.
    switch (mode)
    {
    case 4: return kPrimitiveTriangles;
    case 5: return kPrimitiveTriangleStripDeprecated;
    case 7: return kPrimitiveQuads;
    case 1: return kPrimitiveLines;
    default: return -1;
    }
}
}  // namespace

void GL_Begin(int32_t mode)
{
    const int primitive = DevicePrimitiveOfMode(mode);
    // Raised before the device is touched, so a bad mode leaves no drawing half started.
    if (primitive < 0)
        RaiseEngineException("Invalid mode for GL.Begin");
    GetGfxDevice().ImmediateBegin(GfxPrimitiveType(primitive));
}
void GL_End()
{
    GetGfxDevice().ImmediateEnd();
    // Counted at the end, which gives one sample for each finished Begin and End pair, however
    // many vertices it had.
    profiler_add_gpu_sample();
}
void GL_Vertex3(float x, float y, float z) { GetGfxDevice().ImmediateVertex(x, y, z); }
void GL_INTERNAL_CALL_Vertex(const Vector3f& v) { GetGfxDevice().ImmediateVertex(v.x, v.y, v.z); }
void GL_INTERNAL_CALL_Color(const ColorRGBAf& c) { GetGfxDevice().ImmediateColor(c.r, c.g, c.b, c.a); }
// Sets the coordinate on all texture units, with 0 as the third component. The MultiTexCoord calls
// set a single unit.
void GL_TexCoord2(float x, float y) { GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f); }
void GL_TexCoord3(float x, float y, float z) { GetGfxDevice().ImmediateTexCoordAll(x, y, z); }
void GL_INTERNAL_CALL_TexCoord(const Vector3f& v) { GetGfxDevice().ImmediateTexCoordAll(v.x, v.y, v.z); }
void GL_MultiTexCoord2(int32_t unit, float x, float y) { GetGfxDevice().ImmediateTexCoord(unit, x, y, 0.0f); }
void GL_MultiTexCoord3(int32_t unit, float x, float y, float z) { GetGfxDevice().ImmediateTexCoord(unit, x, y, z); }
void GL_INTERNAL_CALL_MultiTexCoord(int32_t unit, const Vector3f& v) { GetGfxDevice().ImmediateTexCoord(unit, v.x, v.y, v.z); }

void GL_LoadOrtho() { LoadFullScreenOrthoMatrix(-1.0f, 100.0f); }
// Over the current camera's pixels; outside a camera's rendering nothing changes.
void GL_LoadPixelMatrix()
{
    // Both the manager and its current camera may be missing; either case leaves the matrices
    // alone.
    RenderManager* manager = GetRenderManagerPtr();
    if (Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr)
        LoadPixelMatrix(camera->GetScreenViewportRect(), GetGfxDevice(), true, false);
}
void GL_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    // The rectangle takes a corner and a size, not four edges: left 100, right 900, bottom 0, top
    // 600 becomes (100, 0, 800, 600). With bottom 600 and top 0 the height is -600, which turns
    // the vertical axis round.
    LoadPixelMatrix(Rectf(left, bottom, right - left, top - bottom), GetGfxDevice(), true, false);
}
void GL_INTERNAL_CALL_Viewport(const Rectf& pixelRect) { SetGLViewport(pixelRect); }
void GL_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f& mat) { GetGfxDevice().SetProjectionMatrix(mat.GetPtr()); }
void GL_LoadIdentity()
{
    const Matrix4x4f identity;
    // Only the view matrix is reset; the world and projection matrices stay as they are.
    GetGfxDevice().SetViewMatrix(identity.GetPtr());
}
// Reads world and view combined, while the setter below writes the view matrix alone. What is read
// equals what was set only while the world matrix is the identity.
void GL_INTERNAL_get_modelview(Matrix4x4f& value) { GetGfxDevice().GetWorldViewMatrix(value.GetPtr()); }
void GL_INTERNAL_set_modelview(const Matrix4x4f& value) { GetGfxDevice().SetViewMatrix(value.GetPtr()); }
// Replaces the world matrix; nothing is multiplied with its previous value here.
void GL_INTERNAL_CALL_MultMatrix(const Matrix4x4f& mat) { GetGfxDevice().SetWorldMatrix(mat.GetPtr()); }

void GL_PushMatrix()
{
    // Saves copies of all three matrices and leaves the device's current ones in force, so drawing
    // goes on unchanged until a script loads others.
    GfxDevice& device = GetGfxDevice();
    GetViewMatrixStack().Push(Matrix4x4f(device.GetViewMatrix()));
    GetWorldMatrixStack().Push(Matrix4x4f(device.GetWorldMatrix()));
    GetProjectionMatrixStack().Push(Matrix4x4f(device.GetProjectionMatrix()));
}
void GL_PopMatrix()
{
    MatrixStack& world = GetWorldMatrixStack();
    MatrixStack& view = GetViewMatrixStack();
    MatrixStack& projection = GetProjectionMatrixStack();
    // The three stacks move in step, one pop on each for one push on each, so every call needs an
    // earlier GL_PushMatrix.
    world.Pop();
    view.Pop();
    projection.Pop();
    GfxDevice& device = GetGfxDevice();
    // Popping alone changes only the stacks; these three calls put the saved matrices back on the
    // device.
    device.SetViewMatrix(view.GetMatrix().GetPtr());
    device.SetWorldMatrix(world.GetMatrix().GetPtr());
    device.SetProjectionMatrix(projection.GetMatrix().GetPtr());
}

// Y flips only when rendering into a texture on a device without OpenGL conventions.
Matrix4x4f GL_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f& proj, mono_byte renderIntoTexture)
{
    const bool openGL = GetGfxDevice().UsesOpenGLTextureCoords();
    // The conversion works in place, so it runs on a copy and the caller's matrix is left
    // unchanged.
    Matrix4x4f result = proj;
    CalculateDeviceProjectionMatrix(result.GetPtr(), openGL, !openGL && renderIntoTexture != 0);
    return result;
}
mono_byte GL_get_wireframe() { return GetGfxDevice().GetWireframe(); }
void GL_set_wireframe(mono_byte value) { GetGfxDevice().SetWireframe(value != 0); }
void GL_SetRevertBackfacing(mono_byte revertBackFaces) { GetGfxDevice().SetInvertCulling(revertBackFaces != 0); }
void GL_INTERNAL_CALL_Internal_Clear(mono_byte clearDepth, mono_byte clearColor, const ColorRGBAf& backgroundColor,
                                     float depth)
{
    UInt32 flags = 0;
    if (clearColor != 0)
        flags |= kGfxClearColor;
    // Stencil has no switch of its own for scripts: it is cleared together with depth, and kept
    // when only colour is cleared.
    if (clearDepth != 0)
        flags |= kGfxClearDepth | kGfxClearStencil;
    const float color[4] = { backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundColor.a };
    // Runs even when both switches are off, with flags 0, and a sample is still counted below.
    GetGfxDevice().Clear(flags, color, depth, 0);
    profiler_add_gpu_sample();
}
// A camera without a sky material does nothing.
void GL_ClearWithSkybox(mono_byte clearDepth, Camera* camera)
{
    if (camera == nullptr || camera->GetSkyboxMaterial() == nullptr)
        return;
    // A sample is counted only when depth is cleared too; the sky is drawn in either case.
    if (clearDepth != 0)
        profiler_add_gpu_sample();
    camera->DrawSkybox(clearDepth != 0);
}
// The matrices survive the invalidation.
void GL_InvalidateState()
{
    // Push reads the matrices from the device before its state is dropped, and pop writes all
    // three back afterwards. The order matters: after the invalidation, the device could no longer
    // be relied on for them.
    GL_PushMatrix();
    GetGfxDevice().InvalidateState();
    GL_PopMatrix();
}
void GL_IssuePluginEvent(int32_t eventID) { GetGfxDevice().IssuePluginEvent(eventID); }
