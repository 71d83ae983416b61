#pragma once
// The picture the sample's terrain inset must show, worked out in double precision apart from the
// engine. The inset camera (file IDs 869-872 of Samples/SampleGame.desc) covers the top-right
// quarter of the window (viewport rect (0.75, 0.75, 0.25, 0.25)) and looks down at 60 degrees
// along +z from (-236, -9.39746, -286), orthographic with 80 units from its bottom to its top
// edge: every pixel's ray runs parallel to the camera's forward (0, -sin 60, cos 60) from its
// point on the camera plane, and meets the terrain (129 x 129 samples of
// 0.5 + 0.4 sin(2 pi u) cos(2 pi v) over 128 x 8 x 128 units at (-300, -100, -300), u and v the
// position over the terrain's size) where it first falls below the height formula.
// There the splat shader shows the grass splat (an 8 x 8 checker of (90, 160, 60) and
// (74, 144, 44) tiled every 16 units) lit as the diffuse pass lights it: albedo x (ambient 0.3 +
// 2 x 0.35 x max(0, N.L)) with N the normal of the height formula. The checker's texels are
// filtered, so a pixel may show any colour between the two shades: a pixel is right when each
// channel lies within the tolerance of the range from the dark to the bright shade, lit.
// Not judged: pixels within one pixel of the inset's border, those whose ray meets the ground
// near the raised hill (samples 100-108, world x and z -200..-192), its slopes and the shadow it
// may cast, and those near the grass (detail cells 30..49 of 128 on both axes, world x and z
// -270..-250, objects up to 2 units tall) and near the tree at (0.25, 0.75) of the terrain (world
// x -268, z -204: the cube prototype 4 x 8 x 4, half of it below the ground, and its shadow),
// which are counted apart: with grass and tree drawn most of their inner pixels differ from the
// bare terrain.
// Header-only: the window tests use it without the engine's libraries.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "Tests/Camera/SampleCubeReference.h"

namespace SampleTerrainInset
{
const double kCameraPosition[3] = {-236.0, -9.39745962, -286.0};
const double kPitch = 60.0 * 3.14159265358979323846 / 180.0;
const double kHalfHeight = 40.0;  // the orthographic size
const double kTerrainOrigin[2] = {-300.0, -300.0};
const double kTerrainSize[3] = {128.0, 8.0, 128.0};
const double kBright[3] = {90.0 / 255.0, 160.0 / 255.0, 60.0 / 255.0};
const double kDark[3] = {74.0 / 255.0, 144.0 / 255.0, 44.0 / 255.0};
const double kInsetBackground[3] = {0.9, 0.6, 0.1};
const double kHillMin = -210.0, kHillMax = -182.0;  // x and z around the hill, its slopes and shadow
// The grass with a margin for its height seen at 60 degrees (x, then z), and its inner part.
const double kGrassAround[4] = {-273.0, -247.0, -273.0, -244.0};
const double kGrassInside[4] = {-267.0, -253.0, -267.0, -253.0};
// The tree with its height seen at 60 degrees and its shadow, and its inner part.
const double kTreeAround[4] = {-278.0, -262.0, -209.0, -195.0};
const double kTreeInside[4] = {-269.5, -266.5, -205.5, -201.0};

// The inset's pixels in a window of width x height, x from the left and y from the top.
struct PixelRect
{
    int x0, x1, y0, y1;
};
inline PixelRect InsetPixels(int width, int height)
{
    return {int(std::lround(0.75 * width)), width, 0, height - int(std::lround(0.75 * height))};
}

// The inset's pixels are the terrain's, not the cube picture's.
inline void Unjudge(SampleCube::Expected& e)
{
    const PixelRect r = InsetPixels(e.width, e.height);
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            e.judged[size_t(y) * size_t(e.width) + size_t(x)] = false;
}

// The terrain's world height at world (x, z).
inline double Height(double x, double z)
{
    const double pi = 3.14159265358979323846;
    const double u = (x - kTerrainOrigin[0]) / kTerrainSize[0], v = (z - kTerrainOrigin[1]) / kTerrainSize[2];
    return -100.0 + kTerrainSize[1] * (0.5 + 0.4 * std::sin(2.0 * pi * u) * std::cos(2.0 * pi * v));
}

// Where the ray from the camera plane's point (right offset sx, up offset sy) meets the terrain.
inline void Hit(double sx, double sy, double* x, double* z)
{
    const double forward[3] = {0.0, -std::sin(kPitch), std::cos(kPitch)};
    const double up[3] = {0.0, std::cos(kPitch), std::sin(kPitch)};
    const double o[3] = {kCameraPosition[0] + sx, kCameraPosition[1] + sy * up[1], kCameraPosition[2] + sy * up[2]};
    const auto above = [&](double t) { return o[1] + t * forward[1] > Height(o[0], o[2] + t * forward[2]); };
    double low = 0.0, high = 0.0;
    while (above(high) && high < 1000.0)
    {
        low = high;
        high += 0.25;
    }
    for (int i = 0; i < 40; ++i)
    {
        const double mid = 0.5 * (low + high);
        (above(mid) ? low : high) = mid;
    }
    *x = o[0];
    *z = o[2] + high * forward[2];
}

// The lit factor of the terrain at world (x, z): ambient plus the light's N.L.
inline double Lighting(double x, double z)
{
    const double pi = 3.14159265358979323846;
    const double u = (x - kTerrainOrigin[0]) / kTerrainSize[0], v = (z - kTerrainOrigin[1]) / kTerrainSize[2];
    const double amplitude = kTerrainSize[1] * 0.4 * 2.0 * pi;
    const double dhdx = amplitude / kTerrainSize[0] * std::cos(2.0 * pi * u) * std::cos(2.0 * pi * v);
    const double dhdz = -amplitude / kTerrainSize[2] * std::sin(2.0 * pi * u) * std::sin(2.0 * pi * v);
    const double length = std::sqrt(dhdx * dhdx + 1.0 + dhdz * dhdz);
    const double n[3] = {-dhdx / length, 1.0 / length, -dhdz / length};
    double l[3];
    SampleCube::LightDirection(l);
    const double nDotL = std::max(0.0, n[0] * l[0] + n[1] * l[1] + n[2] * l[2]);
    return SampleCube::kAmbient[0] + 2.0 * SampleCube::kLightColor[0] * SampleCube::kLightIntensity * nDotL;
}

struct Judgement
{
    int judged = 0, wrong = 0, background = 0;
    int grass = 0, grassDiffering = 0;  // pixels inside the grass and those unlike bare terrain
    double grassDifferingSum[3] = {0.0, 0.0, 0.0};  // the colours of those unlike bare terrain, summed
    int tree = 0, treeDiffering = 0;    // the same for the tree
    std::string report;                 // the first wrong pixels
};

// Judges the inset of a grabbed window (top row first, 3 bytes a pixel).
inline Judgement Judge(const std::vector<unsigned char>& rgb, int width, int height, int tolerance = 8)
{
    Judgement j;
    if (rgb.size() != size_t(width) * size_t(height) * 3)
    {
        j.report = "the picture has " + std::to_string(rgb.size()) + " bytes";
        return j;
    }
    const PixelRect r = InsetPixels(width, height);
    const double metresPerPixel = 2.0 * kHalfHeight / double(r.y1 - r.y0);
    const double midX = 0.5 * (r.x1 - r.x0), midY = 0.5 * (r.y1 - r.y0);
    for (int y = r.y0 + 1; y < r.y1 - 1; ++y)
        for (int x = r.x0 + 1; x < r.x1 - 1; ++x)
        {
            double wx = 0.0, wz = 0.0;
            Hit((x - r.x0 + 0.5 - midX) * metresPerPixel, (midY - (y - r.y0 + 0.5)) * metresPerPixel, &wx, &wz);
            const unsigned char* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            bool isBackground = true;
            for (int c = 0; c < 3; ++c)
                isBackground = isBackground && std::abs(int(p[c]) - int(SampleCube::ToByte(kInsetBackground[c]))) <= 2;
            j.background += isBackground;
            if (wx > kHillMin && wx < kHillMax && wz > kHillMin && wz < kHillMax)
                continue;
            const bool inGrass = wx > kGrassInside[0] && wx < kGrassInside[1] && wz > kGrassInside[2] && wz < kGrassInside[3];
            const bool nearGrass = wx > kGrassAround[0] && wx < kGrassAround[1] && wz > kGrassAround[2] && wz < kGrassAround[3];
            if (nearGrass && !inGrass)
                continue;
            const bool inTree = wx > kTreeInside[0] && wx < kTreeInside[1] && wz > kTreeInside[2] && wz < kTreeInside[3];
            const bool nearTree = wx > kTreeAround[0] && wx < kTreeAround[1] && wz > kTreeAround[2] && wz < kTreeAround[3];
            if (nearTree && !inTree)
                continue;
            const double lit = Lighting(wx, wz);
            bool right = true;
            for (int c = 0; c < 3; ++c)
            {
                const int low = SampleCube::ToByte(kDark[c] * lit) - tolerance;
                const int high = SampleCube::ToByte(kBright[c] * lit) + tolerance;
                right = right && p[c] >= low && p[c] <= high;
            }
            if (inGrass)
            {
                ++j.grass;
                j.grassDiffering += !right;
                for (int c = 0; c < 3 && !right; ++c)
                    j.grassDifferingSum[c] += p[c];
                continue;
            }
            if (inTree)
            {
                ++j.tree;
                j.treeDiffering += !right;
                continue;
            }
            ++j.judged;
            if (right)
                continue;
            if (++j.wrong <= 5)
            {
                char line[200];
                std::snprintf(line, sizeof(line), "inset pixel (%d, %d) at x %.1f z %.1f: (%d, %d, %d), lit %.3f\n", x, y, wx,
                              wz, p[0], p[1], p[2], lit);
                j.report += line;
            }
        }
    return j;
}
}  // namespace SampleTerrainInset
