#pragma once
// Helpers shared by the camera and its render steps.
#include "Runtime/Math/Rectf.h"
#include "Runtime/Utilities/BaseTypes.h"

class GfxDevice;
struct ColorRGBAf;

// The rect in whole pixels (each of x, y, width and height rounded to the nearest integer).
void RectfToRectInt(const Rectf& rect, int out[4]);

struct Plane;
class Matrix4x4f;

// The six clip planes of a world-to-clip matrix (left, right, bottom, top, near, far), each with a
// unit normal; a plane accepts points where dot(normal, p) + distance >= 0.
void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane planes[6]);
// The near plane alone.
void ExtractNearPlane(const Matrix4x4f& worldToClip, Plane& plane);

// Clears by camera clear flags inside a scissor on rect: 1 colour-less (6) with a sky to draw
// after, else everything (7); 3 depth and stencil (6); 4 nothing; any other value everything.
void DoCameraClear(UInt32 clearFlags, const Rectf& rect, const ColorRGBAf& color, bool hasSkybox, float depth, int stencil);
// The device bits a clear-flags value clears (0 for nothing).
UInt32 CameraClearBits(UInt32 clearFlags, bool hasSkybox);
// "vorna_CameraWorldClipPlanes0".."5" from the device's projection and view matrices.
void SetClippingPlaneShaderProps();
// Into the device's y-down convention: nothing on an OpenGL-style device that keeps its projection
// or while a render texture is active; otherwise y measured from the top of the back buffer.
void FlipScreenRectIfNeeded(const GfxDevice& device, int rect[4]);
// Rounded, flipped when needed, and set as the device viewport.
void SetGLViewport(const Rectf& rect);
// An orthographic projection over the rect's pixels (-1..100 deep), with no texel offset.
void CalculatePixelOrthoMatrix(const Rectf& rect, Matrix4x4f& out);
// Half a texel on devices that use the offset (negative y for the back buffer, flipY negates it).
void ApplyTexelOffsetToProjection(bool flipY, Matrix4x4f& m);
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewIdentity, bool flipY);
// The render manager's window rect as viewport with its pixel projection and an identity view.
void LoadWindowPixelMatrixAndViewport();

// What stand-alone and cube-map renders put back: viewport, current camera, active render texture
// (0: the back buffer) and the device's world, view and projection matrices.
struct RenderStateBackup
{
    int viewport[4];
    int cameraID;
    int renderTextureID;
    float world[16], view[16], projection[16];
};
void SaveRenderState(RenderStateBackup& out);
// The saved camera current again (set up with flags 0 when it still exists), then the target,
// viewport, matrices and clip-plane values.
void RestoreRenderState(const RenderStateBackup& state);
