#pragma once
// Helpers shared by the camera and its render steps.
#include "Runtime/Math/Rectf.h"

// The rect in whole pixels (each of x, y, width and height rounded to the nearest integer).
void RectfToRectInt(const Rectf& rect, int out[4]);

struct Plane;
class Matrix4x4f;

// The six clip planes of a world-to-clip matrix (left, right, bottom, top, near, far), each with a
// unit normal; a plane accepts points where dot(normal, p) + distance >= 0.
void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane planes[6]);
// The near plane alone.
void ExtractNearPlane(const Matrix4x4f& worldToClip, Plane& plane);
