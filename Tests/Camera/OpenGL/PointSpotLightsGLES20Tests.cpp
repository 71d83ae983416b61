// Point and spot lights on the OpenGL ES 2.0 device (Mesa's strict ES 2.0 context): a floor and a
// cube with the built-in diffuse shader, lit by the ambient light and one light (a point light whose
// volume holds the camera, drawn by the pre-pass as a screen rectangle; a small point light drawn as
// a sphere; a spot light pointing down, drawn as its volume), rendered into a 128 x 128 target by
// the forward path and by the light pre-pass path with the built-in lighting shader, first on
// desktop OpenGL and then on the ES device: each ES picture within 3 per channel of the desktop one.
// The spot's footprint on the floor is judged against its cone worked out in double precision: lit
// well inside, the ambient alone outside (the pixels near its edge are not judged), by both paths
// (the pre-pass's light projection leaves w negative in front of the light).
// A hard-shadowed directional light at intensity 1 takes the cube's face towards it past white by
// both paths on both devices, as the lighting formula says (the shadowed frame is judged on each
// device: the shadow's edge falls a shadow-map texel apart between them).
// A lighting shader whose ES program does not build on the driver says why once, and the camera
// draws the lit frame of the forward path instead of unlit objects.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/OpenGL/CameraPipelineGLTest.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tools/DataFolderBuilder/CubeMeshFiller.h"
#include "Tools/DataFolderBuilder/DiffuseShaderFiller.h"
#include "Tools/DataFolderBuilder/InternalShaderFiller.h"
#include "Tools/DataFolderBuilder/SpotCookieFiller.h"

namespace
{
const int kPictureSize = 128;
const double kHalfTurn = 3.14159265358979323846;
// The camera's default vertical field of view (60 degrees) on a square target.
const double kTanHalfFov = std::tan(30.0 * kHalfTurn / 180.0);
// The camera looks down by 30 degrees at the floor two units below it.
const double kCameraPitch = 30.0 * kHalfTurn / 180.0;
const double kCubeCenter[3] = {-1.5, -1.5, 4.5};
const double kCubeTurn[4] = {0.1, 0.35, 0.0, 0.93};  // x, y, z, w (normalised where used)
const double kFloorY = -2.0;
const double kSceneAlbedo[3] = {0.8, 0.7, 0.6};
const double kSceneAmbient[3] = {0.2, 0.2, 0.25};
const double kSceneLightColour[3] = {1.0, 0.95, 0.9};

struct LightCase
{
    const char* name;
    int type;
    double at[3];
    float range;
    bool pointsDown;
    int shadows;        // the light's shadow type (0 none, 1 hard)
    float rotation[4];  // when it does not point down (x, y, z, w)
};

const LightCase kLightCases[] = {
    {"point light holding the camera", Light::kPoint, {0.5, 0.0, 3.0}, 8.0f, false, 0, {0, 0, 0, 1}},
    {"small point light far off", Light::kPoint, {1.5, -1.2, 6.0}, 2.5f, false, 0, {0, 0, 0, 1}},
    {"spot light pointing down", Light::kSpot, {0.5, 0.0, 4.0}, 3.5f, true, 0, {0, 0, 0, 1}},
    {"hard-shadowed directional light", Light::kDirectional, {0.0, 3.0, 0.0}, 10.0f, false, 1, {0.45f, 0.2f, 0.0f, 0.87f}},
};
const float kSpotAngle = 60.0f;

// A turn about x by the angle: +z turns down towards -y (a quarter turn makes a quad facing -z face +y).
Quaternionf TurnAboutX(double angle) { return Quaternionf(float(std::sin(angle / 2)), 0.0f, 0.0f, float(std::cos(angle / 2))); }
Quaternionf QuarterTurnAboutX() { return TurnAboutX(kHalfTurn / 2); }

struct Pictures
{
    std::vector<unsigned char> forward, prePass, unlit;
    bool prePassPath = false;
};

class PointSpotLightsGLES20 : public CameraPipelineGLTest
{
protected:
    // The scene with the case's light (and the lighting shader of that text), drawn by both paths
    // and with the light off.
    Pictures Draw(const LightCase& c, const char* lightingText)
    {
        Pictures pictures;
        Camera* camera = BuildScene(c, lightingText);
        if (camera == nullptr)
            return pictures;
        camera->SetRenderingPath(Camera::kRenderPathForward);
        pictures.forward = RenderAndRead(*camera);
        camera->SetRenderingPath(Camera::kRenderPathPrePass);
        pictures.prePassPath = camera->CalculateRenderingPath() == Camera::kRenderPathPrePass;
        pictures.prePass = RenderAndRead(*camera);
        light->SetEnabled(false);
        camera->SetRenderingPath(Camera::kRenderPathForward);
        pictures.unlit = RenderAndRead(*camera);
        return pictures;
    }

    Camera* BuildScene(const LightCase& c, const char* lightingText)
    {
        AddMappedShader(GetBuiltinBlitCopyShaderText());
        AddMappedShader(GetBuiltinPrePassCollectShadowsShaderText());
        if (Shader* lighting = MakeShader(lightingText))
            mapper->AddShader(lighting, lighting->GetParsedName().c_str());
        RenderSettings* settings = NewTestObject<RenderSettings>();
        objects.push_back(settings);
        settings->Reset();
        settings->SetAmbientLight(ColorRGBAf(float(kSceneAmbient[0]), float(kSceneAmbient[1]), float(kSceneAmbient[2]), 1.0f));
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        settings->AwakeFromLoad(kDefaultAwakeFromLoad);

        Material* material = MakeMaterial(GetBuiltinDiffuseShaderText());
        if (material == nullptr)
            return nullptr;
        material->SetColor(FastPropertyName("_Color"), ColorRGBAf(float(kSceneAlbedo[0]), float(kSceneAlbedo[1]), float(kSceneAlbedo[2]), 1.0f));
        MakeMeshObject(MakeQuadMesh(-6, 0, 6, 14), material, Vector3f(0, float(kFloorY), 0), QuarterTurnAboutX());
        Mesh* cube = CreateObjectFromCode<Mesh>();
        objects.push_back(cube);
        std::string error;
        EXPECT_TRUE(FillCubeMesh(*cube, error)) << error;
        MakeMeshObject(cube, material, Vector3f(float(kCubeCenter[0]), float(kCubeCenter[1]), float(kCubeCenter[2])),
                       NormalizeSafe(Quaternionf(float(kCubeTurn[0]), float(kCubeTurn[1]), float(kCubeTurn[2]),
                                                 float(kCubeTurn[3]))));

        light = MakeLight(c.type, Vector3f(float(c.at[0]), float(c.at[1]), float(c.at[2])),
                          c.pointsDown ? QuarterTurnAboutX()
                                       : NormalizeSafe(Quaternionf(c.rotation[0], c.rotation[1], c.rotation[2], c.rotation[3])),
                          c.range, ColorRGBAf(float(kSceneLightColour[0]), float(kSceneLightColour[1]), float(kSceneLightColour[2]), 1.0f),
                          1.0f);
        light->SetShadows(c.shadows);
        if (c.type == Light::kSpot)
        {
            light->SetSpotAngle(kSpotAngle);
            Texture2D* cookie = CreateObjectFromCode<Texture2D>();
            objects.push_back(cookie);
            EXPECT_TRUE(FillSoftSpotCookie(*cookie, error)) << error;
            cookie->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            light->SetCookie(cookie);
        }
        Camera* camera = MakeCamera(ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 2, kPictureSize);
        camera->GetGameObject().QueryComponent<Transform>()->SetLocalRotation(TurnAboutX(kCameraPitch));
        return camera;
    }

    Light* light = nullptr;
};

// Pixels (of the RGBA pictures) whose colour differs by more than the tolerance, and the largest difference.
std::string Differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int tolerance)
{
    if (a.size() != b.size() || a.empty())
        return "pictures of " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + " bytes";
    int wrong = 0, worst = 0;
    for (size_t p = 0; p < a.size(); p += 4)
    {
        bool bad = false;
        for (int k = 0; k < 3; ++k)
        {
            const int d = std::abs(int(a[p + k]) - int(b[p + k]));
            worst = std::max(worst, d);
            bad |= d > tolerance;
        }
        wrong += bad;
    }
    return wrong == 0 ? std::string() : std::to_string(wrong) + " pixels differ, by up to " + std::to_string(worst);
}

// Pixels where the light adds a clear margin to the picture without it.
int LitPixels(const std::vector<unsigned char>& lit, const std::vector<unsigned char>& unlit)
{
    int count = 0;
    for (size_t p = 0; p + 3 < lit.size() && lit.size() == unlit.size(); p += 4)
        count += int(lit[p]) > int(unlit[p]) + 8;
    return count;
}

// The world direction of the camera's ray through a point of the picture (pixels from the bottom left).
void PixelRay(double x, double y, double ray[3])
{
    const double cx = (x / kPictureSize * 2.0 - 1.0) * kTanHalfFov;
    const double cy = (y / kPictureSize * 2.0 - 1.0) * kTanHalfFov;
    ray[0] = cx;
    ray[1] = cy * std::cos(kCameraPitch) - std::sin(kCameraPitch);
    ray[2] = cy * std::sin(kCameraPitch) + std::cos(kCameraPitch);
}

// v turned by the quaternion (x, y, z, w), normalised first.
void TurnByQuaternion(const double turn[4], const double v[3], double out[3])
{
    const double n = std::sqrt(turn[0] * turn[0] + turn[1] * turn[1] + turn[2] * turn[2] + turn[3] * turn[3]);
    const double q[4] = {turn[0] / n, turn[1] / n, turn[2] / n, turn[3] / n};
    const double t[3] = {2 * (q[1] * v[2] - q[2] * v[1]), 2 * (q[2] * v[0] - q[0] * v[2]), 2 * (q[0] * v[1] - q[1] * v[0])};
    out[0] = v[0] + q[3] * t[0] + (q[1] * t[2] - q[2] * t[1]);
    out[1] = v[1] + q[3] * t[1] + (q[2] * t[0] - q[0] * t[2]);
    out[2] = v[2] + q[3] * t[2] + (q[0] * t[1] - q[1] * t[0]);
}

// The face of the unit cube a camera ray (from the origin) enters first, as its world normal; false
// when the ray misses the cube.
bool CubeFaceOf(const double ray[3], double normal[3])
{
    const double undo[4] = {-kCubeTurn[0], -kCubeTurn[1], -kCubeTurn[2], kCubeTurn[3]};
    const double offset[3] = {-kCubeCenter[0], -kCubeCenter[1], -kCubeCenter[2]};
    double origin[3], direction[3];
    TurnByQuaternion(undo, offset, origin);
    TurnByQuaternion(undo, ray, direction);
    double enter = -1e30, leave = 1e30;
    int axis = -1;
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(direction[i]) < 1e-12)
        {
            if (std::fabs(origin[i]) > 0.5)
                return false;
            continue;
        }
        double a = (-0.5 - origin[i]) / direction[i], b = (0.5 - origin[i]) / direction[i];
        if (a > b)
            std::swap(a, b);
        if (a > enter)
        {
            enter = a;
            axis = i;
        }
        leave = std::min(leave, b);
    }
    if (axis < 0 || enter > leave || enter <= 0.0)
        return false;
    double local[3] = {0, 0, 0};
    local[axis] = direction[axis] > 0.0 ? -1.0 : 1.0;
    TurnByQuaternion(kCubeTurn, local, normal);
    return true;
}

// The cube's faces under a directional light: every pixel well inside a face (the same face a
// pixel's width around it) shows albedo x (ambient + light colour x 2 x N.L) per channel, clamped
// at 255 (the light at intensity 1 takes faces turned towards it past white), within 3. Faces at a
// grazing angle to the light (0 < N.L < 0.2) are not judged: the shadow bias decides there whether
// a face shadows itself. Empty when right.
std::string JudgeCubeFaces(const std::vector<unsigned char>& picture, const LightCase& c)
{
    const double forward[3] = {0.0, 0.0, 1.0};
    const double turn[4] = {c.rotation[0], c.rotation[1], c.rotation[2], c.rotation[3]};
    double toward[3];
    TurnByQuaternion(turn, forward, toward);
    int judged = 0, wrong = 0, white = 0;
    for (int py = 0; py < kPictureSize; ++py)
        for (int px = 0; px < kPictureSize; ++px)
        {
            double normal[3] = {0, 0, 0}, ray[3];
            bool inside = true;
            const double offsets[5][2] = {{0.5, 0.5}, {-0.4, 0.5}, {1.4, 0.5}, {0.5, -0.4}, {0.5, 1.4}};
            for (int k = 0; k < 5 && inside; ++k)
            {
                double n[3];
                PixelRay(px + offsets[k][0], py + offsets[k][1], ray);
                inside = CubeFaceOf(ray, n);
                if (inside && k == 0)
                    std::copy(n, n + 3, normal);
                inside = inside && n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2] > 0.99;
            }
            if (!inside)
                continue;
            const double nl = -(normal[0] * toward[0] + normal[1] * toward[1] + normal[2] * toward[2]);
            if (nl > 0.0 && nl < 0.2)
                continue;
            ++judged;
            const unsigned char* got = &picture[(size_t(py) * kPictureSize + size_t(px)) * 4];
            bool right = true;
            for (int ch = 0; ch < 3; ++ch)
            {
                const double value = kSceneAlbedo[ch] * (kSceneAmbient[ch] + kSceneLightColour[ch] * 2.0 * std::max(0.0, nl));
                const int expected = int(std::lround(255.0 * std::min(1.0, value)));
                right &= std::abs(int(got[ch]) - expected) <= 3;
                white += ch == 0 && expected == 255;
            }
            wrong += !right;
        }
    std::string report;
    if (judged < 200 || white < 200)
        report += "only " + std::to_string(judged) + " cube pixels judged, " + std::to_string(white) + " of them past white; ";
    if (wrong > 0)
        report += std::to_string(wrong) + " cube pixels differ from the lighting formula; ";
    return report;
}

// Where the spot's cone leaves a pixel of the floor: 1 well inside (the cookie's full disc and
// within 90% of the range), 0 outside the cone or the range, -1 near an edge, off the floor or
// near the cube. Rows run from the bottom (the read-back order).
int SpotFootprintClass(int px, int py, const LightCase& c)
{
    // The pixel's ray in the camera's space, then turned down with the camera.
    double ray[3];
    PixelRay(px + 0.5, py + 0.5, ray);
    if (ray[1] >= -1e-3)
        return -1;
    const double t = kFloorY / ray[1];
    const double hit[3] = {ray[0] * t, kFloorY, ray[2] * t};
    if (std::fabs(hit[0]) > 5.5 || hit[2] < 0.5 || hit[2] > 13.5)
        return -1;
    // The ray's closest approach to the cube's centre against its bounding sphere (and a margin).
    const double along = (ray[0] * kCubeCenter[0] + ray[1] * kCubeCenter[1] + ray[2] * kCubeCenter[2]) /
                         (ray[0] * ray[0] + ray[1] * ray[1] + ray[2] * ray[2]);
    const double near[3] = {ray[0] * along - kCubeCenter[0], ray[1] * along - kCubeCenter[1], ray[2] * along - kCubeCenter[2]};
    if (std::sqrt(near[0] * near[0] + near[1] * near[1] + near[2] * near[2]) < 1.0)
        return -1;
    // The spot shines along -y: its angle off the axis, as the tangent over the cone's.
    const double d[3] = {hit[0] - c.at[0], hit[1] - c.at[1], hit[2] - c.at[2]};
    const double distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double tangent = std::sqrt(d[0] * d[0] + d[2] * d[2]) / -d[1];
    const double cone = tangent / std::tan(kSpotAngle * 0.5 * kHalfTurn / 180.0);
    if (cone > 1.06 || distance > c.range * 1.02)
        return 0;
    if (cone < 0.45 && distance < c.range * 0.9)
        return 1;
    return -1;
}

// The footprint's verdict on one picture: empty when right.
std::string JudgeSpotFootprint(const std::vector<unsigned char>& picture, const std::vector<unsigned char>& unlit,
                               const LightCase& c)
{
    int inside = 0, outside = 0, dark = 0, lit = 0;
    for (int py = 0; py < kPictureSize; ++py)
        for (int px = 0; px < kPictureSize; ++px)
        {
            const int k = SpotFootprintClass(px, py, c);
            const size_t i = (size_t(py) * kPictureSize + size_t(px)) * 4;
            if (k == 1)
            {
                ++inside;
                dark += int(picture[i]) <= int(unlit[i]) + 8;
            }
            else if (k == 0)
            {
                ++outside;
                for (int ch = 0; ch < 3; ++ch)
                    lit += std::abs(int(picture[i + ch]) - int(unlit[i + ch])) > 3;
            }
        }
    std::string report;
    if (inside < 150 || outside < 3000)
        report += "only " + std::to_string(inside) + " pixels inside and " + std::to_string(outside) + " outside; ";
    if (dark > 0)
        report += std::to_string(dark) + " pixels inside the cone are not lit; ";
    if (lit > 0)
        report += std::to_string(lit) + " channels outside the cone differ from the ambient alone; ";
    return report;
}
}  // namespace

TEST_F(PointSpotLightsGLES20, EachLightDrawsOnTheESDeviceAsOnDesktopOpenGLByBothPaths)
{
    std::vector<Pictures> desktop;
    for (const LightCase& c : kLightCases)
    {
        desktop.push_back(Draw(c, GetBuiltinPrePassLightingShaderText()));
        StopPipeline();
        StartPipeline();
    }
    if (!SwitchToGLES20())
        GTEST_SKIP() << "Mesa gave no OpenGL ES 2.0 context";
    for (size_t n = 0; n < std::size(kLightCases); ++n)
    {
        const LightCase& c = kLightCases[n];
        SCOPED_TRACE(c.name);
        LogCapture log;
        const Pictures es = Draw(c, GetBuiltinPrePassLightingShaderText());
        EXPECT_FALSE(log.Contains("GLSL error")) << log.Text();
        ASSERT_TRUE(desktop[n].prePassPath) << "desktop OpenGL cannot take the pre-pass path";
        ASSERT_TRUE(es.prePassPath) << "the ES device cannot take the pre-pass path";
        EXPECT_GT(LitPixels(desktop[n].forward, desktop[n].unlit), 300) << "the light reaches a good part of the frame";
        EXPECT_EQ("", Differences(es.unlit, desktop[n].unlit, 3)) << "ambient alone";
        // A shadow's edge falls where the devices' shadow maps put it, a texel apart: a shadowed
        // frame is judged on each device, its cube against the lighting formula.
        if (c.shadows == 0)
        {
            EXPECT_EQ("", Differences(es.forward, desktop[n].forward, 3)) << "forward path";
            EXPECT_EQ("", Differences(es.prePass, desktop[n].prePass, 3)) << "pre-pass path";
        }
        if (c.type == Light::kDirectional)
        {
            const std::vector<unsigned char>* pictures[] = {&es.forward, &es.prePass, &desktop[n].forward, &desktop[n].prePass};
            for (const std::vector<unsigned char>* picture : pictures)
                EXPECT_EQ("", JudgeCubeFaces(*picture, c));
        }
        EXPECT_EQ("", Differences(es.prePass, es.forward, 3)) << "the two paths on the ES device";
        EXPECT_EQ("", Differences(desktop[n].prePass, desktop[n].forward, 3)) << "the two paths on desktop OpenGL";
        if (c.type == Light::kSpot)
        {
            EXPECT_EQ("", JudgeSpotFootprint(es.forward, es.unlit, c)) << "forward path";
            EXPECT_EQ("", JudgeSpotFootprint(es.prePass, es.unlit, c)) << "pre-pass path";
        }
        StopPipeline();
        StartPipeline();
    }
}

TEST_F(PointSpotLightsGLES20, ALightingShaderTheDriverCannotBuildLeavesTheCameraOnTheLitForwardPath)
{
    if (!SwitchToGLES20())
        GTEST_SKIP() << "Mesa gave no OpenGL ES 2.0 context";
    // The ES form of pass 0's point-light program names a variable it never declares.
    std::string lighting = GetBuiltinPrePassLightingShaderText();
    const size_t es = lighting.find("SubProgram \"gles \" { Keywords { \"POINT\" }");
    ASSERT_NE(std::string::npos, es);
    const char kLine[] = "vec3 l = normalize(toLight);";
    const size_t line = lighting.find(kLine, es);
    ASSERT_NE(std::string::npos, line);
    lighting.replace(line, sizeof(kLine) - 1, "vec3 l = normalize(toLight) * undeclaredScale;");

    LogCapture log;
    const Pictures pictures = Draw(kLightCases[0], lighting.c_str());
    Shader* shader = mapper->FindShader("Hidden/Internal-PrePassLighting");
    ASSERT_NE(nullptr, shader);
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_FALSE(pictures.prePassPath);
    const std::string text = log.Text();
    size_t errors = 0;
    for (size_t at = text.find("-------- GLSL error: "); at != std::string::npos; at = text.find("-------- GLSL error: ", at + 1))
        ++errors;
    EXPECT_EQ(1u, errors) << text;
    EXPECT_NE(std::string::npos, text.find("undeclaredScale")) << text;
    EXPECT_EQ("", Differences(pictures.prePass, pictures.forward, 0));
    EXPECT_GT(LitPixels(pictures.prePass, pictures.unlit), 300) << "the frame shows the light";
}
