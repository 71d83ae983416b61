// Terrain colliders over a TerrainData: the axis-aligned unscaled height field, rays onto a
// ramp with their terrain texture coordinates, the kit samples, height changes reaching the
// shape, tree capsules and their failures, the terrain data's destruction, and stored
// heightmaps that do not fit their resolution.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Platform/PhysX/NxHeightField.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Dynamics/BodyTestSupport.h"
#include "Tests/Dynamics/OldLayoutRead.h"

namespace TerrainColliderTests
{

namespace
{
// Passed as the ray length, so distance does not limit what a ray can hit.
const float kInf = std::numeric_limits<float>::infinity();

template<class Base>
class TerrainTestOf : public Base
{
protected:
    // Each case starts outside play (the process starts playing) and leaves the flag as it found it.
    void SetUp() override
    {
        // The base is set up first, then the log is cleared, so messages logged by the set-up do
        // not count in a test.
        Base::SetUp();
        LoggedMessages().clear();
        m_WasPlaying = IsWorldPlaying();
        SetWorldPlaying(false);
    }
    void TearDown() override
    {
        SetWorldPlaying(m_WasPlaying);
        // A test may have destroyed the terrain data itself. Keeping the ID and looking it up
        // avoids destroying it twice, which a stored pointer could not prevent. It goes before the
        // base tears down.
        if (Object::IDToPointer(terrainID) != nullptr)
            DestroySingleObject(Object::IDToPointer(terrainID));
        Base::TearDown();
    }
    // 33 x 33 samples over 32 x 8 x 32 world units; heights rise along x from 0 to 1: a ramp.
    TerrainData& Ramp()
    {
        TerrainData* data = CreateObjectFromCode<TerrainData>();
        terrainID = data->GetInstanceID();
        Heightmap& h = data->GetHeightmap();
        h.SetResolution(33);
        h.SetSize(Vector3f(32, 8, 32));
        std::vector<float> values(33 * 33);
        // Block values run along x fastest. The height depends on x alone and is x / 4 in world
        // units, since 8 units of rise are spread over 32 units of length.
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 33; ++x)
                values[size_t(y) * 33 + size_t(x)] = float(x) / 32.0f;
        h.SetHeights(0, 0, 33, 33, values.data(), false);
        return *data;
    }
    TerrainCollider& Terrain(Vorna::GameObject& go, TerrainData& data)
    {
        // The template keyword is needed because Add is a member template of a base that depends
        // on a template parameter.
        return this->template Add<TerrainCollider>(go, [&](TerrainCollider& c) { c.SetTerrainData(&data); });
    }
    int terrainID = 0;
    bool m_WasPlaying = true;
};

using TerrainColliderTest = TerrainTestOf<RecordedBodyTest>;
using BulletTerrainColliderTest = TerrainTestOf<BulletBodyTest>;
}  // namespace

TEST_F(TerrainColliderTest, ARotatedScaledTerrainGetsAnAxisAlignedUnscaledField)
{
    TerrainData& data = Ramp();
    Vorna::GameObject& go = Make("Terrain", Vector3f(5, 1, -3));
    // This quaternion is a turn of 0.7 radians about y. Together with the uneven scale below it
    // would show in the field's pose and scales if either one were passed on.
    TransformOf(go).SetLocalRotation(Quaternionf(0, std::sin(0.35f), 0, std::cos(0.35f)));
    TransformOf(go).SetLocalScale(Vector3f(2, 3, 4));
    TerrainCollider& c = Terrain(go, data);
    NxShape* shape = c.GetShapeIfExists();
    ASSERT_NE(nullptr, shape);
    NxHeightFieldShape* field = shape->isHeightField();
    ASSERT_NE(nullptr, field);
    // The spacing is 32 units over 32 cells, so 1 in both directions. The transform's scales of 2
    // and 4 must not appear in it.
    EXPECT_EQ(1.0f, field->getRowScale());
    EXPECT_EQ(1.0f, field->getColumnScale());
    // One sample step is the terrain's height of 8 divided by 32766, without the transform's y
    // scale of 3. The bits are compared, so no rounding difference is accepted.
    EXPECT_EQ(BitsOf(8.0f / 32766.0f), BitsOf(field->getHeightScale()));
    // The rotation is compared exactly, because the identity must be set as such and not result
    // from undoing the turn. The position may differ by rounding.
    auto expectAxisAligned = [&](const Vector3f& position) {
        const NxMat34 pose = shape->getGlobalPose();
        EXPECT_EQ(0.0f, pose.q.x);
        EXPECT_EQ(0.0f, pose.q.y);
        EXPECT_EQ(0.0f, pose.q.z);
        EXPECT_EQ(1.0f, pose.q.w);
        EXPECT_NEAR(position.x, pose.t.x, 1e-5f);
        EXPECT_NEAR(position.y, pose.t.y, 1e-5f);
        EXPECT_NEAR(position.z, pose.t.z, 1e-5f);
    };
    expectAxisAligned(Vector3f(5, 1, -3));
    NxHeightFieldShapeDesc desc;
    field->saveToDesc(desc);
    EXPECT_EQ(1u, desc.holeMaterial);
    EXPECT_EQ(NxU32(NX_MESH_SMOOTH_SPHERE_COLLISIONS), desc.meshFlags);
    // Moving and turning the terrain moves the field and never turns it.
    TransformOf(go).SetLocalRotation(Quaternionf(std::sin(0.15f), 0, 0, std::cos(0.15f)));
    // Together with the new rotation, 0.3 radians about x, this is a second turn on another axis;
    // the pose must follow the position only.
    TransformOf(go).SetPosition(Vector3f(7, 2, 0));
    expectAxisAligned(Vector3f(7, 2, 0));
    // The same shape is still there, so a move updates its pose and does not build a new one.
    EXPECT_EQ(shape, c.GetShapeIfExists());
}

TEST_F(TerrainColliderTest, RaysMeetTheRampAndGiveTerrainTextureCoordinates)
{
    TerrainData& data = Ramp();
    Vorna::GameObject& go = Make("Terrain", Vector3f(5, 1, -3));
    TerrainCollider& c = Terrain(go, data);
    // Offsets from the terrain's corner, which sits at (5, 1, -3). Two of them lie in border cells
    // and the last falls exactly on a sample.
    const struct { float x, z; } points[] = { { 10.3f, 7.6f }, { 0.2f, 31.9f }, { 31.5f, 0.5f }, { 16, 16 } };
    for (const auto& p : points)
    {
        RaycastHit hit;
        ASSERT_TRUE(manager->Raycast(Ray(Vector3f(5 + p.x, 50, -3 + p.z), Vector3f(0, -1, 0)), kInf, hit, -1));
        // At x = 10.3 the ramp is at 1 + 2.575 = 3.575, so the ray from y = 50 travels 46.425.
        const float height = 1 + 8 * p.x / 32;
        EXPECT_NEAR(height, hit.point.y, 1e-3f) << p.x;
        EXPECT_NEAR(50 - height, hit.distance, 1e-3f);
        EXPECT_EQ(&c, hit.collider);
        const Vector2f uv = RaycastHit::CalculateRaycastTexCoord(hit.collider, hit.barycentricCoordinate, hit.point,
                                                                 hit.faceID, 0);
        // The coordinates are the hit position relative to the terrain divided by its size, so the
        // terrain's own offset must have been taken off first.
        EXPECT_NEAR(p.x / 32, uv.x, 1e-5f);
        EXPECT_NEAR(p.z / 32, uv.y, 1e-5f);
    }
    // The inverse size is kept from the creation: 1 / 32 across, 1 / 8 up.
    EXPECT_FLOAT_EQ(1.0f / 32, c.GetCachedInvSize().x);
    EXPECT_FLOAT_EQ(1.0f / 8, c.GetCachedInvSize().y);
}

TEST_F(TerrainColliderTest, KitSamplesCarryTheMaterialAndHeightChangesReachTheShape)
{
    TerrainData& data = Ramp();
    PhysicMaterial* material = MakeMaterial("Grass", 0.3f);
    data.GetHeightmap().SetDefaultPhysicMaterial(material);
    // A kit sample has room for only the low 7 bits of a material index. The remaining bits travel
    // in the shape description and are checked further down as materialIndexHighBits.
    const UInt32 m = material->GetMaterialIndex() & 0x7F;
    const float half = 0.5f;
    data.GetHeightmap().SetHeights(4, 9, 1, 1, &half, false);
    // From the lowest bit up, the packed sample holds the height in 16 bits, the first triangle's
    // material in 7, one flag bit, and the second triangle's material from bit 24. Shifts bind
    // tighter than the bitwise or, so no brackets are needed.
    EXPECT_EQ(16383u | m << 16 | 1u << 23 | m << 24, data.GetHeightmap().GetKitSample(4, 9));

    Vorna::GameObject& go = Make("Terrain");
    TerrainCollider& c = Terrain(go, data);
    // The pointer is kept for the rest of the test. The later height write has to change this same
    // field, or the sample read through it would be stale.
    NxHeightField* field = data.GetHeightmap().GetNxHeightField();
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(data.GetHeightmap().GetKitSample(4, 9), field->getSample(4, 9));
    NxHeightFieldShapeDesc desc;
    c.GetShapeIfExists()->isHeightField()->saveToDesc(desc);
    EXPECT_EQ(material->GetMaterialIndex() >> 7, desc.materialIndexHighBits);
    // Never the terrain's own material: a terrain of that material would be one hole.
    EXPECT_NE(material->GetMaterialIndex(), desc.holeMaterial);
    RaycastHit hit;
    ASSERT_TRUE(manager->Raycast(Ray(Vector3f(20, 50, 20), Vector3f(0, -1, 0)), kInf, hit, -1));
    // At x = 20 the ramp is 8 * 20 / 32 = 5 units high. This is the height before the block below
    // is written.
    EXPECT_NEAR(5.0f, hit.point.y, 1e-3f);

    // A flat block written later reaches the kit field and the re-made shape.
    std::vector<float> flat(9 * 9, 0.25f);
    // Empties the record, so that the search below cannot match a call made while the field was
    // built.
    NxClearRecordedCalls();
    ASSERT_TRUE(data.GetHeightmap().SetHeights(16, 16, 9, 9, flat.data(), false));
    // Sample (20, 20) lies inside the block that covers 16 to 24 on both axes. The height 0.25
    // becomes 8192, and the material bits must survive the change.
    EXPECT_EQ(8192u | m << 16 | 1u << 23 | m << 24, field->getSample(20, 20));
    bool modified = false;
    // Only the changed block may be sent. Its stride is 9 samples of 4 bytes, which makes 36.
    for (const KitString& line : *NxGetRecordedCalls())
        modified = modified || std::string(line.c_str()) == "NxHeightField::modifySamples(16, 16, 9, 9, stride 36)";
    EXPECT_TRUE(modified);
    ASSERT_TRUE(manager->Raycast(Ray(Vector3f(20, 50, 20), Vector3f(0, -1, 0)), kInf, hit, -1));
    // The block's 0.25 of 8 units is 2, so the ray has to reach the new height and not the ramp's
    // 5.
    EXPECT_NEAR(2.0f, hit.point.y, 1e-3f);
    EXPECT_EQ(&c, hit.collider);
}

TEST_F(TerrainColliderTest, TreesGetCapsulesWhileTheWorldPlays)
{
    TerrainData& data = Ramp();
    Vorna::GameObject& small = Make("SmallTree", Vector3f(), nullptr, false);
    // The prefab's layer must come out as the collision group of the tree's shape.
    small.SetLayer(9);
    Add<CapsuleCollider>(small, [](CapsuleCollider& capsule) {
        capsule.SetRadius(0.5f);
        capsule.SetHeight(1.0f);
    });
    Vorna::GameObject& tall = Make("TallTree", Vector3f(), nullptr, false);
    Add<CapsuleCollider>(tall, [](CapsuleCollider& capsule) {
        capsule.SetRadius(0.25f);
        capsule.SetHeight(4.0f);
        capsule.SetCenter(Vector3f(0.5f, 1, 0));
    });
    Vorna::GameObject& bare = Make("Bush", Vector3f(), nullptr, false);
    TerrainData::TreePrototypes prototypes(3);
    prototypes[0].prefab = &small;
    prototypes[1].prefab = &tall;
    prototypes[2].prefab = &bare;
    data.SetTreePrototypes(prototypes);
    TerrainData::TreeInstances trees(5);
    // Tree positions are fractions of the terrain's size: 0.5 of 32 units is 16 units from the
    // corner.
    trees[0].position = Vector3f(0.5f, 0, 0.5f);
    trees[1].position = Vector3f(0.25f, 0.5f, 0.75f);
    trees[1].widthScale = 2;
    trees[1].heightScale = 3;
    trees[1].index = 1;
    // With three prototypes the valid indices are 0 to 2, so 7 is too high and the -1 of the next
    // tree too low. Each must be reported and skipped without stopping the trees around it.
    trees[2].index = 7;
    trees[3].index = -1;
    trees[4].index = 2;  // a prefab without a capsule
    data.SetTreeInstances(trees);

    Vorna::GameObject& go = Make("Terrain", Vector3f(5, 1, -3));
    TerrainCollider& c = Terrain(go, data);
    EXPECT_TRUE(c.GetTreeShapes().empty()) << "no trees outside play";

    SetWorldPlaying(true);
    LoggedMessages().clear();
    // The collider was built outside play and has no trees, so the test builds it again after
    // switching the flag.
    c.Create(nullptr);
    int missing = 0;
    for (const LoggedMessage& m : LoggedMessages())
        missing += m.text == "Prototype for tree missing." ? 1 : 0;
    // The tree whose prefab has no capsule adds no message here; it is passed over without this
    // one.
    EXPECT_EQ(2, missing) << "one per bad instance, a negative index among them";
    // Five instances leave two shapes, in the order of their instances.
    ASSERT_EQ(2u, c.GetTreeShapes().size());
    NxCapsuleShape* first = c.GetTreeShapes()[0]->isCapsule();
    NxCapsuleShape* second = c.GetTreeShapes()[1]->isCapsule();
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // Radius 0.5 and height 1: the height less both caps is clamped.
    EXPECT_EQ(0.5f, first->getRadius());
    // The kit's height leaves out the two round caps: 1 - 2 * 0.5 = 0, which is raised to a tiny
    // positive length.
    EXPECT_EQ(0.00001f, first->getHeight());
    EXPECT_EQ(9u, first->getGroup());
    // The shape points back to the terrain collider and not to the capsule of the prefab.
    EXPECT_EQ(&c, first->userData);
    const NxVec3 p0 = first->getGlobalPose().t;
    EXPECT_NEAR(5 + 16, p0.x, 1e-5f);
    EXPECT_NEAR(1, p0.y, 1e-5f);
    EXPECT_NEAR(-3 + 16, p0.z, 1e-5f);
    // Width 2, height 3: radius 0.5, height 12 - 1; the centre scales by (2, 3, 2).
    EXPECT_EQ(0.5f, second->getRadius());
    // The scaled radius is 0.25 * 2 = 0.5 and the full height 4 * 3 = 12. Taking off two caps of
    // 0.5 leaves 11.
    EXPECT_EQ(11.0f, second->getHeight());
    const NxVec3 p1 = second->getGlobalPose().t;
    // Terrain corner, plus 0.25 * 32 for the tree's place, plus the capsule centre 0.5 * 2, gives
    // 14. Along y it is 1 + 0.5 * 8 + 1 * 3 = 8.
    EXPECT_NEAR(5 + 8 + 1, p1.x, 1e-5f);
    EXPECT_NEAR(1 + 4 + 3, p1.y, 1e-5f);
    EXPECT_NEAR(-3 + 24, p1.z, 1e-5f);

    // A tree the scene refuses (a position that is not finite): none are kept.
    trees[4].index = 0;
    // The first two trees stay valid, so the test shows that one refused tree also removes those
    // created with it.
    trees[4].position.x = std::numeric_limits<float>::quiet_NaN();
    data.SetTreeInstances(trees);
    // The count still includes the two trees of the earlier build, each with an actor of its own.
    // After the failed build both are gone and the terrain's actor is there, hence two fewer.
    const NxU32 actorsBefore = GetDynamicsScene()->getNbActors();
    c.Create(nullptr);
    EXPECT_TRUE(WasLogged("Could not create tree colliders. Maybe there are more Trees then PhysX can handle?"));
    EXPECT_TRUE(c.GetTreeShapes().empty());
    EXPECT_NE(nullptr, c.GetShapeIfExists()) << "the terrain itself stays";
    EXPECT_EQ(actorsBefore - 2, GetDynamicsScene()->getNbActors());
}

TEST_F(TerrainColliderTest, TheTerrainDataGoingReleasesTheShapes)
{
    TerrainData& data = Ramp();
    Vorna::GameObject& go = Make("Terrain");
    TerrainCollider& c = Terrain(go, data);
    // Registers the game object as a user of the data, so that UpdateUsers reaches its collider.
    data.AddUser(&go);
    ASSERT_NE(nullptr, c.GetShapeIfExists());
    // The destroyed flag is combined with another one here, and the collider does not treat that
    // as destruction.
    data.UpdateUsers(kTerrainHeightsChanged | kTerrainDataDestroyed);
    EXPECT_NE(nullptr, c.GetShapeIfExists()) << "only flags of exactly 256 release";
    data.UpdateUsers(kTerrainDataDestroyed);
    EXPECT_EQ(nullptr, c.GetShapeIfExists());
    // Destroying the data tells the users and leaves no shape on a released field.
    c.Create(nullptr);
    ASSERT_NE(nullptr, c.GetShapeIfExists());
    const NxU32 actors = GetDynamicsScene()->getNbActors();
    // From here on the reference data is dangling and must not be used. The clean-up in TearDown
    // finds no object under the stored ID and skips it.
    DestroySingleObject(&data);
    EXPECT_EQ(nullptr, c.GetShapeIfExists());
    EXPECT_EQ(actors - 1, GetDynamicsScene()->getNbActors());
    // The shape has to be released before the height field it uses. Both must be gone, the field
    // from the kit as well.
    EXPECT_EQ(0u, GetDynamicsSDK()->getNbHeightFields());
    c.Create(nullptr);
    EXPECT_EQ(nullptr, c.GetShapeIfExists()) << "no terrain data, no shape";
}

namespace
{
// A stored heightmap whose sample array is shorter than its 33 x 33 resolution.
struct StoredHeightmap
{
    // Ten samples stand against the 33 * 33 = 1089 that the stored width and height call for.
    std::vector<SInt16> m_Heights = std::vector<SInt16>(10, 5);
    // These two tables do fit: 33 samples give 4 + 1 patches, so 5 errors and 10 bounds. The
    // samples are the only part that is wrong by default.
    std::vector<float> m_PrecomputedError = std::vector<float>(5, 0.0f);
    std::vector<float> m_MinMaxPatchHeights = std::vector<float>(10, 0.0f);
    PPtr<PhysicMaterial> m_DefaultPhysicMaterial;
    int m_Width = 33, m_Height = 33, m_Levels = 1;
    Vector3f m_Scale = Vector3f(1, 1, 1);
    static const char* GetTypeString() { return "Heightmap"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Heights, "m_Heights");
        // The samples are 2 bytes each, so an odd number of them, such as 1089, would leave the
        // following data unaligned.
        transfer.Align();
        transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
        transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
        transfer.Transfer(m_DefaultPhysicMaterial, "m_DefaultPhysicMaterial");
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_Levels, "m_Levels");
        transfer.Transfer(m_Scale, "m_Scale");
    }
};

struct StoredTerrainData
{
    // The heightmap is the only member stored, so the read has to cope with a layout that lacks
    // everything else in the terrain data.
    StoredHeightmap m_Heightmap;
    static const char* GetTypeString() { return "TerrainData"; }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(m_Heightmap, "m_Heightmap"); }
};
}  // namespace

TEST_F(TerrainColliderTest, AStoredHeightmapThatDoesNotFitItsResolutionBuildsNoField)
{
    TerrainData* data = CreateObjectFromCode<TerrainData>();
    terrainID = data->GetInstanceID();
    StoredTerrainData stored;
    SafeReadFromOldLayout(stored, *data);
    // The sizes are checked when the object awakes, so reading alone is not enough to get the
    // message.
    data->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(WasLogged("The heightmap's arrays do not fit its resolution; no height field is built from them."));
    Vorna::GameObject& go = Make("Terrain");
    TerrainCollider& c = Terrain(go, *data);
    // A collider over such data stays without a shape, and no field is left behind in the kit.
    EXPECT_EQ(nullptr, c.GetShapeIfExists());
    EXPECT_EQ(0u, GetDynamicsSDK()->getNbHeightFields());
    // The same layout with fitting arrays loads and collides.
    stored.m_Heightmap.m_Heights.assign(33 * 33, 100);
    stored.m_Heightmap.m_PrecomputedError.assign(5, 0.0f);
    // The second read goes into the same object, which has to recover from its earlier refusal.
    SafeReadFromOldLayout(stored, *data);
    data->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(33, data->GetHeightmap().GetWidth());
    // The collider already exists and has no shape, so it is created again now that a field can be
    // built.
    c.Create(nullptr);
    EXPECT_NE(nullptr, c.GetShapeIfExists());
}

// Damaged or missing patch tables beside heights that fit: the tables are rebuilt from the
// heights (once, whether a collider or the terrain data awakes first) and the terrain keeps
// its shape and its field.
TEST_F(TerrainColliderTest, AStoredHeightmapWhosePatchTablesDoNotFitRebuildsThemFromItsHeights)
{
    struct Case
    {
        // The fitting sizes are 5 and 10. Each case has at least one table of the wrong length:
        // one empty, the other empty, both empty, and both filled with a wrong count.
        size_t errors, minMax;
    } cases[] = { { 5, 0 }, { 0, 10 }, { 0, 0 }, { 7, 3 } };
    const float kLow = 100.0f / 32766.0f, kHigh = 3000.0f / 32766.0f;
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.errors << " errors, " << k.minMax << " bounds");
        LoggedMessages().clear();
        TerrainData* data = CreateObjectFromCode<TerrainData>();
        terrainID = data->GetInstanceID();
        StoredTerrainData stored;
        stored.m_Heightmap.m_Heights.assign(33 * 33, 100);
        // Both coordinates of the raised sample are odd, so a grid of every second sample never
        // touches it.
        stored.m_Heightmap.m_Heights[5 * 33 + 7] = 3000;  // sample (5, 7), inside level-0 patch (0, 0)
        stored.m_Heightmap.m_PrecomputedError.assign(k.errors, 0.0f);
        stored.m_Heightmap.m_MinMaxPatchHeights.assign(k.minMax, 0.0f);
        SafeReadFromOldLayout(stored, *data);
        // As a scene file may order them: the collider awakes before its terrain data.
        Vorna::GameObject& go = Make("Terrain");
        TerrainCollider& c = Terrain(go, *data);
        // The heights fit, so the collider must get its shape even though the terrain data has not
        // awoken yet.
        c.Create(nullptr);
        EXPECT_NE(nullptr, c.GetShapeIfExists());
        data->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_NE(nullptr, c.GetShapeIfExists());
        // The message must appear exactly once over both steps. The second one has to find the
        // tables already rebuilt and leave them alone.
        EXPECT_EQ(1, std::count_if(LoggedMessages().begin(), LoggedMessages().end(), [](const LoggedMessage& m) {
                      return m.text == "The heightmap's patch tables do not fit its resolution; they are recomputed "
                                       "from its heights.";
                  }));
        EXPECT_FALSE(WasLogged("The heightmap's arrays do not fit its resolution; no height field is built from them."));
        const Heightmap& h = data->GetHeightmap();
        ASSERT_EQ(33, h.GetWidth());
        ASSERT_EQ(5u, h.GetPrecomputedErrors().size());
        ASSERT_EQ(10u, h.GetMinMaxPatchHeights().size());
        // Level-0 patches 0 (with the raised sample) and 3, then the root at index 4, whose grid of
        // every second sample misses the raised one.
        const std::vector<float> bounds(h.GetMinMaxPatchHeights().begin(), h.GetMinMaxPatchHeights().end());
        // The bounds of patch n are entries 2n and 2n + 1: 0 and 1 belong to patch 0, 6 and 7 to
        // patch 3, 8 and 9 to the root.
        EXPECT_FLOAT_EQ(kLow, bounds[0]);
        EXPECT_FLOAT_EQ(kHigh, bounds[1]);
        EXPECT_FLOAT_EQ(kLow, bounds[6]);
        EXPECT_FLOAT_EQ(kLow, bounds[7]);
        EXPECT_FLOAT_EQ(kLow, bounds[8]);
        EXPECT_FLOAT_EQ(kLow, bounds[9]);
        EXPECT_EQ(0.0f, h.GetPatchError(0, 0, 0));
        // The root interpolates 100 at the raised sample, which is 3000. With the stored scale of
        // 1 the error is 2900 / 32766, about 0.089.
        EXPECT_GT(h.GetPatchError(0, 0, 1), 0.0f) << "the root's coarser grid skips the raised odd sample";
        // Each case creates its own data, so it is destroyed here, and the ID is reset so that
        // TearDown has nothing left to destroy.
        DestroySingleObject(data);
        terrainID = 0;
    }
}

TEST_F(BulletTerrainColliderTest, ABallRestsOnTheTerrain)
{
    TerrainData& data = Ramp();
    // Flatten a middle block to 0.25 (2 world units up).
    std::vector<float> flat(17 * 17, 0.25f);
    // The block covers samples 8 to 24. With the terrain's corner at -16 that is -8 to 8 in the
    // world, so the ball at the origin drops onto the middle of the flat part and does not roll
    // down the ramp.
    data.GetHeightmap().SetHeights(8, 8, 17, 17, flat.data(), false);
    Vorna::GameObject& terrain = Make("Terrain", Vector3f(-16, 0, -16));
    Terrain(terrain, data);
    Vorna::GameObject& ball = Make("Ball", Vector3f(0, 5, 0));
    Add<SphereCollider>(ball, [](SphereCollider& s) { s.SetRadius(0.5f); });
    Add<Rigidbody>(ball);
    for (int i = 0; i < 150; ++i)
        FixedStep();
    // The ball's centre rests one radius above the surface: 2 + 0.5. A ball that fell through
    // would be far below this after 150 steps.
    EXPECT_NEAR(2.5f, TransformOf(ball).GetPosition().y, 0.02f);
}
}  // namespace TerrainColliderTests
