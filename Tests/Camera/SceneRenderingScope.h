#pragma once
// What a test rendering a scene through cameras on the current device installs: the built-in
// textures, Prismel with a global property sheet of its own, batching and light culling, and a
// render manager whose window is a square of the given side. End destroys the game objects and
// objects the test made (the latter in reverse order) and puts everything back; the render-loop
// paths the test chose go back to none.
#include <vector>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/RendererBatcher.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"

struct SceneRenderingScope
{
    void Begin(int side)
    {
        CreateBuiltinTextures();
        Prismel::InitPrismel();
        previousGlobals = Prismel::GetGlobalProperties();
        Prismel::SetGlobalProperties(&globals);
        InstallMeshRendererBatcherServices();
        InstallLightCulling();
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0, 0, float(side), float(side)));
    }
    // cleanupShaders: false leaves the shared shaders to the test that made them.
    void End(bool cleanupShaders = true)
    {
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        UpdateAllRenderers();
        for (size_t i = objects.size(); i-- > 0;)
            DestroySingleObject(objects[i]);
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
        GetRenderLoopPathServices() = RenderLoopPathServices();
        SetRendererBatcherServices(RendererBatcherServices());
        Prismel::SetGlobalProperties(previousGlobals);
        if (cleanupShaders)
            CleanupShaders();
        CleanupBuiltinTextures();
    }

    Prismel::PropertyValueSheet globals;
    Prismel::PropertyValueSheet* previousGlobals = nullptr;
    RenderManager* manager = nullptr;
    std::vector<Object*> objects;
    std::vector<Vorna::GameObject*> made;
};
