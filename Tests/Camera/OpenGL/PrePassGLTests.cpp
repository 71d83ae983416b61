// The light pre-pass path on the desktop OpenGL device (Mesa, surfaceless EGL): a quad behind a cube,
// both with the built-in diffuse shader, lit by the ambient light and two point lights (one whose
// volume holds the camera, drawn as a screen rectangle, and one drawn as a sphere), rendered into a
// 64 x 64 target once by the forward path and once by the pre-pass path with the built-in lighting
// and copy shaders (with an 8-bit light buffer, then with HDR a floating-point one): the pictures agree
// within 3 per channel.
#include <algorithm>
#include <cstdlib>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ProgramVariants.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SubShader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/OpenGL/CameraPipelineGLTest.h"
#include "Tools/DataFolderBuilder/CubeMeshFiller.h"
#include "Tools/DataFolderBuilder/DiffuseShaderFiller.h"
#include "Tools/DataFolderBuilder/InternalShaderFiller.h"

namespace
{
class PrePassGL : public CameraPipelineGLTest
{
protected:
    Camera* BuildScene()
    {
        AddMappedShader(GetBuiltinBlitCopyShaderText());
        AddMappedShader(GetBuiltinPrePassLightingShaderText());
        RenderSettings* settings = NewTestObject<RenderSettings>();
        objects.push_back(settings);
        settings->Reset();
        settings->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.25f, 1.0f));
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        settings->AwakeFromLoad(kDefaultAwakeFromLoad);

        Material* material = MakeMaterial(GetBuiltinDiffuseShaderText());
        if (material == nullptr)
            return nullptr;
        material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.8f, 0.7f, 0.6f, 1.0f));
        MakeMeshObject(MakeQuadMesh(-9, -9, 9, 9), material, Vector3f(0, 0, 10), Quaternionf(0, 0, 0, 1));
        Mesh* cube = CreateObjectFromCode<Mesh>();
        objects.push_back(cube);
        std::string error;
        EXPECT_TRUE(FillCubeMesh(*cube, error)) << error;
        MakeMeshObject(cube, material, Vector3f(-1.0f, -0.5f, 6.0f), NormalizeSafe(Quaternionf(0.2f, 0.35f, 0.1f, 0.91f)));

        // Holds the camera in its volume threshold (a rectangle), and a small one near the quad (a sphere).
        MakeLight(Light::kPoint, Vector3f(0.5f, 1.5f, 4.0f), Quaternionf(0, 0, 0, 1), 9.0f, ColorRGBAf(1.0f, 0.9f, 0.8f, 1.0f), 0.9f);
        MakeLight(Light::kPoint, Vector3f(2.5f, -1.0f, 9.0f), Quaternionf(0, 0, 0, 1), 3.0f, ColorRGBAf(0.3f, 0.6f, 1.0f, 1.0f), 0.5f);
        return MakeCamera(ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 2);
    }
};
}  // namespace

// The diffuse shader's pre-pass passes follow its forward ones and both final variants compile;
// the shadow-collecting and depth-normals shaders compile too.
TEST_F(PrePassGL, DiffuseShaderHasItsPrePassPasses)
{
    for (const char* text : {GetBuiltinPrePassCollectShadowsShaderText(), GetBuiltinCombineDepthNormalsShaderText()})
    {
        Shader* internal = MakeShader(text);
        ASSERT_NE(nullptr, internal);
        EXPECT_TRUE(internal->IsSupported()) << internal->GetParsedName().c_str();
    }
    Shader* shader = MakeShader(GetBuiltinDiffuseShaderText());
    ASSERT_NE(nullptr, shader);
    ASSERT_TRUE(shader->IsSupported());
    Prismel::IntShader* parsed = shader->GetShader();
    const int index = parsed->GetActiveSubShaderIndex(3);
    ASSERT_EQ(0, index);
    const Prismel::SubShader& sub = parsed->GetSubShader(index);
    int base = 0, final = 0;
    for (int p = 0; p < sub.GetPassCount(); ++p)
    {
        Prismel::Pass* pass = sub.GetPass(p);
        base += pass->GetLightMode() == Prismel::kLightModePrePassBase;
        if (pass->GetLightMode() != Prismel::kLightModePrePassFinal)
            continue;
        ++final;
        EXPECT_FALSE(pass->IsProgramUnsupported());
        Prismel::ProgramVariants* variants = pass->GetProgram(kShaderVertex);
        ASSERT_NE(nullptr, variants);
        EXPECT_EQ(2, variants->GetVariantCount());
    }
    EXPECT_EQ(1, base);
    EXPECT_EQ(1, final);
}

TEST_F(PrePassGL, PointLitSceneMatchesTheForwardPath)
{
    Camera* camera = BuildScene();
    ASSERT_NE(nullptr, camera);
    camera->SetRenderingPath(Camera::kRenderPathPrePass);
    ASSERT_EQ(Camera::kRenderPathPrePass, camera->CalculateRenderingPath()) << "the device cannot take the pre-pass path";
    camera->SetRenderingPath(Camera::kRenderPathForward);
    const std::vector<unsigned char> forward = RenderAndRead(*camera);
    // The 8-bit light buffer, then (HDR camera) the floating-point one with the lighting's pass 1.
    for (bool hdr : {false, true})
    {
        camera->SetHDR(hdr);
        ASSERT_EQ(hdr, camera->CalculateUsingHDR());
        camera->SetRenderingPath(Camera::kRenderPathPrePass);
        const std::vector<unsigned char> prePass = RenderAndRead(*camera);
        int wrong = 0, lit = 0, worst = 0;
        for (size_t p = 0; p < forward.size(); p += 4)
        {
            bool bad = false;
            for (int c = 0; c < 3; ++c)
            {
                const int d = std::abs(int(forward[p + c]) - int(prePass[p + c]));
                worst = std::max(worst, d);
                bad |= d > 3;
            }
            wrong += bad;
            // Brighter than the ambient alone (0.8 x 0.2 x 255 = 41 in red) by a margin: a light reaches it.
            lit += forward[p] > 52;
        }
        EXPECT_GT(lit, 400) << "the lights reach a good part of the frame";
        EXPECT_EQ(0, wrong) << "largest difference " << worst << (hdr ? " with HDR" : "");
        EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    }
}
