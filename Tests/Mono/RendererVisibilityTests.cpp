// A script on a renderer's game object receives OnBecameVisible, OnWillRenderObject and
// OnBecameInvisible from player-loop frames as a camera turns towards and away from it.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererSceneServices.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Mono/MonoTestEnvironment.h"

namespace RendererVisibilityTests
{

namespace
{
typedef std::vector<std::string> Log;

// A renderer with a unit box: enough for the scene and the camera's culling.
class BoxRenderer : public Renderer
{
public:
    BoxRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(0, label, mode) {}
    void Render(int, const ShaderChannelBindings&) override {}
    void UpdateLocalAABB() override { m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)); }
};

template<class T>
T* Make()
{
    T* object = new (malloc_internal(sizeof(T), int(alignof(T)), kMemBaseObject, 0, __FILE__, __LINE__))
        T(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(object);
    return object;
}

Log Take()
{
    Log log = ScriptLog();
    ScriptLog().clear();
    return log;
}
}  // namespace

TEST(RendererVisibility, ScriptMessagesFollowTheCameraTurningTowardsAndAway)
{
    ScriptWorld world;
    const PlayerLoopCameraServices savedLoop = GetPlayerLoopServices().camera;
    InstallRendererSceneServices();
    RenderManager* manager = static_cast<RenderManager*>(Object::Produce(CLASS_RenderManager));
    SetManagerPtrInContext(ManagerContext::kRenderManager, manager);

    // The camera at the origin looks along +z; the renderer stands at z = 10.
    Vorna::GameObject* cameraGo = world.MakeGameObject("Camera");
    Camera* camera = Make<Camera>();
    camera->Reset();
    cameraGo->AddComponentInternal(camera);
    camera->SetEnabled(true);
    Vorna::GameObject* target = world.MakeGameObject("Target");
    target->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 10));
    target->AddComponentInternal(Make<BoxRenderer>());
    ASSERT_NE(nullptr, world.AddBehaviour(*target, world.MakeScript("VisibilityRecorder")));
    Take();

    PlayerLoop(false, true);
    EXPECT_EQ((Log{"OnBecameVisible", "OnWillRenderObject"}), Take());
    PlayerLoop(false, true);
    EXPECT_EQ((Log{"OnWillRenderObject"}), Take());

    // Turned half a turn about y. The first unseen frame ends the visibility, the next frame's start reports it.
    cameraGo->QueryComponent<Transform>()->SetRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
    PlayerLoop(false, true);
    PlayerLoop(false, true);
    PlayerLoop(false, true);
    EXPECT_EQ((Log{"OnBecameInvisible"}), Take());

    // And back.
    cameraGo->QueryComponent<Transform>()->SetRotation(Quaternionf::identity());
    PlayerLoop(false, true);
    EXPECT_EQ((Log{"OnBecameVisible", "OnWillRenderObject"}), Take());

    world.DestroyAll();
    SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
    DestroySingleObject(manager);
    DestroyScene();
    SetPlayerLoopServices(savedLoop);
}
}  // namespace RendererVisibilityTests
