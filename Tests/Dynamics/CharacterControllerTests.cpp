// The character controller: the kit controller it creates (scaled capsule, slope cosine,
// descriptor), old data, moves with their velocity, hit delivery and the Transform, SimpleMove's
// gravity and airborne velocity, steps and slopes, root motion, bounds and smart reset.
#include <cmath>
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Tests/Dynamics/BodyTestSupport.h"
#include "Tests/Dynamics/OldLayoutRead.h"

namespace
{
class ControllerTest : public BulletBodyTest
{
protected:
    void SetUp() override
    {
        BulletBodyTest::SetUp();
        // Frames of exactly 0.02 s.
        timeManager->SetCaptureFramerate(50);
        timeManager->Update();
        timeManager->Update();
    }
    // A static box of the size at the position.
    Vorna::GameObject& MakeBlock(const char* name, const Vector3f& position, const Vector3f& size)
    {
        Vorna::GameObject& go = Make(name, position);
        Add<BoxCollider>(go, [&](BoxCollider& box) { box.SetSize(size); });
        return go;
    }
    // The floor's top at y 0.
    void MakeFloor() { MakeBlock("Floor", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40)); }
    // A controller of height 2, radius 0.3, skin 0.08, step 0.3, slope 45 standing on the floor.
    CharacterController& MakeController(const Vector3f& position = Vector3f(0, 1.08f, 0),
                                        const std::function<void(CharacterController&)>& prepare = nullptr)
    {
        Vorna::GameObject& go = Make("Walker", position);
        return Add<CharacterController>(go, prepare);
    }
    static Vector3f PositionOf(CharacterController& controller) { return TransformOf(controller.GetGameObject()).GetPosition(); }
    std::vector<std::string> HitNames() const
    {
        std::vector<std::string> names;
        for (const RecordedPhysicsMessage& m : PhysicsMessageRecorder::Log())
            if (m.message == "OnControllerColliderHit")
                names.push_back(m.other);
        return names;
    }
};
typedef RecordedBodyTest RecordedControllerTest;

TEST_F(RecordedControllerTest, CreateHandsTheKitTheScaledCapsuleTheSlopeCosineAndTheDescriptor)
{
    const struct
    {
        Vector3f scale;
        float height, radius, slope;
        float kitRadius, kitHeight, kitSlope;
    } cases[] = {
        {Vector3f(2, 1, 1), 2.0f, 0.3f, 45.0f, 0.6f, 0.8f, float(std::cos(45.0 * double(3.14159265358979323846f) / 180.0))},
        {Vector3f(1, 1, 1), 0.5f, 0.3f, 100.0f, 0.3f, 0.00001f, 0.0f},
        {Vector3f(1, -3, 1), 2.0f, 0.25f, 0.0f, 0.25f, 5.5f, 1.0f},
        {Vector3f(0, 1, 0), 2.0f, 0.3f, 90.0f, 0.00001f, 2.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        Vorna::GameObject& go = Make("Walker", Vector3f(1, 2, 3));
        go.SetLayer(9);
        TransformOf(go).SetLocalScale(c.scale);
        CharacterController& controller = Add<CharacterController>(go, [&](CharacterController& cc) {
            cc.SetHeight(c.height);
            cc.SetRadius(c.radius);
            cc.SetSlopeLimit(c.slope);
            cc.SetCenter(Vector3f(0, 0.5f, 0));
        });
        NxController* kit = controller.GetController();
        ASSERT_NE(kit, nullptr);
        EXPECT_FLOAT_EQ(kit->getRadius(), c.kitRadius);
        EXPECT_FLOAT_EQ(kit->getHeight(), c.kitHeight);
        EXPECT_FLOAT_EQ(kit->getSlopeLimit(), c.kitSlope) << c.slope;
        EXPECT_FLOAT_EQ(kit->getSkinWidth(), 0.08f);
        EXPECT_FLOAT_EQ(kit->getStepOffset(), 0.3f);
        EXPECT_EQ(kit->getInteraction(), NXIF_INTERACTION_USE_FILTER);
        EXPECT_EQ(kit->getClimbingMode(), CLIMB_CONSTRAINED);
        EXPECT_EQ(kit->userData, &controller);
        EXPECT_NE(kit->getCallback(), nullptr);
        EXPECT_NEAR(kit->getPosition().y, 2.0 + 0.5 * c.scale.y, 1e-6);
        NxShape* shape = controller.GetShapeIfExists();
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape, kit->getActor()->getShapes()[0]);
        EXPECT_EQ(shape->userData, &controller);
        EXPECT_EQ(shape->getGroup(), 9);
        // The setters hand the kit its new values.
        controller.SetStepOffset(0.5f);
        EXPECT_FLOAT_EQ(kit->getStepOffset(), 0.5f);
        controller.SetDetectCollisions(false);
        EXPECT_TRUE(kit->getActor()->readActorFlag(NX_AF_DISABLE_COLLISION));
        controller.SetSlopeLimit(0.0f);
        ASSERT_NE(controller.GetController(), nullptr);
        EXPECT_FLOAT_EQ(controller.GetController()->getSlopeLimit(), 1.0f);
        EXPECT_TRUE(controller.GetController()->getActor()->readActorFlag(NX_AF_DISABLE_COLLISION));
        DestroyHierarchy(&go);
        roots.clear();
    }
    EXPECT_EQ(GetControllerManager()->getNbControllers(), 0u);
}

// Version-1 data: no version number, the slope limit as stored.
struct OldCharacterController
{
    static const char* GetTypeString() { return "CharacterController"; }
    float m_Height = 3, m_Radius = 0.4f, m_SlopeLimit = 60, m_StepOffset = 0.2f, m_SkinWidth = 0.05f, m_MinMoveDistance = 0.01f;
    Vector3f m_Center = Vector3f(0, 1, 0);
    int version = 1;
    template<class T> void Transfer(T& t)
    {
        t.SetVersion(version);
        t.Transfer(m_Height, "m_Height");
        t.Transfer(m_Radius, "m_Radius");
        t.Transfer(m_SlopeLimit, "m_SlopeLimit");
        t.Transfer(m_StepOffset, "m_StepOffset");
        t.Transfer(m_SkinWidth, "m_SkinWidth");
        t.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
        t.Transfer(m_Center, "m_Center");
    }
};

TEST_F(RecordedControllerTest, VersionOneSlopeLimitsAbove45LoadAs45AndVersionTwoKeepsThem)
{
    const struct { int version; float stored, loaded; } cases[] = {{1, 60, 45}, {1, 30, 30}, {2, 60, 60}};
    for (const auto& c : cases)
    {
        CharacterController* controller = static_cast<CharacterController*>(Object::Produce(ClassID(CharacterController)));
        controller->Reset();
        OldCharacterController old;
        old.version = c.version;
        old.m_SlopeLimit = c.stored;
        SafeReadFromOldLayout(old, *controller);
        EXPECT_FLOAT_EQ(controller->GetSlopeLimit(), c.loaded) << c.version << " " << c.stored;
        EXPECT_FLOAT_EQ(controller->GetHeight(), 3.0f);
        EXPECT_FLOAT_EQ(controller->GetRadius(), 0.4f);
        EXPECT_FLOAT_EQ(controller->GetMinMoveDistance(), 0.01f);
        ExpectNear(controller->GetCenter(), Vector3f(0, 1, 0), 0.0f);
        DestroySingleObject(controller);
    }
}

TEST_F(ControllerTest, AMoveGivesItsVelocityMovesTheTransformByTheCentreAndIsNoTeleport)
{
    CharacterController& controller = MakeController(Vector3f(0, 20, 0), [](CharacterController& c) {
        c.SetCenter(Vector3f(0, 1, 0));
    });
    ASSERT_FLOAT_EQ(timeManager->GetDeltaTime(), 0.02f);
    EXPECT_EQ(controller.Move(Vector3f(1, 0, 0)), 0);
    ExpectNear(controller.GetVelocity(), Vector3f(50, 0, 0), 1e-4f);
    ExpectNear(PositionOf(controller), Vector3f(1, 20, 0), 1e-5f);
    EXPECT_NEAR(controller.GetController()->getPosition().y, 21.0, 1e-5);
    // The class's transform messages are delivered again after the move.
    EXPECT_TRUE(Vorna::GameObject::GetMessageHandler().HasMessageCallback(ClassID(CharacterController),
                                                                          kTransformChanged.messageID));

    // Airborne, SimpleMove's vertical speed grows frame by frame: the moves' own Transform
    // changes do not reset it as a teleport does.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(controller.SimpleMove(Vector3f(0, 0, 0)));
    EXPECT_NEAR(controller.GetVelocity().y, 3 * -9.81f * 0.02f, 1e-3f);
    // A teleport of the Transform moves the kit controller and resets the fall.
    TransformOf(controller.GetGameObject()).SetPosition(Vector3f(5, 30, 0));
    EXPECT_NEAR(controller.GetController()->getPosition().x, 5.0, 1e-5);
    EXPECT_NEAR(controller.GetController()->getPosition().y, 31.0, 1e-5);
    controller.SimpleMove(Vector3f(0, 0, 0));
    EXPECT_NEAR(controller.GetVelocity().y, -9.81f * 0.02f, 1e-3f);
}

TEST_F(ControllerTest, AnAirborneSimpleMoveKeepsTheLastGroundedVelocity)
{
    MakeFloor();
    CharacterController& controller = MakeController();
    for (int i = 0; i < 5; ++i)
        controller.SimpleMove(Vector3f(2, 7, 0));
    EXPECT_TRUE(controller.IsGrounded());
    EXPECT_NEAR(controller.GetVelocity().x, 2.0f, 1e-3f);
    EXPECT_NEAR(controller.GetVelocity().y, 0.0f, 0.2f);  // speed.y is not used
    // Lifted into the air: the first move still starts grounded and takes its speed ...
    TransformOf(controller.GetGameObject()).SetPosition(Vector3f(0, 10, 0));
    EXPECT_FALSE(controller.SimpleMove(Vector3f(3, 0, 0)));
    // ... and every airborne one after it keeps that speed whatever it is given.
    EXPECT_FALSE(controller.SimpleMove(Vector3f(-5, 0, 1)));
    EXPECT_NEAR(controller.GetVelocity().x, 3.0f, 1e-3f);
    EXPECT_NEAR(controller.GetVelocity().z, 0.0f, 1e-3f);
    // Landing resets the fall.
    for (int i = 0; i < 200 && !controller.IsGrounded(); ++i)
        controller.SimpleMove(Vector3f(0, 0, 0));
    EXPECT_TRUE(controller.IsGrounded());
    controller.SimpleMove(Vector3f(0, 0, 0));
    EXPECT_NEAR(controller.GetVelocity().y, 0.0f, 0.2f);
}

TEST_F(ControllerTest, WalkedIntoAWallItStopsAtTheWallMinusRadiusAndSkin)
{
    MakeFloor();
    MakeBlock("Wall", Vector3f(3.5f, 1, 0), Vector3f(1, 2, 4));  // its face at x 3
    CharacterController& controller = MakeController();
    for (int i = 0; i < 100; ++i)
        controller.SimpleMove(Vector3f(2, 0, 0));
    EXPECT_NEAR(PositionOf(controller).x, 3.0f - 0.3f - 0.08f, 0.01f);
    EXPECT_NEAR(PositionOf(controller).y, 1.08f, 0.01f);
    EXPECT_EQ(controller.GetCollisionFlags(), CharacterController::kCollidedSides | CharacterController::kCollidedBelow);
    EXPECT_NEAR(controller.GetVelocity().x, 0.0f, 0.05f);
}

TEST_F(ControllerTest, ThreeTouchedCollidersSendThreeHitsInOrderAndDisablingInTheFirstStopsTheRest)
{
    MakeFloor();
    MakeBlock("WallX", Vector3f(1.0f, 1, 0), Vector3f(1, 2, 4));  // face at x 0.5
    MakeBlock("WallZ", Vector3f(0, 1, 1.0f), Vector3f(4, 2, 1));  // face at z 0.5
    CharacterController& controller = MakeController(Vector3f(0, 1.1f, 0));
    PhysicsMessageRecorder* recorder = PhysicsMessageRecorder::AddTo(controller.GetGameObject());
    controller.Move(Vector3f(0, -0.05f, 0));  // settle on the floor
    PhysicsMessageRecorder::Log().clear();

    // Diagonally into the corner: the first wall, the second along it, then the floor.
    const int flags = controller.Move(Vector3f(0.5f, -0.05f, 0.4f));
    EXPECT_EQ(HitNames(), (std::vector<std::string>{"WallX", "WallZ", "Floor"}));
    EXPECT_EQ(flags, CharacterController::kCollidedSides | CharacterController::kCollidedBelow);
    for (const RecordedPhysicsMessage& m : PhysicsMessageRecorder::Log())
        EXPECT_EQ(m.parameterType, kControllerColliderHitMessageParameter);

    bool forbidden = false;
    recorder->onMessage = [&](const RecordedPhysicsMessage&) {
        forbidden = GetDisableImmediateDestruction();
        controller.SetEnabled(false);
    };
    const bool destructionBefore = GetDisableImmediateDestruction();
    TransformOf(controller.GetGameObject()).SetPosition(Vector3f(0, 1.1f, 0));
    PhysicsMessageRecorder::Log().clear();
    controller.Move(Vector3f(0.5f, -0.05f, 0.4f));
    EXPECT_EQ(HitNames(), std::vector<std::string>{"WallX"});
    EXPECT_TRUE(forbidden);
    EXPECT_EQ(GetDisableImmediateDestruction(), destructionBefore);
    EXPECT_EQ(controller.GetController(), nullptr);
    EXPECT_EQ(controller.GetShapeIfExists(), nullptr);
    // Without a kit controller Move gives 0 and SimpleMove the flags of the last move that ended.
    EXPECT_EQ(controller.Move(Vector3f(1, 0, 0)), 0);
    EXPECT_EQ(controller.GetCollisionFlags(), flags);
    EXPECT_TRUE(controller.SimpleMove(Vector3f(1, 0, 0)));
}

// A hit handler that moves another controller: the inner move's hits reach the other controller
// and the outer move's remaining hits still follow, each move keeping its own list; again on a
// second round, when the lists are the ones the first round gave back.
TEST_F(ControllerTest, AMoveStartedByAHitHandlerKeepsItsHitsApartFromTheMoveThatStartedIt)
{
    MakeFloor();
    MakeBlock("WallX", Vector3f(1.0f, 1, 0), Vector3f(1, 2, 4));     // face at x 0.5
    MakeBlock("WallZ", Vector3f(0, 1, 1.0f), Vector3f(4, 2, 1));     // face at z 0.5
    MakeBlock("FarWall", Vector3f(11.0f, 1, 0), Vector3f(1, 2, 4));  // face at x 10.5
    CharacterController& outer = MakeController(Vector3f(0, 1.1f, 0));
    CharacterController& inner = MakeController(Vector3f(10, 1.1f, 0));
    PhysicsMessageRecorder* recorder = PhysicsMessageRecorder::AddTo(outer.GetGameObject());
    PhysicsMessageRecorder::AddTo(inner.GetGameObject());
    outer.Move(Vector3f(0, -0.05f, 0));
    inner.Move(Vector3f(0, -0.05f, 0));
    for (int round = 0; round < 2; ++round)
    {
        TransformOf(outer.GetGameObject()).SetPosition(Vector3f(0, 1.1f, 0));
        TransformOf(inner.GetGameObject()).SetPosition(Vector3f(10, 1.1f, 0));
        PhysicsMessageRecorder::Log().clear();
        bool started = false;
        recorder->onMessage = [&](const RecordedPhysicsMessage&) {
            if (!started)
            {
                started = true;
                inner.Move(Vector3f(0.5f, -0.05f, 0));
            }
        };
        outer.Move(Vector3f(0.5f, -0.05f, 0.4f));
        std::vector<std::string> seen;
        for (const RecordedPhysicsMessage& m : PhysicsMessageRecorder::Log())
            if (m.message == "OnControllerColliderHit")
                seen.push_back(m.other);
        // The outer move's first wall, the inner move's wall and floor, then the outer move's rest.
        EXPECT_EQ(seen, (std::vector<std::string>{"WallX", "FarWall", "Floor", "WallZ", "Floor"})) << "round " << round;
    }
}

TEST_F(ControllerTest, StepsUpToTheOffsetAreClimbedAndSteepSlopesRefused)
{
    MakeFloor();
    const struct { const char* what; float height, angle; bool climbed; } cases[] = {
        {"step 0.25", 0.25f, 0.0f, true},
        {"step 0.35", 0.35f, 0.0f, false},
        {"slope 60", 0.0f, 60.0f, false},
        {"slope 30", 0.0f, 30.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Vorna::GameObject* obstacle;
        if (c.angle == 0.0f)
            obstacle = &MakeBlock("Step", Vector3f(3, c.height * 0.5f, 0), Vector3f(4, c.height, 4));  // from x 1
        else
        {
            // A block turned about z whose upper face rises from the floor at x 1.
            const float a = c.angle * 3.14159265f / 180.0f;
            const Quaternionf turn(0, 0, std::sin(a / 2), std::cos(a / 2));
            obstacle = &MakeBlock("Slope", Vector3f(1, 0, 0) - RotateVectorByQuat(turn, Vector3f(-4, 4, 0)),
                                  Vector3f(8, 8, 8));
            TransformOf(*obstacle).SetRotation(turn);
        }
        CharacterController& controller = MakeController();
        for (int i = 0; i < 100; ++i)
            controller.SimpleMove(Vector3f(2, 0, 0));
        const Vector3f at = PositionOf(controller);
        if (c.climbed)
            EXPECT_GT(at.y, 1.08f + 0.2f);
        else
        {
            EXPECT_LT(at.y, 1.08f + 0.05f);
            EXPECT_LT(at.x, 1.0f);
        }
        DestroyHierarchy(&controller.GetGameObject());
        DestroyHierarchy(obstacle);
    }
}

TEST_F(ControllerTest, RootMotionMovesByTheDeltaWithWeightedGravityAndSetsTheRotation)
{
    CharacterController& controller = MakeController(Vector3f(0, 20, 0));
    AnimatorMoveRecord motion;
    motion.deltaPosition = Vector3f(0.5f, 0.25f, -0.5f);
    motion.targetRotation = Quaternionf(0, std::sin(0.5f), 0, std::cos(0.5f));
    motion.gravityWeight = 0.0f;  // the delta's own height
    motion.didApply = false;
    MessageData data;
    data.SetPointer(&motion, kAnimatorMoveBuiltinMessageParameter);
    controller.GetGameObject().SendMessageAny(kAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.didApply);
    ExpectNear(PositionOf(controller), Vector3f(0.5f, 20.25f, -0.5f), 1e-4f);
    EXPECT_NEAR(TransformOf(controller.GetGameObject()).GetRotation().y, std::sin(0.5f), 1e-6f);
    // Weight 2 counts as 1: gravity alone, the delta's height ignored.
    motion.gravityWeight = 2.0f;
    motion.didApply = false;
    controller.ApplyRootMotion(motion);
    EXPECT_NEAR(PositionOf(controller).y, 20.25f + 2 * -9.81f * 0.02f * 0.02f, 1e-4f);
    // Disabled, it leaves the message alone.
    controller.SetEnabled(false);
    motion.didApply = false;
    controller.ApplyRootMotion(motion);
    EXPECT_FALSE(motion.didApply);
}

TEST_F(ControllerTest, BoundsSmartResetAndDisablingReleaseTheKitController)
{
    CharacterController& controller = MakeController(Vector3f(1, 2, 3), [](CharacterController& c) {
        c.SetCenter(Vector3f(0, 1, 0));
    });
    TransformOf(controller.GetGameObject()).SetLocalScale(Vector3f(2, 1, 1));
    const AABB bounds = controller.GetBounds();
    // Radius 0.6 and cylinder 0.8 under the scale, about the centre (1, 3, 3).
    ExpectNear(bounds.GetCenter(), Vector3f(1, 3, 3), 1e-5f);
    ExpectNear(bounds.GetExtent(), Vector3f(0.6f, 1.0f, 0.6f), 1e-5f);
    EXPECT_FLOAT_EQ(controller.GetController()->getRadius(), 0.6f);

    // Without renderers the game object has no local bounds: 0.5 and 2, handed to the kit.
    controller.SmartReset();
    EXPECT_FLOAT_EQ(controller.GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(controller.GetHeight(), 2.0f);
    EXPECT_FLOAT_EQ(controller.GetController()->getRadius(), 1.0f);

    NxScene* scene = GetDynamicsScene();
    const NxU32 actors = scene->getNbActors();
    controller.SetEnabled(false);
    EXPECT_EQ(controller.GetController(), nullptr);
    EXPECT_EQ(scene->getNbActors(), actors - 1);
    const AABB idle = controller.GetBounds();
    ExpectNear(idle.GetExtent(), Vector3f(0, 0, 0), 0.0f);
    controller.SetEnabled(true);
    ASSERT_NE(controller.GetController(), nullptr);
    EXPECT_EQ(scene->getNbActors(), actors);
}
}
