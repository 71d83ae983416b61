#pragma once
// A fixture for pictures of the forward path on the desktop OpenGL device (Mesa, surfaceless EGL):
// a square window context of the given side, the built-in textures, Prismel with a global property
// sheet of its own, the forward path with batching and light culling, and a render manager whose
// window is the square; objects and game objects made by a test are destroyed in TearDown.
#include <gtest/gtest.h>
#include <vector>
#include "External/prismel/Library/ShaderParser.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"

class ForwardSceneGL : public testing::Test
{
protected:
    explicit ForwardSceneGL(int side) : size(side) {}

    void SetUp() override
    {
        if (!gl.IsValid())
            GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
        ASSERT_TRUE(gl.MakeClearedWindowContext(size));
        CreateBuiltinTextures();
        Prismel::InitPrismel();
        previousGlobals = Prismel::GetGlobalProperties();
        Prismel::SetGlobalProperties(&globals);
        GetRenderLoopPathServices().forward = &DoForwardRenderLoop;
        InstallMeshRendererBatcherServices();
        InstallLightCulling();
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0, 0, float(size), float(size)));
    }
    void TearDown() override
    {
        if (!gl.IsValid())
            return;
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
        CleanupShaders();
        CleanupBuiltinTextures();
        ReleaseWindowGraphicsContext();
    }

    // A game object drawing the mesh with the material.
    MeshRenderer* MakeMeshObject(const char* name, Mesh* mesh, Material* material)
    {
        Vorna::GameObject* go = MakeGameObject(name);
        made.push_back(go);
        MeshFilter* filter = NewTestObject<MeshFilter>();
        go->AddComponentInternal(filter);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        renderer->SetEnabled(true);
        return renderer;
    }
    // The texture's pixels, bottom row first, 4 bytes a pixel.
    std::vector<unsigned char> ReadBackRGBA(RenderTexture* texture)
    {
        RenderTexture::SetActive(texture);
        std::vector<unsigned char> rgba(size_t(size) * size * 4);
        gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gGL.glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        RenderTexture::SetActive(nullptr);
        return rgba;
    }
    // The texture's pixels, top row first, 3 bytes a pixel.
    std::vector<unsigned char> ReadBack(RenderTexture* texture)
    {
        const std::vector<unsigned char> rgba = ReadBackRGBA(texture);
        std::vector<unsigned char> rgb(size_t(size) * size * 3);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(size_t(size - 1 - y) * size + x) * 3 + c] = rgba[(size_t(y) * size + x) * 4 + c];
        return rgb;
    }
    RenderTexture* MakeTarget()
    {
        RenderTexture* target = NewTestObject<RenderTexture>();
        objects.push_back(target);
        target->SetWidth(size);
        target->SetHeight(size);
        target->SetDepthFormat(1);
        EXPECT_TRUE(target->Create());
        return target;
    }

    GLTestDevice gl;
    Prismel::PropertyValueSheet globals;
    Prismel::PropertyValueSheet* previousGlobals = nullptr;
    RenderManager* manager = nullptr;
    std::vector<Object*> objects;
    std::vector<Vorna::GameObject*> made;
    int size;
};
