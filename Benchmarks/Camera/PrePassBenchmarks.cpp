// On Mesa's llvmpipe: one 256 x 256 frame of a floor and a cube with the built-in diffuse shader
// lit by 8 point lights, drawn by the light pre-pass path and by the forward path on the OpenGL
// ES 2.0 device (strict ES 2.0), and by the pre-pass path on desktop OpenGL. Each frame is the
// camera's cull and render, ended by glFinish; 100 frames a run, the median of five runs.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include "Benchmarks/Camera/CameraBenchClasses.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/OpenGL/CameraPipelineGLTest.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"
#include "Tools/DataFolderBuilder/CubeMeshFiller.h"
#include "Tools/DataFolderBuilder/DiffuseShaderFiller.h"
#include "Tools/DataFolderBuilder/InternalShaderFiller.h"

namespace
{
const int kFrameSize = 256;

// The tests' camera pipeline, set up and torn down by hand around one benchmark.
class EightLightScene : public CameraPipelineGLTest
{
public:
    void TestBody() override {}
    // False when the device or the path is missing.
    bool Begin(bool es, int path)
    {
        SetUp();
        if (!gl.IsValid() || (es && !SwitchToGLES20()))
            return false;
        AddMappedShader(GetBuiltinBlitCopyShaderText());
        AddMappedShader(GetBuiltinPrePassLightingShaderText());
        RenderSettings* settings = NewTestObject<RenderSettings>();
        objects.push_back(settings);
        settings->Reset();
        settings->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.25f, 1.0f));
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        settings->AwakeFromLoad(kDefaultAwakeFromLoad);
        quality->m_QualitySettings[size_t(quality->m_CurrentQuality)].pixelLightCount = 8;
        Material* material = MakeMaterial(GetBuiltinDiffuseShaderText());
        if (material == nullptr)
            return false;
        MakeMeshObject(MakeQuadMesh(-6, 0, 6, 14), material, Vector3f(0, -2, 0), Quaternionf(0.70710678f, 0, 0, 0.70710678f));
        Mesh* cube = CreateObjectFromCode<Mesh>();
        objects.push_back(cube);
        std::string error;
        if (!FillCubeMesh(*cube, error))
            return false;
        MakeMeshObject(cube, material, Vector3f(0, -1.5f, 4.5f), Quaternionf(0, 0, 0, 1));
        for (int i = 0; i < 8; ++i)
            MakeLight(Light::kPoint, Vector3f(float(i % 4) * 2.0f - 3.0f, -1.0f, 3.0f + float(i / 4) * 3.0f),
                      Quaternionf(0, 0, 0, 1), 3.0f, ColorRGBAf(1.0f, 0.9f, 0.8f, 1.0f), 0.5f);
        camera = MakeCamera(ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 2, kFrameSize);
        camera->GetGameObject().QueryComponent<Transform>()->SetLocalRotation(Quaternionf(0.2588f, 0, 0, 0.9659f));
        camera->SetRenderingPath(path);
        return camera->CalculateRenderingPath() == path;
    }
    void Frame()
    {
        camera->Cull();
        camera->Render(Camera::kRenderFlagSetRenderTarget);
        GetGfxDevice().FinishRendering();
    }
    void End() { TearDown(); }

    Camera* camera = nullptr;
};

void RunFrames(benchmark::State& state, bool es, int path)
{
    EightLightScene scene;
    if (!scene.Begin(es, path))
        state.SkipWithError("the device or the rendering path is missing");
    else
        for (auto _ : state)
            scene.Frame();
    scene.End();
}

void BM_PrePassFrameGLES20EightPointLights(benchmark::State& state) { RunFrames(state, true, Camera::kRenderPathPrePass); }
void BM_ForwardFrameGLES20EightPointLights(benchmark::State& state) { RunFrames(state, true, Camera::kRenderPathForward); }
void BM_PrePassFrameDesktopGLEightPointLights(benchmark::State& state) { RunFrames(state, false, Camera::kRenderPathPrePass); }
BENCHMARK(BM_PrePassFrameGLES20EightPointLights)->Iterations(100)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ForwardFrameGLES20EightPointLights)->Iterations(100)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PrePassFrameDesktopGLEightPointLights)->Iterations(100)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    ObjectModelTestEnvironment environment(&RegisterCameraBenchClasses);
    environment.SetUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    environment.TearDown();
    return 0;
}
