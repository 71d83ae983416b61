// A terrain drawn by its patch renderer with the built-in splat shaders on the desktop OpenGL device
// on Mesa (surfaceless EGL): a 129 x 129 ramp with two solid splats blended along x by its
// alphamap, lit by one directional light and the ambient colour, seen from straight above; the
// frame against the picture worked out here in double precision from the scene's numbers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/AmbientRenderSettings.h"
#include "Tests/Camera/OpenGL/CameraPipelineGLTest.h"
#include "Tools/DataFolderBuilder/DiffuseShaderFiller.h"
#include "Tools/DataFolderBuilder/SplatShaderFiller.h"

namespace TerrainSplatGLTests
{
namespace
{
// The scene: 129 samples over 128 x 8 x 128 units at (-64, 0, -64), heights rising along x from 0
// to 1 (the surface y = (x + 64) / 16); a camera at (0, 60, 0) looking straight down (field of
// view 60, the view's up towards +z); a white directional light of intensity 0.5; ambient 0.2.
const int kSide = 129;
const double kTerrainSize[3] = { 128.0, 8.0, 128.0 };
const double kTerrainPosition[3] = { -64.0, 0.0, -64.0 };
const double kCameraHeight = 60.0;
const double kLightRotation[4] = { 0.3, -0.4, 0.1, 0.86 };  // x, y, z, w (normalized below)
const double kLightIntensity = 0.5;
const double kAmbient = 0.2;
// The splats' colours and the alphamap: 16 x 16, splat 1's weight i / 15 in column i.
const unsigned char kSplatColors[2][3] = { { 200, 60, 40 }, { 40, 90, 220 } };
const int kAlphamapSide = 16;

unsigned char ToByte(double v)
{
    v = std::min(std::max(v, 0.0), 1.0);
    return (unsigned char)std::lround(v * 255.0);
}

// The expected frame, bottom row first, 3 bytes a pixel.
std::vector<unsigned char> ExpectedTerrainFrame(int size)
{
    const double q[4] = { kLightRotation[0], kLightRotation[1], kLightRotation[2], kLightRotation[3] };
    const double qn = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    const double x = q[0] / qn, y = q[1] / qn, z = q[2] / qn, w = q[3] / qn;
    // Towards the light: the reverse of the rotated forward axis (0, 0, 1).
    const double light[3] = { -2 * (x * z + y * w), -2 * (y * z - x * w), -(1 - 2 * (x * x + y * y)) };
    // The ramp's normal: (-dy/dx, 1, 0) normalized, dy/dx = 8 / 128.
    const double slope = kTerrainSize[1] / kTerrainSize[0];
    const double nlen = std::sqrt(slope * slope + 1.0);
    const double nl = std::max(0.0, (-slope * light[0] + light[1]) / nlen);
    const double t = std::tan(30.0 * 3.14159265358979323846 / 180.0);
    std::vector<unsigned char> rgb(size_t(size) * size * 3);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px)
        {
            // The pixel centre's ray: camera right is +x, up +z, forward -y; the picture depends
            // on x alone (the ramp, the blend and the lighting are constant along z).
            const double dx = ((px + 0.5) / size * 2.0 - 1.0) * t;
            // Meets y = slope (x + 64) with x = s dx, y = 60 - s.
            const double s = (kCameraHeight - slope * -kTerrainPosition[0]) / (1.0 + slope * dx);
            const double u = (s * dx - kTerrainPosition[0]) / kTerrainSize[0];
            // Bilinear over the alphamap's texel centres, clamped at its edges.
            const double texel = std::min(std::max(u * kAlphamapSide - 0.5, 0.0), double(kAlphamapSide - 1));
            const double w1 = texel / double(kAlphamapSide - 1);
            for (int c = 0; c < 3; ++c)
            {
                const double albedo = ((1.0 - w1) * kSplatColors[0][c] + w1 * kSplatColors[1][c]) / 255.0;
                rgb[(size_t(py) * size + px) * 3 + c] = ToByte(albedo * (kAmbient + 2.0 * kLightIntensity * nl));
            }
        }
    return rgb;
}

class TerrainSplatGL : public CameraPipelineGLTest
{
protected:
    // Shader dependencies resolve through the script mapper.
    void SetUp() override
    {
        CameraPipelineGLTest::SetUp();
        InstallReferencedShaderLookup();
    }
    void TearDown() override
    {
        Prismel::SetReferencedShaderLookup(nullptr);
        CameraPipelineGLTest::TearDown();
    }
    Texture2D* SolidTexture(const unsigned char color[3])
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>(kDefaultAwakeFromLoad);
        objects.push_back(texture);
        texture->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 1);
        std::vector<PackedColor32> texels(16, PackedColor32(color[0], color[1], color[2], 255));
        texture->SetPixels32(0, texels.data(), int(texels.size()));
        texture->RebuildMipMap();
        texture->UpdateImageData();
        return texture;
    }
};
}  // namespace

TEST_F(TerrainSplatGL, ARampWithTwoSplatsMatchesItsWorkedOutPicture)
{
    AddMappedShader(GetBuiltinDiffuseShaderText());
    AddMappedShader(GetBuiltinSplatAddPassShaderText());
    AddMappedShader(GetBuiltinSplatFirstPassShaderText());
    MakeAmbientRenderSettings(float(kAmbient), objects);

    TerrainData* terrain = CreateObjectFromCode<TerrainData>();
    Heightmap& heightmap = terrain->GetHeightmap();
    heightmap.SetResolution(kSide);
    heightmap.SetSize(Vector3f(float(kTerrainSize[0]), float(kTerrainSize[1]), float(kTerrainSize[2])));
    std::vector<float> heights(size_t(kSide) * kSide);
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x)
            heights[size_t(z) * kSide + size_t(x)] = float(x) / float(kSide - 1);
    heightmap.SetHeights(0, 0, kSide, kSide, heights.data(), false);
    SplatDatabase& splats = terrain->GetSplatDatabase();
    splats.SetAlphamapResolution(kAlphamapSide);
    splats.SetBaseMapResolution(16);
    SplatDatabase::SplatPrototypes prototypes(2);
    for (int i = 0; i < 2; ++i)
    {
        prototypes[size_t(i)].texture = PPtr<Texture2D>(SolidTexture(kSplatColors[i]));
        prototypes[size_t(i)].tileSize = Vector2f(16, 16);
    }
    splats.SetSplatPrototypes(prototypes);
    std::vector<float> weights(size_t(kAlphamapSide) * kAlphamapSide * 2);
    for (int z = 0; z < kAlphamapSide; ++z)
        for (int x = 0; x < kAlphamapSide; ++x)
        {
            const float w1 = float(x) / float(kAlphamapSide - 1);
            weights[(size_t(z) * kAlphamapSide + size_t(x)) * 2] = 1.0f - w1;
            weights[(size_t(z) * kAlphamapSide + size_t(x)) * 2 + 1] = w1;
        }
    ASSERT_TRUE(splats.SetAlphamaps(0, 0, kAlphamapSide, kAlphamapSide, weights.data()));

    Vorna::GameObject* lightObject = MakeGameObject("Light");
    made.push_back(lightObject);
    lightObject->QueryComponent<Transform>()->SetLocalRotation(NormalizeSafe(Quaternionf(
        float(kLightRotation[0]), float(kLightRotation[1]), float(kLightRotation[2]), float(kLightRotation[3]))));
    Light* light = NewTestObject<Light>();
    light->Reset();
    light->SetType(Light::kDirectional);
    light->SetColor(ColorRGBAf(1, 1, 1, 1));
    light->SetIntensity(float(kLightIntensity));
    lightObject->AddComponentInternal(light);
    light->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    light->SetEnabled(true);

    Camera* camera = MakeCamera(ColorRGBAf(0, 0, 0, 1), 2);
    Transform* eye = camera->GetGameObject().QueryComponent<Transform>();
    eye->SetLocalPosition(Vector3f(0, float(kCameraHeight), 0));
    eye->SetLocalRotation(Quaternionf(0.70710678f, 0, 0, 0.70710678f));
    camera->SetFov(60.0f);

    std::vector<unsigned char> frame;
    {
        TerrainRenderer renderer((PPtr<TerrainData>(terrain)),
                                 Vector3f(float(kTerrainPosition[0]), float(kTerrainPosition[1]), float(kTerrainPosition[2])), -1);
        // The managed driver's per-camera steps, every patch near enough for the splat passes.
        renderer.RenderStep1(camera, 0, 5.0f, 1000.0f);
        renderer.RenderStep2();
        renderer.RenderStep3(camera, 0, false, nullptr);
        ASSERT_FALSE(camera->GetIntermediateRenderers().empty());
        frame = RenderAndRead(*camera);
    }
    DestroySingleObject(terrain);

    const std::vector<unsigned char> expected = ExpectedTerrainFrame(kSize);
    int differing = 0, worst = 0;
    for (int i = 0; i < kSize * kSize; ++i)
    {
        int difference = 0;
        for (int c = 0; c < 3; ++c)
            difference = std::max(difference, std::abs(int(frame[size_t(i) * 4 + c]) - int(expected[size_t(i) * 3 + c])));
        worst = std::max(worst, difference);
        differing += difference > 8;
    }
    EXPECT_LE(differing, kSize * kSize * 2 / 100) << "worst difference " << worst;
    // The blend runs from splat 0 on the left to splat 1 on the right.
    const size_t left = (size_t(kSize / 2) * kSize + 2) * 4, right = (size_t(kSize / 2) * kSize + kSize - 3) * 4;
    EXPECT_GT(frame[left], frame[left + 2]);
    EXPECT_LT(frame[right], frame[right + 2]);
}
}  // namespace TerrainSplatGLTests
