// Behaviours with OnRenderObject join the render manager's list when enabled; each invocation
// calls every one once in the order they joined, also when one leaves the list in its own call.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Mono/MonoTestEnvironment.h"

namespace
{
typedef std::vector<std::string> Log;

Log Take()
{
    Log log = ScriptLog();
    ScriptLog().clear();
    return log;
}
}  // namespace

TEST(OnRenderObject, EachBehaviourOnceInJoiningOrderAlsoWhenOneLeavesDuringItsCall)
{
    ScriptWorld world;
    const MonoBehaviourHostServices savedHost = GetMonoBehaviourHostServices();
    const CameraRenderServices savedRender = GetCameraRenderServices();
    const RenderTextureServices savedTextures = GetRenderTextureServices();
    InstallCameraRendering();
    RenderManager* manager = static_cast<RenderManager*>(Object::Produce(CLASS_RenderManager));
    SetManagerPtrInContext(ManagerContext::kRenderManager, manager);

    Vorna::GameObject* go = world.MakeGameObject("Host");
    ASSERT_NE(nullptr, world.AddBehaviour(*go, world.MakeScript("RenderObjectFirst")));
    MonoBehaviour* leaves = world.AddBehaviour(*go, world.MakeScript("RenderObjectLeaves"));
    ASSERT_NE(nullptr, leaves);
    ASSERT_NE(nullptr, world.AddBehaviour(*go, world.MakeScript("RenderObjectLast")));
    Take();

    // Through the camera's entry, as a render does.
    GetCameraRenderServices().invokeOnRenderObjectCallbacks();
    EXPECT_EQ((Log{"First", "Leaves", "Last"}), Take());
    manager->InvokeOnRenderObjectCallbacks();
    EXPECT_EQ((Log{"First", "Last"}), Take());
    // Enabled again it joins at the end.
    leaves->SetEnabled(true);
    manager->InvokeOnRenderObjectCallbacks();
    EXPECT_EQ((Log{"First", "Last", "Leaves"}), Take());

    SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
    DestroySingleObject(manager);
    // What the installer set beside the callbacks: no camera render function, the texture services.
    RenderManager::SetCameraRenderFunction(nullptr);
    GetRenderTextureServices() = savedTextures;
    GetCameraRenderServices() = savedRender;
    SetMonoBehaviourHostServices(savedHost);
}
