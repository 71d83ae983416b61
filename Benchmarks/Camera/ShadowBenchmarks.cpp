// On Mesa's llvmpipe (surfaceless EGL), with the built-in cube mesh and diffuse shader:
// CullShadowCasters of a directional light over 10,000 mesh renderers against the camera's own
// culling of the same scene; and RenderShadowMap of a 2048 directional map with 1,000 casters
// (culling, set-up and the casters' shadow-caster passes) against a raw depth-only OpenGL draw of
// 1,000 cubes into a 2048 depth texture. Each map iteration ends with glFinish.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>
#include "Benchmarks/Camera/CameraBenchClasses.h"
#include "External/prismel/Library/ShaderParser.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMapRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"
#include "Tools/DataFolderBuilder/CubeMeshFiller.h"
#include "Tools/DataFolderBuilder/DiffuseShaderFiller.h"

namespace
{
const int kGrid = 100;        // 100 x 100 renderers, 1.5 apart
const int kMapCasters = 1000;  // the first 1,000 (ten rows) for the map
const int kMapSide = 2048;

// Lives on main's stack. The benchmark functions receive nothing but their state, so they reach it
// through s_Scene.
struct Scene
{
    Camera* camera = nullptr;
    Light* sun = nullptr;
    std::vector<MeshRenderer*> renderers;
    // The box round the ten rows that take part in the map benchmark, handed to RenderShadowMap as
    // the receivers' bounds.
    MinMaxBounds mapReceivers;
};
// Set by main only while the benchmarks run, and null otherwise. It does not own the scene.
Scene* s_Scene = nullptr;

// Index 205 is column 5 of row 2, so (-67.5, 0.5, 3). A height of 0.5 rests a unit cube on y = 0.
// The whole grid spans x from -75 to 73.5 and z from 0 to 148.5; the first 1,000 end at z = 13.5.
Vector3f GridPosition(int i) { return Vector3f(1.5f * float(i % kGrid) - 75.0f, 0.5f, 1.5f * float(i / kGrid)); }

// Only the first count renderers take part.
void EnableFirst(int count)
{
    // Sets every renderer both ways, because an earlier benchmark may have left a different number
    // enabled.
    for (size_t i = 0; i < s_Scene->renderers.size(); ++i)
        s_Scene->renderers[i]->SetEnabled(int(i) < count);
    // Done here, before any timing, so that the registration changes are not charged to the first
    // measured iteration.
    UpdateAllRenderers();
}

void BM_CullShadowCasters10000(benchmark::State& state)
{
    EnableFirst(kGrid * kGrid);
    ShadowCullData cull;
    // Prepared once, since neither the camera nor the settings change while the loop runs. Only
    // the culling itself is timed.
    SetupShadowCullData(*s_Scene->camera, s_Scene->camera->GetPosition(), cull);
    ShadowCasters casters;
    ShadowCasterParts parts;
    for (auto _ : state)
    {
        // Both lists start each iteration empty, so the counter after the loop shows one cull's
        // casters and not a running total.
        casters.resize_uninitialized(0);
        parts.resize_uninitialized(0);
        MinMaxBounds bounds;
        CullShadowCasters(*s_Scene->sun, bounds, casters, parts, cull, false);
        benchmark::DoNotOptimize(casters.size());
    }
    state.counters["casters"] = double(casters.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kGrid * kGrid);
}
BENCHMARK(BM_CullShadowCasters10000);

// Counts the same 10,000 renderers as items as the shadow benchmark does, whatever number turns
// out visible, so the two rates can be compared directly.
void BM_CameraCull10000(benchmark::State& state)
{
    EnableFirst(kGrid * kGrid);
    for (auto _ : state)
    {
        s_Scene->camera->Cull();
        benchmark::DoNotOptimize(s_Scene->camera->GetVisibleRenderers().size());
    }
    state.counters["visible"] = double(s_Scene->camera->GetVisibleRenderers().size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kGrid * kGrid);
}
BENCHMARK(BM_CameraCull10000);

void BM_RenderShadowMap2048With1000Casters(benchmark::State& state)
{
    // Leaves the first ten rows, the same cubes that the raw OpenGL benchmark draws.
    EnableFirst(kMapCasters);
    ShadowCullData cull;
    SetupShadowCullData(*s_Scene->camera, s_Scene->camera->GetPosition(), cull);
    // 320 x 3.8 gives a map of 2048 at the highest resolution.
    cull.viewWidth = 320.0f;
    cull.viewHeight = 240.0f;
    int side = 0;
    // One map; false without it. The first also compiles the caster pass's program.
    auto render = [&]() {
        Matrix4x4f matrices[4];
        RenderTexture* map = RenderShadowMap(cull, s_Scene->mapReceivers, false, *s_Scene->sun, matrices);
        if (map == nullptr)
            return false;
        side = map->GetWidth();
        // Waits for the drawing before the map is handed back, so an iteration's time includes its
        // rasterising.
        gGL.glFinish();
        // The map must not be the active target when it goes back to the manager.
        RenderTexture::SetActive(nullptr);
        // RenderShadowMap hands over a temporary buffer that this function must give back. Without
        // the release, each iteration would hold on to one more 2048 map.
        GetRenderBufferManager().ReleaseTempBuffer(map);
        return true;
    };
    // A trial outside the timed loop. It keeps the one-off cost out of the results and ends the
    // benchmark early if no map can be made.
    if (!render())
    {
        state.SkipWithError("no shadow map");
        return;
    }
    for (auto _ : state)
        render();
    // Reports the width actually chosen, so a run shows whether the map really was as large as the
    // one in the raw draw.
    state.counters["side"] = double(side);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMapCasters);
}
BENCHMARK(BM_RenderShadowMap2048With1000Casters);

// The same 1,000 unit cubes straight through OpenGL: a depth texture of 2048 behind a framebuffer,
// colour writes off, fixed-function transform, one indexed draw per cube from one buffer pair.
void BM_RawDepthOnlyDraw2048With1000Cubes(benchmark::State& state)
{
    GLuint texture = 0, framebuffer = 0, buffers[2] = {0, 0};
    gGL.glGenTextures(1, &texture);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    // The texture has a single level. OpenGL's default minifying filter expects mipmaps and would
    // leave it incomplete.
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kMapSide, kMapSide, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    gGL.glGenFramebuffersEXT(1, &framebuffer);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, texture, 0);
    // There is no colour attachment, so the draw and read buffers must be none; otherwise a
    // framebuffer of this extension counts as incomplete.
    gGL.glDrawBuffer(GL_NONE);
    gGL.glReadBuffer(GL_NONE);
    const float corners[8][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                                 {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};
    // Six faces of two triangles each, 6 x 2 x 3 = 36 indices. The first six cover the face at z =
    // -0.5, corners 0 to 3. With positions as the only attribute, the faces can share the eight
    // corners.
    const GLushort indices[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                  3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    gGL.glGenBuffersARB(2, buffers);
    gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers[0]);
    gGL.glBufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof(corners), corners, GL_STATIC_DRAW_ARB);
    gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffers[1]);
    gGL.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, sizeof(indices), indices, GL_STATIC_DRAW_ARB);
    // Without a program the fixed-function pipeline runs, so the matrices loaded below take
    // effect.
    gGL.glUseProgramObjectARB(0);
    gGL.glEnableClientState(GL_VERTEX_ARRAY);
    // The null pointer is an offset of 0 into the bound array buffer, so the buffer has to be
    // bound before this call.
    gGL.glVertexPointer(3, GL_FLOAT, 0, nullptr);
    gGL.glEnable(GL_DEPTH_TEST);
    gGL.glDepthFunc(GL_LEQUAL);
    // glClear obeys the depth mask too, so with it off neither the clear nor the cubes would
    // change the map.
    gGL.glDepthMask(GL_TRUE);
    gGL.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gGL.glViewport(0, 0, kMapSide, kMapSide);
    // An orthographic light camera over the ten rows: x in [-76, 76], z in [-1, 15] seen from above.
    const float projection[16] = {2.0f / 152.0f, 0, 0, 0, 0, 2.0f / 16.0f, 0, 0, 0, 0, -2.0f / 20.0f, 0, 0, -7.0f / 8.0f,
                                  -1.0f, 1};
    gGL.glMatrixMode(GL_PROJECTION);
    // Column-major. For the vertical axis, z = -1 gives -1/8 - 7/8 = -1 and z = 15 gives 15/8 -
    // 7/8 = 1. Across, x = 76 gives 152/152 = 1. View depths from 0 to -20 fill the depth range.
    gGL.glLoadMatrixf(projection);
    // Stays the current matrix mode, so each glLoadMatrixf in the loop replaces the cube's
    // placement and leaves the projection alone.
    gGL.glMatrixMode(GL_MODELVIEW);
    for (auto _ : state)
    {
        gGL.glClear(GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < kMapCasters; ++i)
        {
            // World (x, y, z) to light view: looking down -y, x right, z up the map.
            const Vector3f p = GridPosition(i);
            // Column-major: the second and third columns swap y and z, and the last one moves the
            // cube. Index 205 lands at (-67.5, 3, -9.5) in view space. Its depth of 0.5 - 10 =
            // -9.5 lies near the middle of the 0 to -20 range.
            const float modelView[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, p.x, p.z, p.y - 10.0f, 1};
            gGL.glLoadMatrixf(modelView);
            // Here the null pointer is an offset into the bound index buffer. All cubes reuse the
            // same 36 indices and differ only in their matrix.
            gGL.glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        gGL.glFinish();
    }
    // Colour writes would otherwise stay off for whatever draws next in this context.
    gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gGL.glDisableClientState(GL_VERTEX_ARRAY);
    gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    gGL.glDeleteBuffersARB(2, buffers);
    // Back to the default framebuffer before the objects behind the depth map are deleted.
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    gGL.glDeleteFramebuffersEXT(1, &framebuffer);
    gGL.glDeleteTextures(1, &texture);
    // The device's cached state no longer matches what was set here.
    GetGfxDevice().InvalidateState();
    state.SetItemsProcessed(int64_t(state.iterations()) * kMapCasters);
}
BENCHMARK(BM_RawDepthOnlyDraw2048With1000Cubes);

// Sets position and rotation in world space. The caller has to keep the object: main collects each
// one in gameObjects and destroys it at the end.
Vorna::GameObject* MakePlacedObject(const char* name, const Vector3f& position, const Quaternionf& rotation)
{
    Vorna::GameObject* go = MakeGameObject(name);
    go->QueryComponent<Transform>()->SetPosition(position);
    go->QueryComponent<Transform>()->SetRotation(rotation);
    return go;
}

}  // namespace

int main(int argc, char** argv)
{
    ObjectModelTestEnvironment environment(&RegisterCameraBenchClasses);
    environment.SetUp();
    int result = 0;
    {
        GLTestDevice gl;
        if (!gl.IsValid() || !gl.MakeClearedWindowContext(64))
        {
            std::fprintf(stderr, "Mesa's EGL gave no OpenGL context\n");
            environment.TearDown();
            return 1;
        }
        CreateBuiltinTextures();
        // The parser has to be ready before CreateShaderFromText reads the diffuse shader's text.
        Prismel::InitPrismel();
        InitializeRenderBufferManager();
        RenderManager* manager = CreateObjectFromCode<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0, 0, 320, 240));
        QualitySettings* quality = CreateObjectFromCode<QualitySettings>();
        quality->Reset();
        // A reference, so the values below change the current quality level itself. One cascade
        // keeps the work to a single map, like the raw draw's one depth texture.
        QualitySetting& level = quality->m_QualitySettings[size_t(quality->m_CurrentQuality)];
        level.shadows = 1;
        level.shadowDistance = 100.0f;
        level.shadowResolution = 3;
        level.shadowProjection = 0;
        level.shadowCascades = 1;
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);

        Shader* shader = CreateShaderFromText(GetBuiltinDiffuseShaderText(), 0);
        // A null shader gives a null material. The later test of material is therefore enough to
        // allow the call to shader->IsSupported().
        Material* material = shader != nullptr ? Material::CreateMaterial(*shader, 0) : nullptr;
        Mesh* cube = CreateObjectFromCode<Mesh>();
        std::string error;
        const bool filled = FillCubeMesh(*cube, error);

        Scene scene;
        std::vector<Vorna::GameObject*> gameObjects;
        // If the material or the cube is missing, no renderer is made, and control still runs on
        // through the clean-up below with a result of 1.
        for (int i = 0; i < kGrid * kGrid && material != nullptr && filled; ++i)
        {
            Vorna::GameObject* go = MakePlacedObject("Caster", GridPosition(i), Quaternionf::identity());
            gameObjects.push_back(go);
            MeshFilter* filter = CreateObjectFromCode<MeshFilter>();
            go->AddComponentInternal(filter);
            // All renderers share one mesh and one material, which must stay alive until the last
            // game object is gone.
            filter->SetSharedMesh(PPtr<Mesh>(cube));
            MeshRenderer* renderer = CreateObjectFromCode<MeshRenderer>();
            go->AddComponentInternal(renderer);
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Material>(material), 0);
            renderer->SetEnabled(true);
            scene.renderers.push_back(renderer);
        }
        // Encloses the first ten rows: with half a unit added round the centres, the cubes reach x
        // from -75.5 to 74, y from 0 to 1 and z from -0.5 to 14. The raw draw's projection covers
        // the same x and z range.
        scene.mapReceivers = MinMaxBounds(Vector3f(-76, 0, -1), Vector3f(76, 1, 15));

        // The camera above the front of the grid looking down 35 degrees; the sun from above.
        Vorna::GameObject* eye = MakePlacedObject("Camera", Vector3f(0, 30, -40), EulerToQuaternion(Vector3f(0.61f, 0, 0)));
        gameObjects.push_back(eye);
        scene.camera = CreateObjectFromCode<Camera>();
        scene.camera->Reset();
        eye->AddComponentInternal(scene.camera);
        // The farthest corner of the grid is about 205 units from the camera, so the far plane
        // cuts off no renderer.
        scene.camera->SetFar(1000.0f);
        scene.camera->SetEnabled(true);
        manager->SetCurrentCamera(scene.camera);
        Vorna::GameObject* sunObject =
            MakePlacedObject("Sun", Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(1.2f, 0.3f, 0)));
        gameObjects.push_back(sunObject);
        scene.sun = CreateObjectFromCode<Light>();
        scene.sun->Reset();
        sunObject->AddComponentInternal(scene.sun);
        scene.sun->SetType(Light::kDirectional);
        scene.sun->SetShadows(1);
        scene.sun->SetEnabled(true);
        // Gives the new renderers their place in the scene before the first benchmark asks for it.
        UpdateAllRenderers();

        if (material != nullptr && filled && shader->IsSupported())
        {
            // The benchmarks use the pointer unchecked, so it is set before they run and cleared
            // afterwards, while the scene still exists.
            s_Scene = &scene;
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            s_Scene = nullptr;
        }
        else
            result = 1;

        // Users go before what they use: the game objects with their renderers first, then the
        // cube and the material, and the shader after the material made from it.
        for (Vorna::GameObject* go : gameObjects)
            DestroyHierarchy(go);
        UpdateAllRenderers();
        DestroySingleObject(cube);
        if (material != nullptr)
            DestroySingleObject(material);
        if (shader != nullptr)
            DestroySingleObject(shader);
        // The context lets go of each manager before it is destroyed, so a lookup in between can't
        // find a dead object.
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        DestroySingleObject(quality);
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
        // Buffers, shaders and textures are cleaned up while the context still exists, since
        // OpenGL objects can be deleted only with a context current. Releasing the context
        // therefore comes last.
        CleanupRenderBufferManager();
        CleanupShaders();
        CleanupBuiltinTextures();
        ReleaseWindowGraphicsContext();
    }
    environment.TearDown();
    return result;
}
