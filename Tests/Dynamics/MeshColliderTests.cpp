// Mesh colliders over a cooked ground quad: shared and private kit meshes, mirrored scales,
// rebuilds on the flags and the mesh, the mesh's deletion, queries with face indices, and a
// ball resting on the cooked ground.
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Platform/PhysX/NxTriangleMesh.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Profiler/Profiler.h"
#include "Tests/Dynamics/BodyTestSupport.h"

namespace
{
// Used as the length of the unbounded rays and sweeps, so a miss there cannot come from a range
// that is too short.
const float kInf = std::numeric_limits<float>::infinity();

// A 10 x 10 quad at y = 0 of two triangles with upward normals.
Mesh* MakeGroundMesh()
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    const Vector3f positions[4] = { Vector3f(-5, 0, -5), Vector3f(-5, 0, 5), Vector3f(5, 0, 5), Vector3f(5, 0, -5) };
    // The corner order fixes both the normals and the face data. For triangle 0 the edges from
    // corner 0 are (0, 0, 10) and (10, 0, 10), whose cross product is (0, 100, 0), so it faces up.
    // Face 1 is corners 0, 2, 3, and the barycentric and texture coordinate tests depend on that
    // order.
    const UInt32 indices[6] = { 0, 1, 2, 0, 2, 3 };
    mesh->SetVertices(positions, 4);
    mesh->SetIndices(indices, 6, 0, kTopologyTriangles);
    return mesh;
}

// The base class chooses the kit, so the same helpers serve the recorded tests and the simulated
// one. Since Base is a template parameter, its members have to be reached through this->.
template<class Base>
class MeshColliderTestOf : public Base
{
protected:
    void TearDown() override
    {
        // The base is torn down first, so the mesh outlives whatever the base still has to clean
        // up.
        Base::TearDown();
        // A test may have destroyed the mesh itself. The lookup goes by the stored ID, so a stale
        // pointer is not followed to find that out.
        if (mesh != nullptr && Object::IDToPointer(meshID) != nullptr)
            DestroySingleObject(mesh);
    }
    MeshCollider& Ground(const char* name, const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        // The mesh is made on the first call only. Later calls reuse it, which is what lets the
        // tests check sharing between colliders.
        if (mesh == nullptr)
        {
            mesh = MakeGroundMesh();
            meshID = mesh->GetInstanceID();
        }
        Vorna::GameObject& go = this->Make(name, position);
        // The scale is set before the collider is added, so its first cooking already uses it and
        // no rebuild for a scale change is counted.
        this->TransformOf(go).SetLocalScale(scale);
        return this->template Add<MeshCollider>(go, [&](MeshCollider& c) { c.SetSharedMesh(mesh); });
    }
    static NxU32 TriangleMeshes() { return GetDynamicsSDK()->getNbTriangleMeshes(); }
    static NxU32 ConvexMeshes() { return GetDynamicsSDK()->getNbConvexMeshes(); }
    // Counts the recorded lines that begin with the actor creation call since the last
    // NxClearRecordedCalls. A rebuilt collider without a body shows up as one such call, so this
    // stands for the number of rebuilds.
    static int ShapeCreations()
    {
        int count = 0;
        for (const KitString& line : *NxGetRecordedCalls())
            count += std::string(line.c_str()).find("NxScene::createActor") == 0 ? 1 : 0;
        return count;
    }
    Mesh* mesh = nullptr;
    int meshID = 0;
};

using MeshColliderTest = MeshColliderTestOf<RecordedBodyTest>;
using BulletMeshColliderTest = MeshColliderTestOf<BulletBodyTest>;
}  // namespace

TEST_F(MeshColliderTest, UnscaledCollidersShareTheMeshesKitMeshAndScaledOnesCookTheirOwn)
{
    MeshCollider& a = Ground("A", Vector3f(0, 0, 0));
    MeshCollider& b = Ground("B", Vector3f(0, 5, 0));
    ASSERT_NE(nullptr, a.GetShapeIfExists());
    ASSERT_NE(nullptr, b.GetShapeIfExists());
    EXPECT_TRUE(a.UsesSharedKitMesh());
    // Equal pointers prove sharing; two separately cooked copies of the same quad would differ
    // here.
    EXPECT_EQ(a.GetShapeIfExists()->m_MeshData, b.GetShapeIfExists()->m_MeshData);
    EXPECT_EQ(a.GetShapeIfExists()->m_MeshData, mesh->GetCollisionMeshData().GetTriangleMesh());
    EXPECT_EQ(1u, TriangleMeshes());
    DestroyHierarchy(&a.GetGameObject());
    EXPECT_EQ(1u, TriangleMeshes());  // the shared one stays with the mesh
    ASSERT_NE(nullptr, b.GetShapeIfExists());

    MeshCollider& scaled = Ground("Scaled", Vector3f(0, 10, 0), Vector3f(2, 2, 2));
    ASSERT_NE(nullptr, scaled.GetShapeIfExists());
    EXPECT_FALSE(scaled.UsesSharedKitMesh());
    // One kit mesh belongs to the shared mesh and one to the scaled collider.
    EXPECT_EQ(2u, TriangleMeshes());
    NxBounds3 bounds;
    scaled.GetShapeIfExists()->getWorldBounds(bounds);
    // The quad reaches 5 units from its centre, so a scale of 2 puts its edges at -10 and 10.
    EXPECT_FLOAT_EQ(-10.0f, bounds.min.x);  // the scale is baked into the vertices
    EXPECT_FLOAT_EQ(10.0f, bounds.max.z);
    scaled.Cleanup();
    EXPECT_EQ(nullptr, scaled.GetShapeIfExists());
    EXPECT_EQ(1u, TriangleMeshes());  // released with its shape
}

TEST_F(MeshColliderTest, AMirroredScaleFlipsTheCookedNormalsBack)
{
    MeshCollider& mirrored = Ground("Mirrored", Vector3f(0, 0, 0), Vector3f(-1, 1, 1));
    ASSERT_NE(nullptr, mirrored.GetShapeIfExists());
    NxTriangleMeshDesc desc;
    static_cast<NxTriangleMesh*>(mirrored.GetShapeIfExists()->m_MeshData)->saveToDesc(desc);
    EXPECT_NE(0u, desc.flags & NX_MF_FLIPNORMALS);
    // Mirroring reverses the winding; the flag turns the faces up again.
    RaycastHit hit;
    // Mirroring x maps the quad onto the same square, so the ray still hits at (1, 0, -2). By
    // winding alone the normal would be -1 in y; the check for +1 shows that the flag reaches
    // queries too.
    ASSERT_TRUE(manager->Raycast(Ray(Vector3f(1, 3, -2), Vector3f(0, -1, 0)), kInf, hit, -1));
    EXPECT_NEAR(1.0f, hit.normal.y, 1e-5f);
    EXPECT_EQ(&mirrored, hit.collider);
}

TEST_F(MeshColliderTest, FlagAndMeshChangesRebuildOnceAndADeletedMeshTakesTheShape)
{
    MeshCollider& c = Ground("Ground", Vector3f(0, 0, 0));
    ASSERT_NE(nullptr, c.GetShapeIfExists());
    // Drops the creation made by Ground, so the counts below start from zero.
    NxClearRecordedCalls();
    c.SetSharedMesh(mesh);  // already in use: nothing
    EXPECT_EQ(0, ShapeCreations());
    c.SetConvex(true);
    EXPECT_EQ(1, ShapeCreations());
    ASSERT_NE(nullptr, c.GetShapeIfExists());
    // isConvexMesh returns the convex shape or null, so it serves as both a type test and a cast.
    EXPECT_NE(nullptr, c.GetShapeIfExists()->isConvexMesh());
    EXPECT_EQ(1u, ConvexMeshes());
    c.SetSmoothSphereCollisions(true);
    // The count is cumulative: one rebuild for the convex flag and one more for the smooth sphere
    // flag.
    EXPECT_EQ(2, ShapeCreations());
    NxConvexShapeDesc desc;
    c.GetShapeIfExists()->isConvexMesh()->saveToDesc(desc);
    EXPECT_EQ(NxU32(NX_MESH_SMOOTH_SPHERE_COLLISIONS), desc.meshFlags);

    DestroySingleObject(mesh);
    // Cleared so that TearDown skips the mesh destroyed here.
    mesh = nullptr;
    EXPECT_EQ(nullptr, c.GetShapeIfExists());
    EXPECT_EQ(0u, ConvexMeshes());
}

TEST_F(MeshColliderTest, RaysReportTheMeshesFaceAndBarycentricCoordinates)
{
    MeshCollider& c = Ground("Ground", Vector3f(0, 1, 0));
    RaycastHit hit;
    // (1, -2) lies in the second triangle (0, 2, 3) with weights u = v = 0.3 of its corners 2 and 3.
    ASSERT_TRUE(manager->Raycast(Ray(Vector3f(1, 4, -2), Vector3f(0, -1, 0)), kInf, hit, -1));
    EXPECT_EQ(&c, hit.collider);
    // From corner 0 at (-5, -5) the point lies (6, 3) away, which is 0.3 * (10, 10) + 0.3 * (10,
    // 0), the edges to corners 2 and 3. The face index counts from zero, so the second triangle is
    // 1.
    EXPECT_EQ(1u, hit.faceID);
    EXPECT_NEAR(3.0f, hit.distance, 1e-5f);
    EXPECT_NEAR(0.3f, hit.barycentricCoordinate.x, 1e-5f);
    EXPECT_NEAR(0.3f, hit.barycentricCoordinate.y, 1e-5f);
    // The ground is at y 1. A centre at 1.5 is 0.5 away, inside the radius of 0.6; a centre at 1.7
    // is 0.7 away and misses.
    EXPECT_EQ(1u, manager->OverlapSphere(Vector3f(0, 1.5f, 0), 0.6f, -1).size());
    EXPECT_TRUE(manager->OverlapSphere(Vector3f(0, 1.7f, 0), 0.6f, -1).empty());
}

TEST_F(BulletMeshColliderTest, ABallRestsOnTheCookedGroundAtItsRadius)
{
    Ground("Ground", Vector3f(0, 0, 0));
    Vorna::GameObject& ball = Make("Ball", Vector3f(1, 2, 1));
    Add<SphereCollider>(ball, [](SphereCollider& s) { s.SetRadius(0.5f); });
    Add<Rigidbody>(ball);
    // The ball's centre has to drop from 2 to 0.5 and settle, so the loop must run long enough for
    // both.
    for (int i = 0; i < 150; ++i)
        FixedStep();
    EXPECT_NEAR(0.5f, TransformOf(ball).GetPosition().y, 0.02f);
}

TEST_F(MeshColliderTest, HitTextureCoordinatesInterpolateTheMeshesChannels)
{
    MeshCollider& c = Ground("Ground", Vector3f(0, 0, 0));
    // The first channel maps x, z in -5..5 to 0..1; the second is twice the first.
    const Vector2f first[4] = { Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0) };
    const Vector2f second[4] = { Vector2f(0, 0), Vector2f(0, 2), Vector2f(2, 2), Vector2f(2, 0) };
    mesh->SetUv(0, first, 4);
    RaycastHit hit;
    ASSERT_TRUE(manager->Raycast(Ray(Vector3f(1, 3, -2), Vector3f(0, -1, 0)), kInf, hit, -1));
    struct Case { Collider* collider; UInt32 face; int channel; Vector2f expected; };
    BoxCollider& box = Add<BoxCollider>(Make("Box", Vector3f(0, 20, 0)));
    // Run before the second channel is set, because the case for channel 1 checks the fallback to
    // the first. With weights 0.4, 0.3 and 0.3 for corners 0, 2 and 3, the first channel gives 0.3
    // * (1, 1) + 0.3 * (1, 0) = (0.6, 0.3). A face out of range, a collider without a mesh and a
    // null collider must all give zero.
    const Case withoutSecond[] = {
        { &c, hit.faceID, 0, Vector2f(0.6f, 0.3f) },  // ((1 + 5) / 10, (-2 + 5) / 10)
        { &c, hit.faceID, 1, Vector2f(0.6f, 0.3f) },  // no second channel: the first
        { &c, 2, 0, Vector2f(0, 0) },                 // past the mesh's two faces
        { &box, hit.faceID, 0, Vector2f(0, 0) },
        { nullptr, hit.faceID, 0, Vector2f(0, 0) },
    };
    for (const Case& k : withoutSecond)
    {
        const Vector2f uv = RaycastHit::CalculateRaycastTexCoord(k.collider, hit.barycentricCoordinate, hit.point, k.face,
                                                                 k.channel);
        EXPECT_NEAR(k.expected.x, uv.x, 1e-5f) << k.face << " " << k.channel;
        EXPECT_NEAR(k.expected.y, uv.y, 1e-5f) << k.face << " " << k.channel;
    }
    // Now channel 1 has its own data, and the same hit gives twice the first channel's value.
    mesh->SetUv(1, second, 4);
    const Vector2f uv = RaycastHit::CalculateRaycastTexCoord(&c, hit.barycentricCoordinate, hit.point, hit.faceID, 1);
    EXPECT_NEAR(1.2f, uv.x, 1e-5f);
    EXPECT_NEAR(0.6f, uv.y, 1e-5f);
}

namespace
{
// Kept at namespace scope because the recorder's callback captures nothing and needs somewhere to
// put the names.
std::vector<std::string> s_MeshColliderSamples;
}

TEST_F(MeshColliderTest, ScaledCollidersCookUnderTheScaledMarkerAndUnscaledOnesOnceUnderTheShared)
{
    ProfilerRecorder recorder;
    recorder.beginSample = [](ProfilerInformation* information, const Object*) {
        // Only names that start with Mesh.Bake are kept, so other samples taken while the profiler
        // is active do not disturb the comparison.
        if (std::string(information->name).find("Mesh.Bake") == 0)
            s_MeshColliderSamples.push_back(information->name);
    };
    recorder.endSample = [](UInt64) {};
    SetProfilerRecorder(recorder, Thread::GetCurrentThreadID());
    SetProfilerActive(true);
    s_MeshColliderSamples.clear();
    Ground("A", Vector3f(0, 0, 0));
    Ground("B", Vector3f(0, 5, 0));  // shares the mesh's kit mesh: no second cooking
    Ground("Scaled", Vector3f(0, 10, 0), Vector3f(2, 2, 2));
    SetProfilerActive(false);
    ClearProfilerRecorder();
    // The order matters: A cooks the shared mesh first, B adds nothing, and the scaled collider
    // cooks last.
    const std::vector<std::string> expected = { "Mesh.Bake PhysX CollisionData", "Mesh.Bake Scaled Mesh PhysX CollisionData" };
    EXPECT_EQ(expected, s_MeshColliderSamples);
}

namespace
{
// A unit cube of twelve triangles around its centre.
Mesh* MakeCubeMesh()
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    Vector3f positions[8];
    // Bits 0, 1 and 2 of the index choose the sign of x, y and z. Corner 5 is binary 101, so it
    // lies at (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        positions[i] = Vector3f((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
    // Two triangles per side, in the order -z, +z, -y, +y, -x, +x, all wound so that their normals
    // point outwards.
    const UInt32 indices[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    mesh->SetVertices(positions, 8);
    mesh->SetIndices(indices, 36, 0, kTopologyTriangles);
    return mesh;
}

// A 10 x 10 wall in the plane x = 0 of two triangles.
Mesh* MakeWallMesh()
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    const Vector3f positions[4] = { Vector3f(0, -5, -5), Vector3f(0, 5, -5), Vector3f(0, 5, 5), Vector3f(0, -5, 5) };
    // This winding gives normals along +x, so the queries below that travel along +x meet the wall
    // from behind and must still report it.
    const UInt32 indices[6] = { 0, 1, 2, 0, 2, 3 };
    mesh->SetVertices(positions, 4);
    mesh->SetIndices(indices, 6, 0, kTopologyTriangles);
    return mesh;
}

// Meshes made by a test, destroyed after its objects.
class MeshQueryTest : public BulletBodyTest
{
protected:
    void TearDown() override
    {
        BulletBodyTest::TearDown();
        // IDs are stored instead of pointers, so a mesh that a test has already destroyed is
        // skipped.
        for (int id : meshIDs)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
    }
    // Returns its argument so that a new mesh can be registered and used in one expression.
    Mesh* Keep(Mesh* mesh)
    {
        meshIDs.push_back(mesh->GetInstanceID());
        return mesh;
    }
    MeshCollider& MeshAt(const char* name, const Vector3f& position, Mesh* mesh, bool convex)
    {
        return Add<MeshCollider>(Make(name, position), [&](MeshCollider& c) {
            // The flag goes first, so the mesh is assigned to a collider that already knows which
            // kind of shape to build.
            c.SetConvex(convex);
            c.SetSharedMesh(mesh);
        });
    }
    std::vector<int> meshIDs;
};
}  // namespace

TEST_F(MeshQueryTest, ABodysConvexMeshIsSweptAndABodyMeetsAMeshWallAtItsDistance)
{
    // The body's convex cube turned 45 degrees about y reaches 0.5 sqrt 2 along x; a box collider's
    // face at x 4.5 and, beyond it along z, a mesh wall at x 6.
    Vorna::GameObject& body = Make("Body");
    // A quaternion takes the half angle, so a turn of 45 degrees uses pi / 8.
    const float s = std::sin(3.14159265f / 8.0f), c = std::cos(3.14159265f / 8.0f);
    TransformOf(body).SetRotation(Quaternionf(0.0f, s, 0.0f, c));
    MeshCollider& hull = Add<MeshCollider>(body, [&](MeshCollider& m) {
        m.SetConvex(true);
        m.SetSharedMesh(Keep(MakeCubeMesh()));
    });
    Rigidbody& rb = Add<Rigidbody>(body);
    BoxCollider& box = Add<BoxCollider>(Make("Box", Vector3f(5, 0, 0)));
    // The wall spans z 15 to 25, so it is out of the way of a sweep along z 0, just as the box is
    // for the later sweep along z 20.
    MeshCollider& wall = MeshAt("Wall", Vector3f(6, 0, 20), Keep(MakeWallMesh()), false);
    ASSERT_NE(nullptr, rb.GetActor());
    ASSERT_NE(nullptr, hull.GetShapeIfExists());
    ASSERT_NE(nullptr, wall.GetShapeIfExists());

    RaycastHit hit;
    ASSERT_TRUE(rb.SweepTest(Vector3f(1, 0, 0), kInf, hit));
    EXPECT_EQ(&box, hit.collider);
    // The cube's leading edge starts at x 0.707, which leaves 4.5 - 0.707 = 3.793 to the box.
    EXPECT_NEAR(4.5f - 0.5f * std::sqrt(2.0f), hit.distance, 1e-3f);
    ExpectNear(hit.normal, Vector3f(-1, 0, 0), 1e-3f);
    EXPECT_NEAR(4.5f, hit.point.x, 1e-3f);
    const RaycastHits& all = rb.SweepTestAll(Vector3f(1, 0, 0), 10.0f);
    // A single hit also shows that the body's own hull is not reported.
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(&box, all[0].collider);

    // Moved beside the wall, the cube meets its face at x 6.
    TransformOf(body).SetPosition(Vector3f(0, 0, 20));
    // No step runs after the move, so the sweep has to start from the new transform position.
    ASSERT_TRUE(rb.SweepTest(Vector3f(1, 0, 0), kInf, hit));
    EXPECT_EQ(&wall, hit.collider);
    EXPECT_NEAR(6.0f - 0.5f * std::sqrt(2.0f), hit.distance, 1e-3f);
    EXPECT_NEAR(6.0f, hit.point.x, 1e-3f);
    // The wall lies on the other side, so nothing is within reach towards -x.
    EXPECT_FALSE(rb.SweepTest(Vector3f(-1, 0, 0), 10.0f, hit));
}

TEST_F(MeshQueryTest, ACapsuleCastThroughMoreMeshesThanTheBufferKeepsTheNearestInOrder)
{
    // 130 walls across the capsule's path at x 2 i + 2, made in a shuffled order.
    Mesh* wall = Keep(MakeWallMesh());
    for (int k = 0; k < 130; ++k)
    {
        // 47 and 130 share no factor, so each index from 0 to 129 comes up exactly once: 0, 47,
        // 94, 11 and so on. Creation order therefore cannot pass for distance order.
        const int i = (k * 47) % 130;
        MeshAt(("Wall" + std::to_string(i)).c_str(), Vector3f(2.0f * float(i) + 2.0f, 0, 0), wall, false);
    }
    const RaycastHits& hits = manager->CapsuleCastAll(Vector3f(0, -0.5f, 0), Vector3f(0, 0.5f, 0), 0.3f, Vector3f(1, 0, 0), 300.0f, -1);
    // The length of 300 reaches beyond the last wall at x 260, so all 130 are in the path. The
    // result holds 128, and the two farthest, at x 258 and 260, must be the ones left out.
    ASSERT_EQ(128u, hits.size());
    for (int i = 0; i < 128; ++i)
    {
        // The capsule's side leads by its radius, so the first hit is at 1.7 and the last one
        // kept, for i = 127, at 255.7.
        EXPECT_NEAR(2.0f * float(i) + 2.0f - 0.3f, hits[size_t(i)].distance, 1e-3f) << i;
        ASSERT_NE(nullptr, hits[size_t(i)].collider) << i;
        // The positions are small whole numbers, which floats hold exactly, so an exact comparison
        // works. It ties each distance to the right wall.
        EXPECT_EQ(2.0f * float(i) + 2.0f, TransformOf(hits[size_t(i)].collider->GetGameObject()).GetPosition().x) << i;
    }
}
