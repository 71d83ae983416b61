#pragma once
// A render manager in its context slot and cameras on active game objects, for the camera tests.
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Tests/BaseClasses/SceneTestSupport.h"

class CameraTest : public testing::Test
{
protected:
    CameraTest()
    {
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
    }
    ~CameraTest() override
    {
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
    }
    // An enabled camera of the depth on its own active game object (in the manager).
    Camera* MakeCamera(float depth = 0.0f, bool enable = true)
    {
        Vorna::GameObject* go = MakeGameObject("Camera");
        made.push_back(go);
        Camera* camera = NewTestObject<Camera>();
        camera->Reset();
        camera->SetDepth(depth);
        camera->SetEnabled(false);
        go->AddComponentInternal(camera);
        camera->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        camera->SetEnabled(enable);
        return camera;
    }
    // The cameras of a list by instance ID.
    static std::vector<int> Ids(const RenderManager::CameraContainer& list) { return std::vector<int>(list.begin(), list.end()); }

    RenderManager* manager = nullptr;
    std::vector<Vorna::GameObject*> made;
};
