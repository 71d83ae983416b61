/*
 * Converts camera rects and matrices into what the graphics device takes: whole-pixel rects, clip
 * planes and pixel projections. Clears and viewports follow one path: the float rect is rounded to
 * four integers, flipped in place if the device needs it, then set on the device. Pixel
 * projections are built over a rect, shifted by the texel offset and then loaded. The code keeps
 * no state of its own but reads the device's current render texture and matrices, so those have to
 * be set before the calls that depend on them.
 */
#include "Runtime/Camera/CameraUtil.h"
#include <cmath>
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Math/Matrix4x4.h"

void RectfToRectInt(const Rectf& rect, int out[4])
{
    // Adding 0.5 before floor sends halves upward for negative values too: 2.5 gives 3 and -1.5
    // gives -1, where a plain cast would round toward zero. Size is rounded apart from position,
    // so x 0.4 with width 10.2 ends at pixel 10 although the float edge is 10.6.
    out[0] = int(std::floor(rect.x + 0.5f));
    out[1] = int(std::floor(rect.y + 0.5f));
    out[2] = int(std::floor(rect.width + 0.5f));
    out[3] = int(std::floor(rect.height + 0.5f));
}

namespace
{
// Row 3 of m plus sign times row `row`, normalised.
Plane CombineRows(const Matrix4x4f& m, int row, float sign)
{
    // A clip-space bound such as -w <= x, moved to one side, is w + x >= 0. Both terms are matrix
    // rows dotted with the point, so their sum is itself a plane in world space.
    const Vector3f normal(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                          m.Get(3, 2) + sign * m.Get(row, 2));
    const float distance = m.Get(3, 3) + sign * m.Get(row, 3);
    const float inverseLength = 1.0f / Magnitude(normal);
    // The distance is scaled along with the normal, which leaves the plane where it was: normal
    // (0, 0, 2) with distance 6 becomes (0, 0, 1) with distance 3.
    return Plane(normal * inverseLength, distance * inverseLength);
}
}  // namespace

void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane planes[6])
{
    // Sign +1 gives the lower bound of an axis and -1 the upper, so the planes come in opposite
    // pairs. The near plane from row 3 plus row 2 assumes clip depth runs from -w to w.
    planes[0] = CombineRows(worldToClip, 0, 1.0f);
    planes[1] = CombineRows(worldToClip, 0, -1.0f);
    planes[2] = CombineRows(worldToClip, 1, 1.0f);
    planes[3] = CombineRows(worldToClip, 1, -1.0f);
    planes[4] = CombineRows(worldToClip, 2, 1.0f);
    planes[5] = CombineRows(worldToClip, 2, -1.0f);
}

void ExtractNearPlane(const Matrix4x4f& worldToClip, Plane& plane) { plane = CombineRows(worldToClip, 2, 1.0f); }

UInt32 CameraClearBits(UInt32 clearFlags, bool hasSkybox)
{
    switch (clearFlags)
    {
    case 1: return hasSkybox ? kGfxClearDepth | kGfxClearStencil : kGfxClearAll;
    case 3: return kGfxClearDepth | kGfxClearStencil;
    case 4: return 0;
    default: return kGfxClearAll;
    }
}

void DoCameraClear(UInt32 clearFlags, const Rectf& rect, const ColorRGBAf& color, bool hasSkybox, float depth, int stencil)
{
    PlayerLoopProfilerSample sample("Clear");
    const UInt32 bits = CameraClearBits(clearFlags, hasSkybox);
    // Leaves before the device is touched, so a camera that clears nothing does not disturb the
    // scissor.
    if (bits == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    int r[4];
    RectfToRectInt(rect, r);
    FlipScreenRectIfNeeded(device, r);
    // The scissor confines the clear to the camera's rect. It is turned off again afterwards so
    // that later draws are not cut to it.
    device.SetScissorRect(r[0], r[1], r[2], r[3]);
    const float c[4] = {color.r, color.g, color.b, color.a};
    device.Clear(bits, c, depth, stencil);
    device.DisableScissor();
}

void SetClippingPlaneShaderProps()
{
    GfxDevice& device = GetGfxDevice();
    // Reads the matrices current on the device, so call this after both are set. The product
    // applies the view first, then the projection, which puts the planes in world space.
    const Matrix4x4f projection(device.GetDeviceProjectionMatrix());
    const Matrix4x4f view(device.GetViewMatrix());
    Matrix4x4f worldToClip;
    MultiplyMatrices4x4(&projection, &view, &worldToClip);
    Plane planes[6];
    ExtractProjectionPlanes(worldToClip, planes);
    BuiltinShaderParamValues& params = device.GetBuiltinParamValues();
    static const char* const kNames[6] = {"vorna_CameraWorldClipPlanes0", "vorna_CameraWorldClipPlanes1",
                                          "vorna_CameraWorldClipPlanes2", "vorna_CameraWorldClipPlanes3",
                                          "vorna_CameraWorldClipPlanes4", "vorna_CameraWorldClipPlanes5"};
    for (int i = 0; i < 6; ++i)
    {
        int index = -1;
        if (FindBuiltinVectorParam(kNames[i], &index))
            params.SetVectorParam(index, planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance);
    }
}

void FlipScreenRectIfNeeded(const GfxDevice& device, int rect[4])
{
    if (device.UsesOpenGLTextureCoords() && !device.GetInvertProjectionMatrix())
        return;
    if (device.GetActiveRenderTexture() != nullptr)
        return;
    // The back buffer is the window: its height is the screen's (the render manager's window
    // without a screen manager).
    ScreenManager* screen = GetScreenManagerPtr();
    RenderManager* manager = GetRenderManagerPtr();
    const int height = screen != nullptr && screen->GetHeight() > 0
                           ? screen->GetHeight()
                           : (manager != nullptr ? int(manager->GetWindowRect().height) : 0);
    // With height 600, y 100 and rect height 200, the top is 600 - 100 - 200 = 300 and the height
    // stays 200. A rect reaching past the edge is cut: y 100 with height 600 gives -100, clamped
    // to 0, and a height of 500. The height is written first because it still needs the old y.
    const int top = height - rect[1] - rect[3];
    const int y = top > 0 ? top : 0;
    rect[3] = (height - rect[1]) - y;
    rect[1] = y;
}

void SetGLViewport(const Rectf& rect)
{
    GfxDevice& device = GetGfxDevice();
    int r[4];
    RectfToRectInt(rect, r);
    FlipScreenRectIfNeeded(device, r);
    device.SetViewport(r[0], r[1], r[2], r[3]);
}

void CalculatePixelOrthoMatrix(const Rectf& rect, Matrix4x4f& out)
{
    out.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
}

void ApplyTexelOffsetToProjection(bool flipY, Matrix4x4f& m)
{
    const GfxDevice& device = GetGfxDevice();
    if (!device.UsesHalfTexelOffset())
        return;
    const float ox = 0.5f;
    float oy = device.GetActiveRenderTexture() != nullptr ? 0.5f : -0.5f;
    if (flipY)
        oy = -oy;
    // Moves the translation by half a unit times the axis scale. For a pixel projection 800 wide
    // the scale is 2 / 800 = 0.0025, so the shift is 0.00125, half a pixel in clip space.
    m.Get(0, 3) -= m.Get(0, 0) * ox;
    m.Get(1, 3) -= m.Get(1, 1) * oy;
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewIdentity, bool flipY)
{
    Matrix4x4f projection;
    CalculatePixelOrthoMatrix(rect, projection);
    // The offset is scaled by the projection's own diagonal, so the matrix has to be filled first.
    ApplyTexelOffsetToProjection(flipY, projection);
    device.SetProjectionMatrix(projection.GetPtr());
    if (setViewIdentity)
    {
        const Matrix4x4f identity;
        device.SetViewMatrix(identity.GetPtr());
    }
}

void LoadWindowPixelMatrixAndViewport()
{
    const Rectf window = GetRenderManager().GetWindowRect();
    // Viewport and projection come from the same rect, so one unit covers one pixel.
    SetGLViewport(window);
    LoadPixelMatrix(window, GetGfxDevice(), true, false);
}
