// The built-in cube-map sky on the desktop OpenGL device (Mesa, surfaceless EGL): a camera turned
// towards the corner of the +x, +y and +z faces clears with the sky (one pass, the cube drawn in
// immediate mode with cube directions); every pixel shows the colour of the cube-map face its
// view ray hits, the ray worked out here from the camera's rotation and field of view. Pixels
// whose rays run close to a face edge are not judged.
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "External/prismel/Library/ShaderParser.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tools/DataFolderBuilder/SkyboxShaderFiller.h"

namespace
{
// Renders a sky of six plainly coloured cube faces through a camera and checks the picture against
// rays computed on the CPU. The fixture makes the GL context first, then the built-in textures,
// the global property sheet, the sky services and the render manager, and puts back what it
// replaced afterwards. The test fills the cube map, hangs it on a material in the render settings,
// renders into a texture and reads that back. One quaternion turns both the camera and the
// expected rays, so the two sides share one orientation.
const int kSkySize = 64;
// Face order +x, -x, +y, -y, +z, -z.
const int kFaceColours[6][3] = {{230, 20, 20}, {20, 230, 20}, {20, 20, 230}, {230, 230, 20}, {20, 230, 230}, {230, 20, 230}};

// Two lists drive the teardown: `made` holds game objects, destroyed with their components, and
// `objects` holds the rest. The manager is kept apart because it goes after both.
class SkyboxGL : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!gl.IsValid())
            GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
        ASSERT_TRUE(gl.MakeClearedWindowContext(kSkySize));
        CreateBuiltinTextures();
        Prismel::InitPrismel();
        previousGlobals = Prismel::GetGlobalProperties();
        Prismel::SetGlobalProperties(&globals);
        // Copied before the next line changes the services, so that TearDown can assign the whole
        // struct back.
        savedServices = GetCameraRenderServices();
        InstallSkyboxRendering();
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0, 0, kSkySize, kSkySize));
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when none of the state released below exists.
        if (!gl.IsValid())
            return;
        // The settings object is in `objects`, so its slot is emptied before the loop below
        // destroys it.
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        // Newest first: the sky material goes before the cube map and shader it was made from.
        // Testing i before the decrement lets the unsigned index stop at 0 and skips an empty
        // list.
        for (size_t i = objects.size(); i-- > 0;)
            DestroySingleObject(objects[i]);
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
        GetCameraRenderServices() = savedServices;
        // `globals` is a member and dies with the fixture, so the global pointer must stop
        // referring to it here.
        Prismel::SetGlobalProperties(previousGlobals);
        CleanupShaders();
        CleanupBuiltinTextures();
        ReleaseWindowGraphicsContext();
    }

    // Declared first and so destroyed last, after the other members.
    GLTestDevice gl;
    Prismel::PropertyValueSheet globals;
    Prismel::PropertyValueSheet* previousGlobals = nullptr;
    CameraRenderServices savedServices;
    RenderManager* manager = nullptr;
    std::vector<Object*> objects;
    std::vector<Vorna::GameObject*> made;
};

// q applied to v, in double precision.
void Rotate(const double q[4], const double v[3], double out[3])
{
    // For a unit quaternion this is t = 2 (q.xyz x v), then v + w t + q.xyz x t, which needs no
    // matrix.
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double tx = 2 * (y * v[2] - z * v[1]), ty = 2 * (z * v[0] - x * v[2]), tz = 2 * (x * v[1] - y * v[0]);
    out[0] = v[0] + w * tx + (y * tz - z * ty);
    out[1] = v[1] + w * ty + (z * tx - x * tz);
    out[2] = v[2] + w * tz + (x * ty - y * tx);
}
}  // namespace

TEST_F(SkyboxGL, EveryPixelShowsTheFaceItsViewRayHits)
{
    // The sky material: the built-in cube-map sky shader over six solid faces.
    Shader* shader = CreateShaderFromText(GetBuiltinSkyboxCubedShaderText(), 0);
    ASSERT_NE(nullptr, shader);
    objects.push_back(shader);
    ASSERT_EQ(1, shader->GetShader()->GetSubShader(0).GetPassCount());
    Cubemap* cube = NewTestObject<Cubemap>();
    objects.push_back(cube);
    ASSERT_TRUE(cube->InitTexture(16, 16, kTexFormatRGBA32, 0, 6));
    for (int f = 0; f < 6; ++f)
    {
        UInt8* p = cube->GetRawImageData(f);
        for (int i = 0; i < 16 * 16; ++i, p += 4)
        {
            p[0] = UInt8(kFaceColours[f][0]);
            p[1] = UInt8(kFaceColours[f][1]);
            p[2] = UInt8(kFaceColours[f][2]);
            p[3] = 255;
        }
    }
    cube->UpdateImageData();
    Material* sky = Material::CreateMaterial(*shader, 0);
    objects.push_back(sky);
    sky->SetTexture(FastPropertyName("_Tex"), cube);

    RenderSettings* settings = NewTestObject<RenderSettings>();
    objects.push_back(settings);
    settings->Reset();
    settings->SetSkyboxMaterial(sky);
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    settings->AwakeFromLoad(kDefaultAwakeFromLoad);

    RenderTexture* target = NewTestObject<RenderTexture>();
    objects.push_back(target);
    target->SetWidth(kSkySize);
    target->SetHeight(kSkySize);
    target->SetDepthFormat(1);
    ASSERT_TRUE(target->Create());

    // Yaw 45 degrees, then pitch up 30: the view axis runs between the +x, +y and +z faces.
    const double yaw = M_PI / 4, pitch = -M_PI / 6;
    const double qy[4] = {0, std::sin(yaw / 2), 0, std::cos(yaw / 2)};
    const double qx[4] = {std::sin(pitch / 2), 0, 0, std::cos(pitch / 2)};
    // The product qy * qx applies the pitch first and the yaw second. It takes +z to about (0.61,
    // 0.5, 0.61), which has three positive parts of similar size.
    const double q[4] = {qy[3] * qx[0] + qy[0] * qx[3] + qy[1] * qx[2] - qy[2] * qx[1],
                         qy[3] * qx[1] - qy[0] * qx[2] + qy[1] * qx[3] + qy[2] * qx[0],
                         qy[3] * qx[2] + qy[0] * qx[1] - qy[1] * qx[0] + qy[2] * qx[3],
                         qy[3] * qx[3] - qy[0] * qx[0] - qy[1] * qx[1] - qy[2] * qx[2]};
    Vorna::GameObject* eye = MakeGameObject("Camera");
    made.push_back(eye);
    // The expected rays use only the rotation, so a sky that shifted with the camera's position
    // would fail.
    eye->QueryComponent<Transform>()->SetLocalPosition(Vector3f(3, -2, 5));
    eye->QueryComponent<Transform>()->SetLocalRotation(Quaternionf(float(q[0]), float(q[1]), float(q[2]), float(q[3])));
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    // Kept disabled until its game object, clear flags and target are in place.
    camera->SetEnabled(false);
    eye->AddComponentInternal(camera);
    camera->SetClearFlags(Camera::kSkybox);
    camera->SetTargetTexture(target);
    camera->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    camera->SetEnabled(true);
    camera->Cull();
    camera->Render(Camera::kRenderFlagSetRenderTarget);

    RenderTexture::SetActive(target);
    std::vector<unsigned char> rgba(size_t(kSkySize) * kSkySize * 4);
    // Rows come back without padding, 64 * 4 = 256 bytes each, as the index into `rgba` below
    // assumes.
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glReadPixels(0, 0, kSkySize, kSkySize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    RenderTexture::SetActive(nullptr);

    // The target is square, so one half-angle tangent serves both axes.
    const double tanHalf = std::tan(camera->GetFov() * 0.5 * M_PI / 180.0);
    int judged = 0, wrong = 0;
    int seen[6] = {};
    std::string firstWrong;
    for (int y = 0; y < kSkySize; ++y)
        for (int x = 0; x < kSkySize; ++x)
        {
            // The ray goes through the pixel's centre at depth 1: x = 0 gives -0.984 and x = 63
            // gives 0.984, times the tangent. Row 0 of glReadPixels is the bottom one, so y grows
            // upwards without a flip.
            const double local[3] = {(2.0 * (x + 0.5) / kSkySize - 1.0) * tanHalf, (2.0 * (y + 0.5) / kSkySize - 1.0) * tanHalf, 1.0};
            double d[3];
            Rotate(q, local, d);
            int axis = 0;
            for (int i = 1; i < 3; ++i)
                if (std::fabs(d[i]) > std::fabs(d[axis]))
                    axis = i;
            double second = 0;
            for (int i = 0; i < 3; ++i)
                if (i != axis)
                    second = std::max(second, std::fabs(d[i]));
            // `second` is the larger of the two minor components. A ray such as (1, 0.95, 0.2) is
            // skipped because it runs near the edge of two faces, where a small rounding
            // difference could change the face.
            if (second > 0.93 * std::fabs(d[axis]))
                continue;
            // Matches the order of kFaceColours: -y has axis 1 and a negative sign, giving 1 * 2 +
            // 1 = 3.
            const int face = axis * 2 + (d[axis] < 0 ? 1 : 0);
            ++judged;
            ++seen[face];
            const unsigned char* p = &rgba[(size_t(y) * kSkySize + x) * 4];
            bool bad = false;
            // Two steps of rounding are allowed; different faces are 210 apart in at least one
            // channel.
            for (int c = 0; c < 3; ++c)
                bad |= std::abs(int(p[c]) - kFaceColours[face][c]) > 2;
            if (bad && firstWrong.empty())
                firstWrong = "pixel " + std::to_string(x) + "," + std::to_string(y) + " face " + std::to_string(face) + " got " +
                             std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
            wrong += bad;
        }
    // Without these minimums the test could pass with next to no pixels judged, or with one of the
    // three faces out of view.
    EXPECT_GT(judged, kSkySize * kSkySize / 2);
    EXPECT_GT(seen[0], 100);
    EXPECT_GT(seen[2], 100);
    EXPECT_GT(seen[4], 100);
    EXPECT_EQ(0, wrong) << firstWrong;
}
