#pragma once
// Frustum corners and bounding spheres. Corner order: 0 (-,-,-), 1 (+,-,-), 2 (+,+,-),
// 3 (-,+,-), 4 (-,-,+), 5 (+,-,+), 6 (+,+,+), 7 (-,+,+); 0-3 near, 4-7 far.
#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

// The corners of the cube [-1, 1]^3 mapped by m with the division by w (a corner with
// |w| <= 1e-7 becomes (0, 0, 0)); with m an inverse view-projection, the frustum's corners.
void ExtractFrustumCorners(const Matrix4x4f& m, Vector3f* out);
// The corners of the slice between fractions a and b of the near-to-far edges.
void InterpolateFrustumCorners(const Vector3f* corners, float a, float b, Vector3f* out);
// The sphere through four points.
void CalculateTetrahedronCircumsphere(const Vector3f* p, Vector3f& center, float& radius);
// A sphere around the frustum corners 0, 3, 5 and 7.
void CalculateBoundingSphereOfCorners(const Vector3f* corners, Vector3f& center, float& radius);
