#pragma once
// A fixture for pictures of the forward path on the desktop OpenGL device (Mesa, surfaceless EGL):
// a square window context of the given side and the scene set-up of SceneRenderingScope with the
// forward path; objects and game objects made by a test are destroyed in TearDown.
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
#include "Tests/Camera/SampleLevelBuilder.h"
#include "Tests/Camera/SceneRenderingScope.h"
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
        scene.Begin(size);
        GetRenderLoopPathServices().forward = &DoForwardRenderLoop;
    }
    void TearDown() override
    {
        if (!gl.IsValid())
            return;
        scene.End();
        ReleaseWindowGraphicsContext();
    }

    // A game object drawing the mesh with the material.
    MeshRenderer* MakeMeshObject(const char* name, Mesh* mesh, Material* material)
    {
        return MakeSampleMeshObject(name, mesh, material, made);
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
    SceneRenderingScope scene;
    RenderManager*& manager = scene.manager;
    std::vector<Object*>& objects = scene.objects;
    std::vector<Vorna::GameObject*>& made = scene.made;
    int size;
};
