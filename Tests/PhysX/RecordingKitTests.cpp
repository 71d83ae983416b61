// The recording back end: descriptors and calls kept as given, reads answered from
// them, reports queued by the test delivered at the next fetch.
#include "Tests/PhysX/KitTestSupport.h"

namespace
{
// Each test starts with a live SDK built on the recording factory, so the tests use the inherited
// sdk without creating one.
class RecordingKitTest : public KitTest
{
protected:
    void SetUp() override { MakeSDK(NxGetRecordingKitFactory()); }
};

// Copies what a contact report carries into plain vectors, so a test can check it after the fetch
// has returned. One Entry is added for each callback, so the size of entries counts the reports
// delivered.
class ContactCollector : public NxUserContactReport
{
public:
    void onContactNotify(NxContactPair& pair, NxU32 events) override
    {
        Entry entry;
        entry.actors[0] = pair.actors[0];
        entry.actors[1] = pair.actors[1];
        entry.events = events;
        // The stream is read in nested order: pair, then patch, then point. Each goNext call moves
        // to the item that the getters below it read, so a getter must come after the goNext of
        // its own level.
        NxContactStreamIterator it(pair.stream);
        while (it.goNextPair())
        {
            // Shapes go in two at a time and flags once, so pair k has its shapes at 2k and 2k+1
            // and its flags at k.
            entry.shapes.push_back(it.getShape(0));
            entry.shapes.push_back(it.getShape(1));
            entry.flags.push_back(it.getShapeFlags());
            while (it.goNextPatch())
                while (it.goNextPoint())
                {
                    entry.points.push_back(it.getPoint());
                    // A normal belongs to the whole patch. It is stored again for each point so
                    // that points, normals and separations keep the same length and share one
                    // index.
                    entry.normals.push_back(it.getPatchNormal());
                    entry.separations.push_back(it.getSeparation());
                }
        }
        entries.push_back(entry);
    }
    struct Entry
    {
        NxActor* actors[2];
        NxU32 events;
        std::vector<NxShape*> shapes;
        std::vector<NxU32> flags;
        std::vector<NxVec3> points, normals;
        std::vector<NxReal> separations;
    };
    std::vector<Entry> entries;
};

class TriggerCollector : public NxUserTriggerReport
{
public:
    void onTrigger(NxShape& trigger, NxShape& other, NxTriggerFlag status) override
    {
        events.push_back({&trigger, &other, status});
    }
    // Holds addresses, not copies of the shapes, so a test can compare identity with the shapes it
    // queued.
    struct Event { NxShape* trigger; NxShape* other; NxTriggerFlag status; };
    std::vector<Event> events;
};
}

TEST_F(RecordingKitTest, SceneDescriptorIsKeptAndReadBackExactly)
{
    NxSceneDesc desc;
    desc.flags = NX_SF_DISABLE_SCENE_MUTEX;
    desc.maxTimestep = 1.0f / 60.0f;
    desc.solverBatchSize = 32;
    desc.extraFloat = -0.2f;
    desc.subdivisionLevel = 5;
    NxScene* scene = sdk->createScene(desc);
    ASSERT_NE(scene, nullptr);
    NxSceneDesc back;
    ASSERT_TRUE(scene->saveToDesc(back));
    EXPECT_EQ(back.flags, 0x40u);
    // Floats are compared by their bits, so a value that was rounded or recomputed on the way
    // would fail: 1/60 as a float is 0x3C888889, and -0.2 below is 0xBE4CCCCD.
    EXPECT_EQ(BitsOf(back.maxTimestep), 0x3C888889u);
    EXPECT_EQ(back.solverBatchSize, 32u);
    EXPECT_EQ(BitsOf(back.extraFloat), 0xBE4CCCCDu);
    EXPECT_EQ(scene->getFlags(), 0x40u);
    // Nothing moves: a dynamic body keeps its pose and velocity through a step.
    NxActor* body = MakeBox(scene, NxVec3(0, 10, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    // The velocity is non-zero so that the step could show: a back end that integrated it would
    // move the body off y = 10.
    body->setLinearVelocity(NxVec3(1, 2, 3));
    Step(scene);
    EXPECT_EQ(body->getGlobalPosition().y, 10.0f);
    EXPECT_EQ(body->getLinearVelocity().z, 3.0f);
}

TEST_F(RecordingKitTest, CallsAreLoggedInOrderWithTheirArguments)
{
    NxScene* scene = MakeScene();
    // Creating the SDK and the scene may log calls of its own. Clearing here lets the count of 4
    // and the indices below refer to the next four calls alone.
    NxClearRecordedCalls();
    sdk->setParameter(NX_BOUNCE_THRESHOLD, -2.0f);
    scene->setGravity(NxVec3(0, -9.81f, 0));
    scene->setGroupCollisionFlag(3, 5, false);
    scene->setActorGroupPairFlags(1, 2, 14);
    const KitVector<KitString>& calls = *NxGetRecordedCalls();
    ASSERT_EQ(calls.size(), 4u);
    // The log format is part of what is checked: the parameter appears as its number, its value
    // and the value's bits. Below, -9.81f is printed with nine significant digits, enough to tell
    // any two floats apart, false is 0, and the pair flags 14 are hexadecimal 0xE.
    EXPECT_EQ(std::string(calls[0].c_str()), "NxPhysicsSDK::setParameter(4, -2) bits 0xC0000000");
    EXPECT_EQ(std::string(calls[1].c_str()), "NxScene::setGravity(0, -9.81000042, 0)");
    EXPECT_EQ(std::string(calls[2].c_str()), "NxScene::setGroupCollisionFlag(3, 5, 0)");
    EXPECT_EQ(std::string(calls[3].c_str()), "NxScene::setActorGroupPairFlags(1, 2, 0xE)");
    // Reads come from what was stored.
    EXPECT_FALSE(scene->getGroupCollisionFlag(5, 3));
    // Groups 3 and 4 were never set, so they still collide; the flag touches just the pair it was
    // given.
    EXPECT_TRUE(scene->getGroupCollisionFlag(3, 4));
    // Group pairs have no order: the flags set for (1, 2) are read back as (2, 1), as the
    // collision flag of (3, 5) was read as (5, 3).
    EXPECT_EQ(scene->getActorGroupPairFlags(2, 1), 14u);
    EXPECT_EQ(sdk->getParameter(NX_BOUNCE_THRESHOLD), -2.0f);
}

TEST_F(RecordingKitTest, QueuedReportsReachTheReportsAtTheNextFetchOnly)
{
    NxScene* scene = MakeScene();
    ContactCollector contacts;
    TriggerCollector triggers;
    scene->setUserContactReport(&contacts);
    scene->setUserTriggerReport(&triggers);
    NxActor* a = MakeBox(scene, NxVec3(0, 1, 0), NxVec3(1, 1, 1), true);
    NxActor* b = MakeBox(scene, NxVec3(0, 3, 0), NxVec3(1, 1, 1), false);
    // One shape pair with one normal and two points. Points and separations are matched by index,
    // so they are pushed in equal numbers.
    NxScene::QueuedContactShapePair pair;
    pair.shapes[0] = a->getShapes()[0];
    pair.shapes[1] = b->getShapes()[0];
    pair.flags = 0;
    pair.normal = NxVec3(0, -1, 0);
    pair.points.push_back(NxVec3(0.5f, 2, 0));
    pair.points.push_back(NxVec3(-0.5f, 2, 0));
    pair.separations.push_back(-0.01f);
    pair.separations.push_back(0.0f);
    scene->QueueContactReport(*a, *b, NX_NOTIFY_ON_START_TOUCH, &pair, 1, NxVec3(0, 9.81f, 0), NxVec3());
    scene->QueueTriggerReport(*b->getShapes()[0], *a->getShapes()[0], NX_TRIGGER_ON_ENTER);
    // Queueing calls no report by itself; delivery waits for the fetch inside Step.
    EXPECT_TRUE(contacts.entries.empty());
    Step(scene);
    ASSERT_EQ(contacts.entries.size(), 1u);
    const ContactCollector::Entry& e = contacts.entries[0];
    EXPECT_EQ(e.actors[0], a);
    EXPECT_EQ(e.actors[1], b);
    EXPECT_EQ(e.events, NxU32(NX_NOTIFY_ON_START_TOUCH));
    ASSERT_EQ(e.shapes.size(), 2u);
    EXPECT_EQ(e.shapes[0], a->getShapes()[0]);
    ASSERT_EQ(e.points.size(), 2u);
    EXPECT_EQ(e.points[1].x, -0.5f);
    // The pair's single normal comes back as the patch normal of its points.
    EXPECT_EQ(e.normals[0].y, -1.0f);
    EXPECT_EQ(e.separations[0], -0.01f);
    ASSERT_EQ(triggers.events.size(), 1u);
    EXPECT_EQ(triggers.events[0].status, NxTriggerFlag(NX_TRIGGER_ON_ENTER));
    // A second step delivers nothing more, so the queue is emptied when it is delivered and the
    // count stays 1.
    Step(scene);
    EXPECT_EQ(contacts.entries.size(), 1u);
}

TEST_F(RecordingKitTest, AShapeReleasedWhileQueuedIsMarkedDeletedInTheStream)
{
    NxScene* scene = MakeScene();
    ContactCollector contacts;
    scene->setUserContactReport(&contacts);
    NxActor* a = MakeBox(scene, NxVec3(0, 1, 0), NxVec3(1, 1, 1), true);
    NxActor* b = MakeBox(scene, NxVec3(0, 3, 0), NxVec3(1, 1, 1), false);
    NxBoxShapeDesc extra;
    extra.dimensions = NxVec3(1, 1, 1);
    NxShape* second = b->createShape(extra);
    // Both pairs share the shape of a and differ in the shape of b, so releasing second touches
    // pairs[1] alone.
    NxScene::QueuedContactShapePair pairs[2];
    pairs[0].shapes[0] = a->getShapes()[0];
    pairs[0].shapes[1] = b->getShapes()[0];
    pairs[1].shapes[0] = a->getShapes()[0];
    pairs[1].shapes[1] = second;
    for (auto& pair : pairs)
    {
        pair.flags = 0;
        pair.points.push_back(NxVec3(0, 2, 0));
        pair.separations.push_back(0.0f);
    }
    scene->QueueContactReport(*a, *b, NX_NOTIFY_ON_TOUCH, pairs, 2, NxVec3(), NxVec3());
    // The release falls between queueing and delivery, when the queued pair still names the shape.
    b->releaseShape(*second);
    Step(scene);
    ASSERT_EQ(contacts.entries.size(), 1u);
    ASSERT_EQ(contacts.entries[0].flags.size(), 2u);
    EXPECT_EQ(contacts.entries[0].flags[0], 0u);
    // The pair is delivered, not dropped, and its flag names the slot: second was in shapes[1],
    // hence SHAPE1. Pair 0 keeps flags 0, and a reader must check the flag before using a shape
    // pointer.
    EXPECT_EQ(contacts.entries[0].flags[1], NxU32(NX_SF_SHAPE1_DELETED));
}

TEST_F(RecordingKitTest, ReleasedObjectsAreRefusedWithoutBeingTouched)
{
    NxScene* scene = MakeScene();
    NxActor* actor = MakeBox(scene, NxVec3(0, 1, 0), NxVec3(1, 1, 1), true);
    NxShape* shape = actor->getShapes()[0];
    NxMaterialDesc desc;
    NxMaterial* material = scene->createMaterial(desc);
    // The pointers are kept on purpose after the release: the calls below must be recognised as
    // made on released objects and reported as errors.
    scene->releaseActor(*actor);
    scene->releaseMaterial(*material);
    output.errors.clear();
    // A read on a released actor gives zero, not the last height of 1, and counts as the first of
    // the five errors; the three setters and the second release make up the rest.
    EXPECT_EQ(actor->getGlobalPosition().y, 0.0f);
    actor->addForce(NxVec3(1, 0, 0));
    shape->setGroup(3);
    material->setRestitution(0.5f);
    scene->releaseActor(*actor);
    EXPECT_EQ(output.errors.size(), 5u);
    for (int code : output.codes)
        EXPECT_EQ(code, NXE_INVALID_OPERATION);
}

TEST_F(RecordingKitTest, MaterialIndicesAreReusedAndAReleasedIndexFallsBackToTheDefault)
{
    NxScene* scene = MakeScene();
    NxMaterialDesc desc;
    NxMaterial* one = scene->createMaterial(desc);
    NxMaterial* two = scene->createMaterial(desc);
    // Index 0 belongs to the default material, so created materials are numbered from 1.
    EXPECT_EQ(one->getMaterialIndex(), 1);
    EXPECT_EQ(two->getMaterialIndex(), 2);
    NxActor* actor = MakeBox(scene, NxVec3(), NxVec3(1, 1, 1), false);
    actor->getShapes()[0]->setMaterial(1);
    scene->releaseMaterial(*one);
    EXPECT_EQ(actor->getShapes()[0]->getMaterial(), 0);
    NxMaterial* again = scene->createMaterial(desc);
    EXPECT_EQ(again->getMaterialIndex(), 1);
    // Index 1 is live again here, yet the shape stays on 0. Falling back only while the index is
    // free would give 1 and hand the shape a material it was never assigned.
    EXPECT_EQ(actor->getShapes()[0]->getMaterial(), 0);
    // The default material stays.
    scene->releaseMaterial(*scene->getMaterialFromIndex(0));
    EXPECT_NE(scene->getMaterialFromIndex(0), nullptr);
    // The live restitution setter accepts values above 1.
    two->setRestitution(1.5f);
    EXPECT_EQ(two->getRestitution(), 1.5f);
}

TEST_F(RecordingKitTest, InvalidDescriptorsAreRefusedWithAKitError)
{
    NxScene* scene = MakeScene();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case spoils one value and leaves the others good, so a refusal can be traced to that
    // value.
    struct Case { const char* name; NxVec3 box; float mass; NxVec3 position; };
    const Case cases[] = {
        {"zero size", NxVec3(0, 1, 1), 1.0f, NxVec3()},
        {"negative size", NxVec3(1, -1, 1), 1.0f, NxVec3()},
        {"infinite size", NxVec3(1, 1, inf), 1.0f, NxVec3()},
        {"NaN size", NxVec3(nan, 1, 1), 1.0f, NxVec3()},
        {"NaN mass", NxVec3(1, 1, 1), nan, NxVec3()},
        {"infinite position", NxVec3(1, 1, 1), 1.0f, NxVec3(inf, 0, 0)},
    };
    for (const Case& c : cases)
    {
        output.errors.clear();
        EXPECT_EQ(MakeBox(scene, c.position, c.box, true, c.mass), nullptr) << c.name;
        // Exactly one error for each refusal; the list is cleared at the top of the loop so that
        // earlier cases do not count.
        EXPECT_EQ(output.errors.size(), 1u) << c.name;
    }
    NxSphereShapeDesc sphere;
    sphere.radius = -1.0f;
    EXPECT_FALSE(sphere.isValid());
    // NaN needs its own case: it compares false with everything, so a plain test for radius <= 0
    // would let it through.
    sphere.radius = nan;
    EXPECT_FALSE(sphere.isValid());
    // A refused actor must leave nothing behind in the scene.
    EXPECT_EQ(scene->getNbActors(), 0u);
    NxActor* box = MakeBox(scene, NxVec3(), NxVec3(1, 1, 1), true);
    output.errors.clear();
    // Setters refuse bad values too: the old dimensions and position stay, with one error from
    // each of the two calls.
    box->getShapes()[0]->isBox()->setDimensions(NxVec3(1, 0, 1));
    EXPECT_EQ(box->getShapes()[0]->isBox()->getDimensions().y, 1.0f);
    box->setGlobalPosition(NxVec3(nan, 0, 0));
    EXPECT_EQ(box->getGlobalPosition().x, 0.0f);
    EXPECT_EQ(output.errors.size(), 2u);
}

TEST_F(RecordingKitTest, MassFromShapesGivesTheSolidBoxInertia)
{
    NxScene* scene = MakeScene();
    // The dimensions are half sizes, so the box is 1 x 2 x 3. A solid box has m/12 times the sum
    // of the other two sides squared: for 6 kg, x is 0.5 * (4 + 9) = 6.5, y is 0.5 * (1 + 9) = 5
    // and z is 0.5 * (1 + 4) = 2.5.
    NxActor* box = MakeBox(scene, NxVec3(), NxVec3(0.5f, 1.0f, 1.5f), true, 0.0f);
    // The arguments are density and total mass; the one passed as zero is not used.
    ASSERT_TRUE(box->updateMassFromShapes(0.0f, 6.0f));
    EXPECT_FLOAT_EQ(box->getMass(), 6.0f);
    const NxVec3 inertia = box->getMassSpaceInertiaTensor();
    EXPECT_NEAR(inertia.x, 6.5f, 1e-5f);
    EXPECT_NEAR(inertia.y, 5.0f, 1e-5f);
    EXPECT_NEAR(inertia.z, 2.5f, 1e-5f);
    // By density: 1 x 2 x 3 m at 2 kg/m^3 is 12 kg.
    ASSERT_TRUE(box->updateMassFromShapes(2.0f, 0.0f));
    EXPECT_FLOAT_EQ(box->getMass(), 12.0f);
    EXPECT_FALSE(box->updateMassFromShapes(std::numeric_limits<float>::infinity(), 0.0f));
}

TEST_F(RecordingKitTest, SecondSDKIsRefusedWhileOneLives)
{
    CountingAllocator other;
    NxSDKCreateError error = NXCE_NO_ERROR;
    EXPECT_EQ(NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &other, &output, NxPhysicsSDKDesc(), &error), nullptr);
    EXPECT_EQ(error, NXCE_IN_USE_ERROR);
    // Both refusals apply here, as the fixture's SDK still lives; the version error is the one
    // reported.
    EXPECT_EQ(NxCreatePhysicsSDK(0x02070000, &other, &output, NxPhysicsSDKDesc(), &error), nullptr);
    EXPECT_EQ(error, NXCE_WRONG_VERSION);
}

// Uses no fixture, because a fixture's SetUp would create the SDK that must not exist here.
TEST(RefusingKitTest, GivesNoSDKAndNoCooking)
{
    CountingAllocator allocator;
    RecordingOutput output;
    NxSetKitFactory(NxGetRefusingKitFactory());
    NxSDKCreateError error = NXCE_NO_ERROR;
    EXPECT_EQ(NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output, NxPhysicsSDKDesc(), &error), nullptr);
    EXPECT_EQ(error, NXCE_PHYSX_NOT_FOUND);
    EXPECT_FALSE(NxInitCooking(&allocator, &output));
    EXPECT_EQ(NxGetRecordedCalls(), nullptr);
    // The chosen factory outlasts the test, so the Bullet one is set again for whatever runs next.
    NxSetKitFactory(NxGetBulletKitFactory());
    // The refused calls must have given back all they took from the allocator.
    EXPECT_EQ(allocator.Bytes(), 0);
}
