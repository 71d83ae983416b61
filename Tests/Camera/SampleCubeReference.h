#pragma once
// The picture the sample game's level 0 must show, worked out in double precision apart from the
// engine: the scene's numbers (as Samples/SampleGame.desc stores them), the camera's matrices,
// the cube's corners projected, every pixel centre given to the visible face it lies in or to the
// background, and the diffuse shader's formula (albedo x (ambient + light colour x 2 x intensity x
// max(0, N.L)), L the reverse of the directional light's forward), rounded to 8 bits.
// Pixels within one pixel of a projected edge are not judged. Under the cube lies a floor (its
// top at y = -0.5, 20 x 20, albedo kFloorAlbedo, casting nothing): each pixel's ray that misses the
// cube and meets it shows it lit, or unlit (the ambient alone) where the segment from the floor
// point towards the light passes through the cube; floor pixels within 3 pixels of another class
// (the cube, the background, the other side of the shadow's edge) are not judged.
// With sparks, the particle system above the cube (file IDs 1900-1903) shows its still particles as
// one white camera-facing square of side kSparksSize at kSparksPosition, drawn over everything
// behind it; pixels within one pixel of its edges are not judged.
// Header-only: the window tests use it without the engine's libraries.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "Tests/Camera/ShadowFootprint.h"

namespace SampleCube
{
// Level 0's numbers (file IDs 400-408, 600-602 and 650-654 of the description).
const double kCameraPosition[3] = {1.49019529, 1.5, -2.12821944};
const double kCameraRotation[4] = {0.24684011, -0.290459498, 0.0778283879, 0.921219834};  // x, y, z, w
const double kFieldOfView = 60.0, kNear = 0.3, kFar = 1000.0;
const double kBackground[3] = {0.1, 0.2, 0.4};
const double kAmbient[3] = {0.3, 0.3, 0.3};
const double kLightRotation[4] = {0.507773911, -0.406219129, 0.0, 0.759704992};  // x, y, z, w
const double kLightColor[3] = {1.0, 1.0, 1.0};
const double kLightIntensity = 0.35;

// The unit vector towards the directional light: its rotation applied to (0, 0, -1).
inline void LightDirection(double out[3])
{
    const double x = kLightRotation[0], y = kLightRotation[1], z = kLightRotation[2], w = kLightRotation[3];
    const double n = std::sqrt(x * x + y * y + z * z + w * w);
    const double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
    // Third column of the rotation matrix, negated.
    out[0] = -2 * (qx * qz + qy * qw);
    out[1] = -2 * (qy * qz - qx * qw);
    out[2] = -(1 - 2 * (qx * qx + qy * qy));
}
const double kAlbedo[3] = {1.0, 0.5, 0.25};
const double kFloorAlbedo[3] = {0.6, 0.6, 0.6};
const double kFloorTop = -0.5, kFloorHalf = 10.0;
const double kSparksPosition[3] = {0.0, 1.0, 0.0};
const double kSparksSize = 0.3;

struct Expected
{
    int width = 0, height = 0;
    // Top row first, 3 bytes a pixel; judged[i] is false near an edge.
    std::vector<unsigned char> rgb;
    std::vector<bool> judged;
    // The face index (0-5: +x, -x, +y, -y, +z, -z) a judged pixel shows, -1 for the background,
    // 6 for the lit floor, 7 for the floor in the cube's shadow and 8 for the sparks.
    std::vector<int> face;
};

inline unsigned char ToByte(double v)
{
    v = std::min(std::max(v, 0.0), 1.0);
    return (unsigned char)std::lround(v * 255.0);
}

enum { kLitFloor = 6, kShadowedFloor = 7, kSparks = 8 };

// The camera's rotation (camera to world) as rows of a matrix.
inline void CameraRotation(double r[3][3])
{
    const double x = kCameraRotation[0], y = kCameraRotation[1], z = kCameraRotation[2], w = kCameraRotation[3];
    const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    std::copy(&m[0][0], &m[0][0] + 9, &r[0][0]);
}

// A world point to pixel coordinates of a width x height picture (x right, y down from the
// top-left corner) through the level's camera.
inline void ProjectToPixels(const double p[3], int width, int height, double out[2])
{
    double r[3][3];
    CameraRotation(r);
    const double aspect = double(width) / double(height);
    const double f = 1.0 / std::tan(kFieldOfView * 0.5 * 3.14159265358979323846 / 180.0);
    const double d[3] = {p[0] - kCameraPosition[0], p[1] - kCameraPosition[1], p[2] - kCameraPosition[2]};
    double c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = r[0][i] * d[0] + r[1][i] * d[1] + r[2][i] * d[2];  // transpose: world to camera
    const double ndcX = f / aspect * c[0] / c[2], ndcY = f * c[1] / c[2];
    out[0] = (ndcX + 1.0) * 0.5 * width;
    out[1] = (1.0 - ndcY) * 0.5 * height;
}

// shadows: false for a device that draws none (the floor is lit everywhere); sparks: the level's
// particle system is drawn (the player), or not (scenes built in code without it).
inline Expected Compute(int width, int height, bool shadows = true, bool sparks = false)
{
    double r[3][3];
    CameraRotation(r);
    const double aspect = double(width) / double(height);
    const double f = 1.0 / std::tan(kFieldOfView * 0.5 * 3.14159265358979323846 / 180.0);
    const auto project = [&](const double p[3], double out[2]) { ProjectToPixels(p, width, height, out); };

    struct Face
    {
        double quad[4][2];
        unsigned char rgb[3];
        int index;
    };
    std::vector<Face> visible;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = 0; sign < 2; ++sign)
        {
            const double s = sign == 0 ? 0.5 : -0.5;
            // Seen when the camera is on the face's outer side.
            if ((kCameraPosition[axis] - s) * (s > 0 ? 1.0 : -1.0) <= 0.0)
                continue;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const double corners[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
            Face face;
            face.index = axis * 2 + sign;
            for (int k = 0; k < 4; ++k)
            {
                double p[3];
                p[axis] = s;
                p[u] = corners[k][0];
                p[v] = corners[k][1];
                project(p, face.quad[k]);
            }
            // The ambient reaches the shader as SH; the light as its colour and direction.
            double toLight[3];
            LightDirection(toLight);
            const double nl = std::max(0.0, (s > 0 ? 1.0 : -1.0) * toLight[axis]);
            for (int c = 0; c < 3; ++c)
                face.rgb[c] = ToByte(kAlbedo[c] * (kAmbient[c] + kLightColor[c] * 2.0 * kLightIntensity * nl));
            visible.push_back(face);
        }

    const auto inside = [](const Face& face, double px, double py) {
        int positive = 0, negative = 0;
        for (int k = 0; k < 4; ++k)
        {
            const double* a = face.quad[k];
            const double* b = face.quad[(k + 1) % 4];
            const double cross = (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
            positive += cross > 0.0;
            negative += cross < 0.0;
        }
        return positive == 4 || negative == 4;
    };
    const auto nearEdge = [](const Face& face, double px, double py) {
        for (int k = 0; k < 4; ++k)
        {
            const double* a = face.quad[k];
            const double* b = face.quad[(k + 1) % 4];
            const double ex = b[0] - a[0], ey = b[1] - a[1];
            const double t = std::min(std::max(((px - a[0]) * ex + (py - a[1]) * ey) / (ex * ex + ey * ey), 0.0), 1.0);
            const double dx = a[0] + t * ex - px, dy = a[1] + t * ey - py;
            if (dx * dx + dy * dy < 1.0)
                return true;
        }
        return false;
    };

    // The sparks' square: the centre moved along the camera's right and up axes (the columns of r).
    Face sparksQuad;
    sparksQuad.index = kSparks;
    std::fill(sparksQuad.rgb, sparksQuad.rgb + 3, (unsigned char)255);
    {
        const double h = kSparksSize * 0.5;
        const double corners[4][2] = {{-h, h}, {h, h}, {h, -h}, {-h, -h}};
        for (int k = 0; k < 4; ++k)
        {
            double p[3];
            for (int i = 0; i < 3; ++i)
                p[i] = kSparksPosition[i] + corners[k][0] * r[i][0] + corners[k][1] * r[i][1];
            project(p, sparksQuad.quad[k]);
        }
    }

    // The floor point a pixel centre's ray meets, when it meets the floor.
    double toLight[3];
    LightDirection(toLight);
    const ShadowFootprint::Box cube = {{-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}};
    const auto floorClass = [&](double cx, double cy) {
        const double ndcX = cx / width * 2.0 - 1.0, ndcY = 1.0 - cy / height * 2.0;
        const double c[3] = {ndcX * aspect / f, ndcY / f, 1.0};
        double d[3];
        for (int i = 0; i < 3; ++i)
            d[i] = r[i][0] * c[0] + r[i][1] * c[1] + r[i][2] * c[2];
        if (d[1] >= 0.0)
            return -1;
        const double t = (kFloorTop - kCameraPosition[1]) / d[1];
        const double p[3] = {kCameraPosition[0] + t * d[0], kFloorTop, kCameraPosition[2] + t * d[2]};
        if (std::fabs(p[0]) > kFloorHalf || std::fabs(p[2]) > kFloorHalf)
            return -1;
        return shadows && ShadowFootprint::IsShadowed(p, cube, toLight, nullptr) ? int(kShadowedFloor) : int(kLitFloor);
    };
    unsigned char floorRGB[2][3];
    for (int c = 0; c < 3; ++c)
    {
        floorRGB[0][c] = ToByte(kFloorAlbedo[c] * (kAmbient[c] + kLightColor[c] * 2.0 * kLightIntensity * toLight[1]));
        floorRGB[1][c] = ToByte(kFloorAlbedo[c] * kAmbient[c]);
    }

    Expected e;
    e.width = width;
    e.height = height;
    e.rgb.resize(size_t(width) * height * 3);
    e.judged.resize(size_t(width) * height);
    e.face.resize(size_t(width) * height, -1);
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
        {
            const size_t i = size_t(py) * width + px;
            const double cx = px + 0.5, cy = py + 0.5;
            unsigned char rgb[3] = {ToByte(kBackground[0]), ToByte(kBackground[1]), ToByte(kBackground[2])};
            bool judged = true;
            for (const Face& face : visible)
            {
                if (nearEdge(face, cx, cy))
                    judged = false;
                else if (inside(face, cx, cy))
                {
                    std::copy(face.rgb, face.rgb + 3, rgb);
                    e.face[i] = face.index;
                }
            }
            if (e.face[i] < 0)
            {
                const int floor = floorClass(cx, cy);
                if (floor >= 0)
                {
                    std::copy(floorRGB[floor - kLitFloor], floorRGB[floor - kLitFloor] + 3, rgb);
                    e.face[i] = floor;
                }
            }
            if (sparks && nearEdge(sparksQuad, cx, cy))
                judged = false;
            else if (sparks && inside(sparksQuad, cx, cy))
            {
                std::copy(sparksQuad.rgb, sparksQuad.rgb + 3, rgb);
                e.face[i] = kSparks;
                judged = true;
            }
            std::copy(rgb, rgb + 3, &e.rgb[i * 3]);
            e.judged[i] = judged;
        }
    // Floor pixels near another class, and background pixels next to the floor, are not judged.
    const std::vector<int> classes = e.face;
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
        {
            const size_t i = size_t(py) * width + px;
            const int c = classes[i];
            if (c == kLitFloor || c == kShadowedFloor)
                e.judged[i] = e.judged[i] && ShadowFootprint::UniformAround(classes, width, height, px, py, 3);
            else if (c < 0)
                e.judged[i] = e.judged[i] && ShadowFootprint::UniformAround(classes, width, height, px, py, 1);
        }
    return e;
}

// Compares a picture (top row first, 3 bytes a pixel) with the reference: every judged pixel within
// tolerance per channel. Empty when it matches, else the first few differences and their count.
inline std::string Compare(const Expected& e, const std::vector<unsigned char>& rgb, int tolerance = 2)
{
    if (rgb.size() != e.rgb.size())
        return "the picture has " + std::to_string(rgb.size()) + " bytes, not " + std::to_string(e.rgb.size());
    std::string report;
    int wrong = 0;
    for (size_t i = 0; i < e.judged.size(); ++i)
    {
        if (!e.judged[i])
            continue;
        bool same = true;
        for (int c = 0; c < 3; ++c)
            same = same && std::abs(int(rgb[i * 3 + c]) - int(e.rgb[i * 3 + c])) <= tolerance;
        if (same)
            continue;
        if (++wrong <= 5)
        {
            char line[160];
            std::snprintf(line, sizeof(line), "pixel (%d, %d): (%d, %d, %d), expected (%d, %d, %d)\n",
                          int(i % size_t(e.width)), int(i / size_t(e.width)), rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2],
                          e.rgb[i * 3], e.rgb[i * 3 + 1], e.rgb[i * 3 + 2]);
            report += line;
        }
    }
    if (wrong > 0)
        report += std::to_string(wrong) + " judged pixels differ\n";
    return report;
}

// How many judged pixels show the cube (a picture without it must not pass by accident).
inline int CountCubePixels(const Expected& e)
{
    int count = 0;
    for (size_t i = 0; i < e.judged.size(); ++i)
        count += e.judged[i] && e.face[i] >= 0 && e.face[i] < 6;
    return count;
}

// How many judged pixels show the floor of one class (kLitFloor or kShadowedFloor), or the sparks (kSparks).
inline int CountFloorPixels(const Expected& e, int floorClass)
{
    int count = 0;
    for (size_t i = 0; i < e.judged.size(); ++i)
        count += e.judged[i] && e.face[i] == floorClass;
    return count;
}
}  // namespace SampleCube
