// The fixed step: contact, trigger and joint-break messages from injected reports, the
// contact-stream walk, pose write-back, interpolation and the refresh while paused.
#include <cmath>
#include <cstring>
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Dynamics/BodyTestSupport.h"

namespace
{
// Runs the fixed step on two back ends. The recorded tests queue contact, trigger and joint-break
// reports by hand, run one step and compare what the message recorders logged; that log is shared,
// so it is cleared right before the step under test. StreamWriter builds a raw contact stream for
// the walk that turns it into contact points. The Bullet tests simulate real bodies, and their
// frame loop saves the pose before a step so that the transform can be compared with the poses on
// both sides of it.
std::vector<std::string> Calls()
{
    std::vector<std::string> out;
    for (const KitString& line : *NxGetRecordedCalls())
        out.push_back(line.c_str());
    return out;
}

// Plain pointers to the two objects and their components; the struct owns nothing and is handed
// out by value.
struct ContactPair
{
    Vorna::GameObject* a;
    Vorna::GameObject* b;
    Rigidbody* bodyA;
    Rigidbody* bodyB;
    BoxCollider* boxA;
    BoxCollider* boxB;
};

class RecordedStepTest : public RecordedBodyTest
{
protected:
    // Builds two bodies with a box each, B one unit above A. The recorders differ on purpose: A
    // asks for stay as well as enter and exit, B only for enter and exit, which gives the two
    // actors different groups.
    ContactPair MakePair()
    {
        ContactPair p;
        p.a = &Make("A");
        p.b = &Make("B", Vector3f(0, 1, 0));
        PhysicsMessageRecorder::AddTo(*p.a, Vorna::kHasCollisionEnterExit | Vorna::kHasCollisionStay);
        PhysicsMessageRecorder::AddTo(*p.b, Vorna::kHasCollisionEnterExit);
        p.bodyA = &Add<Rigidbody>(*p.a);
        p.bodyB = &Add<Rigidbody>(*p.b);
        p.boxA = &Add<BoxCollider>(*p.a);
        p.boxB = &Add<BoxCollider>(*p.b);
        return p;
    }
};

TEST_F(RecordedStepTest, OneStepDeliversEnterThenExitThenStayToAThenB)
{
    ContactPair p = MakePair();
    // The bodies' groups follow their receivers: A hears stay (2), B only enter and exit (1).
    EXPECT_EQ(p.bodyA->GetActor()->getGroup(), 2u);
    EXPECT_EQ(p.bodyB->GetActor()->getGroup(), 1u);
    p.bodyA->SetVelocity(Vector3f(0, 3, 0));
    p.bodyB->SetVelocity(Vector3f(1, 0, 0));
    NxScene::QueuedContactShapePair shapes;
    shapes.shapes[0] = p.boxA->GetShapeIfExists();
    shapes.shapes[1] = p.boxB->GetShapeIfExists();
    shapes.flags = 0;
    shapes.normal = NxVec3(0, 1, 0);
    shapes.points.push_back(NxVec3(0, 0.5f, 0));
    shapes.separations.push_back(0.0f);
    // One report carries all three event bits, so a single step has to unpack it into three rounds
    // of messages.
    GetDynamicsScene()->QueueContactReport(*p.bodyA->GetActor(), *p.bodyB->GetActor(),
                                           NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH | NX_NOTIFY_ON_TOUCH,
                                           &shapes, 1, NxVec3(0, 9, 0), NxVec3(1, 0, 0));
    Collision* seen = nullptr;
    PhysicsMessageRecorder::Log().clear();
    FixedStep();
    // The order is event by event, with A before B inside each event. B is expected to hear stay
    // as well, although its recorder did not ask for it: the request sets the actor's group, while
    // a report once queued goes to both sides.
    const char* expected[][2] = {{"A", "OnCollisionEnter"}, {"B", "OnCollisionEnter"}, {"A", "OnCollisionExit"},
                                 {"B", "OnCollisionExit"},  {"A", "OnCollisionStay"},  {"B", "OnCollisionStay"}};
    const std::vector<RecordedPhysicsMessage>& log = PhysicsMessageRecorder::Log();
    ASSERT_EQ(log.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].receiver, expected[i][0]);
        EXPECT_EQ(log[i].message, expected[i][1]);
        EXPECT_EQ(log[i].parameterType, 100004);
        // Both sides get the same kind of record. A at the even places sees it as stored (0), B at
        // the odd places sees it flipped (1).
        EXPECT_EQ(log[i].flipped, int(i % 2));
        // Kept for the null check alone. The step has emptied the contact queue by then, so the
        // pointer must not be followed.
        seen = log[i].collision;
    }
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(manager->GetContactQueue().empty());
    // The ban on immediate destruction covers the delivery only and has to be lifted again when
    // the step returns.
    EXPECT_FALSE(GetDisableImmediateDestruction());
}

TEST_F(RecordedStepTest, TheCollisionRecordDescribesBothParties)
{
    ContactPair p = MakePair();
    p.bodyA->SetVelocity(Vector3f(0, 3, 0));
    p.bodyB->SetVelocity(Vector3f(1, 0, 0));
    NxScene::QueuedContactShapePair shapes;
    shapes.shapes[0] = p.boxA->GetShapeIfExists();
    shapes.shapes[1] = p.boxB->GetShapeIfExists();
    shapes.flags = 0;
    shapes.normal = NxVec3(0, 1, 0);
    shapes.points = {NxVec3(0, 0.5f, 0), NxVec3(0.5f, 0.5f, 0)};
    shapes.separations = {0.0f, -0.01f};
    GetDynamicsScene()->QueueContactReport(*p.bodyA->GetActor(), *p.bodyB->GetActor(), NX_NOTIFY_ON_START_TOUCH, &shapes, 1,
                                           NxVec3(0, 9, 0), NxVec3(1, 0, 0));
    // The scene is stepped directly instead of through FixedStep, which would deliver the messages
    // and empty the queue before the record could be read.
    GetDynamicsScene()->simulate(0.02f);
    GetDynamicsScene()->fetchResults(NX_RIGID_BODY_FINISHED, true);
    ASSERT_EQ(manager->GetContactQueue().size(), 1u);
    const Collision& c = manager->GetContactQueue()[0];
    EXPECT_EQ(c.events, NxU32(NX_NOTIFY_ON_START_TOUCH));
    EXPECT_EQ(c.rigidbodyA, p.bodyA);
    EXPECT_EQ(c.rigidbodyB, p.bodyB);
    EXPECT_EQ(c.colliderA, p.boxA);
    EXPECT_EQ(c.colliderB, p.boxB);
    ExpectNear(c.normalForce, Vector3f(0, 9, 0), 0.0f);
    ExpectNear(c.frictionForce, Vector3f(1, 0, 0), 0.0f);
    // The velocity of A minus that of B: (0, 3, 0) - (1, 0, 0) = (-1, 3, 0). Exchanging the two
    // would turn the sign.
    ExpectNear(c.relativeVelocity, Vector3f(-1, 3, 0), 0.0f);
    ASSERT_EQ(c.contacts.size(), 2u);
    EXPECT_EQ(c.contacts.front().thisCollider, p.boxA);
    EXPECT_EQ(c.contacts.front().otherCollider, p.boxB);
    ExpectNear(c.contacts.back().point, Vector3f(0.5f, 0.5f, 0), 0.0f);
    ExpectNear(c.contacts.back().normal, Vector3f(0, 1, 0), 0.0f);
    // No delivery has emptied the queue in this test, and its record still points at the bodies
    // and colliders made here. The reference c is dead from here on.
    manager->GetContactQueue().clear();
}

// A stream written by hand as the kit lays it out, with the optional words of each flag.
struct StreamWriter
{
    // Word 0 is the number of pairs. It starts at zero and Pair raises it, so the count always
    // matches the pairs written.
    std::vector<NxU32> words{0};
    // Starts a pair: both shape pointers, then one word with the patch count in the low 16 bits
    // and the flags in the high 16. The caller must follow it with exactly that many patches.
    void Pair(NxShape* s0, NxShape* s1, NxU32 patches, NxU32 flags)
    {
        ++words[0];
        for (NxShape* s : {s0, s1})
        {
            // A pointer takes two words in a 64-bit build and one in a 32-bit build, so the
            // stream's layout follows the platform.
            NxU32 w[sizeof(NxShape*) / 4];
            std::memcpy(w, &s, sizeof(s));
            words.insert(words.end(), w, w + sizeof(w) / 4);
        }
        words.push_back(patches | (flags << 16));
    }
    void Vec(float x, float y, float z)
    {
        for (float f : {x, y, z})
        {
            NxU32 w;
            // Copies the bits and does not convert the value: 1.0f goes in as 0x3F800000, not as
            // 1.
            std::memcpy(&w, &f, 4);
            words.push_back(w);
        }
    }
    // Starts a patch: the normal shared by its points, then their number. As many calls of Point
    // must follow, or the walk takes the next header for a point.
    void Patch(float nx, float ny, float nz, NxU32 points)
    {
        Vec(nx, ny, nz);
        words.push_back(points);
    }
    // extra: the words that follow the separation.
    void Point(float x, NxU32 separation, std::initializer_list<NxU32> extra)
    {
        // Only x varies, which makes it the label by which the test recognises each point.
        Vec(x, 0, 0);
        words.push_back(separation);
        words.insert(words.end(), extra);
    }
};

// Each pair below needs a different number of words to be skipped after a point. A walk that skips
// one too many or too few goes wrong in the points that follow, so the x values 1 to 6 arriving in
// order show that each skip was right.
TEST_F(RecordedStepTest, ContactStreamWalkSkipsOptionalWordsAndNullsDeletedShapes)
{
    ContactPair p = MakePair();
    NxShape* a = p.boxA->GetShapeIfExists();
    NxShape* b = p.boxB->GetShapeIfExists();
    NxShape* gone = reinterpret_cast<NxShape*>(uintptr_t(0x10));  // never read when flagged deleted
    StreamWriter s;
    s.Pair(a, b, 1, NX_SF_HAS_POINT_FORCE);
    s.Patch(0, 1, 0, 2);
    // With the point-force flag one more word follows the separation, here the bits of 1.0f and
    // then 2.0f.
    s.Point(1, 0, {0x3F800000});
    s.Point(2, 0, {0x40000000});
    s.Pair(a, b, 2, NX_SF_HAS_FEATURES_PER_POINT);
    s.Patch(1, 0, 0, 1);
    s.Point(3, 0x80000000u, {7, 8});  // the separation's top bit: two words of features
    s.Patch(0, 0, 1, 1);
    // These are the bits of 0.5f, whose top bit is clear, so a single word of features follows
    // instead of two.
    s.Point(4, 0x3F000000u, {9});
    s.Pair(gone, b, 1, NX_SF_SHAPE0_DELETED | NX_SF_HAS_POINT_FORCE | NX_SF_HAS_FEATURES_PER_POINT);
    s.Patch(0, -1, 0, 1);
    // Both optional parts at once: one word for the force and, since the separation's top bit is
    // clear, one for the features.
    s.Point(5, 0, {0, 1});
    s.Pair(a, gone, 1, NX_SF_SHAPE1_DELETED);
    s.Patch(0, -1, 0, 1);
    s.Point(6, 0, {});
    Collision c = Collision();
    // No length is passed along. The counts inside the stream are all that ends the walk.
    AppendContactPoints(c, s.words.data());
    struct Expected { float x; Collider* self; Collider* other; Vector3f normal; };
    // A deleted shape does not drop its points: points 5 and 6 are kept, with a null collider on
    // the side whose shape is gone.
    const Expected expected[] = {{1, p.boxA, p.boxB, Vector3f(0, 1, 0)}, {2, p.boxA, p.boxB, Vector3f(0, 1, 0)},
                                 {3, p.boxA, p.boxB, Vector3f(1, 0, 0)}, {4, p.boxA, p.boxB, Vector3f(0, 0, 1)},
                                 {5, nullptr, p.boxB, Vector3f(0, -1, 0)}, {6, p.boxA, nullptr, Vector3f(0, -1, 0)}};
    ASSERT_EQ(c.contacts.size(), 6u);
    size_t i = 0;
    for (const ContactPoint& point : c.contacts)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(point.point.x, expected[i].x);
        EXPECT_EQ(point.thisCollider, expected[i].self);
        EXPECT_EQ(point.otherCollider, expected[i].other);
        ExpectNear(point.normal, expected[i].normal, 0.0f);
        ++i;
    }
}

// The other collider sits on a child of a body, so the test can tell messages to the collider's
// own object from messages to the object of its body. Each expected entry reads receiver<other.
TEST_F(RecordedStepTest, TriggerMessagesFollowTheFourRules)
{
    Vorna::GameObject& volume = Make("Volume");
    PhysicsMessageRecorder::AddTo(volume);
    BoxCollider& trigger = Add<BoxCollider>(volume, [](BoxCollider& b) { b.SetIsTrigger(true); });
    Vorna::GameObject& body = Make("Body");
    PhysicsMessageRecorder::AddTo(body);
    Add<Rigidbody>(body);
    Vorna::GameObject& child = Make("Child", Vector3f(), &body);
    PhysicsMessageRecorder::AddTo(child);
    SphereCollider& sphere = Add<SphereCollider>(child);

    struct Case { NxTriggerFlag state; bool childIsTrigger; const char* message; std::vector<std::string> expected; };
    // While the child's collider is solid, its body is told in its place. Once it is a trigger
    // too, the child is also told, after the volume and the body.
    const Case cases[] = {
        {NX_TRIGGER_ON_ENTER, false, "OnTriggerEnter", {"Volume<Child", "Body<Volume"}},
        {NX_TRIGGER_ON_LEAVE, false, "OnTriggerExit", {"Volume<Child", "Body<Volume"}},
        {NX_TRIGGER_ON_STAY, true, "OnTriggerStay", {"Volume<Child", "Body<Volume", "Child<Volume"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        sphere.SetIsTrigger(c.childIsTrigger);
        GetDynamicsScene()->QueueTriggerReport(*trigger.GetShapeIfExists(), *sphere.GetShapeIfExists(), c.state);
        PhysicsMessageRecorder::Log().clear();
        FixedStep();
        std::vector<std::string> got;
        for (const RecordedPhysicsMessage& m : PhysicsMessageRecorder::Log())
        {
            EXPECT_EQ(m.message, c.message);
            EXPECT_EQ(m.parameterType, 56);
            got.push_back(m.receiver + "<" + m.other);
        }
        EXPECT_EQ(got, c.expected);
    }
    // A trigger on a body's child is told itself and through its body.
    Vorna::GameObject& plain = Make("Plain", Vector3f(5, 0, 0));
    PhysicsMessageRecorder::AddTo(plain);
    BoxCollider& wall = Add<BoxCollider>(plain);
    sphere.SetIsTrigger(true);
    GetDynamicsScene()->QueueTriggerReport(*sphere.GetShapeIfExists(), *wall.GetShapeIfExists(), NX_TRIGGER_ON_ENTER);
    PhysicsMessageRecorder::Log().clear();
    FixedStep();
    std::vector<std::string> got;
    for (const RecordedPhysicsMessage& m : PhysicsMessageRecorder::Log())
        got.push_back(m.receiver + "<" + m.other);
    // The roles are now turned round. The trigger's own object comes first, then the wall, which
    // has no body and so is told itself, and last the body above the trigger.
    EXPECT_EQ(got, (std::vector<std::string>{"Child<Plain", "Plain<Child", "Body<Plain"}));
}

TEST_F(RecordedStepTest, JointBreakIsDeliveredOnceAndTheJointDestroyedAtOnce)
{
    Vorna::GameObject& go = Make("Hinge");
    PhysicsMessageRecorder::AddTo(go);
    // Any component stands in for the joint: the delivery names it by instance ID.
    BoxCollider& joint = Add<BoxCollider>(go);
    const int jointID = joint.GetInstanceID();
    manager->GetJointBreakQueue().push_back(JointBreakRecord{12.5f, jointID});
    // Neither of these two IDs is expected to belong to a live object. Such records are dropped
    // without a message, so the log still holds one entry and the queue still ends up empty.
    manager->GetJointBreakQueue().push_back(JointBreakRecord{3.0f, 0});
    manager->GetJointBreakQueue().push_back(JointBreakRecord{3.0f, 987654});
    PhysicsMessageRecorder::Log().clear();
    FixedStep();
    ASSERT_EQ(PhysicsMessageRecorder::Log().size(), 1u);
    const RecordedPhysicsMessage& m = PhysicsMessageRecorder::Log()[0];
    EXPECT_EQ(m.message, "OnJointBreak");
    EXPECT_EQ(m.parameterType, 100002);
    EXPECT_EQ(m.value, 12.5f);
    // The reference joint is dangling after the step, which is why the ID was saved beforehand and
    // is looked up here.
    EXPECT_EQ(Object::IDToPointer(jointID), nullptr);
    EXPECT_TRUE(manager->GetJointBreakQueue().empty());
    // A second step must not deliver the same break again.
    FixedStep();
    EXPECT_EQ(PhysicsMessageRecorder::Log().size(), 1u);
}

TEST_F(RecordedStepTest, ImmediateDestructionIsRefusedWhileMessagesAreDelivered)
{
    ContactPair p = MakePair();
    PhysicsMessageRecorder* recorder = p.a->QueryComponentExactTypeImplementation(114)
                                           ? static_cast<PhysicsMessageRecorder*>(p.a->QueryComponentExactTypeImplementation(114))
                                           : nullptr;
    ASSERT_NE(recorder, nullptr);
    BoxCollider* victim = p.boxB;
    const int victimID = victim->GetInstanceID();
    // Runs in the middle of the delivery, when A is told of the contact. It captures a raw
    // pointer, which stays good only because the destruction is refused.
    recorder->onMessage = [victim](const RecordedPhysicsMessage&) { DestroyObjectImmediate(victim); };
    // A report without any shape pairs is enough here: the message goes out even though there are
    // no contact points.
    GetDynamicsScene()->QueueContactReport(*p.bodyA->GetActor(), *p.bodyB->GetActor(), NX_NOTIFY_ON_START_TOUCH, nullptr,
                                           0, NxVec3(), NxVec3());
    LoggedMessages().clear();
    FixedStep();
    EXPECT_NE(Object::IDToPointer(victimID), nullptr);
    EXPECT_TRUE(WasLogged("Destroying components immediately is not permitted during physics trigger/contact or animation "
                          "event callbacks. You must use Destroy instead."));
    // Unhooked so that no later message can run the lambda with a pointer to a component that may
    // be gone by then.
    recorder->onMessage = nullptr;
}

// A step of length zero lets the scene take in changes without moving time on. The recorded calls
// are cleared first, so the list compared is the refresh alone, in its exact order.
TEST_F(RecordedStepTest, PausedFrameRefreshesTheSceneByZero)
{
    NxClearRecordedCalls();
    manager->PhysicsRefreshWhenPaused();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"NxScene::simulate(0)", "NxScene::flushCaches()", "NxScene::flushStream()",
                                                 "NxScene::fetchResults(1, 1)"}));
}

class BulletStepTest : public BulletBodyTest
{
protected:
    // One frame as the player runs it, with every frame 0.01 s and fixed steps of 0.02 s.
    void Frame()
    {
        // The clock moves first, then come as many fixed steps as are due, then the interpolation.
        // With these settings a step falls due in about every second frame.
        timeManager->Update();
        bool first = true;
        while (timeManager->StepFixedTime())
        {
            // The transform still holds the interpolated pose of the previous frame, which has to
            // be taken back before the simulation goes on. Once per frame is enough, since that
            // pose is only written after the loop.
            if (first)
                manager->PhysicsResetInterpolatedTransformPosition();
            first = false;
            // Overwritten on each pass, so after the loop these two hold the pose at the start of
            // the latest step.
            beforeStep = body->GetPosition();
            beforeRotation = body->GetRotation();
            manager->PhysicsFixedUpdate();
            ++steps;
        }
        // Must come after the steps, because it places the transform between or ahead of their
        // results.
        manager->PhysicsDynamicUpdate();
    }
    // Prepares motion that is easy to predict: without gravity or angular drag the body moves
    // about 10 * 0.02 = 0.2 units and turns 0.02 radians in a step.
    void MakeSpinner(int interpolation)
    {
        manager->SetGravity(Vector3f());
        timeManager->SetFixedDeltaTime(0.02f);
        timeManager->SetCaptureFramerate(100);
        go = &Make("Spinner");
        body = &Add<Rigidbody>(*go, [=](Rigidbody& b) {
            b.SetInterpolation(interpolation);
            b.SetAngularDrag(0.0f);
        });
        Add<SphereCollider>(*go);
        body->SetVelocity(Vector3f(10, 0, 0));
        body->SetAngularVelocity(Vector3f(0, 1, 0));
    }
    // The angle about y of a rotation about y.
    static double AngleAboutY(const Quaternionf& q) { return 2.0 * std::atan2(double(q.y), double(q.w)); }

    Vorna::GameObject* go = nullptr;
    Rigidbody* body = nullptr;
    // The pose before the latest step, set by Frame; meaningless while steps is 0.
    Vector3f beforeStep;
    Quaternionf beforeRotation;
    int steps = 0;
};

TEST_F(BulletStepTest, InterpolationGivesTheMidpointHalfWayBetweenSteps)
{
    MakeSpinner(Rigidbody::kInterpolate);
    // Before its first step the body is not interpolated.
    manager->PhysicsDynamicUpdate();
    ExpectNear(TransformOf(*go).GetPosition(), Vector3f(), 0.0f);
    int checked = 0;
    for (int i = 0; i < 12; ++i)
    {
        Frame();
        // The time passed since the latest fixed step. It alternates between about 0 and 0.01, and
        // only the second, half of the 0.02 step, is checked below.
        const double d = timeManager->GetCurTime() - timeManager->GetFixedTime();
        if (steps == 0 || std::fabs(d - 0.01) > 1e-6)
            continue;
        // Half way: position and angle halfway between the last two steps.
        const Vector3f expected = (beforeStep + body->GetPosition()) * 0.5f;
        ExpectNear(TransformOf(*go).GetPosition(), expected, 1e-4f);
        const double angle = (AngleAboutY(beforeRotation) + AngleAboutY(body->GetRotation())) / 2.0;
        EXPECT_NEAR(AngleAboutY(TransformOf(*go).GetRotation()), angle, 1e-4);
        // The transform trails the body by half a step, about 10 * 0.01 = 0.1 units. Without this
        // check a transform that merely copied the body could pass unnoticed if the body stood
        // still.
        EXPECT_GT(body->GetPosition().x - TransformOf(*go).GetPosition().x, 0.05f);
        ++checked;
    }
    // Twelve frames of 0.01 s make about six steps; the lower bounds leave room for rounding at
    // either end.
    EXPECT_GE(steps, 4);
    EXPECT_GT(checked, 2);
    // A teleported body is not interpolated before its next step.
    body->SetPosition(Vector3f(0, 50, 0));
    manager->PhysicsDynamicUpdate();
    EXPECT_NE(TransformOf(*go).GetPosition().y, 50.0f);
}

TEST_F(BulletStepTest, ExtrapolationRunsAheadByTheVelocities)
{
    MakeSpinner(Rigidbody::kExtrapolate);
    int checked = 0;
    for (int i = 0; i < 12; ++i)
    {
        Frame();
        const double d = timeManager->GetCurTime() - timeManager->GetFixedTime();
        // Right after a step there is nothing to run ahead by, so such frames would prove nothing.
        if (steps == 0 || d < 0.005)
            continue;
        const Vector3f expected = body->GetPosition() + body->GetVelocity() * float(d);
        ExpectNear(TransformOf(*go).GetPosition(), expected, 1e-4f);
        // The spin is 1 radian a second, so the transform leads the body by d radians, about 0.01
        // here.
        EXPECT_NEAR(AngleAboutY(TransformOf(*go).GetRotation()), AngleAboutY(body->GetRotation()) + 1.0 * d, 1e-4);
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_F(BulletBodyTest, WriteBackReachesDeepBodiesAndSendsTheVelocity)
{
    Vorna::GameObject* parent = &Make("Root");
    // Seventy nested objects, all at world height 10, so the last one lies deeper than the depth
    // lists reach.
    for (int depth = 1; depth <= 70; ++depth)
        parent = &Make("Link", Vector3f(0, 10, 0), parent);
    // Cleared before the body is added, since it is the adding that logs the warning about the
    // depth.
    LoggedMessages().clear();
    PhysicsMessageRecorder::AddTo(*parent, Vorna::kHasVelocityChange);
    Rigidbody& body = Add<Rigidbody>(*parent);
    Add<BoxCollider>(*parent);
    EXPECT_TRUE(WasLogged("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"));
    // A body that is too deep is kept in list 63 instead of being left out, so its pose is still
    // written back.
    EXPECT_FALSE(manager->GetDepthList(63).empty());
    PhysicsMessageRecorder::Log().clear();
    FixedStep();
    EXPECT_LT(TransformOf(*parent).GetPosition().y, 10.0f);
    ExpectNear(TransformOf(*parent).GetPosition(), body.GetPosition(), 0.0f);
    // Only the innermost object has a recorder, hence one message for one step.
    ASSERT_EQ(PhysicsMessageRecorder::Log().size(), 1u);
    EXPECT_EQ(PhysicsMessageRecorder::Log()[0].message, "OnDidVelocityChange");
    EXPECT_EQ(PhysicsMessageRecorder::Log()[0].parameterType, 100005);
}
}
