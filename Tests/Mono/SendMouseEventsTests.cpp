// The engine assembly's mouse messages through the player loop's scripting entry: the object
// under the mouse (the camera's ray through it hitting its collider) gets the mouse-over
// messages, the one pressed gets the click messages, and the GUI's use of the mouse hides it.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Tests/Mono/PhysicsBindingCallTest.h"

namespace
{
const int kLeftMouseButton = 323;

class SendMouseEventsTest : public PhysicsBindingCallTest
{
protected:
    SendMouseEventsTest() : PhysicsBindingCallTest("MouseEventCalls") {}

    void SetUp() override
    {
        PhysicsBindingCallTest::SetUp();
        m_Render = static_cast<RenderManager*>(Object::Produce(RenderManager::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kRenderManager, m_Render);
        m_Render->SetWindowRect(Rectf(0.0f, 0.0f, 1920.0f, 1080.0f));
        m_PreviousInput = GetManagerFromContext(ManagerContext::kInputManager);
        input = static_cast<InputManager*>(Object::Produce(CLASS_InputManager));
        input->Reset();
        SetManagerPtrInContext(ManagerContext::kInputManager, input);
    }
    void TearDown() override
    {
        PhysicsBindingCallTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kInputManager, m_PreviousInput);
        DestroySingleObject(input);
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_Render);
    }

    // An enabled camera at the origin looking along +Z, 60 degrees.
    Camera* MakeCamera(const char* name = "Camera")
    {
        Vorna::GameObject& go = At(name, Vector3f(0, 0, 0));
        EngineString error;
        Camera* camera = static_cast<Camera*>(AddComponentUnchecked(go, CLASS_Camera, nullptr, &error));
        EXPECT_NE(camera, nullptr) << error;
        if (camera == nullptr)
            return nullptr;
        camera->SetEnabled(true);
        camera->SetFov(60.0f);
        camera->SetNear(0.3f);
        camera->SetFar(1000.0f);
        return camera;
    }
    // A unit box with the message probe.
    void MakeTarget(const char* name, const Vector3f& position)
    {
        Vorna::GameObject& go = At(name, position);
        Add<BoxCollider>(go);
        ASSERT_NE(world.AddBehaviour(go, world.MakeScript("MouseEventProbe")), nullptr);
    }
    // One frame's messages: the mouse at (x, y) from the bottom left, the left button's change.
    std::string Frame(float x, float y, int button = 0, int mouseUsedByGUI = 0)
    {
        input->SetMousePosition(x, y);
        if (button > 0)
            input->SetKeyState(kLeftMouseButton, true);
        if (button < 0 || button == 2)
            input->SetKeyState(kLeftMouseButton, false);
        GetPlayerLoopServices().scripting.sendMouseEvents(mouseUsedByGUI, 1);
        input->InputEndFrame();
        return Call("TakeLog", nullptr);
    }

    InputManager* input = nullptr;

private:
    RenderManager* m_Render = nullptr;
    Object* m_PreviousInput = nullptr;
};

TEST_F(SendMouseEventsTest, TheObjectUnderTheMouseGetsOverAndClickMessages)
{
    ASSERT_NE(GetPlayerLoopServices().scripting.sendMouseEvents, nullptr);
    MakeCamera();
    MakeTarget("A", Vector3f(0, 0, 10));
    MakeTarget("B", Vector3f(3, 0, 10));
    // B's centre: 960 + 0.3 / tan(30 degrees) x 540 = 1240.6 pixels across.
    const float ax = 960.0f, bx = 1240.0f, y = 540.0f;
    EXPECT_EQ(Frame(ax, y), "A.Enter A.Over");
    EXPECT_EQ(Frame(ax, y, 1), "A.Down A.Over");
    // Held and dragged onto B: the pressed object keeps the drag.
    EXPECT_EQ(Frame(bx, y), "A.Drag A.Exit B.Enter B.Over");
    // Released over another object: up, but no click.
    EXPECT_EQ(Frame(bx, y, -1), "A.Up B.Over");
    // Pressed and released within one frame over B: a click.
    EXPECT_EQ(Frame(bx, y, 2), "B.Down B.Up B.UpAsButton B.Over");
    // The GUI took the mouse: nothing is under it.
    EXPECT_EQ(Frame(bx, y, 0, 1), "B.Exit");
    EXPECT_EQ(Frame(bx, y, 1, 1), "");
    EXPECT_EQ(Frame(bx, y, -1), "B.Enter B.Over");
    // Off both boxes, and off the screen.
    EXPECT_EQ(Frame(1800.0f, y), "B.Exit");
    EXPECT_EQ(Frame(-5.0f, -5.0f), "");

    // A camera in front (depth 1) over the right half, looking away: where it covers the
    // screen it decides, though its ray hits nothing; gone, the one behind sees A again.
    Camera* front = MakeCamera("Front");
    ASSERT_NE(front, nullptr);
    front->SetDepth(1.0f);
    front->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    front->GetGameObject().QueryComponent<Transform>()->SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 3.14159265f, 0.0f)));
    EXPECT_EQ(Frame(ax, y), "");
    front->SetEnabled(false);
    EXPECT_EQ(Frame(ax, y), "A.Enter A.Over");
}
}
