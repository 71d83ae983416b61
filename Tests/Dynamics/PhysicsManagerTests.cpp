// The physics manager: start-up against the recording kit (exact descriptors and
// values), settings that live in the kit, the layer matrix, depth lists, files,
// scene re-creation, the no-SDK path, the output stream and kMemPhysics.
#include <cmath>
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Dynamics/PhysicsOutputStream.h"
#include "Tests/Dynamics/OldLayoutRead.h"
#include "Tests/Dynamics/PhysicsTestSupport.h"

namespace
{
// Each case gets a fresh start-up against the recording kit, whose call log and stored values the
// cases compare exactly. SetUp replaces the do-nothing default, while the base fixture's TearDown
// still destroys the managers and shuts the kit down.
class RecordedPhysicsTest : public PhysicsTest
{
protected:
    void SetUp() override { StartPhysics(NxGetRecordingKitFactory()); }
    // Copies the kit's lines into standard strings, so a comparison with a literal compares text.
    // The result is a snapshot: kit calls made after it do not appear in it.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> out;
        for (const KitString& line : *NxGetRecordedCalls())
            out.push_back(line.c_str());
        return out;
    }
};

// Runs on the Bullet back end instead of the recording one, for the case that measures the memory
// real bodies take.
class BulletPhysicsTest : public PhysicsTest
{
protected:
    void SetUp() override { StartPhysics(NxGetBulletKitFactory()); }
};

// The stored layout of an older manager: the bounce threshold under its old name and
// no sleep velocity.
struct OldPhysicsManager
{
    // Gives the manager's type name, not this struct's own, so the written data presents itself as
    // a PhysicsManager.
    static const char* GetTypeString() { return "PhysicsManager"; }
    Vector3f m_Gravity = Vector3f(0, -20, 0);
    PPtr<PhysicMaterial> m_DefaultMaterial;
    float m_BounceTreshold = 3.5f;
    float m_SleepAngularVelocity = 0.5f;
    float m_MaxAngularVelocity = 9.0f;
    float m_MinPenetrationForPenalty = 0.02f;
    // Above the upper limit of 100, so a load that skipped the setter's clamp would show up as
    // 250.
    int m_SolverIterationCount = 250;
    bool m_RaycastsHitTriggers = false;
    // Only three rows instead of 32. Each has bits 0 to 3 clear, so layers 0, 1 and 2 ignore
    // layers 0 to 3 and collide with the rest.
    std::vector<uint32_t> m_LayerCollisionMatrix = std::vector<uint32_t>(3, 0xFFFFFFF0u);
    template<class T> void Transfer(T& t)
    {
        t.Transfer(m_Gravity, "m_Gravity", 2048);
        t.Transfer(m_DefaultMaterial, "m_DefaultMaterial", 2048);
        t.Transfer(m_BounceTreshold, "m_BounceTreshold");
        t.Transfer(m_SleepAngularVelocity, "m_SleepAngularVelocity");
        t.Transfer(m_MaxAngularVelocity, "m_MaxAngularVelocity");
        t.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
        t.Transfer(m_SolverIterationCount, "m_SolverIterationCount");
        t.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
        // The bool can leave the stream off its alignment, so the padding has to come before the
        // array.
        t.Align();
        t.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    }
};

}

TEST_F(RecordedPhysicsTest, StartUpCreatesTheSDKWithTheEnginesDescriptorAndParameters)
{
    const std::vector<std::string> calls = Calls();
    // Ends the test here when fewer than three calls were recorded, because the next lines index
    // entries 0 to 2.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "NxCreatePhysicsSDK(0x02080300, 65536, 256, 2048, 0, 0x80000000, 128, 0xFFFFFFFF)");
    EXPECT_EQ(calls[1], "NxInitCooking()");
    EXPECT_EQ(calls[2], "NxPhysicsSDK::setParameter(98, 0) bits 0x00000000");
    NxPhysicsSDK* sdk = GetDynamicsSDK();
    EXPECT_EQ(sdk->getInterfaceVersion(), 0x02080300u);
    EXPECT_EQ(sdk->getDesc().flags, 0x80000000u);
    EXPECT_EQ(sdk->getDesc().meshCacheSize, 0xFFFFFFFFu);
    EXPECT_EQ(sdk->getParameter(NX_IMPROVED_SPRING_SOLVER), 0.0f);
    // The manager's construction.
    EXPECT_EQ(sdk->getParameter(NX_SKIN_WIDTH), 0.01f);
    EXPECT_EQ(sdk->getParameter(NX_CONTINUOUS_CD), 1.0f);
    EXPECT_EQ(sdk->getParameter(NX_CCD_EPSILON), 0.01f);
    EXPECT_EQ(manager->GetSolverIterationCount(), 6);
    // 32 rows with all bits set: a new manager lets every layer collide with every layer.
    EXPECT_EQ(manager->GetLayerCollisionMatrix(), PhysicsManager::LayerMatrix(32, 0xFFFFFFFFu));
}

TEST_F(RecordedPhysicsTest, ScenesCarryTheEnginesDescriptorGravityTimingAndPairFlags)
{
    NxPhysicsSDK* sdk = GetDynamicsSDK();
    ASSERT_EQ(sdk->getNbScenes(), 2u);
    NxScene* disabled = GetDisabledDynamicsScene();
    NxScene* main = GetDynamicsScene();
    // The disabled scene is made first and so has index 0; the main scene follows at index 1.
    EXPECT_EQ(sdk->getScene(0), disabled);
    EXPECT_EQ(sdk->getScene(1), main);
    NxSceneDesc desc;
    disabled->saveToDesc(desc);
    // The expected float is given as its bit pattern, so a result one unit off in the last place
    // fails.
    EXPECT_EQ(BitsOf(desc.maxTimestep), 0x3C888889u);
    EXPECT_EQ(desc.maxIter, 8u);
    EXPECT_EQ(desc.timeStepMethod, 0u);
    EXPECT_EQ(desc.flags, 0x40u);
    EXPECT_EQ(desc.subdivisionLevel, 5u);
    EXPECT_EQ(desc.staticStructure, 4u);
    EXPECT_EQ(desc.dynamicStructure, 0u);
    EXPECT_EQ(desc.dynamicTreeRebuildRateHint, 100u);
    EXPECT_EQ(BitsOf(desc.extraFloat), 0xBE4CCCCDu);
    EXPECT_EQ(desc.solverBatchSize, 32u);
    EXPECT_EQ(desc.simThreadPriority, 2u);
    EXPECT_EQ(desc.userTriggerReport, nullptr);
    // The disabled scene has no vertical gravity; the main scene below gets the manager's.
    EXPECT_EQ(desc.gravity.y, 0.0f);
    NxVec3 gravity;
    main->getGravity(gravity);
    EXPECT_EQ(BitsOf(gravity.y), 0xC11CF5C3u);
    NxReal maxTimestep;
    NxU32 maxIter;
    NxTimeStepMethod method;
    main->getTiming(maxTimestep, maxIter, method);
    EXPECT_EQ(maxTimestep, 1.0f);
    EXPECT_EQ(maxIter, 8u);
    EXPECT_EQ(method, NX_TIMESTEP_VARIABLE);
    // One value per actor group. A pair's flags are the bitwise OR of its two groups' values, so
    // the order of the groups does not matter: groups 0 and 1 give 0 | 6 = 6, groups 1 and 2 give
    // 6 | 14 = 14.
    const NxU32 values[3] = {0, 6, 14};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(main->getActorGroupPairFlags(NxActorGroup(i), NxActorGroup(j)), values[i] | values[j]) << i << "," << j;
    // The applied layer matrix (all colliding) replaced the group 3 exclusion.
    EXPECT_TRUE(main->getGroupCollisionFlag(3, 3));
    // Materials 0 to 2 belong to the start-up itself, so the first material a test makes gets
    // index 3. The pointer is asserted before the lines below dereference it.
    ASSERT_NE(main->getMaterialFromIndex(2), nullptr);
    EXPECT_EQ(main->getMaterialFromIndex(1)->getFlags(), 0u);
    EXPECT_EQ(main->getMaterialFromIndex(2)->getFlags(), 0x10u);
    EXPECT_EQ(main->getMaterialFromIndex(2)->getStaticFriction(), 0.0f);
    EXPECT_EQ(BitsOf(main->getMaterialFromIndex(0)->getStaticFriction()), 0x3F19999Au);
    EXPECT_EQ(main->getUserTriggerReport() != nullptr, true);
    const int processors = GetProcessorCount();
    // Four slots per processor, at most 32, and a single slot on a one-processor machine: 4
    // processors give 16, 8 give 32, 16 still give 32. The slots start out null.
    const size_t slots = processors >= 2 ? size_t(std::min(4 * processors, 32)) : 1u;
    EXPECT_EQ(GetClothScenes().size(), slots);
    for (NxScene* slot : GetClothScenes())
        EXPECT_EQ(slot, nullptr);
}

TEST_F(RecordedPhysicsTest, KitSettingsAreStoredInTheKitAndReadBack)
{
    NxPhysicsSDK* sdk = GetDynamicsSDK();
    // The kit holds the threshold negated, and the getter turns the sign back: 2 is stored as -2
    // and read as 2.
    manager->SetBounceThreshold(2.0f);
    EXPECT_EQ(sdk->getParameter(NX_BOUNCE_THRESHOLD), -2.0f);
    EXPECT_EQ(manager->GetBounceThreshold(), 2.0f);
    // The kit holds the square, 0.15 * 0.15 = 0.0225, and the getter takes the root. Both steps
    // round, hence the tolerance; 0.5 and its square 0.25 below are exact in binary and can be
    // compared directly.
    manager->SetSleepVelocity(0.15f);
    EXPECT_NEAR(sdk->getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED), 0.0225, 1e-7);
    EXPECT_NEAR(manager->GetSleepVelocity(), 0.15, 1e-7);
    manager->SetSleepAngularVelocity(0.5f);
    EXPECT_EQ(sdk->getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED), 0.25f);
    manager->SetMaxAngularVelocity(12.0f);
    EXPECT_EQ(sdk->getParameter(NX_MAX_ANGULAR_VELOCITY), 12.0f);
    manager->SetMinPenetrationForPenalty(0.03f);
    EXPECT_EQ(manager->GetMinPenetrationForPenalty(), 0.03f);
    struct Case { int in, out; };
    // The count is clamped to 1 to 100: 0 and -5 become 1, 250 becomes 100, and 7 passes
    // unchanged.
    for (Case c : {Case{0, 1}, Case{250, 100}, Case{-5, 1}, Case{7, 7}})
    {
        manager->SetSolverIterationCount(c.in);
        EXPECT_EQ(manager->GetSolverIterationCount(), c.out) << c.in;
    }
    // Gravity belongs to the scene rather than to the SDK's parameters, so it is read back from
    // the main scene.
    manager->SetGravity(Vector3f(0, -3, 1));
    NxVec3 gravity;
    GetDynamicsScene()->getGravity(gravity);
    EXPECT_EQ(gravity.y, -3.0f);
    EXPECT_EQ(gravity.z, 1.0f);
}

TEST_F(RecordedPhysicsTest, LayerCollisionMatrixStaysSymmetricAndRefusesLayersOutside0To31)
{
    manager->IgnoreLayerCollision(3, 5, true);
    // Held by reference on purpose: the checks after the second call expect to see the manager's
    // current rows through it.
    const PhysicsManager::LayerMatrix& matrix = manager->GetLayerCollisionMatrix();
    // One call clears a bit in both rows: bit 5 of row 3 leaves 0xFFFFFFDF, and bit 3 of row 5
    // leaves 0xFFFFFFF7. That is why the query with the layers swapped gives the same answer.
    EXPECT_EQ(matrix[3], ~(1u << 5));
    EXPECT_EQ(matrix[5], ~(1u << 3));
    EXPECT_TRUE(manager->GetIgnoreLayerCollision(5, 3));
    EXPECT_FALSE(GetDynamicsScene()->getGroupCollisionFlag(3, 5));
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(3, 4));
    manager->IgnoreLayerCollision(5, 3, false);
    EXPECT_EQ(matrix[3], 0xFFFFFFFFu);
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(3, 5));
    // 32 is the first number past the last row, -1 the first below the range. The bad layer is
    // passed first to the setter and second to the getter, so both argument positions are covered.
    for (int bad : {32, -1, 1000})
    {
        LoggedMessages().clear();
        manager->IgnoreLayerCollision(bad, 0, true);
        EXPECT_TRUE(WasLogged("layer numbers must be between 0 and 32", kError)) << bad;
        // Cleared again so that the setter's error cannot satisfy the check on the getter.
        LoggedMessages().clear();
        EXPECT_FALSE(manager->GetIgnoreLayerCollision(0, bad));
        EXPECT_TRUE(WasLogged("layer numbers must be between 0 and 32", kError)) << bad;
    }
    // None of the refused calls may have touched a row.
    EXPECT_EQ(matrix, PhysicsManager::LayerMatrix(32, 0xFFFFFFFFu));
}

TEST_F(RecordedPhysicsTest, DepthListsTakeDepthsUpTo62AndPutDeeperBodiesLast)
{
    ListNode shallow, deep;
    manager->SetRigidbodyDepth(5, shallow);
    EXPECT_FALSE(manager->GetDepthList(5).empty());
    EXPECT_TRUE(LoggedMessages().empty());
    // 70 is past the deepest ordered level, so the body lands in the last list, 63, with a message
    // instead of being refused.
    manager->SetRigidbodyDepth(70, deep);
    EXPECT_TRUE(WasLogged("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"));
    EXPECT_FALSE(manager->GetDepthList(63).empty());
    // A body moves between lists.
    manager->SetRigidbodyDepth(63, shallow);
    // No removal call was made: setting a new depth takes the node out of its former list, so a
    // body is in one list at a time.
    EXPECT_TRUE(manager->GetDepthList(5).empty());
}

TEST_F(RecordedPhysicsTest, OldFilesLoadTheBounceThresholdAndKeepMissingKitSettings)
{
    NxPhysicsSDK* sdk = GetDynamicsSDK();
    // Set before the load because the old layout has no such field; a load that wrote a default
    // would lose the 0.3.
    manager->SetSleepVelocity(0.3f);
    OldPhysicsManager old;
    SafeReadFromOldLayout(old, *manager);
    // The value stored under the old field name reaches the kit through the same negation as the
    // setter: 3.5 becomes -3.5.
    EXPECT_EQ(sdk->getParameter(NX_BOUNCE_THRESHOLD), -3.5f);
    EXPECT_EQ(manager->GetBounceThreshold(), 3.5f);
    EXPECT_NEAR(manager->GetSleepVelocity(), 0.3, 1e-6);  // not in the file: the kit's value stays
    EXPECT_EQ(sdk->getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED), 0.25f);
    EXPECT_EQ(manager->GetMaxAngularVelocity(), 9.0f);
    // The stored 250 is clamped on load as well.
    EXPECT_EQ(manager->GetSolverIterationCount(), 100);
    EXPECT_FALSE(manager->GetRaycastsHitTriggers());
    EXPECT_EQ(manager->GetGravity().y, -20.0f);
    // A short stored matrix is brought to 32 rows, new rows colliding with everything.
    manager->AwakeFromLoad(kDidLoadFromDisk);
    const PhysicsManager::LayerMatrix& matrix = manager->GetLayerCollisionMatrix();
    ASSERT_EQ(matrix.size(), 32u);
    // Row 2 is the last one from the file, row 3 the first one added.
    EXPECT_EQ(matrix[2], 0xFFFFFFF0u);
    EXPECT_EQ(matrix[3], 0xFFFFFFFFu);
    // Row 3 is all ones, yet the pair 0 and 3 stays off, because row 0 came from the file with bit
    // 3 clear. Layers 3 and 4 both have new rows, so they collide.
    EXPECT_FALSE(GetDynamicsScene()->getGroupCollisionFlag(0, 3));
    EXPECT_TRUE(GetDynamicsScene()->getGroupCollisionFlag(3, 4));
}

TEST_F(RecordedPhysicsTest, RecreationWaitsForAnEmptySceneThenGivesMaterialsNewKitMaterialsInOrder)
{
    PhysicMaterial* first = MakeMaterial("first", 0.2f);
    PhysicMaterial* second = MakeMaterial("second", 0.3f);
    EXPECT_EQ(first->GetMaterialIndex(), 3u);
    EXPECT_EQ(second->GetMaterialIndex(), 4u);
    NxScene* before = GetDynamicsScene();
    NxScene* disabled = GetDisabledDynamicsScene();
    NxMaterial* kitFirst = first->GetKitMaterial();
    NxBoxShapeDesc box;
    box.dimensions = NxVec3(1, 1, 1);
    NxActorDesc actor;
    actor.shapes.push_back(&box);
    // A single actor is enough to make the scene count as in use.
    NxActor* body = before->createActor(actor);
    manager->PhysicsRecreateScene();
    // With the actor present the call changes nothing: same scene, same kit material.
    EXPECT_EQ(GetDynamicsScene(), before);
    EXPECT_EQ(first->GetKitMaterial(), kitFirst);
    before->releaseActor(*body);
    // Differs from the start-up value, so the check on the new scene shows that the manager's
    // setting was carried over.
    manager->SetGravity(Vector3f(0, -1, 0));
    manager->PhysicsRecreateScene();
    // From here on the old scene is gone, so the pointers taken from it, before and kitFirst, must
    // not be dereferenced.
    NxScene* after = GetDynamicsScene();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(GetDisabledDynamicsScene(), disabled);
    EXPECT_EQ(GetDynamicsSDK()->getNbScenes(), 2u);
    // The indices must survive, since shapes refer to materials by index. They do so only if the
    // materials are made again in their first order.
    EXPECT_EQ(first->GetMaterialIndex(), 3u);
    EXPECT_EQ(second->GetMaterialIndex(), 4u);
    ASSERT_NE(first->GetKitMaterial(), nullptr);
    EXPECT_EQ(&first->GetKitMaterial()->getScene(), after);
    EXPECT_EQ(after->getMaterialFromIndex(4)->getDynamicFriction(), 0.3f);
    NxVec3 gravity;
    after->getGravity(gravity);
    EXPECT_EQ(gravity.y, -1.0f);  // the manager's settings reach the new scene
    EXPECT_NE(after->getUserTriggerReport(), nullptr);
}

// Uses no fixture, because the start-up is meant to fail; the case therefore does its own clean-up
// at both ends.
TEST(PhysicsWithoutSDK, StartUpLogsAndContinuesAndEveryOperationIsSafe)
{
    PhysicsManager::CleanupPhysics();
    LoggedMessages().clear();
    NxSetKitFactory(NxGetRefusingKitFactory());
    PhysicsManager::InitializePhysics();
    EXPECT_TRUE(WasLogged("Couldn't load physics", 0x8011));
    // Not a repeat of the line above: this text ends in a space, and WasLogged compares whole
    // strings, so two separate messages are required.
    EXPECT_TRUE(WasLogged("Couldn't load physics ", 0x8011));
    EXPECT_EQ(GetDynamicsSDK(), nullptr);
    EXPECT_EQ(GetDynamicsScene(), nullptr);
    PhysicsManager* manager = CreateObjectFromCode<PhysicsManager>(kDefaultAwakeFromLoad);
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    manager->SetBounceThreshold(5.0f);
    manager->SetSolverIterationCount(50);
    // The 50 is not remembered. The count lives in the kit, so without one the getter falls back
    // to 6.
    EXPECT_EQ(manager->GetSolverIterationCount(), 6);
    EXPECT_EQ(manager->GetMinPenetrationForPenalty(), 1.0f);
    manager->SetGravity(Vector3f(0, -1, 0));
    manager->IgnoreLayerCollision(1, 2, true);
    // The layer matrix is the manager's own data, so unlike the kit settings it still changes.
    EXPECT_TRUE(manager->GetIgnoreLayerCollision(2, 1));
    manager->PhysicsRecreateScene();
    PhysicMaterial* material = CreateObjectFromCode<PhysicMaterial>(kDefaultAwakeFromLoad);
    material->SetBounciness(0.5f);
    EXPECT_EQ(material->GetKitMaterial(), nullptr);
    // All bits set is the index of a material that has no kit material.
    EXPECT_EQ(material->GetMaterialIndex(), 0xFFFFFFFFu);
    manager->SetDefaultMaterial(material);
    const PhysicsPerformanceStats stats = manager->GetPerformanceStats();
    EXPECT_EQ(stats.activeRigidbodies, 0);
    DestroySingleObject(material);
    // Destroying the default material must also drop the manager's cached pointer, which would
    // otherwise dangle.
    EXPECT_EQ(manager->GetCachedDefaultMaterial(), nullptr);
    DestroySingleObject(manager);
    PhysicsManager::CleanupPhysics();
}

TEST(PhysicsOutputStreamTest, DropsKitWarningsAndLogsErrorsAssertionsAndPrints)
{
    PhysicsOutputStream stream;
    LoggedMessages().clear();
    stream.reportError(NXE_DB_WARNING, "kit warning", "kit.cpp", 7);
    // Has to come before the next report: the log is not cleared in between.
    EXPECT_TRUE(LoggedMessages().empty());
    stream.reportError(NXE_INVALID_PARAMETER, "kit error", "kit.cpp", 8);
    EXPECT_TRUE(WasLogged("kit error", kError));
    // The answer tells the kit to carry on after a failed assertion; the text is only logged.
    EXPECT_EQ(stream.reportAssertViolation("kit assert", "kit.cpp", 9), NX_AR_CONTINUE);
    EXPECT_TRUE(WasLogged("kit assert", kAssert));
    stream.print("kit print");
    EXPECT_TRUE(WasLogged("kit print", kLog));
}

// Compares the physics label's byte count at three points: with the bodies alive, after their
// release, and after the scene is made again.
TEST_F(BulletPhysicsTest, ReleasingAThousandBodiesRestoresPhysicsMemory)
{
    const MemLabelId label(kMemPhysicsId);
    NxScene* scene = GetDynamicsScene();
    NxBoxShapeDesc box;
    box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
    NxBodyDesc body;
    body.mass = 1.0f;
    NxActorDesc desc;
    desc.body = &body;
    desc.shapes.push_back(&box);
    // One body made, stepped and released first, so Bullet's world arrays have their working size.
    scene->releaseActor(*scene->createActor(desc));
    const size_t before = GetMemoryManager().GetAllocatedMemory(label);
    std::vector<NxActor*> bodies;
    for (int i = 0; i < 1000; ++i)
    {
        // Rows of 30 at a spacing of 1.5. The dimensions are half sizes, so each box is 1 wide and
        // a gap of 0.5 keeps neighbours apart. Body 31 sits at (1.5, 1.5, 0).
        desc.globalPose.t = NxVec3(float(i % 30) * 1.5f, float(i / 30) * 1.5f, 0);
        bodies.push_back(scene->createActor(desc));
    }
    Step();
    const size_t peak = GetMemoryManager().GetAllocatedMemory(label);
    // At least 200 bytes a body, so the release check cannot pass merely because the bodies were
    // never counted under this label.
    EXPECT_GT(peak, before + 200000);
    for (NxActor* actor : bodies)
        scene->releaseActor(*actor);
    Step();
    // Bullet keeps the capacity of its world and pair arrays; the bodies' own blocks are returned.
    EXPECT_LT(GetMemoryManager().GetAllocatedMemory(label), before + (peak - before) / 3);
    // The empty scene can be replaced, which also gives back the capacity Bullet kept. Only 4096
    // bytes of slack remain, and scene is no longer valid after this call.
    manager->PhysicsRecreateScene();
    EXPECT_LE(GetMemoryManager().GetAllocatedMemory(label), before + 4096);
}

TEST_F(RecordedPhysicsTest, PerformanceStatsCountAwakeAndSleepingBodiesAndShapes)
{
    NxScene* scene = GetDynamicsScene();
    NxBoxShapeDesc box;
    box.dimensions = NxVec3(1, 1, 1);
    NxBodyDesc body;
    body.mass = 1.0f;
    NxActorDesc dynamic;
    dynamic.body = &body;
    dynamic.shapes.push_back(&box);
    // The same box is added twice, so each dynamic actor has two shapes. The collider counts are
    // of shapes: two dynamic actors give 4, with the sleeping one included.
    dynamic.shapes.push_back(&box);
    NxActorDesc fixed;
    fixed.shapes.push_back(&box);
    NxActor* awake = scene->createActor(dynamic);
    NxActor* asleep = scene->createActor(dynamic);
    NxActor* ground = scene->createActor(fixed);
    asleep->putToSleep();
    const PhysicsPerformanceStats stats = manager->GetPerformanceStats();
    EXPECT_EQ(stats.activeRigidbodies, 1);
    EXPECT_EQ(stats.sleepingRigidbodies, 1);
    EXPECT_EQ(stats.staticColliders, 1);
    EXPECT_EQ(stats.dynamicColliders, 4);
    // The actors overlap at the origin, but no step has run, so no contacts exist yet.
    EXPECT_EQ(stats.numberOfContacts, 0);
    for (NxActor* actor : {awake, asleep, ground})
        scene->releaseActor(*actor);
}
