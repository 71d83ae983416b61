// The terrain's waving grass shader drawn by a camera on the desktop OpenGL device (its programs,
// by the forward path) and on the OpenGL ES 1.1 device (its fixed-function stages, by the
// vertex-lit path) on Mesa: one grass quad facing the camera, its colour's alpha (the sway
// weight) 0 at its foot and 1 at its top, lit by a white directional light of intensity 0.5
// along its normal and an ambient of 0.2. Both devices give the worked-out colour texture x
// colour x mix(1, tint, alpha / 2) x (0.2 + 2 x 0.5) up the quad; an ES 1.1 device with fewer than
// four texture units draws it untinted.
#include <algorithm>
#include <cmath>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/AmbientRenderSettings.h"
#include "Tests/Camera/OpenGL/CameraPipelineGLTest.h"
#include "Tools/DataFolderBuilder/DetailShaderFiller.h"

namespace DetailGrassGLTests
{
namespace
{
const unsigned char kTexel[3] = {160, 200, 120};
const unsigned char kColor[3] = {200, 220, 100};
const double kTint[3] = {0.7, 0.6, 0.5};
const double kAmbient = 0.2, kLightIntensity = 0.5;
// The quad spans y from -1 to 1 at depth 5: rows (y / (5 tan 30) + 1) / 2 * 64 from the bottom.
const double kHalfHeight = 1.0, kDepth = 5.0;

double RowY(int row)
{
    return ((row + 0.5) / 64.0 * 2.0 - 1.0) * kDepth * std::tan(30.0 * 3.14159265358979323846 / 180.0);
}

class DetailGrassGL : public CameraPipelineGLTest
{
protected:
    // The scene drawn by a camera; the frame's RGBA bytes.
    std::vector<unsigned char> DrawGrass()
    {
        MakeAmbientRenderSettings(float(kAmbient), objects);
        // Shining along +z, onto the quad's face (its normal is -z).
        MakeLight(Light::kDirectional, Vector3f(0, 0, 0), Quaternionf::identity(), 10.0f, ColorRGBAf(1, 1, 1, 1),
                  float(kLightIntensity));

        Material* material = MakeMaterial(GetBuiltinDetailShaderText(2));
        EXPECT_NE(nullptr, material);
        if (material == nullptr)
            return {};
        Texture2D* texture = CreateObjectFromCode<Texture2D>(kDefaultAwakeFromLoad);
        objects.push_back(texture);
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
        std::vector<PackedColor32> texels(16, PackedColor32(kTexel[0], kTexel[1], kTexel[2], 255));
        texture->SetPixels32(0, texels.data(), int(texels.size()));
        texture->UpdateImageData();
        material->SetTexture(FastPropertyName("_MainTex"), texture);
        material->SetColor(FastPropertyName("_WavingTint"),
                           ColorRGBAf(float(kTint[0]), float(kTint[1]), float(kTint[2]), 0));
        // No sway: the quad keeps its place on both devices.
        material->SetColor(FastPropertyName("_WaveAndDistance"), ColorRGBAf(0, 0, 0, 1));

        Mesh* mesh = MakeQuadMesh(-1.0f, -float(kHalfHeight), 1.0f, float(kHalfHeight));
        const PackedColor32 foot(kColor[0], kColor[1], kColor[2], 0), top(kColor[0], kColor[1], kColor[2], 255);
        const PackedColor32 colors[4] = {foot, foot, top, top};
        mesh->SetColors(colors, 4);
        const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
        mesh->SetUv(0, uvs, 4);
        MakeMeshObject(mesh, material, Vector3f(0, 0, float(kDepth)), Quaternionf::identity());
        return RenderAndRead(*MakeCamera(ColorRGBAf(0, 0, 0, 1), 2));
    }
    // Expects the quad's middle column, on rows from near its foot to near its top, within 3 of
    // the worked-out colour (tinted or not).
    void ExpectGrass(const std::vector<unsigned char>& frame, bool tinted, const char* device)
    {
        ASSERT_EQ(size_t(kSize) * kSize * 4, frame.size()) << device;
        for (int row : {23, 32, 41})
        {
            const double alpha = (RowY(row) + kHalfHeight) / (2.0 * kHalfHeight);
            const unsigned char* got = &frame[(size_t(row) * kSize + size_t(kSize / 2)) * 4];
            for (int c = 0; c < 3; ++c)
            {
                const double tint = tinted ? 1.0 + (kTint[c] - 1.0) * alpha * 0.5 : 1.0;
                const double lit = std::min(1.0, kTexel[c] / 255.0 * kColor[c] / 255.0 * tint *
                                                     (kAmbient + 2.0 * kLightIntensity));
                EXPECT_NEAR(lit * 255.0, got[c], 3.0) << device << " row " << row << " channel " << c;
            }
        }
    }
};
}  // namespace

TEST_F(DetailGrassGL, GrassIsTintedByItsSwayWeightAlikeOnOpenGLAndOpenGLES11)
{
    ExpectGrass(DrawGrass(), true, "OpenGL");
    if (!SwitchToGLES11())
        GTEST_SKIP() << "Mesa gave no OpenGL ES 1.1 context";
    ASSERT_GE(gGraphicsCaps.maxTexUnits, 4) << "Mesa's ES 1.1 has eight texture units";
    ExpectGrass(DrawGrass(), true, "OpenGL ES 1.1");
}

TEST_F(DetailGrassGL, AnOpenGLES11DeviceWithTwoTextureUnitsDrawsTheGrassLitButUntinted)
{
    if (!SwitchToGLES11())
        GTEST_SKIP() << "Mesa gave no OpenGL ES 1.1 context";
    gGraphicsCaps.maxTexUnits = 2;
    ExpectGrass(DrawGrass(), false, "OpenGL ES 1.1 with two units");
}
}  // namespace DetailGrassGLTests
