// Character controllers: descriptors, the sweep-and-slide move (walls, steps, slopes, floors),
// what a move reports and filters, and the manager's memory.
#include <cmath>
#include <vector>
#include "Tests/PhysX/KitControllerTestSupport.h"
#include "Tests/PhysX/KitTestSupport.h"

namespace
{
const float kPi = 3.14159265358979f;


// Fixture shared by the tests: a floor, a manager and one hit log that all controllers from
// MakeController report to. Googletest builds a new fixture for each test, so no controller, box
// or logged hit carries over from one test to the next.
class KitControllerTest : public KitTest
{
protected:
    // Radius 0.3, cylinder 1, skin 0.08: resting on a floor at y 0 the centre is at 0.88.
    static constexpr float kRadius = 0.3f, kHeight = 1.0f, kSkin = 0.08f, kRest = 0.88f;

    void SetUp() override
    {
        MakeSDK(NxGetBulletKitFactory());
        scene = MakeScene();
        manager = NxCreateControllerManager(&allocator);
        ASSERT_NE(manager, nullptr);
        // The floor: a slab whose top is y 0.
        floor = MakeBox(scene, NxVec3(0, -0.5f, 0), NxVec3(20, 0.5f, 20), false);
    }
    void TearDown() override
    {
        // The manager goes before the base teardown because releasing it also removes its
        // controllers' actors from the scene, so the scene and the allocator must still exist
        // here.
        NxReleaseControllerManager(manager);
        KitTest::TearDown();
    }
    NxController* MakeController(NxVec3 centre, float slopeDegrees = 45.0f, float step = 0.3f,
                                 NxCapsuleClimbingMode mode = CLIMB_CONSTRAINED)
    {
        NxCapsuleControllerDesc desc;
        desc.position = NxExtendedVec3(centre.x, centre.y, centre.z);
        // The limit is passed as a cosine, so a steeper limit is a smaller number: 45 degrees
        // gives about 0.707. A 60 degree face (0.5) falls below it and a 30 degree face (0.866)
        // lies above it.
        desc.slopeLimit = std::cos(slopeDegrees * kPi / 180.0f);
        desc.skinWidth = kSkin;
        desc.stepOffset = step;
        desc.radius = kRadius;
        desc.height = kHeight;
        desc.climbingMode = mode;
        // Hits of earlier moves and of other controllers pile up in the same log, so a test clears
        // it before the moves whose hits it checks.
        desc.callback = &log;
        return manager->createController(scene, desc);
    }
    // n moves of (dx, -0.1, 0): walking with a downward push, as a caller under gravity does.
    NxU32 Walk(NxController* controller, float dx, int n, NxU32 groups = 0xFFFFFFFFu)
    {
        NxU32 flags = 0;
        for (int i = 0; i < n; ++i)
        {
            // A controller keeps the surroundings it found on an earlier move. Dropping them
            // before each move lets boxes added or released between walks take effect; the test of
            // that cache calls move directly instead.
            controller->reportSceneChanged();
            controller->move(NxVec3(dx, -0.1f, 0), groups, 0.0f, flags);
        }
        // Each move overwrites the flags, so the result describes the last of the n moves only,
        // and is 0 when n is 0.
        return flags;
    }
    // A box rotated about z by degrees, its upper face rising towards +x from the floor at x 1.
    NxActor* MakeSlope(float degrees)
    {
        const float a = degrees * kPi / 180.0f;
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(4, 4, 4);
        NxActorDesc actor;
        // A quaternion takes half the angle: 30 degrees about z gives z 0.259 and w 0.966. The
        // edge at local (-4, 4) then turns to (-5.46, 1.46), and subtracting that from (1, 0) puts
        // the box centre at (6.46, -1.46).
        actor.globalPose.q = NxQuat(0, 0, std::sin(a / 2), std::cos(a / 2));
        // The upper face's lower edge lies on the floor at x 1.
        actor.globalPose.t = NxVec3(1, 0, 0) - actor.globalPose.q.rotate(NxVec3(-4, 4, 0));
        // The actor descriptor holds only a pointer to the box descriptor, so box has to stay in
        // scope until createActor has run.
        actor.shapes.push_back(&box);
        return scene->createActor(actor);
    }
    static NxVec3 Centre(const NxController* controller)
    {
        const NxExtendedVec3& p = controller->getPosition();
        return NxVec3(float(p.x), float(p.y), float(p.z));
    }

    NxScene* scene = nullptr;
    NxControllerManager* manager = nullptr;
    NxActor* floor = nullptr;
    // Controllers keep a pointer to this log, so it has to outlive them; as a fixture member it is
    // destroyed only after TearDown has released the manager.
    HitLog log;
};

TEST_F(KitControllerTest, InvalidDescriptorsAreRefusedAndAValidOneGetsAKinematicCapsuleActor)
{
    struct Case
    {
        const char* name;
        void (*spoil)(NxCapsuleControllerDesc&);
    };
    const Case cases[] = {
        {"negative slope", [](NxCapsuleControllerDesc& d) { d.slopeLimit = -0.1f; }},
        {"NaN position", [](NxCapsuleControllerDesc& d) { d.position.x = std::nan(""); }},
        {"zero radius", [](NxCapsuleControllerDesc& d) { d.radius = 0.0f; }},
        {"infinite height", [](NxCapsuleControllerDesc& d) { d.height = INFINITY; }},
        {"negative skin", [](NxCapsuleControllerDesc& d) { d.skinWidth = -1.0f; }},
        {"infinite step", [](NxCapsuleControllerDesc& d) { d.stepOffset = INFINITY; }},
        {"x up", [](NxCapsuleControllerDesc& d) { d.upDirection = NX_X; }},
        {"unknown climbing", [](NxCapsuleControllerDesc& d) { d.climbingMode = NxCapsuleClimbingMode(5); }},
    };
    // Counted with the floor already in the scene. The count must be the same after the refused
    // descriptors and again after the valid controller is released, which shows that neither
    // leaves an actor behind.
    const NxU32 actors = scene->getNbActors();
    for (const Case& c : cases)
    {
        NxCapsuleControllerDesc desc;
        // Radius and height are set first so that the one field a case spoils is the only reason
        // for a refusal.
        desc.radius = 0.5f;
        desc.height = 1.0f;
        c.spoil(desc);
        // Cleared for each case, so an error left by the previous one cannot satisfy the check
        // below.
        output.errors.clear();
        EXPECT_EQ(manager->createController(scene, desc), nullptr) << c.name;
        EXPECT_FALSE(output.errors.empty()) << c.name;
    }
    EXPECT_EQ(scene->getNbActors(), actors);
    EXPECT_EQ(manager->createController(nullptr, NxCapsuleControllerDesc()), nullptr);

    NxController* controller = MakeController(NxVec3(1, 2, 3));
    ASSERT_NE(controller, nullptr);
    NxActor* actor = controller->getActor();
    ASSERT_EQ(actor->getNbShapes(), 1u);
    NxCapsuleShape* capsule = actor->getShapes()[0]->isCapsule();
    ASSERT_NE(capsule, nullptr);
    EXPECT_FLOAT_EQ(capsule->getRadius(), kRadius);
    EXPECT_FLOAT_EQ(capsule->getHeight(), kHeight);
    EXPECT_TRUE(actor->readBodyFlag(NX_BF_KINEMATIC));
    EXPECT_FLOAT_EQ(actor->getGlobalPosition().y, 2.0f);
    // The capsule pointer was taken before these calls, so the checks also require the setters to
    // resize the existing shape rather than replace it.
    controller->setRadius(0.4f);
    controller->setHeight(0.6f);
    EXPECT_FLOAT_EQ(capsule->getRadius(), 0.4f);
    EXPECT_FLOAT_EQ(capsule->getHeight(), 0.6f);
    controller->setCollision(false);
    EXPECT_TRUE(actor->readActorFlag(NX_AF_DISABLE_COLLISION));
    controller->setCollision(true);
    EXPECT_FALSE(actor->readActorFlag(NX_AF_DISABLE_COLLISION));
    EXPECT_EQ(manager->getNbControllers(), 1u);
    manager->releaseController(*controller);
    EXPECT_EQ(manager->getNbControllers(), 0u);
    EXPECT_EQ(scene->getNbActors(), actors);
}

TEST_F(KitControllerTest, AWalkIntoAWallStopsTheSkinWidthShortAndReportsWallAndFloorOncePerMove)
{
    NxActor* wall = MakeBox(scene, NxVec3(2.5f, 1, 0), NxVec3(0.5f, 1, 2), false);  // its face at x 2
    NxController* controller = MakeController(NxVec3(0, kRest, 0));
    // The wall stops the centre at 2 - 0.3 - 0.08 = 1.62, reached after about 33 moves of 0.05.
    // The rest press against it, so the single move measured next starts in steady contact.
    Walk(controller, 0.05f, 100);
    log.hits.clear();
    NxU32 flags = Walk(controller, 0.05f, 1);
    EXPECT_NEAR(Centre(controller).x, 2.0f - kRadius - kSkin, 0.003f);
    EXPECT_NEAR(Centre(controller).y, kRest, 0.003f);
    EXPECT_EQ(flags, NxU32(NXCC_COLLISION_SIDES | NXCC_COLLISION_DOWN));
    // The order matters: the sideways part of the move reports the wall before the downward part
    // reports the floor.
    ASSERT_EQ(log.hits.size(), 2u);
    EXPECT_EQ(log.hits[0].shape, wall->getShapes()[0]);
    EXPECT_NEAR(log.hits[0].worldNormal.x, -1.0f, 1e-4f);
    EXPECT_NEAR(log.hits[0].worldPos.x, 2.0, 1e-4);
    EXPECT_FLOAT_EQ(log.hits[0].dir.x, 1.0f);
    // Direction and length describe the sideways part alone. The whole displacement (0.05, -0.1)
    // would be about 0.112 long and point mostly down.
    EXPECT_FLOAT_EQ(log.hits[0].length, 0.05f);
    EXPECT_EQ(log.hits[0].controller, controller);
    EXPECT_EQ(log.hits[1].shape, floor->getShapes()[0]);
    EXPECT_NEAR(log.hits[1].worldNormal.y, 1.0f, 1e-4f);
    // The actor follows as the kinematic target of the next step.
    Step(scene);
    EXPECT_NEAR(controller->getActor()->getGlobalPosition().x, Centre(controller).x, 1e-5f);
}

TEST_F(KitControllerTest, StepsUpToTheOffsetAreClimbedAndHigherOnesStopTheWalk)
{
    // The step offset is MakeController's default of 0.3, so 0.25 and 0.1 fall below it, 0.35 and
    // 0.6 above.
    const struct { float height; bool climbed; } cases[] = {{0.25f, true}, {0.35f, false}, {0.1f, true}, {0.6f, false}};
    for (const auto& c : cases)
    {
        NxActor* step = MakeBox(scene, NxVec3(3, c.height * 0.5f, 0), NxVec3(2, c.height * 0.5f, 2), false);  // from x 1
        NxController* controller = MakeController(NxVec3(0, kRest, 0));
        // 60 moves of 0.05 cover 3 units at most, so a climber ends near x 3, still on top of the
        // box, which reaches from x 1 to x 5.
        Walk(controller, 0.05f, 60);
        const NxVec3 at = Centre(controller);
        if (c.climbed)
        {
            EXPECT_GT(at.x, 2.5f) << c.height;
            EXPECT_NEAR(at.y, kRest + c.height, 0.005f) << c.height;
        }
        else
        {
            // Against the step's edge (its rounded foot slides back off the edge a little).
            EXPECT_GT(at.x, 1.0f - kRadius - kSkin - 0.05f) << c.height;
            EXPECT_LT(at.x, 1.0f - kRadius) << c.height;
            EXPECT_NEAR(at.y, kRest, 0.005f) << c.height;
        }
        // Both are released so that the next case starts on a bare floor.
        manager->releaseController(*controller);
        scene->releaseActor(*step);
    }
}

TEST_F(KitControllerTest, SlopesSteeperThanTheLimitAreRefusedAndGentlerOnesWalkedUp)
{
    const struct { float degrees; bool climbed; } cases[] = {{60.0f, false}, {30.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        NxActor* slope = MakeSlope(c.degrees);
        ASSERT_NE(slope, nullptr);
        NxController* controller = MakeController(NxVec3(0, kRest, 0), 45.0f);
        float highest = 0.0f;
        for (int i = 0; i < 100; ++i)
        {
            Walk(controller, 0.05f, 1);
            // The peak is tracked move by move because a capsule that climbed the steep face and
            // slid back would look correct at its final position. The bound of 0.35 leaves room
            // for the step offset of 0.3.
            highest = std::max(highest, Centre(controller).y);
        }
        if (c.climbed)
            EXPECT_GT(Centre(controller).y, kRest + 1.0f);
        else
            EXPECT_LT(highest, kRest + 0.35f);
        manager->releaseController(*controller);
        scene->releaseActor(*slope);
    }
}

TEST_F(KitControllerTest, ControllersTriggersAndGroupsOutsideTheActiveOnesArePassedThrough)
{
    NxController* other = MakeController(NxVec3(1, kRest, 0));
    MakeBox(scene, NxVec3(2.5f, 1, 0), NxVec3(0.2f, 1, 2), false, 1.0f, NX_SF_VISUALIZATION | NX_TRIGGER_ENABLE);
    MakeBox(scene, NxVec3(4.5f, 1, 0), NxVec3(0.2f, 1, 2), false, 1.0f, NX_SF_VISUALIZATION, 5);
    NxController* controller = MakeController(NxVec3(0, kRest, 0));
    log.hits.clear();
    // The mask clears bit 5 only, which hides the second box. The full 60 x 0.1 = 6 units are
    // covered only if the other controller at x 1, the trigger from x 2.3 and that box from x 4.3
    // all let the capsule through.
    Walk(controller, 0.1f, 60, ~(1u << 5));
    EXPECT_NEAR(Centre(controller).x, 6.0f, 1e-3f);
    for (const NxControllerShapeHit& hit : log.hits)
        EXPECT_EQ(hit.shape, floor->getShapes()[0]);
    EXPECT_FLOAT_EQ(Centre(other).x, 1.0f);
    // With group 5 active the wall at x 4.3 stops it.
    Walk(controller, -0.1f, 60, ~(1u << 5));
    // The walk back used the old mask and returned the capsule to about x 0. Now it has to stop at
    // 4.3 - 0.38 = 3.92, having again passed the other controller and the trigger.
    Walk(controller, 0.1f, 60, 0xFFFFFFFFu);
    EXPECT_NEAR(Centre(controller).x, 4.3f - kRadius - kSkin, 0.003f);
}

TEST_F(KitControllerTest, ShortMovesOverlapsSharpnessAndAShapeReleasedWhileCached)
{
    // Created sunk 0.1 into the floor: the first move lifts it out.
    NxController* controller = MakeController(NxVec3(0, kRest - 0.1f, 0));
    NxU32 flags = 0;
    controller->move(NxVec3(0, -0.01f, 0), 0xFFFFFFFFu, 0.0f, flags);
    EXPECT_NEAR(Centre(controller).y, kRest, 0.003f);
    EXPECT_EQ(flags, NxU32(NXCC_COLLISION_DOWN));

    // A move shorter than the minimum distance is not performed.
    const NxVec3 before = Centre(controller);
    controller->move(NxVec3(0.01f, 0, 0), 0xFFFFFFFFu, 0.5f, flags);
    // The previous move left the down flag set, so 0 here shows that a skipped move still resets
    // the flags.
    EXPECT_EQ(flags, 0u);
    EXPECT_FLOAT_EQ(Centre(controller).x, before.x);

    // The filtered height follows the move by the sharpness.
    ASSERT_TRUE(controller->setPosition(NxExtendedVec3(0, 10, 0)));
    // From y 10 nothing is in reach, so the real height drops to 9 while the filtered one goes
    // half of the way, 10 + 0.5 x (9 - 10) = 9.5. This also needs setPosition to have reset the
    // filtered height to 10.
    controller->move(NxVec3(0, -1, 0), 0xFFFFFFFFu, 0.0f, flags, 0.5f);
    EXPECT_DOUBLE_EQ(controller->getPosition().y, 9.0);
    EXPECT_DOUBLE_EQ(controller->getFilteredPosition().y, 9.5);
    EXPECT_FALSE(controller->setPosition(NxExtendedVec3(0, std::nan(""), 0)));

    // The surroundings cached by a move: a wall released before the next move without a scene-change
    // report no longer stops it.
    ASSERT_TRUE(controller->setPosition(NxExtendedVec3(0, kRest, 0)));
    // The near face is at x 0.5, so this wall would stop the centre at 0.12. The first move ends
    // at 0.05, short of it, and the second aims for 0.15, past it.
    NxActor* wall = MakeBox(scene, NxVec3(0.6f, 1, 0), NxVec3(0.1f, 1, 2), false);
    controller->reportSceneChanged();
    controller->move(NxVec3(0.05f, 0, 0), 0xFFFFFFFFu, 0.0f, flags);
    scene->releaseActor(*wall);
    // No scene change is reported before this move, so the controller has to cope with a cached
    // shape that no longer exists.
    controller->move(NxVec3(0.1f, 0, 0), 0xFFFFFFFFu, 0.0f, flags);
    EXPECT_NEAR(Centre(controller).x, 0.15f, 1e-4f);

    // A non-finite move changes nothing.
    output.errors.clear();
    controller->move(NxVec3(INFINITY, 0, 0), 0xFFFFFFFFu, 0.0f, flags);
    EXPECT_FALSE(output.errors.empty());
    EXPECT_NEAR(Centre(controller).x, 0.15f, 1e-4f);
}

TEST_F(KitControllerTest, EveryBlockComesFromTheManagersAllocatorAndReturnsToIt)
{
    CountingAllocator own;
    NxControllerManager* second = NxCreateControllerManager(&own);
    ASSERT_NE(second, nullptr);
    EXPECT_GT(own.Blocks(), 0);
    NxCapsuleControllerDesc desc;
    desc.radius = 0.5f;
    desc.height = 1.0f;
    desc.position = NxExtendedVec3(0, 2, 0);
    NxController* controller = second->createController(scene, desc);
    ASSERT_NE(controller, nullptr);
    NxU32 flags = 0;
    // A move is made so that whatever it allocates is part of the balance checked after the
    // release.
    controller->move(NxVec3(0.1f, -0.5f, 0), 0xFFFFFFFFu, 0.0f, flags);
    const NxU32 actors = scene->getNbActors();
    // The controller is left alive on purpose: releasing the manager has to free it and take its
    // actor out of the scene, hence one actor fewer.
    NxReleaseControllerManager(second);
    EXPECT_EQ(own.Bytes(), 0);
    EXPECT_EQ(own.Blocks(), 0);
    EXPECT_EQ(scene->getNbActors(), actors - 1);
    EXPECT_EQ(NxCreateControllerManager(nullptr), nullptr);
}
}
