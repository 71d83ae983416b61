// Real-time shadows on the desktop OpenGL device (Mesa, surfaceless EGL): a unit cube on a floor,
// drawn with the built-in diffuse shader into a 128 x 128 render texture by a camera above them.
// The shadow's footprint on the floor is worked out in double precision (the segment from each
// floor point towards the light passes through the cube); floor pixels more than 3 pixels inside
// it must show the unlit colour and those more than 3 pixels outside it the lit colour, within 3
// per channel: a directional light with hard shadows, a spot light, and soft shadows.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "External/prismel/Library/ShaderParser.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/AmbientRenderSettings.h"
#include "Tests/Camera/OpenGL/ForwardSceneGL.h"
#include "Tests/Camera/ShadowFootprint.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tools/DataFolderBuilder/CubeMeshFiller.h"
#include "Tools/DataFolderBuilder/DiffuseShaderFiller.h"
#include "Tools/DataFolderBuilder/DiffuseShadowPasses.h"
#include "Tools/DataFolderBuilder/SpotCookieFiller.h"

namespace ShadowGLTests
{

namespace
{
const int kSize = 128;
const double kPi = 3.14159265358979323846;
const double kCameraPosition[3] = {0.0, 4.0, -5.0};
const double kCameraPitch = 40.0;  // degrees down about x
const double kFloorHalf = 4.0;     // the floor spans [-4, 4] in x and z at y = 0
const double kAmbient = 0.3, kFloorAlbedo = 0.8, kIntensity = 0.35;
const ShadowFootprint::Box kCube = {{-0.5, 0.0, -0.5}, {0.5, 1.0, 0.5}};

struct Quat
{
    double x, y, z, w;
};
Quat AboutX(double degrees)
{
    const double h = degrees * kPi / 360.0;
    return {std::sin(h), 0.0, 0.0, std::cos(h)};
}
// Turned about x by a, then about y by b.
Quat AboutXThenY(double a, double b)
{
    const Quat qx = AboutX(a);
    const double h = b * kPi / 360.0, yy = std::sin(h), wy = std::cos(h);
    return {wy * qx.x, qx.w * yy, -yy * qx.x, wy * qx.w};
}
// The rotation's image of (0, 0, 1).
void Forward(const Quat& q, double out[3])
{
    out[0] = 2 * (q.x * q.z + q.y * q.w);
    out[1] = 2 * (q.y * q.z - q.x * q.w);
    out[2] = 1 - 2 * (q.x * q.x + q.y * q.y);
}

// Per pixel (top row first): 0 lit floor, 1 shadowed floor, 2 cube, 3 background.
std::vector<int> Classify(const double* towardsLight, const double* lightPosition)
{
    const Quat q = AboutX(kCameraPitch);
    const double r[3][3] = {{1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y - q.z * q.w), 2 * (q.x * q.z + q.y * q.w)},
                            {2 * (q.x * q.y + q.z * q.w), 1 - 2 * (q.x * q.x + q.z * q.z), 2 * (q.y * q.z - q.x * q.w)},
                            {2 * (q.x * q.z - q.y * q.w), 2 * (q.y * q.z + q.x * q.w), 1 - 2 * (q.x * q.x + q.y * q.y)}};
    const double f = 1.0 / std::tan(30.0 * kPi / 180.0);
    std::vector<int> classes(size_t(kSize) * kSize, 3);
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px)
        {
            const double ndcX = (px + 0.5) / kSize * 2.0 - 1.0, ndcY = 1.0 - (py + 0.5) / kSize * 2.0;
            const double c[3] = {ndcX / f, ndcY / f, 1.0};
            double d[3];
            for (int i = 0; i < 3; ++i)
                d[i] = r[i][0] * c[0] + r[i][1] * c[1] + r[i][2] * c[2];
            int& out = classes[size_t(py) * kSize + px];
            if (ShadowFootprint::SegmentHitsBox(kCameraPosition, d, 1e9, kCube))
            {
                out = 2;
                continue;
            }
            if (d[1] >= 0.0)
                continue;
            const double t = -kCameraPosition[1] / d[1];
            const double p[3] = {kCameraPosition[0] + t * d[0], 0.0, kCameraPosition[2] + t * d[2]};
            if (std::fabs(p[0]) > kFloorHalf || std::fabs(p[2]) > kFloorHalf)
                continue;
            out = ShadowFootprint::IsShadowed(p, kCube, towardsLight, lightPosition) ? 1 : 0;
        }
    return classes;
}

unsigned char ToByte(double v)
{
    v = std::min(std::max(v, 0.0), 1.0);
    return (unsigned char)std::lround(v * 255.0);
}

class ShadowGL : public ForwardSceneGL
{
protected:
    ShadowGL() : ForwardSceneGL(kSize) {}
    void SetUp() override
    {
        ForwardSceneGL::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InitializeRenderBufferManager();
        savedTextureServices = GetRenderTextureServices();
        InstallCameraRenderTextureServices();
        quality = NewTestObject<QualitySettings>();
        objects.push_back(quality);
        quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        QualitySetting& level = Level();
        level.shadows = 1;
        level.shadowDistance = 20.0f;
        level.shadowResolution = 3;
        level.shadowProjection = 0;
        level.shadowCascades = 1;
        level.pixelLightCount = 2;
        mapper = NewTestObject<ScriptMapper>();
        objects.push_back(mapper);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        for (const char* text : {GetBuiltinShadowBlurShaderText(), GetBuiltinShadowBlurRotatedShaderText()})
        {
            Shader* blur = CreateShaderFromText(text, 0);
            ASSERT_NE(nullptr, blur);
            objects.push_back(blur);
            ASSERT_TRUE(blur->IsSupported());
            mapper->AddShader(blur, blur->GetParsedName().c_str());
        }
        BuildScene();
    }
    void TearDown() override
    {
        if (!gl.IsValid())
            return;
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        CleanupRenderBufferManager();
        GetRenderTextureServices() = savedTextureServices;
        ForwardSceneGL::TearDown();
    }
    QualitySetting& Level() { return quality->m_QualitySettings[size_t(quality->m_CurrentQuality)]; }

    void BuildScene()
    {
        MakeAmbientRenderSettings(float(kAmbient), objects);

        Shader* shader = CreateShaderFromText(GetBuiltinDiffuseShaderText(), 0);
        ASSERT_NE(nullptr, shader);
        objects.push_back(shader);
        Material* cubeMaterial = Material::CreateMaterial(*shader, 0);
        objects.push_back(cubeMaterial);
        cubeMaterial->SetColor(FastPropertyName("_Color"), ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
        Material* floorMaterial = Material::CreateMaterial(*shader, 0);
        objects.push_back(floorMaterial);
        const float a = float(kFloorAlbedo);
        floorMaterial->SetColor(FastPropertyName("_Color"), ColorRGBAf(a, a, a, 1.0f));

        Mesh* cube = CreateObjectFromCode<Mesh>();
        objects.push_back(cube);
        std::string error;
        ASSERT_TRUE(FillCubeMesh(*cube, error)) << error;
        MakeMeshObject("Cube", cube, cubeMaterial, Vector3f(0, 0.5f, 0), true);

        // Both windings, normals up; the floor only receives.
        Mesh* floor = CreateObjectFromCode<Mesh>();
        objects.push_back(floor);
        const float h = float(kFloorHalf);
        const Vector3f corners[4] = {Vector3f(-h, 0, -h), Vector3f(h, 0, -h), Vector3f(h, 0, h), Vector3f(-h, 0, h)};
        const Vector3f normals[4] = {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0)};
        floor->SetVertices(corners, 4);
        floor->SetNormals(normals, 4);
        floor->SetSubMeshCount(1);
        const UInt32 indices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        floor->SetIndices(indices, 12, 0, kTopologyTriangles);
        MakeMeshObject("Floor", floor, floorMaterial, Vector3f(0, 0, 0), false);

        Vorna::GameObject* eye = MakeGameObject("Camera");
        made.push_back(eye);
        Transform& transform = *eye->QueryComponent<Transform>();
        transform.SetLocalPosition(Vector3f(float(kCameraPosition[0]), float(kCameraPosition[1]), float(kCameraPosition[2])));
        const Quat q = AboutX(kCameraPitch);
        transform.SetLocalRotation(Quaternionf(float(q.x), float(q.y), float(q.z), float(q.w)));
        target = MakeTarget();
        camera = NewTestObject<Camera>();
        camera->Reset();
        camera->SetEnabled(false);
        eye->AddComponentInternal(camera);
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.4f, 1.0f));
        camera->SetTargetTexture(target);
        camera->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        camera->SetEnabled(true);
        manager->SetCurrentCamera(camera);
        UpdateAllRenderers();
    }
    void MakeMeshObject(const char* name, Mesh* mesh, Material* material, const Vector3f& at, bool casts)
    {
        MeshRenderer* renderer = ForwardSceneGL::MakeMeshObject(name, mesh, material);
        renderer->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(at);
        renderer->SetCastShadows(casts);
    }
    Light* MakeLight(int type, const Vector3f& at, const Quat& rotation, int shadows)
    {
        Vorna::GameObject* go = MakeGameObject("Light");
        made.push_back(go);
        go->QueryComponent<Transform>()->SetLocalPosition(at);
        go->QueryComponent<Transform>()->SetLocalRotation(
            Quaternionf(float(rotation.x), float(rotation.y), float(rotation.z), float(rotation.w)));
        Light* light = NewTestObject<Light>();
        light->Reset();
        light->SetType(type);
        light->SetIntensity(float(kIntensity));
        light->SetShadows(shadows);
        light->SetRenderMode(Light::kRenderImportant);
        go->AddComponentInternal(light);
        light->SetEnabled(true);
        return light;
    }
    // Renders and reads the target back, top row first, 3 bytes a pixel.
    std::vector<unsigned char> RenderPicture()
    {
        camera->Cull();
        camera->Render(Camera::kRenderFlagSetRenderTarget);
        return ReadBack(target);
    }

    struct Judged
    {
        int inside = 0, outside = 0;  // judged floor pixels in and out of the shadow
        std::string report;           // the first few wrong pixels and the count
    };
    // Floor pixels more than 3 pixels inside the footprint against unlit(i), those more than 3
    // outside against lit(i) (the expected grey of pixel i), within 3 per channel.
    template <typename Lit, typename Unlit>
    static Judged Judge(const std::vector<int>& classes, const std::vector<unsigned char>& picture, Lit lit,
                        Unlit unlit, bool judgeOutside = true)
    {
        Judged judged;
        int wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const size_t i = size_t(y) * kSize + x;
                const int c = classes[i];
                if ((c != 0 && c != 1) || !ShadowFootprint::UniformAround(classes, kSize, kSize, x, y, 3))
                    continue;
                if (c == 0 && !judgeOutside)
                    continue;
                (c == 1 ? judged.inside : judged.outside) += 1;
                bool same = true;
                for (int k = 0; k < 3; ++k)
                {
                    const int expected = c == 1 ? unlit(i, k) : lit(i, k);
                    same = same && std::abs(int(picture[i * 3 + k]) - expected) <= 3;
                }
                if (same)
                    continue;
                if (++wrong <= 5)
                    judged.report += "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                                     (c == 1 ? "in" : "out") + ": " + std::to_string(picture[i * 3]) + " " +
                                     std::to_string(picture[i * 3 + 1]) + " " + std::to_string(picture[i * 3 + 2]) +
                                     ", expected " + std::to_string(c == 1 ? unlit(i, 0) : lit(i, 0)) + "\n";
            }
        if (wrong > 0)
            judged.report += std::to_string(wrong) + " judged floor pixels differ\n";
        return judged;
    }

    // The picture under the directional light against its footprint, its lit and unlit greys.
    Judged JudgeSunPicture(bool judgeOutside);

    RenderTextureServices savedTextureServices;
    QualitySettings* quality = nullptr;
    ScriptMapper* mapper = nullptr;
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
};

// The directional light: towards it is (-0.709, 0.574, 0.41), so the shadow falls to +x and -z,
// towards the camera.
const Quat kSunRotation = AboutXThenY(35.0, 120.0);
void TowardsSun(double out[3])
{
    Forward(kSunRotation, out);
    for (int i = 0; i < 3; ++i)
        out[i] = -out[i];
}
}  // namespace

ShadowGL::Judged ShadowGL::JudgeSunPicture(bool judgeOutside)
{
    double towards[3];
    TowardsSun(towards);
    const std::vector<int> classes = Classify(towards, nullptr);
    const std::vector<unsigned char> picture = RenderPicture();
    const int lit = ToByte(kFloorAlbedo * (kAmbient + 2.0 * kIntensity * towards[1]));
    const int unlit = ToByte(kFloorAlbedo * kAmbient);
    return Judge(classes, picture, [lit](size_t, int) { return lit; }, [unlit](size_t, int) { return unlit; },
                 judgeOutside);
}

TEST_F(ShadowGL, DirectionalLightShadowIsTheCubeProjectedAlongTheLight)
{
    MakeLight(Light::kDirectional, Vector3f(0, 0, 0), kSunRotation, 1);
    const Judged judged = JudgeSunPicture(true);
    EXPECT_GT(judged.inside, 150);
    EXPECT_GT(judged.outside, 3000);
    EXPECT_EQ("", judged.report);
}

// Soft shadows (blurred in screen space, stable fit with two cascades): the inner region stays unlit.
TEST_F(ShadowGL, SoftShadowsKeepTheInnerRegionUnlit)
{
    Level().shadows = 2;
    Level().shadowProjection = 1;
    Level().shadowCascades = 2;
    Light* sun = MakeLight(Light::kDirectional, Vector3f(0, 0, 0), kSunRotation, 2);
    ShadowSettings settings = sun->GetShadowSettings();
    settings.m_Softness = 1.0f;
    sun->SetShadowSettings(settings);
    const Judged judged = JudgeSunPicture(false);
    EXPECT_GT(judged.inside, 150);
    EXPECT_EQ("", judged.report);
}

// A spot light above and beside the cube, pointing down: the footprint is the cube projected from
// the light's position. The lit floor varies with the light's falloff and cookie, so its expected
// picture is the same scene rendered with the light's shadows off; the unlit one is the ambient.
TEST_F(ShadowGL, SpotLightShadowIsTheCubeProjectedFromTheLight)
{
    const double position[3] = {-1.5, 2.2, 1.2};
    Light* spot = MakeLight(Light::kSpot, Vector3f(float(position[0]), float(position[1]), float(position[2])),
                            AboutX(90.0), 0);
    spot->SetSpotAngle(150.0f);
    spot->SetRange(12.0f);
    Texture2D* cookie = CreateObjectFromCode<Texture2D>();
    objects.push_back(cookie);
    std::string error;
    ASSERT_TRUE(FillSoftSpotCookie(*cookie, error)) << error;
    spot->SetCookie(cookie);
    const std::vector<unsigned char> unshadowed = RenderPicture();
    spot->SetShadows(1);
    const std::vector<unsigned char> picture = RenderPicture();
    const std::vector<int> classes = Classify(nullptr, position);
    const int unlit = ToByte(kFloorAlbedo * kAmbient);
    const Judged judged = Judge(classes, picture, [&unshadowed](size_t i, int k) { return int(unshadowed[i * 3 + k]); },
                                [unlit](size_t, int) { return unlit; });
    EXPECT_GT(judged.inside, 150);
    EXPECT_GT(judged.outside, 3000);
    EXPECT_EQ("", judged.report);
    // The light does reach the footprint: unshadowed, its pixels are well above the ambient.
    int litInside = 0;
    for (size_t i = 0; i < classes.size(); ++i)
        litInside += classes[i] == 1 && int(unshadowed[i * 3]) > unlit + 20;
    EXPECT_GT(litInside, 150);
}
}  // namespace ShadowGLTests
