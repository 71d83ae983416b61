#pragma once
// A render manager in its context slot and a camera at the origin looking along +z (60 degrees,
// near 0.3, far 1000, a 128 x 128 window) with a logger of its render messages, over the renderer
// fixture.
#include <algorithm>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Tests/Camera/RendererTestSupport.h"

class CameraCullingTest : public RendererTest
{
protected:
    CameraCullingTest()
    {
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0, 0, 128, 128));
        Vorna::GameObject* go = MakeGameObject("Camera");
        made.push_back(go);
        camera = NewTestObject<Camera>();
        camera->Reset();
        go->AddComponentInternal(camera);
        camera->SetEnabled(true);
        RenderMessageLogger* logger = NewTestObject<RenderMessageLogger>();
        go->AddComponentInternal(logger);
    }
    ~CameraCullingTest() override
    {
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        made.clear();
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
    }
    std::vector<const BaseRenderer*> Visible()
    {
        std::vector<const BaseRenderer*> out;
        for (const VisibleRendererRecord& record : camera->GetVisibleRenderers())
            out.push_back(record.renderer);
        return out;
    }
    void Forget(TestRenderer* renderer) { made.erase(std::find(made.begin(), made.end(), &renderer->GetGameObject())); }

    RenderManager* manager = nullptr;
    Camera* camera = nullptr;
};
