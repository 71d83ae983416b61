// Built-in root motion taken by a real body on the animator's game object: a kinematic
// Rigidbody and a CharacterController over the Bullet kit take the motion and mark it handled,
// so the animator does not place the Transform at the advanced root itself.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Animation/AnimatorRigFixture.h"

namespace AnimatorRootMotionBodyTests
{
using namespace AnimatorRigTests;

class AnimatorRootMotionBodyTest : public AnimatorRigTest
{
protected:
    // The Bullet kit lives for one case: its clean-up walks every registered object.
    void SetUp() override
    {
        PhysicsManager::CleanupPhysics();
        NxSetKitFactory(NxGetBulletKitFactory());
        PhysicsManager::InitializePhysics();
        ASSERT_NE(GetDynamicsSDK(), nullptr);
        m_Time = CreateObjectFromCode<TimeManager>(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Physics = CreateObjectFromCode<PhysicsManager>(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, m_Physics);
        m_Physics->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    void TearDown() override
    {
        DestroyAll();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
        DestroySingleObject(m_Physics);
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        PhysicsManager::CleanupPhysics();
        NxSetKitFactory(NxGetRefusingKitFactory());
        EXPECT_EQ(GetDynamicsSDK(), nullptr);
    }
    template<class T>
    static T& Add(Vorna::GameObject& go, void (*prepare)(T&) = nullptr)
    {
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        component->Reset();
        if (prepare != nullptr)
            prepare(*component);
        go.AddComponentInternal(component);
        return *component;
    }
    // A bound animator with built-in root motion on a rig at x = 1, its root moved to x = 5 and
    // turned by 0.6 rad about y, so a write of the root motion would show on the Transform.
    Animator& MakeMover(const char* name)
    {
        MakeAvatar(false);
        MakeController(OneClipStateDesc("Base", "Idle", "Idle", true), {{"Idle", MakeClip("Idle", {{"PositionX", "Hips"}})}});
        Animator& animator = BindRig(name);
        animator.SetApplyRootMotion(true);
        animator.SetEnabled(true);
        Own(animator).SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
        return animator;
    }
    static void Turn(Animator& animator)
    {
        animator.SetRootPosition(Vector3f(5.0f, 0.0f, 0.0f));
        animator.SetRootRotation(Turned());
    }
    static Quaternionf Turned() { return Quaternionf(0.0f, std::sin(0.3f), 0.0f, std::cos(0.3f)); }
    static Transform& Own(Animator& animator) { return *animator.GetGameObject().QueryComponentExactType<Transform>(); }
    static void Frame(Animator& animator, float deltaTime)
    {
        Animator* list = &animator;
        Animator::UpdateAvatars(&list, 1, deltaTime, true, true);
    }

    TimeManager* m_Time = nullptr;
    PhysicsManager* m_Physics = nullptr;
};

TEST_F(AnimatorRootMotionBodyTest, AKinematicRigidbodyTakesTheRootMotionAndTheTransformIsNotWritten)
{
    Animator& animator = MakeMover("Body");
    // Without a body the animator writes the advanced root into the Transform.
    Turn(animator);
    Frame(animator, 0.1f);
    EXPECT_NEAR(5.0f, Own(animator).GetPosition().x, 1e-5f);
    EXPECT_NEAR(std::sin(0.3f), Own(animator).GetRotation().y, 1e-5f);

    Own(animator).SetPositionAndRotation(Vector3f(1.0f, 0.0f, 0.0f), Quaternionf::identity());
    Add<BoxCollider>(animator.GetGameObject());
    Rigidbody& body = Add<Rigidbody>(animator.GetGameObject(), [](Rigidbody& r) { r.SetIsKinematic(true); });
    ASSERT_NE(body.GetActor(), nullptr);
    Turn(animator);
    Frame(animator, 0.1f);
    // The body moved its actor by the (zero) delta and turned it to the target; the Transform
    // keeps its place and rotation until the physics step hands the pose back.
    EXPECT_NEAR(1.0f, FromNx(body.GetActor()->getGlobalPosition()).x, 1e-5f);
    EXPECT_NEAR(std::sin(0.3f), FromNx(body.GetActor()->getGlobalOrientationQuat()).y, 1e-5f);
    EXPECT_NEAR(1.0f, Own(animator).GetPosition().x, 1e-5f);
    EXPECT_EQ(0.0f, Own(animator).GetRotation().y);
    // The root follows the Transform again for the next frame.
    EXPECT_NEAR(1.0f, animator.GetRootPosition().x, 1e-5f);
}

TEST_F(AnimatorRootMotionBodyTest, ACharacterControllerTakesTheRootMotionAndTheTransformIsNotPlacedAtTheRoot)
{
    Animator& animator = MakeMover("Walker");
    CharacterController& controller = Add<CharacterController>(animator.GetGameObject());
    ASSERT_NE(controller.GetController(), nullptr);
    Turn(animator);
    Frame(animator, 0.1f);
    // The controller moves by the (zero) delta and turns the Transform to the target itself.
    EXPECT_NEAR(1.0f, Own(animator).GetPosition().x, 1e-4f);
    EXPECT_NEAR(std::sin(0.3f), Own(animator).GetRotation().y, 1e-5f);
    EXPECT_NEAR(1.0f, animator.GetRootPosition().x, 1e-4f);

    // Disabled, it leaves the motion to the animator, which writes the root.
    controller.SetEnabled(false);
    Turn(animator);
    Frame(animator, 0.1f);
    EXPECT_NEAR(5.0f, Own(animator).GetPosition().x, 1e-5f);
}
}  // namespace AnimatorRootMotionBodyTests
