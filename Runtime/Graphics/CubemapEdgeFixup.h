#pragma once
// Blends texels across the edges of the six faces of a cube (+X, -X, +Y, -Y, +Z, -Z, in
// the standard cube-map orientation), so that filtering shows no seams.
#include "Runtime/Math/ColorRGBAf.h"

// faces: six size x size images, row-major. width: the fix-up width (the caller's
// min(size / 2, smoothing width)). Size 1: every face gets the average of the six.
// Otherwise the three texels of each cube corner are averaged, then along each of the
// twelve edges the two facing texels are averaged and the texels up to width - 1 inwards
// move towards that average with a smooth falloff.
void CubemapEdgeFixup(ColorRGBAf* faces[6], int size, int width);
