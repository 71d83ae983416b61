// A terrain end to end as the player draws it in its window (OpenGL on Mesa): the fixture game's
// 513 x 513 sine terrain with a grass and a rock splat, seen from a perspective camera, is
// captured bare at frame 5; then 200 trees (near mesh trees, cross-fading ones and billboards)
// and a patch of grass are planted and frame 12 is captured. The bare frame must match the
// picture worked out here apart from the engine (each pixel's ray met with the height formula,
// the splat checkers lit by the ambient and the light's N.L) within 3% of its judged pixels
// differing by more than 8/255; in the planted frame the pixels outside the projected bounds of
// trees and grass stay within 8/255 of the bare frame and those inside each group's bounds
// change. A second camera turned by 0.2 degrees draws after the main one in every frame, and each
// redraws the imposter atlas for its own view: after each camera the atlas's angles are its own.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "Tests/Camera/SampleCubeReference.h"
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"
#include "Tests/GfxDevice/OpenGLWindow/PngPicture.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace TerrainWindowTestsFile
{

namespace
{
const char kFrameLine[] = "Terrain frames captured";
const int kWidth = 640, kHeight = 480;
const double kPi = 3.14159265358979323846;

// The scene, as Tests/GfxDevice/OpenGLWindow/Fixtures/Terrain.desc and its scripts set it.
const double kCamera[3] = {64.0, 16.0, 2.0};
const double kPitch = 20.0 * kPi / 180.0;  // down
const double kTanHalfFov = 0.57735026918962576;  // tan 30
const double kTerrainSize[3] = {128.0, 8.0, 128.0};
const double kGrassBright[3] = {90.0, 160.0, 60.0}, kGrassDark[3] = {74.0, 144.0, 44.0};
const double kRockBright[3] = {150.0, 140.0, 130.0}, kRockDark[3] = {134.0, 124.0, 114.0};
// The inset's pixels (viewport rect (0, 0.8, 0.2, 0.2)), top-down, with one pixel around them.
const int kInsetRight = 128 + 1, kInsetBottom = 96 + 1;

double Height(double x, double z)
{
    return kTerrainSize[1] * (0.5 + 0.4 * std::sin(2.0 * kPi * x / kTerrainSize[0]) * std::cos(2.0 * kPi * z / kTerrainSize[2]));
}

void Forward(double f[3]) { f[0] = 0.0; f[1] = -std::sin(kPitch); f[2] = std::cos(kPitch); }
void Up(double u[3]) { u[0] = 0.0; u[1] = std::cos(kPitch); u[2] = std::sin(kPitch); }

// A world point in pixels (x from the left, y from the top); false behind the camera.
bool Project(const double p[3], double* px, double* py)
{
    double f[3], u[3];
    Forward(f);
    Up(u);
    const double d[3] = {p[0] - kCamera[0], p[1] - kCamera[1], p[2] - kCamera[2]};
    const double depth = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
    if (depth <= 0.1)
        return false;
    const double aspect = double(kWidth) / double(kHeight);
    const double sx = d[0] / (depth * kTanHalfFov * aspect), sy = (d[0] * u[0] + d[1] * u[1] + d[2] * u[2]) / (depth * kTanHalfFov);
    *px = (sx + 1.0) * 0.5 * kWidth;
    *py = (1.0 - sy) * 0.5 * kHeight;
    return true;
}

// What a pixel of the bare frame shows: the background, or the terrain at (x, z) whose colour
// lies between low and high per channel (bytes).
struct BarePixel
{
    bool terrain = false;
    int low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
};

// The first point where the pixel centre's ray falls below the height formula inside the
// terrain's square: marched in steps of 0.25 units through the slab the heights can reach, then
// halved 30 times.
bool HitTerrain(int px, int py, double* x, double* z)
{
    double f[3], u[3];
    Forward(f);
    Up(u);
    const double aspect = double(kWidth) / double(kHeight);
    const double sx = ((px + 0.5) / kWidth * 2.0 - 1.0) * kTanHalfFov * aspect;
    const double sy = (1.0 - (py + 0.5) / kHeight * 2.0) * kTanHalfFov;
    double d[3] = {sx + u[0] * sy + f[0], u[1] * sy + f[1], u[2] * sy + f[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& c : d)
        c /= length;
    if (d[1] >= 0.0)
        return false;  // the heights stay below the camera
    const auto below = [&](double t) {
        const double wx = kCamera[0] + t * d[0], wz = kCamera[2] + t * d[2];
        return kCamera[1] + t * d[1] <= Height(wx, wz);
    };
    const auto inside = [&](double t) {
        const double wx = kCamera[0] + t * d[0], wz = kCamera[2] + t * d[2];
        return wx >= 0.0 && wx <= kTerrainSize[0] && wz >= 0.0 && wz <= kTerrainSize[2];
    };
    const double start = (kCamera[1] - kTerrainSize[1]) / -d[1], end = kCamera[1] / -d[1];
    double previous = start;
    for (double t = start; t <= end + 0.25; t += 0.25)
    {
        // The camera stands over the terrain: a ray that has left its square never comes back.
        if (!inside(t))
            return false;
        if (below(t))
        {
            double lo = previous, hi = t;
            for (int i = 0; i < 30; ++i)
            {
                const double mid = 0.5 * (lo + hi);
                (below(mid) ? hi : lo) = mid;
            }
            *x = kCamera[0] + hi * d[0];
            *z = kCamera[2] + hi * d[2];
            return true;
        }
        previous = t;
    }
    return false;
}

// The ambient plus the light's N.L at (x, z), N the normal of the height formula.
double Lighting(double x, double z)
{
    const double a = kTerrainSize[1] * 0.4 * 2.0 * kPi;
    const double dhdx = a / kTerrainSize[0] * std::cos(2.0 * kPi * x / kTerrainSize[0]) * std::cos(2.0 * kPi * z / kTerrainSize[2]);
    const double dhdz = -a / kTerrainSize[2] * std::sin(2.0 * kPi * x / kTerrainSize[0]) * std::sin(2.0 * kPi * z / kTerrainSize[2]);
    const double length = std::sqrt(dhdx * dhdx + 1.0 + dhdz * dhdz);
    double l[3];
    SampleCube::LightDirection(l);
    const double nDotL = std::max(0.0, (-dhdx * l[0] + l[1] - dhdz * l[2]) / length);
    return SampleCube::kAmbient[0] + 2.0 * SampleCube::kLightColor[0] * SampleCube::kLightIntensity * nDotL;
}

// alphamapSide: the alphamap's texels on a side; splat 1 covers texels from half of it on, and
// the filtered blend spans two texels either side of that edge.
std::vector<BarePixel> BareFrame(int alphamapSide)
{
    std::vector<BarePixel> out(size_t(kWidth) * kHeight);
    const double edge = kTerrainSize[0] * double(alphamapSide / 2) / double(alphamapSide);
    const double blend = 2.0 * kTerrainSize[0] / double(alphamapSide);
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px)
        {
            BarePixel& p = out[size_t(py) * kWidth + size_t(px)];
            double x = 0.0, z = 0.0;
            if (!HitTerrain(px, py, &x, &z))
            {
                for (int c = 0; c < 3; ++c)
                    p.low[c] = p.high[c] = SampleCube::ToByte(SampleCube::kBackground[c]);
                continue;
            }
            p.terrain = true;
            const double lit = Lighting(x, z);
            const bool grass = x < edge + blend, rock = x > edge - blend;
            for (int c = 0; c < 3; ++c)
            {
                const double dark = std::min(grass ? kGrassDark[c] : 255.0, rock ? kRockDark[c] : 255.0);
                const double bright = std::max(grass ? kGrassBright[c] : 0.0, rock ? kRockBright[c] : 0.0);
                p.low[c] = SampleCube::ToByte(dark / 255.0 * lit);
                p.high[c] = SampleCube::ToByte(bright / 255.0 * lit);
            }
        }
    return out;
}

bool InInset(int px, int py) { return px < kInsetRight && py < kInsetBottom; }

struct BareJudgement
{
    int judged = 0, wrong = 0, terrain = 0, background = 0;
    std::string report;
};

BareJudgement JudgeBare(const std::vector<BarePixel>& expected, const std::vector<unsigned char>& rgb)
{
    BareJudgement j;
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px)
        {
            if (InInset(px, py))
                continue;
            const BarePixel& e = expected[size_t(py) * kWidth + size_t(px)];
            const unsigned char* got = &rgb[(size_t(py) * kWidth + size_t(px)) * 3];
            ++j.judged;
            ++(e.terrain ? j.terrain : j.background);
            bool right = true;
            for (int c = 0; c < 3; ++c)
                right = right && got[c] >= e.low[c] - 8 && got[c] <= e.high[c] + 8;
            if (right)
                continue;
            if (++j.wrong <= 5)
            {
                char line[160];
                std::snprintf(line, sizeof(line), "(%d, %d) shows %d %d %d, expected %s %d..%d %d..%d %d..%d\n", px, py,
                              got[0], got[1], got[2], e.terrain ? "terrain" : "background", e.low[0], e.high[0],
                              e.low[1], e.high[1], e.low[2], e.high[2]);
                j.report += line;
            }
        }
    return j;
}

// Pixel rectangles [x0, x1) x [y0, y1), top-down.
struct PixelBox
{
    int x0, y0, x1, y1;
};

// The projection of a world box's corners, grown by a quarter of its size and 3 pixels each
// way (billboards face the camera across the box, grass waves, the heights are interpolated).
PixelBox ProjectBox(const double lo[3], const double hi[3])
{
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (int i = 0; i < 8; ++i)
    {
        const double p[3] = {(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]};
        double px = 0.0, py = 0.0;
        if (!Project(p, &px, &py))
            continue;
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    }
    const double gx = 0.25 * (maxX - minX) + 3.0, gy = 0.25 * (maxY - minY) + 3.0;
    return {int(std::floor(minX - gx)), int(std::floor(minY - gy)), int(std::ceil(maxX + gx)), int(std::ceil(maxY + gy))};
}

// The groups the script plants and grows, each a list of pixel boxes.
enum Group { kNearTrees, kFadingTrees, kBillboards, kGrass, kGroupCount };
const char* const kGroupNames[kGroupCount] = {"near trees", "cross-fading trees", "billboard trees", "grass"};

std::vector<PixelBox> TreeRow(int count, double z, double firstX, double lastX)
{
    std::vector<PixelBox> boxes;
    for (int i = 0; i < count; ++i)
    {
        const double x = (firstX + (lastX - firstX) * i / (count - 1)) * kTerrainSize[0], wz = z * kTerrainSize[2];
        const double y = Height(x, wz);
        // The cube of 1 x 1 x 1 scaled by 2, 4, 2 about its centre on the ground.
        const double lo[3] = {x - 1.0, y - 2.0, wz - 1.0}, hi[3] = {x + 1.0, y + 2.0, wz + 1.0};
        boxes.push_back(ProjectBox(lo, hi));
    }
    return boxes;
}

std::vector<PixelBox> GroupBoxes(Group group)
{
    switch (group)
    {
    case kNearTrees: return TreeRow(20, 0.19, 0.39, 0.61);
    case kFadingTrees: return TreeRow(20, 0.41, 0.33, 0.67);
    case kBillboards:
    {
        std::vector<PixelBox> all;
        for (double z : {0.72, 0.80, 0.88, 0.96})
        {
            const std::vector<PixelBox> row = TreeRow(40, z, 0.16, 0.84);
            all.insert(all.end(), row.begin(), row.end());
        }
        return all;
    }
    default:
    {
        // Detail cells 56..71 by 14..21 of 128 (a unit each), tufts up to 2 units wide and tall,
        // on ground between the heights 2.9 and 5.1 there.
        const double lo[3] = {55.0, 2.5, 13.0}, hi[3] = {73.0, 7.6, 23.0};
        return {ProjectBox(lo, hi)};
    }
    }
}

// Per pixel: a bit for each group whose bounds hold it.
std::vector<int> GroupMap()
{
    std::vector<int> map(size_t(kWidth) * kHeight, 0);
    for (int g = 0; g < kGroupCount; ++g)
        for (const PixelBox& b : GroupBoxes(Group(g)))
            for (int y = std::max(b.y0, 0); y < std::min(b.y1, kHeight); ++y)
                for (int x = std::max(b.x0, 0); x < std::min(b.x1, kWidth); ++x)
                    map[size_t(y) * kWidth + size_t(x)] |= 1 << g;
    return map;
}

struct PlantedJudgement
{
    int outside = 0, outsideWrong = 0;
    int inside[kGroupCount] = {}, changed[kGroupCount] = {};
    std::string report;
};

PlantedJudgement JudgePlanted(const std::vector<unsigned char>& bare, const std::vector<unsigned char>& planted,
                              const std::vector<int>& groups)
{
    PlantedJudgement j;
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px)
        {
            if (InInset(px, py))
                continue;
            const size_t i = size_t(py) * kWidth + size_t(px);
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference = std::max(difference, std::abs(int(bare[i * 3 + c]) - int(planted[i * 3 + c])));
            if (groups[i] != 0)
            {
                for (int g = 0; g < kGroupCount; ++g)
                    if ((groups[i] >> g & 1) != 0)
                    {
                        ++j.inside[g];
                        j.changed[g] += difference > 8;
                    }
                continue;
            }
            ++j.outside;
            if (difference <= 8)
                continue;
            if (++j.outsideWrong <= 5)
                j.report += "(" + std::to_string(px) + ", " + std::to_string(py) + ") outside the planted bounds differs by " +
                            std::to_string(difference) + "\n";
        }
    return j;
}

// The pitch and yaw a camera logged for itself and for the atlas after it drew.
struct ImposterAngles
{
    bool found = false;
    double cameraPitch = 0, cameraYaw = 0, atlasPitch = 0, atlasYaw = 0;
};

ImposterAngles AnglesAfter(const std::string& log, const std::string& camera)
{
    ImposterAngles a;
    const std::string key = "Imposter after " + camera + ": camera pitch yaw ";
    const size_t at = log.find(key);
    if (at == std::string::npos)
        return a;
    a.found = std::sscanf(log.c_str() + at + key.size(), "%lf %lf, atlas pitch yaw %lf %lf", &a.cameraPitch, &a.cameraYaw,
                          &a.atlasPitch, &a.atlasYaw) == 4;
    return a;
}

// The difference of two angles in degrees, in (-180, 180].
double AngleDifference(double a, double b)
{
    double d = std::fmod(b - a, 360.0);
    if (d > 180.0)
        d -= 360.0;
    if (d <= -180.0)
        d += 360.0;
    return d;
}

int AlphamapSide(const std::string& log)
{
    const size_t at = log.find("Terrain alphamap ");
    int side = 0;
    if (at != std::string::npos)
        std::sscanf(log.c_str() + at, "Terrain alphamap %d", &side);
    return side;
}
}  // namespace

TEST(TerrainWindow, TheScenesBoundsProjectWhereTheGroupsStand)
{
    // The camera's own position projects nowhere; a point straight ahead lands in the middle.
    double px = 0.0, py = 0.0;
    const double ahead[3] = {kCamera[0], kCamera[1] - std::sin(kPitch) * 10.0, kCamera[2] + std::cos(kPitch) * 10.0};
    ASSERT_TRUE(Project(ahead, &px, &py));
    EXPECT_NEAR(px, kWidth / 2.0, 1e-9);
    EXPECT_NEAR(py, kHeight / 2.0, 1e-9);
    EXPECT_FALSE(Project(kCamera, &px, &py));
    // Every group lies in the view and outside the inset; the near trees' boxes are the largest.
    for (int g = 0; g < kGroupCount; ++g)
        for (const PixelBox& b : GroupBoxes(Group(g)))
        {
            EXPECT_GT(b.x1, 0) << kGroupNames[g];
            EXPECT_LT(b.x0, kWidth) << kGroupNames[g];
            EXPECT_GT(b.y1, kInsetBottom) << kGroupNames[g];
            EXPECT_LT(b.y0, kHeight) << kGroupNames[g];
        }
    const PixelBox nearTree = GroupBoxes(kNearTrees)[10], farTree = GroupBoxes(kBillboards)[20];
    EXPECT_GT(nearTree.x1 - nearTree.x0, 2 * (farTree.x1 - farTree.x0));
    // The ray of the middle pixel column meets the ground at the height formula.
    double x = 0.0, z = 0.0;
    ASSERT_TRUE(HitTerrain(kWidth / 2, kHeight - 1, &x, &z));
    EXPECT_NEAR(x, 64.0, 0.2);
    const double ray = (kCamera[1] - Height(x, z)) / (z - kCamera[2]);
    EXPECT_NEAR(std::atan(ray) * 180.0 / kPi, 20.0 + std::atan(kTanHalfFov * (1.0 - 1.0 / kHeight)) * 180.0 / kPi, 0.05);
}

TEST(TerrainWindow, BareTerrainMatchesItsPictureAndTreesAndGrassChangeOnlyTheirBounds)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    std::vector<BarePixel> expected;
    std::vector<int> groups = GroupMap();
    const GameWindowRun run = RunGameAndGrabWithLog(
        VORNA_TERRAIN_DESCRIPTION, kFrameLine,
        [&](const std::vector<unsigned char>& rgb, const std::string& log) -> std::string {
            // The window shows the planted frame: outside the planted bounds it is the bare picture.
            if (expected.empty())
                expected = BareFrame(AlphamapSide(log));
            int judged = 0, wrong = 0;
            for (int py = 0; py < kHeight; ++py)
                for (int px = 0; px < kWidth; ++px)
                {
                    const size_t i = size_t(py) * kWidth + size_t(px);
                    if (InInset(px, py) || groups[i] != 0)
                        continue;
                    ++judged;
                    bool right = true;
                    for (int c = 0; c < 3; ++c)
                        right = right && rgb[i * 3 + c] >= expected[i].low[c] - 8 && rgb[i * 3 + c] <= expected[i].high[c] + 8;
                    wrong += !right;
                }
            return wrong * 100 <= judged * 3 ? std::string()
                                             : std::to_string(wrong) + " of " + std::to_string(judged) + " window pixels wrong";
        },
        "bare.png", {"full.png"});
    ASSERT_TRUE(run.sawLine) << "the level never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ("", run.mismatch);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Exception")) << run.log;
    EXPECT_NE(std::string::npos, run.log.find("Terrain planted 200 trees")) << run.log;
    const int alphamapSide = AlphamapSide(run.log);
    ASSERT_GT(alphamapSide, 1) << run.log;

    std::vector<unsigned char> bare, planted;
    ASSERT_EQ("", DecodeWindowPicture(run.keptFile, bare)) << "bare.png";
    ASSERT_EQ(1u, run.otherKeptFiles.size());
    ASSERT_EQ("", DecodeWindowPicture(run.otherKeptFiles[0], planted)) << "full.png";
    if (expected.empty())
        expected = BareFrame(alphamapSide);

    const BareJudgement b = JudgeBare(expected, bare);
    EXPECT_LE(b.wrong * 100, b.judged * 3) << b.wrong << " of " << b.judged << " pixels wrong, first:\n" << b.report;
    // The terrain fills most of the view, the sky above its far edge the rest.
    EXPECT_GT(b.terrain, b.judged * 6 / 10);
    EXPECT_GT(b.background, b.judged / 20);

    const PlantedJudgement p = JudgePlanted(bare, planted, groups);
    EXPECT_EQ(0, p.outsideWrong) << p.report;
    EXPECT_GT(p.outside, kWidth * kHeight / 5);
    for (int g = 0; g < kGroupCount; ++g)
    {
        EXPECT_GT(p.inside[g], 200) << kGroupNames[g];
        EXPECT_GE(p.changed[g] * 5, p.inside[g]) << kGroupNames[g] << ": " << p.changed[g] << " of " << p.inside[g]
                                                 << " pixels changed";
    }

    // Each camera drew the atlas for its own view in the same frame.
    const ImposterAngles main = AnglesAfter(run.log, "Main Camera"), inset = AnglesAfter(run.log, "Inset Camera");
    ASSERT_TRUE(main.found) << run.log;
    ASSERT_TRUE(inset.found) << run.log;
    EXPECT_NEAR(AngleDifference(main.cameraYaw, inset.cameraYaw), 0.2, 0.002);
    for (const ImposterAngles* a : {&main, &inset})
    {
        EXPECT_NEAR(AngleDifference(a->cameraPitch, a->atlasPitch), 0.0, 0.01);
        EXPECT_NEAR(AngleDifference(a->cameraYaw, a->atlasYaw), 0.0, 0.01);
    }
}

}  // namespace TerrainWindowTestsFile
