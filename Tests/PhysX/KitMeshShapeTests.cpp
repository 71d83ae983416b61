// Mesh shapes of the kit: triangle meshes and convex hulls made from cooked streams, their
// bounds, rays (face index in triangle order, barycentric u and v, winding normals), exact
// sphere overlaps, and a body resting on a cooked ground in the Bullet back end.
#include "Tests/PhysX/KitTestSupport.h"
#include "Platform/PhysX/NxTriangleMesh.h"

namespace
{
// A 10 x 10 ground at y = 0 of two triangles, wound so that their normals point up.
const float kGround[4][3] = { { -5, 0, -5 }, { -5, 0, 5 }, { 5, 0, 5 }, { 5, 0, -5 } };
const NxU16 kGroundTriangles[6] = { 0, 1, 2, 0, 2, 3 };
// A unit cube's corners (half extent 0.5).
const float kCube[8][3] = { { -0.5f, -0.5f, -0.5f }, { 0.5f, -0.5f, -0.5f }, { -0.5f, 0.5f, -0.5f }, { 0.5f, 0.5f, -0.5f },
                            { -0.5f, -0.5f, 0.5f },  { 0.5f, -0.5f, 0.5f },  { -0.5f, 0.5f, 0.5f },  { 0.5f, 0.5f, 0.5f } };

class KitMeshShapeTest : public KitTest
{
protected:
    NxTriangleMesh* Ground(NxU32 extraFlags = 0)
    {
        NxTriangleMeshDesc d;
        d.numVertices = 4;
        d.numTriangles = 2;
        d.pointStrideBytes = 12;
        d.triangleStrideBytes = 6;
        d.points = kGround;
        d.triangles = kGroundTriangles;
        d.flags = NX_MF_16_BIT_INDICES | extraFlags;
        KitTestStream stream;
        EXPECT_TRUE(NxCookTriangleMesh(d, stream));
        return sdk->createTriangleMesh(stream);
    }
    NxConvexMesh* Cube()
    {
        NxConvexMeshDesc d;
        d.numVertices = 8;
        d.pointStrideBytes = 12;
        d.points = kCube;
        d.flags = NX_CF_COMPUTE_CONVEX;
        KitTestStream stream;
        EXPECT_TRUE(NxCookConvexMesh(d, stream));
        return sdk->createConvexMesh(stream);
    }
    NxShape* StaticMesh(NxScene* scene, NxTriangleMesh* mesh, NxVec3 position)
    {
        NxTriangleMeshShapeDesc shape;
        shape.meshData = mesh;
        NxActor* actor = MakeActor(scene, position, shape, false, 0.0f);
        return actor != nullptr ? actor->getShapes()[0] : nullptr;
    }
};

class RecordedMeshShapeTest : public KitMeshShapeTest
{
protected:
    void SetUp() override { MakeSDK(NxGetRecordingKitFactory()); }
};

class BulletMeshShapeTest : public KitMeshShapeTest
{
protected:
    void SetUp() override { MakeSDK(NxGetBulletKitFactory()); }
};
}  // namespace

TEST_F(RecordedMeshShapeTest, RaysMeetTheTrianglesInTheirOrder)
{
    NxScene* scene = MakeScene();
    NxShape* ground = StaticMesh(scene, Ground(), NxVec3(0, 1, 0));
    ASSERT_NE(nullptr, ground);
    ASSERT_NE(nullptr, ground->isTriangleMesh());
    NxBounds3 bounds;
    ground->getWorldBounds(bounds);
    EXPECT_EQ(-5.0f, bounds.min.x);
    EXPECT_EQ(1.0f, bounds.min.y);
    EXPECT_EQ(1.0f, bounds.max.y);
    EXPECT_EQ(5.0f, bounds.max.z);

    // (1, 0, -2) lies in the second triangle (0, 2, 3): corners (-5,-5), (5,5), (5,-5) in x, z.
    // With p = a + u (b - a) + v (c - a): x = -5 + 10u + 10v = 1, z = -5 + 10u = -2 gives u = 0.3, v = 0.3.
    struct Case { NxVec3 origin; NxU32 face; NxReal u, v; };
    const Case cases[] = {
        { NxVec3(1, 4, -2), 1, 0.3f, 0.3f },
        // (-2, 3) in the first triangle (0, 1, 2): x = -5 + 10v = -2, z = -5 + 10u + 10v = 3 gives v = 0.3, u = 0.5.
        { NxVec3(-2, 4, 3), 0, 0.5f, 0.3f },
    };
    for (const Case& c : cases)
    {
        NxRaycastHit hit;
        ASSERT_TRUE(ground->raycast(NxRay{ c.origin, NxVec3(0, -1, 0) }, 100.0f, 0xFFFFFFFF, hit, false));
        EXPECT_NEAR(3.0f, hit.distance, 1e-5f);
        EXPECT_EQ(c.face, hit.faceID);
        EXPECT_NEAR(c.u, hit.u, 1e-5f);
        EXPECT_NEAR(c.v, hit.v, 1e-5f);
        EXPECT_NEAR(1.0f, hit.worldNormal.y, 1e-6f);
        EXPECT_NE(0u, hit.flags & NX_RAYCAST_FACE_INDEX);
    }
    NxRaycastHit hit;
    EXPECT_FALSE(ground->raycast(NxRay{ NxVec3(6, 4, 0), NxVec3(0, -1, 0) }, 100.0f, 0xFFFFFFFF, hit, false));
    EXPECT_FALSE(ground->raycast(NxRay{ NxVec3(0, 4, 0), NxVec3(0, -1, 0) }, 2.5f, 0xFFFFFFFF, hit, false));
    // The scene's ray reaches it too; a flipped mesh turns the normal over.
    ASSERT_NE(nullptr, scene->raycastClosestShape(NxRay{ NxVec3(1, 4, -2), NxVec3(0, -1, 0) }, NX_ALL_SHAPES, hit));
    EXPECT_EQ(ground, hit.shape);
    NxShape* flipped = StaticMesh(scene, Ground(NX_MF_FLIPNORMALS), NxVec3(0, 10, 0));
    ASSERT_TRUE(flipped->raycast(NxRay{ NxVec3(1, 14, -2), NxVec3(0, -1, 0) }, 100.0f, 0xFFFFFFFF, hit, false));
    EXPECT_NEAR(-1.0f, hit.worldNormal.y, 1e-6f);

    // Spheres overlap the triangles exactly.
    EXPECT_TRUE(ground->checkOverlapSphere(NxSphere{ NxVec3(0, 1.9f, 0), 1.0f }));
    EXPECT_FALSE(ground->checkOverlapSphere(NxSphere{ NxVec3(0, 2.1f, 0), 1.0f }));
    EXPECT_FALSE(ground->checkOverlapSphere(NxSphere{ NxVec3(5.8f, 1.0f, 5.8f), 1.0f }));  // past the corner: 1.13 away
}

TEST_F(RecordedMeshShapeTest, ConvexHullsAreSolid)
{
    NxScene* scene = MakeScene();
    NxConvexShapeDesc shape;
    shape.meshData = Cube();
    ASSERT_NE(nullptr, shape.meshData);
    NxActor* actor = MakeActor(scene, NxVec3(0, 0, 0), shape, false, 0.0f);
    NxShape* hull = actor->getShapes()[0];
    ASSERT_NE(nullptr, hull->isConvexMesh());
    NxRaycastHit hit;
    ASSERT_TRUE(hull->raycast(NxRay{ NxVec3(3, 0.1f, 0.2f), NxVec3(-1, 0, 0) }, 10.0f, 0xFFFFFFFF, hit, false));
    EXPECT_NEAR(2.5f, hit.distance, 1e-5f);
    EXPECT_NEAR(1.0f, hit.worldNormal.x, 1e-5f);
    ASSERT_TRUE(hull->raycast(NxRay{ NxVec3(0.1f, 0, 0), NxVec3(1, 0, 0) }, 10.0f, 0xFFFFFFFF, hit, false));
    EXPECT_EQ(0.0f, hit.distance);  // from inside
    EXPECT_TRUE(hull->checkOverlapSphere(NxSphere{ NxVec3(0, 0, 0), 0.1f }));  // wholly inside
    EXPECT_TRUE(hull->checkOverlapSphere(NxSphere{ NxVec3(0, 0.9f, 0), 0.5f }));
    EXPECT_FALSE(hull->checkOverlapSphere(NxSphere{ NxVec3(0.8f, 0.8f, 0.8f), 0.5f }));  // 0.52 from the corner
}

TEST_F(BulletMeshShapeTest, ASphereRestsOnACookedGround)
{
    NxScene* scene = MakeScene();
    ASSERT_NE(nullptr, StaticMesh(scene, Ground(), NxVec3(0, 0, 0)));
    NxActor* ball = MakeSphere(scene, NxVec3(1, 2, 1), 0.5f, true);
    NxConvexShapeDesc hullShape;
    hullShape.meshData = Cube();
    NxActor* box = MakeActor(scene, NxVec3(-2, 2, -2), hullShape, true, 1.0f);
    ASSERT_NE(nullptr, box);
    for (int i = 0; i < 240; ++i)
        Step(scene);
    EXPECT_NEAR(0.5f, ball->getGlobalPosition().y, 0.02f);
    EXPECT_NEAR(0.5f, box->getGlobalPosition().y, 0.02f);
}

// The world box of a mesh follows every move of its actor, also back to an earlier pose, and the
// scene's queries (whose shape tree takes the boxes) see the moved ground.
TEST_F(BulletMeshShapeTest, WorldBoundsFollowTheActorThroughEveryMove)
{
    NxScene* scene = MakeScene();
    NxShape* ground = StaticMesh(scene, Ground(), NxVec3(0, 1, 0));
    ASSERT_NE(nullptr, ground);
    NxActor& actor = ground->getActor();
    const struct { NxVec3 position; float y; } moves[] = {
        { NxVec3(0, 1, 0), 1.0f }, { NxVec3(0, 3, 0), 3.0f }, { NxVec3(0, 3, 0), 3.0f }, { NxVec3(0, 1, 0), 1.0f },
        { NxVec3(2, -1, 0), -1.0f },
    };
    for (const auto& m : moves)
    {
        actor.setGlobalPosition(m.position);
        NxBounds3 bounds;
        ground->getWorldBounds(bounds);
        EXPECT_EQ(m.y, bounds.min.y);
        EXPECT_EQ(m.y, bounds.max.y);
        EXPECT_EQ(m.position.x - 5.0f, bounds.min.x);
        EXPECT_EQ(m.position.x + 5.0f, bounds.max.x);
        NxRaycastHit hit;
        EXPECT_EQ(ground, scene->raycastClosestShape(NxRay{ NxVec3(m.position.x, 10, 0), NxVec3(0, -1, 0) }, NX_ALL_SHAPES,
                                                     hit, 0xFFFFFFFF, 100.0f, 0xFFFFFFFF));
        EXPECT_NEAR(10.0f - m.y, hit.distance, 1e-5f);
    }
    // A quarter turn about y swaps the box's x and z extents (the ground is square, so they stay).
    actor.setGlobalPose(NxMat34(NxQuat(0.0f, 0.70710677f, 0.0f, 0.70710677f), NxVec3(0, 0, 0)));
    NxBounds3 turned;
    ground->getWorldBounds(turned);
    EXPECT_NEAR(-5.0f, turned.min.x, 1e-5f);
    EXPECT_NEAR(5.0f, turned.max.z, 1e-5f);
    EXPECT_EQ(0.0f, turned.min.y);
}
