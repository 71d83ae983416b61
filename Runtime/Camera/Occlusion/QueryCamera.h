#pragma once
// The camera of one occlusion query: the clip matrix (row by row), world-space culling
// planes with per-lane corner selectors for a branch-free box test, and the projections
// of boxes and portals onto the 128 x 128 occlusion rasters.
#include <cstdint>

struct OcclusionView;

// Rectangle on the occlusion rasters (inclusive or half-open as each projection says).
struct RasterRect
{
    int32_t x0, y0, x1, y1;
};

// Per axis origin and step of a portal's 16-bit fractions, each stored four times
// (origin x, y, z, step x, y, z).
struct alignas(16) PortalDequantFrame
{
    float values[6][4];
};

struct alignas(16) QueryCamera
{
    enum { kFrustumPlanes = 6, kMaxPlanes = 22 };

    float clipMatrix[16];
    alignas(16) float planes[kMaxPlanes][4];
    alignas(16) float selectors[kMaxPlanes][4];
    alignas(16) float transposedMatrix[16];
    float position[3];
    int planeCount;

    // Identity clip matrix, planes, selectors and position zero.
    QueryCamera();
    // The view's clip matrix (clip z from 0 at the near plane to w at the far plane) and
    // position; the six frustum planes in world space, then the view's extra planes.
    void SetFromView(const OcclusionView& view);

    // True when the box (4-lane corners) lies at least partly inside every plane; a box that
    // only touches a plane is culled.
    bool IsBoxVisible(const float boxMin[4], const float boxMax[4]) const;

    // The inclusive pixel rectangle of a box; false (rect untouched) when the box lies wholly
    // outside one side of the view volume or outside one extra plane.
    bool ProjectBox(RasterRect& rect, const float boxMin[4], const float boxMax[4]) const;
    // The inclusive rectangle and distance key (a float, smaller = nearer) of a portal record
    // whose fractions the frame turns into world space; false when outside the view volume.
    bool ProjectPortal(RasterRect& rect, float& key, const uint32_t record[4], const PortalDequantFrame& frame) const;
    // A conservative half-open rectangle for the depth-raster test; 1 when every corner lies on
    // or in front of the eye plane, 2 otherwise. Never rejects; the caller clamps.
    int ProjectBoxForDepthTest(RasterRect& rect, const float boxMin[4], const float boxMax[4]) const;

    // The smallest and the largest clip z (undivided) of the box's eight corners, not below 0.
    float BoxNearestDepth(const float boxMin[4], const float boxMax[4]) const;
    float BoxFarthestDepth(const float boxMin[4], const float boxMax[4]) const;
};

// 4 x 4 matrices as 16 floats, element (r, c) at index 4r + c; results go to the first argument.
void Matrix4Transpose(float m[16]);
// a = b x a.
void Matrix4Multiply(float a[16], const float b[16]);
// Affine path when elements 12-15 are exactly (0, 0, 0, 1); otherwise the full cofactor
// inverse. A singular matrix is not detected (the result is then not finite).
void Matrix4Invert(float m[16]);
