// On Mesa's llvmpipe (surfaceless EGL): 1,000 small meshes drawn by MeshRenderer::RenderMultiple as one
// dynamic batch, against the same instances drawn one by one. Each iteration ends with glFinish.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>
#include "External/prismel/Library/ShaderParser.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/RendererBatcher.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Camera/CameraSceneClasses.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"

namespace
{
const size_t kMeshCount = 1000;

// What main prepares for the benchmarks. It owns nothing: main destroys the material and the
// renderers behind the instances itself.
struct Scene
{
    Material* material = nullptr;
    std::vector<BatchInstanceData> instances;
};
// Benchmark functions receive only the State, so the scene reaches them through this pointer. main
// sets it just before the run and clears it afterwards, while the local Scene it points to is
// still alive.
Scene* s_Scene = nullptr;

// Both variants go through RenderMultiple with the same pass and bindings. They differ only in the
// run length: one call with 1,000 instances, or 1,000 calls with one.
void Draw(benchmark::State& state, bool batched)
{
    // The pass is set once, outside the timed loop. A null result means there is nothing to draw
    // with, so the benchmark is reported as skipped before the loop starts.
    const ShaderChannelBindings* bindings =
        s_Scene->material->SetPass(0, s_Scene->material->GetShader()->GetActiveSubShaderIndex());
    if (bindings == nullptr)
    {
        state.SkipWithError("no pass");
        return;
    }
    const std::vector<BatchInstanceData>& run = s_Scene->instances;
    for (auto _ : state)
    {
        if (batched)
            MeshRenderer::RenderMultiple(run.data(), run.size(), *bindings);
        else
            for (const BatchInstanceData& d : run)
                MeshRenderer::RenderMultiple(&d, 1, *bindings);
        // GL may return from a draw before the work is done. Waiting here puts the rasterising
        // into the iteration that asked for it.
        gGL.glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kMeshCount));
}

void BM_RenderMultipleDynamicBatch1000(benchmark::State& state) { Draw(state, true); }
BENCHMARK(BM_RenderMultipleDynamicBatch1000);
void BM_RenderSingly1000(benchmark::State& state) { Draw(state, false); }
BENCHMARK(BM_RenderSingly1000);

// Makes a square with sides of 0.02, a hundredth of the width of clip space under the identity
// matrices that main sets. Each call gives a new mesh, which the caller must destroy.
Mesh* MakeQuad()
{
    Mesh* m = CreateObjectFromCode<Mesh>();
    const Vector3f p[4] = { Vector3f(0, 0, 0), Vector3f(0.02f, 0, 0), Vector3f(0.02f, 0.02f, 0), Vector3f(0, 0.02f, 0) };
    m->SetVertices(p, 4);
    const UInt32 idx[6] = { 0, 1, 2, 0, 2, 3 };
    m->SetIndices(idx, 6, 0, kTopologyTriangles);
    return m;
}

// Produces the objects by class id, so the casts hold only while the id and the type agree. The
// Transform is attached before the object is woken and activated, and the renderer is added later
// by main.
Vorna::GameObject* MakeGameObject()
{
    Vorna::GameObject* go = static_cast<Vorna::GameObject*>(Object::Produce(CLASS_GameObject));
    go->Reset();
    Transform* transform = static_cast<Transform*>(Object::Produce(CLASS_Transform));
    transform->Reset();
    go->AddComponentInternal(transform);
    go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    go->Activate();
    return go;
}
}  // namespace

// The order matters: classes are registered before they are initialised, and the device, textures
// and shader lookup exist before the shader is parsed and the benchmarks run. Teardown then goes
// largely the other way. The exit code is 1 if there is no context or no material.
int main(int argc, char** argv)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    PlayerPersistentManager* manager = new PlayerPersistentManager(2);
    RegisterCameraSceneClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    InstallBaseClassTransferSlots();
    Vorna::InitializeMessageHandlers();

    int result = 0;
    {
        // The inner block limits the device's life: on the normal path it is destroyed at the
        // closing brace, after the graphics cleanup and before the manager is deleted.
        GLTestDevice gl;
        if (!gl.IsValid() || !gl.MakeClearedWindowContext(64))
        {
            std::fprintf(stderr, "Mesa's EGL gave no OpenGL context\n");
            delete manager;
            return 1;
        }
        // With identity view and projection, world coordinates are clip coordinates, so the
        // instance positions below can be given directly in -1 to 1.
        const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
        gl.Device().SetProjectionMatrix(identity);
        gl.Device().SetViewMatrix(identity);
        gGraphicsCaps.hasFixedFunction = true;
        CreateBuiltinTextures();
        Prismel::InitPrismel();
        InstallReferencedShaderLookup();
        BuildSettings* settings = CreateObjectFromCode<BuildSettings>();
        settings->m_EnableDynamicBatching = true;
        // The context holds a plain pointer to the settings, which is why teardown clears the
        // entry before destroying the object.
        SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);

        Shader* shader = CreateShaderFromText(
            "Shader \"Bench/Flat\" { SubShader { Pass { Cull Off SetTexture [_Dummy] { ConstantColor (1, 0, 0, 1) combine constant } } } }", 0);
        Scene scene;
        // A null shader leaves the material null as well. The benchmarks are then skipped and
        // result becomes 1, but the teardown still runs, with null checks for both.
        scene.material = shader != nullptr ? Material::CreateMaterial(*shader, 0) : nullptr;
        std::vector<Object*> objects;
        std::vector<Vorna::GameObject*> gameObjects;
        for (size_t i = 0; i < kMeshCount; ++i)
        {
            Mesh* mesh = MakeQuad();
            objects.push_back(mesh);
            Vorna::GameObject* go = MakeGameObject();
            gameObjects.push_back(go);
            MeshRenderer* renderer = CreateObjectFromCode<MeshRenderer>();
            go->AddComponentInternal(renderer);
            renderer->SetSharedMesh(PPtr<Mesh>(mesh));
            BatchInstanceData d;
            d.xform.SetIdentity();
            // Lays the quads out in 32 columns with a spacing of 0.06, so that they neither
            // overlap nor leave the view. Instance 33 is in column 1, row 1, at (-0.94, -0.94),
            // and the last column starts at 0.86 and ends at 0.88. The position is written to the
            // instance matrix only, not to the game object's Transform.
            d.xform.Get(0, 3) = -1.0f + 0.06f * float(i % 32);
            d.xform.Get(1, 3) = -1.0f + 0.06f * float(i / 32);
            d.renderer = renderer;
            d.subsetIndex = 0;
            d.xformType = 0;
            scene.instances.push_back(d);
        }
        if (scene.material != nullptr)
        {
            s_Scene = &scene;
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            s_Scene = nullptr;
        }
        else
            result = 1;

        for (Vorna::GameObject* go : gameObjects)
        {
            go->Deactivate();
            go->WillDestroyGameObject();
            // Takes components off from the end, so the renderer goes before the Transform. The
            // loop ends because removal lowers the count, and a component is detached before it is
            // destroyed.
            while (go->GetComponentCount() > 0)
            {
                Vorna::Component* c = go->GetComponentPtrAtIndex(go->GetComponentCount() - 1);
                Vorna::GameObject::RemoveComponentFromGameObjectInternal(*c);
                DestroySingleObject(c);
            }
            DestroySingleObject(go);
        }
        // Meshes go after the renderers that refer to them, then the material, and then the shader
        // it was made from.
        for (Object* o : objects)
            DestroySingleObject(o);
        if (scene.material != nullptr)
            DestroySingleObject(scene.material);
        if (shader != nullptr)
            DestroySingleObject(shader);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
        DestroySingleObject(settings);
        DestroySingleObject(GetDefaultShader());
        CleanupShaders();
        Prismel::SetReferencedShaderLookup(nullptr);
        CleanupBuiltinTextures();
        // The context is released last, since the shaders and textures cleaned up above belong to
        // it.
        ReleaseWindowGraphicsContext();
    }
    delete manager;
    return result;
}
