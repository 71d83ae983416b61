// The Bullet back end: settled positions with a tolerance, the kit's filtering and
// report rules, triggers, materials, sleep, determinism and memory.
#include <cmath>
#include <string>
#include "Platform/PhysX/BulletBlockPool.h"
#include "Platform/PhysX/BulletSimulator.h"
#include "Tests/PhysX/KitTestSupport.h"

namespace
{
class BulletKitTest : public KitTest
{
protected:
    void SetUp() override { MakeSDK(NxGetBulletKitFactory()); }
};

class EventLog : public NxUserContactReport, public NxUserTriggerReport
{
public:
    void onContactNotify(NxContactPair& pair, NxU32 events) override
    {
        contactEvents.push_back(events);
        NxContactStreamIterator it(pair.stream);
        while (it.goNextPair())
            while (it.goNextPatch())
                while (it.goNextPoint())
                    lastPoint = it.getPoint();
    }
    void onTrigger(NxShape&, NxShape&, NxTriggerFlag status) override { triggerEvents.push_back(status); }
    std::vector<NxU32> contactEvents;
    std::vector<NxU32> triggerEvents;
    NxVec3 lastPoint;
};
}

class BulletKitCase : public BulletKitTest
{
protected:
    // A static 20 x 2 x 20 box whose top is at y = 0.
    NxActor* Ground(NxScene* scene) { return MakeBox(scene, NxVec3(0, -1, 0), NxVec3(10, 1, 10), false); }
};

TEST_F(BulletKitCase, FallingBoxFollowsSemiImplicitEulerThenRestsOnTheGround)
{
    NxScene* scene = MakeScene();
    Ground(scene);
    NxActor* box = MakeBox(scene, NxVec3(0, 10, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    const double dt = 1.0 / 60.0, g = -9.81;
    double y = 10.0, v = 0.0;
    int step = 0;
    for (; step < 180; ++step)
    {
        Step(scene, float(dt));
        v += g * dt;
        y += v * dt;
        if (y - 0.5 < 0.05)  // the box's bottom nears the ground: contact from here on
            break;
        ASSERT_NEAR(box->getGlobalPosition().y, y, 1e-4) << "step " << step;
        ASSERT_NEAR(box->getLinearVelocity().y, v, 1e-4) << "step " << step;
    }
    EXPECT_GT(step, 60);
    for (; step < 180; ++step)
        Step(scene, float(dt));
    EXPECT_NEAR(box->getGlobalPosition().y, 0.5f, 0.02f);
    EXPECT_NEAR(box->getGlobalPosition().x, 0.0f, 0.02f);
}

TEST_F(BulletKitCase, PairFlagsChooseStartTouchAndEndReports)
{
    for (NxU32 flags : {6u, 14u})
    {
        NxScene* scene = MakeScene();
        EventLog log;
        scene->setUserContactReport(&log);
        scene->setActorGroupPairFlags(0, 0, flags);
        Ground(scene);
        NxActor* box = MakeBox(scene, NxVec3(0, 0.6f, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
        for (int i = 0; i < 30; ++i)
            Step(scene);
        box->setGlobalPosition(NxVec3(0, 5, 0));
        box->setLinearVelocity(NxVec3(0, 0, 0));
        Step(scene);
        Step(scene);
        ASSERT_GE(log.contactEvents.size(), 2u) << flags;
        EXPECT_EQ(log.contactEvents.front(), NxU32(NX_NOTIFY_ON_START_TOUCH)) << flags;
        EXPECT_EQ(log.contactEvents.back(), NxU32(NX_NOTIFY_ON_END_TOUCH)) << flags;
        const size_t between = log.contactEvents.size() - 2;
        for (size_t i = 1; i + 1 < log.contactEvents.size(); ++i)
            EXPECT_EQ(log.contactEvents[i], NxU32(NX_NOTIFY_ON_TOUCH)) << flags;
        if (flags == 6u)
            EXPECT_EQ(between, 0u);
        else
            EXPECT_GE(between, 20u);  // every step of the stay
        EXPECT_NEAR(log.lastPoint.y, 0.0f, 0.02f);
        sdk->releaseScene(*scene);
    }
}

TEST_F(BulletKitCase, ClearedGroupFlagOrIgnoredShapePairLetsBodiesPassUnreported)
{
    for (int variant = 0; variant < 2; ++variant)
    {
        NxScene* scene = MakeScene();
        EventLog log;
        scene->setUserContactReport(&log);
        scene->setActorGroupPairFlags(0, 0, 14);
        NxActor* ground = MakeBox(scene, NxVec3(0, -1, 0), NxVec3(10, 1, 10), false, 1.0f, NX_SF_VISUALIZATION, 3);
        NxActor* box = MakeBox(scene, NxVec3(0, 1, 0), NxVec3(0.5f, 0.5f, 0.5f), true, 1.0f, NX_SF_VISUALIZATION, 5);
        if (variant == 0)
            scene->setGroupCollisionFlag(3, 5, false);
        else
            scene->setShapePairFlags(*ground->getShapes()[0], *box->getShapes()[0], NX_IGNORE_PAIR);
        for (int i = 0; i < 60; ++i)
            Step(scene);
        EXPECT_LT(box->getGlobalPosition().y, -2.0f) << variant;
        EXPECT_TRUE(log.contactEvents.empty()) << variant;
        sdk->releaseScene(*scene);
    }
}

TEST_F(BulletKitCase, FilteringChangedWhileTouchingTakesEffect)
{
    NxScene* scene = MakeScene();
    Ground(scene);
    NxActor* box = MakeBox(scene, NxVec3(0, 0.5f, 0), NxVec3(0.5f, 0.5f, 0.5f), true, 1.0f, NX_SF_VISUALIZATION, 2);
    for (int i = 0; i < 15; ++i)
        Step(scene);
    EXPECT_NEAR(box->getGlobalPosition().y, 0.5f, 0.02f);
    EXPECT_FALSE(box->isSleeping());
    scene->setGroupCollisionFlag(0, 2, false);
    for (int i = 0; i < 30; ++i)
        Step(scene);
    EXPECT_LT(box->getGlobalPosition().y, -0.5f);
}

TEST_F(BulletKitCase, TriggerReportsEnterStayLeaveAndPushesNothing)
{
    NxScene* scene = MakeScene();
    EventLog log;
    scene->setUserTriggerReport(&log);
    MakeBox(scene, NxVec3(0, 5, 0), NxVec3(2, 1, 2), false, 1.0f, NX_SF_VISUALIZATION | NX_TRIGGER_ENABLE);
    NxActor* ball = MakeSphere(scene, NxVec3(0, 8, 0), 0.25f, true);
    const double dt = 1.0 / 60.0;
    double y = 8.0, v = 0.0;
    for (int i = 0; i < 90; ++i)
    {
        Step(scene, float(dt));
        v += -9.81 * dt;
        y += v * dt;
    }
    EXPECT_NEAR(ball->getGlobalPosition().y, y, 1e-3);  // free fall: the trigger never pushed
    ASSERT_GE(log.triggerEvents.size(), 3u);
    EXPECT_EQ(log.triggerEvents.front(), NxU32(NX_TRIGGER_ON_ENTER));
    EXPECT_EQ(log.triggerEvents.back(), NxU32(NX_TRIGGER_ON_LEAVE));
    for (size_t i = 1; i + 1 < log.triggerEvents.size(); ++i)
        EXPECT_EQ(log.triggerEvents[i], NxU32(NX_TRIGGER_ON_STAY));
}

// A box let go just above the ground, tilted, lands on an edge or a corner and tips onto its
// face: its one contact gains points over the steps after the first touch, which the solver's
// pools and the contact reports' arrays must hold. Those steps ask the kit's allocator for
// nothing (the arrays got room for the world's objects before the first step), and the box
// comes to rest flat. Cases: tilted about one axis (an edge first) or a diagonal (a corner).
TEST_F(BulletKitCase, StepsAfterTheFirstTouchAllocateNothingWhileTheContactGrows)
{
    const NxQuat tilts[] = {NxQuat(0.0f, 0.0f, 0.0871557f, 0.9961947f),  // 10 degrees about z
                            NxQuat(0.0616284f, 0.0f, 0.0616284f, 0.9961947f)};  // 10 degrees about x + z
    for (const NxQuat& tilt : tilts)
    {
        NxScene* scene = MakeScene();
        Ground(scene);
        NxActor* box = MakeBox(scene, NxVec3(0, 0.6f, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
        box->setGlobalOrientationQuat(tilt);
        int step = 0;
        for (; step < 120 && scene->m_LastContactPairCount == 0; ++step)
            Step(scene);
        ASSERT_EQ(scene->m_LastContactPairCount, 1u) << "no touch in " << step << " steps";
        const long before = allocator.Allocations();
        for (int i = 0; i < 120; ++i)
        {
            box->wakeUp();
            Step(scene);
        }
        EXPECT_EQ(before, allocator.Allocations()) << tilt.x;
        EXPECT_EQ(scene->m_LastContactPairCount, 1u);
        EXPECT_NEAR(box->getGlobalPosition().y, 0.5f, 0.02f) << tilt.x;
        sdk->releaseScene(*scene);
    }
}

// A pair of bodies whose bounds start or stop overlapping makes and drops its collision
// algorithms inside a step, each with small arrays of its own. Those come from blocks the kit
// keeps: a box dropped onto a resting one, lifted off and dropped again, with every body awake,
// asks the kit's allocator for nothing after the first step, and the boxes still stack.
// Cases: a box on a box (one shape each) and a box onto a body of two shapes.
TEST_F(BulletKitCase, PairsThatStartAndStopOverlappingInSteadyStepsAllocateNothing)
{
    for (int shapes = 1; shapes <= 2; ++shapes)
    {
        NxScene* scene = MakeScene();
        Ground(scene);
        NxActor* base = MakeBox(scene, NxVec3(0, 0.5f, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
        if (shapes == 2)
        {
            NxBoxShapeDesc extra;
            extra.dimensions = NxVec3(0.25f, 0.25f, 0.25f);
            extra.localPose.t = NxVec3(0.0f, 0.0f, 0.75f);
            ASSERT_NE(base->createShape(extra), nullptr);
        }
        NxActor* top = MakeBox(scene, NxVec3(0, 3.0f, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
        Step(scene);
        const long before = allocator.Allocations();
        for (int drop = 0; drop < 2; ++drop)
        {
            top->setGlobalPosition(NxVec3(0, 3.0f, 0));
            top->setLinearVelocity(NxVec3(0, 0, 0));
            for (int i = 0; i < 90; ++i)
            {
                base->wakeUp();
                top->wakeUp();
                Step(scene);
            }
            EXPECT_NEAR(top->getGlobalPosition().y, 1.5f, 0.05f) << shapes << " drop " << drop;
        }
        EXPECT_EQ(allocator.Allocations(), before) << shapes;
        sdk->releaseScene(*scene);
    }
}

// A scene of a thousand moving bodies keeps ready the small blocks of a scene's most new pairs
// (64; a 128-byte block serves one), not two a body: besides those, the pool holds only what
// freed blocks it keeps, at most 16 KB a class.
TEST_F(BulletKitCase, AThousandBodiesKeepTheBlocksOfAScenesMostNewPairsReady)
{
    NxScene* scene = MakeScene();
    for (int i = 0; i < 1000; ++i)
        MakeBox(scene, NxVec3(float(i % 30) * 3.0f, 10.0f + float(i / 30) * 3.0f, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    Step(scene);
    EXPECT_GE(BulletPooledBlocks(128), 64);
    EXPECT_LE(BulletPooledBlocks(128), 64 + int(BulletBlockPool::kKeptBytesAClass / 128));
    sdk->releaseScene(*scene);
    EXPECT_LE(BulletPooledBlocks(128), int(BulletBlockPool::kKeptBytesAClass / 128));
}

// Eight boxes let go together land in one step: the broadphase's pairs go from none to eight,
// past what its pair cache held, each with its collision algorithms, manifolds and contacts.
// The room made before the first step holds them all, so the steps of the fall and the landing
// allocate nothing.
TEST_F(BulletKitCase, BoxesLandingTogetherFitTheRoomMadeBeforeTheFirstStep)
{
    NxScene* scene = MakeScene();
    Ground(scene);
    std::vector<NxActor*> boxes;
    for (int i = 0; i < 8; ++i)
        boxes.push_back(MakeBox(scene, NxVec3(float(i) * 2.0f - 7.0f, 1.0f, 0), NxVec3(0.5f, 0.5f, 0.5f), true));
    Step(scene);
    const long before = allocator.Allocations();
    for (int i = 0; i < 60; ++i)
    {
        for (NxActor* box : boxes)
            box->wakeUp();
        Step(scene);
    }
    EXPECT_EQ(allocator.Allocations(), before);
    EXPECT_EQ(scene->m_LastContactPairCount, 8u);
    for (NxActor* box : boxes)
        EXPECT_NEAR(box->getGlobalPosition().y, 0.5f, 0.02f);
}

// The room made before a step follows the bodies that can touch, not the static colliders: a
// level of many static boxes (apart, so no pairs) and one falling box takes, over its first step,
// about what a level of a few takes; the surplus is the union-find Bullet sizes for every object.
TEST_F(BulletKitCase, TheFirstStepsRoomFollowsTheMovingBodiesNotTheStaticColliders)
{
    sdk->releaseScene(*MakeScene());
    const int statics[] = {8, 2000};
    long growth[2] = {0, 0};
    for (int c = 0; c < 2; ++c)
    {
        NxScene* scene = MakeScene();
        for (int i = 0; i < statics[c]; ++i)
            MakeBox(scene, NxVec3(float(i % 50) * 3.0f, -10.0f, float(i / 50) * 3.0f), NxVec3(0.5f, 0.5f, 0.5f), false);
        MakeBox(scene, NxVec3(0, 10, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
        const long before = allocator.Bytes();
        Step(scene);
        growth[c] = allocator.Bytes() - before;
        EXPECT_EQ(scene->m_LastContactPairCount, 0u);
        sdk->releaseScene(*scene);
    }
    EXPECT_GT(growth[0], 0);
    EXPECT_LT(growth[1] - growth[0], long(statics[1]) * 32) << growth[0] << " then " << growth[1];
}

// Once warm, a steady step asks the kit's allocator for nothing: a box resting on the ground
// with a touch report every step, a ball at rest inside a trigger (stay reports) and a cart on
// four wheels whose rays meet the ground, all kept awake.
TEST_F(BulletKitCase, ASteadyStepWithReportsTriggersAndWheelsAllocatesNothing)
{
    NxScene* scene = MakeScene();
    EventLog log;
    scene->setUserContactReport(&log);
    scene->setUserTriggerReport(&log);
    scene->setActorGroupPairFlags(0, 0, 14u);
    Ground(scene);
    NxActor* box = MakeBox(scene, NxVec3(0, 0.5f, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    MakeBox(scene, NxVec3(4, 1, 0), NxVec3(1, 1, 1), false, 1.0f, NX_SF_VISUALIZATION | NX_TRIGGER_ENABLE);
    NxActor* ball = MakeSphere(scene, NxVec3(4, 0.25f, 0), 0.25f, true);
    NxWheelShape* wheels[4] = {};
    NxActor* cart = Cart(scene, wheels, 1500.0f, 0.8f, -5.0f);
    ASSERT_NE(cart, nullptr);
    for (NxWheelShape* wheel : wheels)
        ASSERT_NE(wheel, nullptr);
    auto step = [&] {
        for (NxActor* actor : {box, ball, cart})
            actor->wakeUp();
        Step(scene);
    };
    for (int i = 0; i < 60; ++i)
        step();
    const long before = allocator.Allocations();
    const size_t contactsBefore = log.contactEvents.size(), triggersBefore = log.triggerEvents.size();
    for (int i = 0; i < 30; ++i)
        step();
    EXPECT_EQ(before, allocator.Allocations());
    // What the steps did: touch reports of the box and the ball on the ground and stay reports
    // every step, wheels on the ground.
    ASSERT_EQ(contactsBefore + 2 * 30, log.contactEvents.size());
    EXPECT_EQ(NxU32(NX_NOTIFY_ON_TOUCH), log.contactEvents.back());
    ASSERT_EQ(triggersBefore + 30, log.triggerEvents.size());
    EXPECT_EQ(NxU32(NX_TRIGGER_ON_STAY), log.triggerEvents.back());
    for (NxWheelShape* wheel : wheels)
    {
        NxWheelContactData contact;
        EXPECT_NE(wheel->getContact(contact), nullptr);
    }
    sdk->releaseScene(*scene);
}

TEST_F(BulletKitCase, FrictionOnASlopeHoldsAboveTheTangentAndSlidesBelow)
{
    // tan 30 deg = 0.577: a friction of 0.6 holds, 0.4 slides.
    for (float friction : {0.6f, 0.4f})
    {
        NxScene* scene = MakeScene();
        scene->getMaterialFromIndex(0)->setStaticFriction(friction);
        scene->getMaterialFromIndex(0)->setDynamicFriction(friction);
        const float angle = 30.0f * 3.14159265f / 180.0f;
        const NxQuat tilt(0, 0, std::sin(angle / 2), std::cos(angle / 2));
        NxBoxShapeDesc slopeShape;
        slopeShape.dimensions = NxVec3(10, 0.5f, 10);
        NxActorDesc slope;
        slope.globalPose = NxMat34(tilt, NxVec3());
        slope.shapes.push_back(&slopeShape);
        scene->createActor(slope);
        NxBoxShapeDesc boxShape;
        boxShape.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
        NxBodyDesc body;
        body.mass = 1.0f;
        NxActorDesc box;
        box.body = &body;
        box.globalPose = NxMat34(tilt, tilt.rotate(NxVec3(0, 1.0f, 0)));
        box.shapes.push_back(&boxShape);
        NxActor* actor = scene->createActor(box);
        const NxVec3 start = actor->getGlobalPosition();
        for (int i = 0; i < 120; ++i)
            Step(scene);
        const float moved = (actor->getGlobalPosition() - start).magnitude();
        if (friction > 0.5f)
            EXPECT_LT(moved, 0.05f) << friction;
        else
            EXPECT_GT(moved, 0.5f) << friction;
        sdk->releaseScene(*scene);
    }
}

TEST_F(BulletKitCase, RestingBodyFallsAsleepAfterTheWakeCounterAndWakesOnAForce)
{
    NxScene* scene = MakeScene();
    Ground(scene);
    NxActor* box = MakeBox(scene, NxVec3(0, 0.5f, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    int stepsToSleep = 0;
    while (!box->isSleeping() && stepsToSleep < 300)
    {
        Step(scene);
        ++stepsToSleep;
    }
    EXPECT_TRUE(box->isSleeping());
    EXPECT_GE(stepsToSleep, 24);  // 0.4 s of 1/60 s steps
    const NxVec3 parked = box->getGlobalPosition();
    Step(scene);
    EXPECT_EQ(box->getGlobalPosition().y, parked.y);
    box->addForce(NxVec3(0, 20, 0), NX_VELOCITY_CHANGE);
    EXPECT_FALSE(box->isSleeping());
    Step(scene);
    EXPECT_GT(box->getGlobalPosition().y, parked.y);
}

TEST_F(BulletKitCase, BounceThresholdKeepsSlowContactsFromBouncing)
{
    // A fully elastic ball hitting at about 4.4 m/s bounces with the default threshold (2)
    // and does not with a threshold of 10.
    for (float threshold : {2.0f, 10.0f})
    {
        sdk->setParameter(NX_BOUNCE_THRESHOLD, -threshold);
        NxScene* scene = MakeScene();
        scene->getMaterialFromIndex(0)->setRestitution(1.0f);
        Ground(scene);
        NxActor* ball = MakeSphere(scene, NxVec3(0, 1.5f, 0), 0.5f, true);
        float highest = 0.0f;
        for (int i = 0; i < 60; ++i)
        {
            Step(scene);
            if (i > 30)
                highest = std::max(highest, ball->getGlobalPosition().y);
        }
        if (threshold < 5.0f)
            EXPECT_GT(highest, 1.0f);
        else
            EXPECT_LT(highest, 0.6f);
        sdk->releaseScene(*scene);
    }
}

class DeterminismTest : public BulletKitCase
{
protected:
    std::vector<uint32_t> Run()
    {
        NxScene* scene = MakeScene();
        Ground(scene);
        std::vector<NxActor*> boxes;
        for (int i = 0; i < 10; ++i)
            boxes.push_back(MakeBox(scene, NxVec3(0.1f * i, 0.6f + 1.1f * i, 0.05f * i), NxVec3(0.5f, 0.5f, 0.5f), true));
        for (int s = 0; s < 120; ++s)
            Step(scene);
        std::vector<uint32_t> bits;
        for (NxActor* box : boxes)
        {
            const NxMat34 pose = box->getGlobalPose();
            for (float value : {pose.t.x, pose.t.y, pose.t.z, pose.q.x, pose.q.y, pose.q.z, pose.q.w})
                bits.push_back(BitsOf(value));
        }
        sdk->releaseScene(*scene);
        return bits;
    }
};

TEST_F(DeterminismTest, SameSceneSteppedTwiceIsBitIdentical)
{
    const std::vector<uint32_t> first = Run();
    const std::vector<uint32_t> second = Run();
    EXPECT_EQ(first, second);
}

TEST_F(BulletKitCase, ReleasingAThousandBodiesReturnsEveryBlock)
{
    // One scene made and released first, so the SDK's own tables have their working size.
    sdk->releaseScene(*MakeScene());
    const long before = allocator.Bytes();
    NxScene* scene = MakeScene();
    Ground(scene);
    std::vector<NxActor*> bodies;
    for (int i = 0; i < 1000; ++i)
        bodies.push_back(MakeBox(scene, NxVec3(float(i % 30) * 1.5f, 1.0f + float(i / 30), 0), NxVec3(0.5f, 0.5f, 0.5f), true));
    for (int s = 0; s < 5; ++s)
        Step(scene);
    EXPECT_GT(allocator.Bytes(), before + 1000 * 200);  // Bullet's blocks come from the allocator too
    for (NxActor* body : bodies)
        scene->releaseActor(*body);
    EXPECT_EQ(scene->getNbActors(), 1u);
    sdk->releaseScene(*scene);
    EXPECT_EQ(allocator.Bytes(), before);
}

TEST_F(BulletKitCase, NumbersBeyondTheRangeStopABodyAndGiveNoMassFromHugeShapes)
{
    NxScene* scene = MakeScene(NxVec3(0, -9.81f, 0));
    // Pushed past the largest float, the body stays where it was, at rest, reported once.
    NxActor* box = MakeBox(scene, NxVec3(1, 2, 3), NxVec3(0.5f, 0.5f, 0.5f), true, 0.01f);
    box->setLinearVelocity(NxVec3(3e38f, 0, 0));
    box->addForce(NxVec3(3e38f, 0, 0));
    Step(scene);
    const NxVec3 stopped = box->getGlobalPosition();
    EXPECT_EQ(stopped.x, 1.0f);
    EXPECT_EQ(stopped.y, 2.0f);
    EXPECT_EQ(stopped.z, 3.0f);
    EXPECT_EQ(box->getLinearVelocity().magnitudeSquared(), 0.0f);
    EXPECT_EQ(output.errors.size(), 1u);
    box->setLinearVelocity(NxVec3(3e38f, 0, 0));
    box->addForce(NxVec3(3e38f, 0, 0));
    Step(scene);
    EXPECT_TRUE(box->getGlobalPosition().isFinite());
    EXPECT_EQ(output.errors.size(), 1u) << "once per body";
    // A sphere too large for a finite volume keeps the mass it was made with; the step stays finite.
    output.errors.clear();
    NxActor* ball = MakeSphere(scene, NxVec3(0, 0, 100), 1e30f, true, 0.0f);
    ASSERT_NE(ball, nullptr);
    ASSERT_EQ(output.errors.size(), 1u);
    EXPECT_NE(output.errors[0].find("too large for a finite mass"), std::string::npos) << output.errors[0];
    EXPECT_TRUE(std::isfinite(ball->getMass()));
    Step(scene);
    EXPECT_TRUE(ball->getGlobalPosition().isFinite());
    EXPECT_TRUE(ball->getLinearVelocity().isFinite());
}
