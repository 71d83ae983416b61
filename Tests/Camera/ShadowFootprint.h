#pragma once
// The shadow a box casts on a horizontal floor, worked out apart from the engine in double
// precision: a floor point is shadowed when the segment from it towards the light (along a
// direction for a directional light, to a position for a point or spot light) passes through the
// box. The picture-level helpers judge only pixels whose whole neighbourhood (a radius in pixels)
// has one class, so edges are left out. Header-only, without the engine's libraries.
#include <algorithm>
#include <cmath>
#include <vector>

namespace ShadowFootprint
{
struct Box
{
    double min[3], max[3];
};

// Whether the segment p + t d, t in (0, tEnd], passes through the box (slab test).
inline bool SegmentHitsBox(const double p[3], const double d[3], double tEnd, const Box& box)
{
    double t0 = 1e-9, t1 = tEnd;
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(d[i]) < 1e-15)
        {
            if (p[i] < box.min[i] || p[i] > box.max[i])
                return false;
            continue;
        }
        double a = (box.min[i] - p[i]) / d[i], b = (box.max[i] - p[i]) / d[i];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1)
            return false;
    }
    return true;
}

// towardsLight: the unit direction to a directional light; lightPosition: null for one.
inline bool IsShadowed(const double p[3], const Box& box, const double* towardsLight, const double* lightPosition)
{
    if (lightPosition != nullptr)
    {
        const double d[3] = {lightPosition[0] - p[0], lightPosition[1] - p[1], lightPosition[2] - p[2]};
        return SegmentHitsBox(p, d, 1.0, box);
    }
    return SegmentHitsBox(p, towardsLight, 1e9, box);
}

// Pixel classes: 0 lit floor, 1 shadowed floor, anything else another surface.
enum { kLitFloor = 0, kShadowedFloor = 1 };

// Whether every pixel within radius (Euclidean, in pixels) of (x, y) has the class of (x, y).
inline bool UniformAround(const std::vector<int>& classes, int width, int height, int x, int y, int radius)
{
    const int c = classes[size_t(y) * width + x];
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
        {
            if (dx * dx + dy * dy > radius * radius)
                continue;
            const int xx = x + dx, yy = y + dy;
            if (xx < 0 || yy < 0 || xx >= width || yy >= height || classes[size_t(yy) * width + xx] != c)
                return false;
        }
    return true;
}
}  // namespace ShadowFootprint
