#pragma once
// A fixture for the render-loop tests: the recording device, a render manager in its slot with a
// 64 x 64 window and an enabled camera at the origin looking along +z (near 0.3, far 1000, 60
// degrees), made the current camera. Materials made from shader text, with their shaders, are
// destroyed with the fixture, as are the game objects of `made`.
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/RendererTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

class CameraSceneTest : public RendererTest
{
protected:
    CameraSceneTest() : scope(&device)
    {
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0, 0, 64, 64));
        Vorna::GameObject* go = MakeGameObject("Camera");
        made.push_back(go);
        camera = NewTestObject<Camera>();
        camera->Reset();
        go->AddComponentInternal(camera);
        camera->SetEnabled(true);
        manager->SetCurrentCamera(camera);
    }
    ~CameraSceneTest() override
    {
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        made.clear();
        for (Object* o : objects)
            DestroySingleObject(o);
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
    }
    // A material of the shader text, at the queue when one is given.
    Material* MakeMaterial(const char* text, int queue = -1)
    {
        Material* material = Material::CreateMaterialFromShaderText(text, 0);
        objects.push_back(material);
        objects.push_back(material->GetShader());
        if (queue >= 0)
            material->SetRenderQueue(queue);
        return material;
    }
    // A renderer on its own game object at the position, in the scene, with the materials.
    TestRenderer* MakeDrawn(const char* name, const Vector3f& position, std::vector<Material*> materials, int layer = 0)
    {
        TestRenderer* renderer = MakeRenderer(name, position, true, layer);
        renderer->SetMaterialCount(int(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer->SetMaterial(PPtr<Material>(materials[i]), int(i));
        return renderer;
    }

    RecordingGfxDevice device;
    ScopedGfxDevice scope;
    RenderManager* manager = nullptr;
    Camera* camera = nullptr;
    std::vector<Object*> objects;
};
