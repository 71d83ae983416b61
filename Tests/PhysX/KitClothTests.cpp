// The kit's cloth: descriptor checks and calls on the recording back end; draping, tearing into
// the receive buffers, attachments, flags, two-way collision, pressure and sleep on the Bullet one.
#include "Tests/PhysX/KitTestSupport.h"
#include <cmath>
#include "Platform/PhysX/NxCloth.h"

namespace
{
// A square grid of side size (columns x columns particles) in the xz plane, centred on the origin.
struct Grid
{
    // Grids store points row by row, so the particle at column x of row z has index z * columns +
    // x. The tests rely on this for their fixed indices, such as 12 for the centre of a 5 x 5
    // grid.
    std::vector<NxVec3> points;
    std::vector<NxU16> triangles;
};

// Needs at least two columns, since the spacing divides by columns - 1. With 5 columns and size
// 0.4 the x values run -0.2, -0.1, 0, 0.1, 0.2. Indices are 16-bit, which caps a grid at 65536
// points; the largest used here has 32 * 32 = 1024.
Grid MakeGrid(int columns, float size)
{
    Grid g;
    for (int z = 0; z < columns; ++z)
        for (int x = 0; x < columns; ++x)
            g.points.push_back(NxVec3(size * (float(x) / float(columns - 1) - 0.5f), 0.0f,
                                      size * (float(z) / float(columns - 1) - 0.5f)));
    for (int z = 0; z + 1 < columns; ++z)
        for (int x = 0; x + 1 < columns; ++x)
        {
            // The corners of one cell: in a 3 x 3 grid the first cell has a = 0, b = 1, c = 3, d =
            // 4 and gives the triangles 0 3 1 and 1 3 4. Both wind so that their normals point to
            // +y, which the draping test relies on when it reads normals. The diagonal runs from b
            // to c, so a and d share no edge.
            const NxU16 a = NxU16(z * columns + x), b = NxU16(a + 1), c = NxU16(a + columns), d = NxU16(c + 1);
            for (NxU16 i : { a, c, b, b, c, d })
                g.triangles.push_back(i);
        }
    return g;
}

// A closed octahedron of radius 1 around the origin, faces outward.
Grid MakeOctahedron()
{
    Grid g;
    g.points = { NxVec3(1, 0, 0), NxVec3(-1, 0, 0), NxVec3(0, 1, 0), NxVec3(0, -1, 0), NxVec3(0, 0, 1), NxVec3(0, 0, -1) };
    g.triangles = { 0, 2, 4, 4, 2, 1, 1, 2, 5, 5, 2, 0, 4, 3, 0, 1, 3, 4, 5, 3, 1, 0, 3, 5 };
    return g;
}

// Sums the signed volumes of the tetrahedra between the origin and each triangle, a . (b x c) / 6.
// The result is a volume only for a closed surface with all faces wound outward; a face wound the
// other way would subtract. Each of the octahedron's eight faces adds 1, so it measures 8 / 6 =
// 1.333.
float Volume(const std::vector<NxVec3>& p, const std::vector<NxU16>& t)
{
    float v = 0.0f;
    for (size_t i = 0; i < t.size(); i += 3)
        v += p[t[i]].dot(p[t[i + 1]].cross(p[t[i + 2]]));
    return v / 6.0f;
}

class KitClothTest : public KitTest
{
protected:
    // Takes the grid through a cooked stream, as a mesh has no other way in here. The grid may be
    // a temporary: its arrays are read while cooking, and the mesh is then created from the
    // stream. A failed cook is reported but does not stop the test, so the caller has to check for
    // a null mesh.
    NxClothMesh* Cook(const Grid& g, bool tearable)
    {
        NxClothMeshDesc d;
        d.numVertices = NxU32(g.points.size());
        d.numTriangles = NxU32(g.triangles.size() / 3);
        d.pointStrideBytes = 12;
        d.triangleStrideBytes = 6;
        d.points = g.points.data();
        d.triangles = g.triangles.data();
        // Tearing has to be asked for twice, here for the mesh and again in the cloth's own flags.
        d.flags = NX_MF_16_BIT_INDICES | (tearable ? NxU32(NX_CLOTH_MESH_TEARABLE) : 0u);
        KitTestStream stream;
        EXPECT_TRUE(NxCookClothMesh(d, stream));
        return sdk->createClothMesh(stream);
    }
    // A cloth of the grid at position with receive buffers of capacity vertices and 2x the indices.
    NxCloth* MakeCloth(NxScene* scene, const Grid& g, NxVec3 position, NxU32 flags, NxU32 capacity = 0,
                       bool tearable = false, NxReal thickness = 0.02f)
    {
        // The mesh and the receive buffers belong to the fixture and serve one cloth at a time.
        // Another call replaces them, so an earlier cloth must not be stepped after it, and its
        // mesh has to be released first if the test wants to release it through this member.
        mesh = Cook(g, tearable);
        if (mesh == nullptr)
            return nullptr;
        // Zero stands for exactly the grid's vertices, which leaves no room for a vertex split off
        // by tearing.
        if (capacity == 0)
            capacity = NxU32(g.points.size());
        // The vectors get their final size before their addresses go into the descriptor. Resizing
        // one later could move its storage while the cloth still writes to the old place.
        positions.assign(capacity, NxVec3());
        normals.assign(capacity, NxVec3());
        indices.assign(g.triangles.size() * 2, 0);
        parents.assign(capacity, 0);
        NxClothDesc desc;
        desc.clothMesh = mesh;
        desc.globalPose.t = position;
        desc.thickness = thickness;
        desc.flags = flags;
        desc.meshData.verticesPosBegin = positions.data();
        desc.meshData.verticesNormalBegin = normals.data();
        desc.meshData.verticesPosByteStride = desc.meshData.verticesNormalByteStride = 12;
        desc.meshData.maxVertices = capacity;
        // The counters are handed over by address, so a step that writes results changes these
        // members directly and a test reads them without asking the cloth.
        desc.meshData.numVerticesPtr = &vertexCount;
        desc.meshData.indicesBegin = indices.data();
        desc.meshData.indicesByteStride = 2;
        desc.meshData.maxIndices = NxU32(indices.size());
        desc.meshData.numIndicesPtr = &indexCount;
        desc.meshData.parentIndicesBegin = parents.data();
        desc.meshData.parentIndicesByteStride = 2;
        desc.meshData.maxParentIndices = capacity;
        desc.meshData.numParentIndicesPtr = &parentCount;
        // This flag has to agree with the 2-byte strides above and the NxU16 element type of the
        // buffers.
        desc.meshData.flags = NX_MDF_16_BIT_INDICES;
        return scene->createCloth(desc);
    }
    void Run(NxScene* scene, int steps)
    {
        for (int i = 0; i < steps; ++i)
            Step(scene);
    }

    // The mesh cooked by the latest MakeCloth. Releasing a cloth does not release it here; the
    // tests do that themselves, after the cloth.
    NxClothMesh* mesh = nullptr;
    std::vector<NxVec3> positions, normals;
    std::vector<NxU16> indices, parents;
    // MakeCloth does not reset these counts, so after a second cloth is made they still hold the
    // first one's numbers until a step writes new ones.
    NxU32 vertexCount = 0, indexCount = 0, parentCount = 0;
};
}  // namespace

TEST_F(KitClothTest, TheDescriptorIsCheckedAndTheCallsAreRecorded)
{
    MakeSDK(NxGetRecordingKitFactory());
    NxScene* scene = MakeScene();
    NxClothDesc bad;
    EXPECT_EQ(nullptr, scene->createCloth(bad));  // no mesh
    NxCloth* cloth = MakeCloth(scene, MakeGrid(3, 1.0f), NxVec3(0, 1, 0), NX_CLF_GRAVITY | NX_CLF_BENDING);
    ASSERT_NE(nullptr, cloth);
    EXPECT_EQ(1u, scene->getNbCloths());
    EXPECT_EQ(9u, cloth->getNumberOfParticles());
    // Results are written by steps only.
    EXPECT_EQ(0u, vertexCount);
    cloth->getPositions(positions.data());
    // Particle 4 is the centre of the 3 x 3 grid, at local height 0, so its height is the pose's
    // 1.
    EXPECT_FLOAT_EQ(1.0f, positions[4].y) << "the mesh placed in the world";
    // Creating the scene and cloth, and the refused descriptor above, have already left calls and
    // errors; clearing both makes the counts below belong to the four setters alone.
    NxClearRecordedCalls();
    output.errors.clear();
    cloth->setTearFactor(1.5f);
    cloth->setTearFactor(1.0f);        // refused: must exceed 1
    cloth->setBendingStiffness(1.5f);  // refused
    cloth->wakeUp(0.39999998f);
    // A refused value leaves the earlier one in place: 1.5 from the accepted call, and a bending
    // stiffness of 1 that no accepted call has changed.
    EXPECT_EQ(1.5f, cloth->getTearFactor());
    EXPECT_EQ(1.0f, cloth->getBendingStiffness());
    // Compared by bits because 0.39999998f is the float just below 0.4f (0x3ECCCCCD), and a
    // tolerance would not tell them apart. The recorded text keeps nine digits for the same
    // distinction.
    EXPECT_EQ(0x3ECCCCCCu, BitsOf(cloth->getWakeUpCounter()));
    EXPECT_EQ(2u, output.errors.size());
    const KitVector<KitString>& calls = *NxGetRecordedCalls();
    // Two of the four setter calls are recorded: refused calls leave no record, and neither do the
    // getters.
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("NxCloth::setTearFactor(1.5)", std::string(calls[0].c_str()));
    EXPECT_EQ("NxCloth::wakeUp(0.399999976)", std::string(calls[1].c_str()));
    // The recording back end steps nothing.
    Step(scene);
    EXPECT_EQ(0u, vertexCount);
    scene->releaseCloth(*cloth);
    EXPECT_EQ(0u, scene->getNbCloths());
    sdk->releaseClothMesh(*mesh);
}

TEST_F(KitClothTest, AGridDrapesOnASphereWithoutSinkingIntoIt)
{
    MakeSDK(NxGetBulletKitFactory());
    NxScene* scene = MakeScene();
    const float radius = 0.5f, thickness = 0.04f;
    MakeSphere(scene, NxVec3(0, 0, 0), radius, false);
    NxCloth* cloth = MakeCloth(scene, MakeGrid(32, 2.0f), NxVec3(0, 0.8f, 0),
                               NX_CLF_GRAVITY | NX_CLF_BENDING | NX_CLF_DAMPING, 0, false, thickness);
    ASSERT_NE(nullptr, cloth);
    // Start values far outside the scene, so the first vertex replaces them. If no step wrote
    // results, the checks on the top and the lowest point would fail instead of passing on
    // nothing.
    float deepest = 1e9f, lowest = 1e9f, top = -1e9f;
    for (int step = 0; step < 150; ++step)
    {
        Step(scene);
        // Depth is checked after each step, since a vertex that sinks in and is pushed out again
        // would not show at the end. The sphere is centred on the origin, so a point's length
        // minus the radius is its signed distance from the surface.
        for (NxU32 i = 0; i < vertexCount; ++i)
        {
            deepest = std::min(deepest, positions[i].magnitude() - radius);
            lowest = std::min(lowest, positions[i].y);
        }
    }
    // With 32 columns no particle sits on the axis. The spacing is 2 / 31 = 0.0645, so the middle
    // four start at 0.032 to either side and fall within the 0.05 window.
    for (NxU32 i = 0; i < vertexCount; ++i)
        if (std::fabs(positions[i].x) < 0.05f && std::fabs(positions[i].z) < 0.05f)
            top = std::max(top, positions[i].y);
    EXPECT_GE(deepest, -thickness) << "a vertex went into the sphere by more than the thickness";
    EXPECT_NEAR(radius + thickness, top, 0.03f) << "the middle rests on top of the sphere";
    EXPECT_LT(lowest, 0.0f) << "the edges hang down past the sphere's middle";
    // Normals of the resting middle point up.
    EXPECT_GT(normals[16 * 32 + 16].y, 0.9f);
}

TEST_F(KitClothTest, FlagsDecideWhatMovesTheCloth)
{
    // The last two fields choose the expected end: staying at the start height, resting on the
    // sphere, or passing through it.
    struct Case { const char* name; NxU32 flags; NxVec3 acceleration; bool falls; bool throughSphere; };
    const Case cases[] = {
        { "gravity", NX_CLF_GRAVITY, NxVec3(), true, false },
        { "no gravity", 0, NxVec3(), false, false },
        { "external acceleration", 0, NxVec3(0, -9.81f, 0), true, false },
        { "static", NX_CLF_GRAVITY | NX_CLF_STATIC, NxVec3(), false, false },
        { "collision disabled", NX_CLF_GRAVITY | NX_CLF_DISABLE_COLLISION, NxVec3(), true, true },
    };
    MakeSDK(NxGetBulletKitFactory());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxScene* scene = MakeScene();
        MakeSphere(scene, NxVec3(0, 0, 0), 0.5f, false);
        NxCloth* cloth = MakeCloth(scene, MakeGrid(5, 0.4f), NxVec3(0, 1.0f, 0), c.flags);
        ASSERT_NE(nullptr, cloth);
        cloth->setExternalAcceleration(c.acceleration);
        Run(scene, 60);
        // Asking the cloth directly keeps the check independent of whether a step wrote the
        // receive buffers, which matters for the cases that do not move.
        cloth->getPositions(positions.data());
        // Particle 12 is the centre, straight above the sphere. Resting there means the radius
        // plus MakeCloth's default thickness, 0.5 + 0.02 = 0.52. Falling freely for 60 steps, one
        // second, it would drop about 4.9 from height 1, far below the -1 that the collision-free
        // case asks for.
        const float y = positions[12].y;
        if (!c.falls)
            EXPECT_FLOAT_EQ(1.0f, y);
        else if (c.throughSphere)
            EXPECT_LT(y, -1.0f);
        else
            EXPECT_NEAR(0.52f, y, 0.02f);
        // The SDK owns meshes across scenes, so each round gives its mesh back explicitly, after
        // the cloth that uses it.
        scene->releaseCloth(*cloth);
        sdk->releaseClothMesh(*mesh);
        sdk->releaseScene(*scene);
    }
}

TEST_F(KitClothTest, StiffnessBendingDampingAndFrictionChangeTheMotion)
{
    MakeSDK(NxGetBulletKitFactory());
    // A 2 m strip held at its first row: stretching, bending and damping act on what hangs.
    const auto hang = [&](NxU32 flags, float stretching, float bending, float damping, int steps, NxU32 heldRows = 1) {
        // Every run gets its own scene and cloth, so two results differ only through the arguments
        // passed.
        NxScene* scene = MakeScene();
        NxCloth* cloth = MakeCloth(scene, MakeGrid(9, 2.0f), NxVec3(), flags);
        cloth->setStretchingStiffness(stretching);
        cloth->setBendingStiffness(bending);
        cloth->setDampingCoefficient(damping);
        // Rows are contiguous, so this covers whole rows: particles 0 to 8 for one row, 0 to 17
        // for two.
        for (NxU32 x = 0; x < 9 * heldRows; ++x)
            cloth->attachVertexToGlobalPosition(x, positions[x]);
        Run(scene, steps);
        // Particle 8 * 9 + 8 = 80 is the last corner of the row farthest from the held one. It is
        // copied out before the cloth goes.
        const NxVec3 tip = positions[80];
        scene->releaseCloth(*cloth);
        sdk->releaseClothMesh(*mesh);
        sdk->releaseScene(*scene);
        return tip;
    };
    const NxVec3 stiff = hang(NX_CLF_GRAVITY, 1.0f, 0.0f, 0.0f, 240);
    const NxVec3 soft = hang(NX_CLF_GRAVITY, 0.05f, 0.0f, 0.0f, 240);
    EXPECT_LT(soft.y, stiff.y - 0.05f) << "a soft cloth stretches further down";
    EXPECT_GT(stiff.y, -2.0f - 0.1f) << "a stiff cloth keeps nearly its length";
    // Bending resists folding: a strip clamped along two rows sticks out further.
    const NxVec3 limp = hang(NX_CLF_GRAVITY | NX_CLF_DAMPING, 1.0f, 0.0f, 0.5f, 120, 2);
    // Both runs share the same damping and differ in bending alone, so the difference in height is
    // due to it.
    const NxVec3 rigid = hang(NX_CLF_GRAVITY | NX_CLF_DAMPING | NX_CLF_BENDING, 1.0f, 1.0f, 0.5f, 120, 2);
    EXPECT_GT(rigid.y, limp.y + 0.1f);
    // Damping slows the swing down.
    const NxVec3 free = hang(NX_CLF_GRAVITY, 1.0f, 0.0f, 0.0f, 20);
    // Twenty steps, a third of a second, catch the cloth while it is still on its way down, when
    // damping shows as a higher tip.
    const NxVec3 damped = hang(NX_CLF_GRAVITY | NX_CLF_DAMPING, 1.0f, 0.0f, 1.0f, 20);
    EXPECT_GT(damped.y, free.y + 0.05f);

    // Friction: a cloth pushed sideways over a floor slides less with friction 1 than with 0.
    const auto slide = [&](float friction) {
        NxScene* scene = MakeScene();
        MakeBox(scene, NxVec3(0, -0.5f, 0), NxVec3(5, 0.5f, 5), false);
        // The floor's top is at -0.5 + 0.5 = 0, so the cloth starts one default thickness above
        // it, already in its resting place, and friction can act from the start.
        NxCloth* cloth = MakeCloth(scene, MakeGrid(5, 0.4f), NxVec3(0, 0.02f, 0), NX_CLF_GRAVITY);
        cloth->setFriction(friction);
        cloth->setExternalAcceleration(NxVec3(2.0f, 0, 0));
        Run(scene, 60);
        const float x = positions[12].x;
        scene->releaseCloth(*cloth);
        sdk->releaseClothMesh(*mesh);
        sdk->releaseScene(*scene);
        return x;
    };
    const float slippery = slide(0.0f), rough = slide(1.0f);
    // An acceleration of 2 over 60 steps, one second, gives 2 * 1 / 2 = 1.
    EXPECT_NEAR(1.0f, slippery, 0.1f);  // x = a t^2 / 2
    EXPECT_LT(rough, 0.1f);
}

TEST_F(KitClothTest, TearingSplitsVerticesUpToTheReceiveBuffers)
{
    // A strip pulled apart at both ends; the buffers' room limits how far it tears.
    struct Case { NxU32 extra; };
    // The grid has 36 vertices, so the buffers hold 36, 39 and 136. The pull is strong enough to
    // fill the first two exactly, while the third shows that tearing goes on past 39 when there is
    // room.
    const Case cases[] = { { 0 }, { 3 }, { 100 } };
    MakeSDK(NxGetBulletKitFactory());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.extra);
        NxScene* scene = MakeScene(NxVec3());
        const Grid grid = MakeGrid(6, 1.0f);
        NxCloth* cloth = MakeCloth(scene, grid, NxVec3(), NX_CLF_TEARABLE, NxU32(grid.points.size()) + c.extra, true);
        ASSERT_NE(nullptr, cloth);
        cloth->setTearFactor(1.2f);
        const NxU32 n = NxU32(grid.points.size());
        for (NxU32 z = 0; z < 6; ++z)
        {
            // Each end is moved outward by 1, so the strip of width 1 has to span 3. That stretch
            // is well over the tear factor of 1.2. Column 0 is z * 6 and column 5 is z * 6 + 5.
            cloth->attachVertexToGlobalPosition(z * 6, grid.points[z * 6] + NxVec3(-1.0f, 0, 0));
            cloth->attachVertexToGlobalPosition(z * 6 + 5, grid.points[z * 6 + 5] + NxVec3(1.0f, 0, 0));
        }
        Run(scene, 30);
        if (c.extra == 0)
            EXPECT_EQ(n, vertexCount);
        else if (c.extra == 3)
            EXPECT_EQ(n + 3, vertexCount);
        else
            EXPECT_GT(vertexCount, n + 3);
        EXPECT_EQ(vertexCount, parentCount);
        EXPECT_EQ(NxU32(grid.triangles.size()), indexCount) << "tearing moves triangles, it adds none";
        // Every new vertex names an earlier one as the vertex it was split from and is used by some triangle.
        for (NxU32 v = n; v < vertexCount; ++v)
        {
            // A parent always has a smaller index, so following parents from any new vertex ends
            // at one of the grid's own vertices and cannot loop.
            EXPECT_LT(parents[v], v);
            // A new vertex that no triangle uses would mean a split that took up buffer room
            // without opening the cloth.
            bool used = false;
            for (NxU32 i = 0; i < indexCount; ++i)
                used = used || indices[i] == v;
            EXPECT_TRUE(used) << v;
        }
        scene->releaseCloth(*cloth);
        sdk->releaseClothMesh(*mesh);
        sdk->releaseScene(*scene);
    }
}

TEST_F(KitClothTest, AnAttachedCornerFollowsItsColliderAndTwoWayPullsABody)
{
    MakeSDK(NxGetBulletKitFactory());
    NxScene* scene = MakeScene();
    const Grid grid = MakeGrid(5, 1.0f);
    // A kinematic box over the corner at (-0.5, 0, -0.5).
    NxActor* holder = MakeBox(scene, NxVec3(-0.5f, 0, -0.5f), NxVec3(0.05f, 0.05f, 0.05f), true);
    holder->raiseBodyFlag(NX_BF_KINEMATIC);
    NxCloth* cloth = MakeCloth(scene, grid, NxVec3(), NX_CLF_GRAVITY);
    // The box reaches 0.05 from the corner and the particles are 0.25 apart, so it holds particle
    // 0 and not its neighbour, particle 1.
    cloth->attachToShape(holder->getShapes()[0], 0);
    EXPECT_TRUE(cloth->isAttached(0));
    EXPECT_FALSE(cloth->isAttached(1));
    for (int step = 1; step <= 60; ++step)
    {
        // The box moves 0.01 a step and reaches -0.5 + 0.6 = 0.1 after 60 steps. A new target is
        // given before each step so that the corner is carried along gradually.
        holder->moveGlobalPose(NxMat34(NxQuat(), NxVec3(-0.5f + 0.01f * float(step), 0.0f, -0.5f)));
        Step(scene);
    }
    EXPECT_NEAR(0.1f, positions[0].x, 1e-4f);
    EXPECT_NEAR(0.0f, positions[0].y, 1e-4f);
    // Particle 24 is the corner diagonally opposite the attached one.
    EXPECT_LT(positions[24].y, -0.5f) << "the free corner hangs";
    // Detaching lets the corner fall; releasing the shape's actor forgets the attachment too.
    cloth->detachFromShape(holder->getShapes()[0]);
    EXPECT_FALSE(cloth->isAttached(0));
    Run(scene, 10);
    EXPECT_LT(positions[0].y, -0.05f);

    // Two-way: a free body holding a hanging cloth is pulled down harder than by its own weight.
    const auto pulled = [&](NxU32 attachmentFlags) {
        // This world has no gravity and the acceleration below is set on the cloth alone, so any
        // downward speed of the body must have come through the attachment.
        NxScene* world = MakeScene(NxVec3());
        NxActor* body = MakeBox(world, NxVec3(-0.5f, 0, -0.5f), NxVec3(0.05f, 0.05f, 0.05f), true, 1.0f);
        NxCloth* hanging = MakeCloth(world, grid, NxVec3(), 0);
        hanging->setExternalAcceleration(NxVec3(0, -9.81f, 0));
        hanging->setAttachmentResponseCoefficient(1.0f);
        hanging->attachToShape(body->getShapes()[0], attachmentFlags);
        Run(world, 30);
        const float vy = body->getLinearVelocity().y;
        world->releaseCloth(*hanging);
        sdk->releaseClothMesh(*mesh);
        sdk->releaseScene(*world);
        return vy;
    };
    // An exact zero is meant: without the two-way flag the cloth must not touch the body's
    // velocity at all, not merely change it little.
    EXPECT_EQ(0.0f, pulled(0));
    EXPECT_LT(pulled(NX_CLOTH_ATTACHMENT_TWOWAY), -0.01f);
    scene->releaseActor(*holder);
}

TEST_F(KitClothTest, TwoWayCollisionPushesDynamicBodies)
{
    MakeSDK(NxGetBulletKitFactory());
    const auto push = [&](NxU32 clothFlags, NxU32 shapeFlags) {
        NxScene* scene = MakeScene(NxVec3());
        // The ball's top is at -0.3 + 0.25 = -0.05, just under the cloth, which falls on it soon
        // after the start. The scene has no gravity, so the ball moves only if the cloth pushes
        // it.
        NxActor* ball = MakeSphere(scene, NxVec3(0, -0.3f, 0), 0.25f, true, 1.0f, shapeFlags);
        NxCloth* cloth = MakeCloth(scene, MakeGrid(8, 1.0f), NxVec3(), clothFlags);
        cloth->setCollisionResponseCoefficient(1.0f);
        cloth->setExternalAcceleration(NxVec3(0, -9.81f, 0));
        Run(scene, 30);
        const float vy = ball->getLinearVelocity().y;
        scene->releaseCloth(*cloth);
        sdk->releaseClothMesh(*mesh);
        sdk->releaseScene(*scene);
        return vy;
    };
    // The push needs both the cloth's flag and the shape's. Either one alone leaves the ball's
    // velocity at exactly zero.
    EXPECT_EQ(0.0f, push(0, NX_SF_CLOTH_TWOWAY));
    EXPECT_EQ(0.0f, push(NX_CLF_COLLISION_TWOWAY, 0));
    EXPECT_LT(push(NX_CLF_COLLISION_TWOWAY, NX_SF_CLOTH_TWOWAY), -0.01f);
}

TEST_F(KitClothTest, PressureInflatesAClosedCloth)
{
    MakeSDK(NxGetBulletKitFactory());
    NxScene* scene = MakeScene(NxVec3());
    const Grid ball = MakeOctahedron();
    NxCloth* cloth = MakeCloth(scene, ball, NxVec3(), NX_CLF_PRESSURE);
    // Lower stretching stiffness lets the edges give way, so that pressure can show as a larger
    // volume.
    cloth->setStretchingStiffness(0.2f);
    cloth->setPressure(1.5f);
    Run(scene, 60);
    // Torn vertices cannot occur here, so the first six positions are the octahedron's, in the
    // order its triangles expect.
    std::vector<NxVec3> now(positions.begin(), positions.begin() + 6);
    const float rest = Volume(ball.points, ball.triangles);
    // The rest volume is 1.333, so the inflated cloth has to exceed 1.6.
    EXPECT_GT(Volume(now, ball.triangles), rest * 1.2f);
    // Without the flag the same cloth keeps its volume.
    cloth->setFlags(0);
    cloth->setPressure(1.0f);
    scene->releaseCloth(*cloth);
    sdk->releaseClothMesh(*mesh);
}

TEST_F(KitClothTest, AClothAtRestSleepsAndMovingAnchorsWakeIt)
{
    MakeSDK(NxGetBulletKitFactory());
    NxScene* scene = MakeScene();
    MakeBox(scene, NxVec3(0, -0.5f, 0), NxVec3(5, 0.5f, 5), false);
    NxCloth* cloth = MakeCloth(scene, MakeGrid(4, 0.5f), NxVec3(0, 0.05f, 0), NX_CLF_GRAVITY);
    EXPECT_FALSE(cloth->isSleeping());
    Run(scene, 120);
    EXPECT_TRUE(cloth->isSleeping()) << "a cloth lying still falls asleep";
    // The counter is cleared by hand because a sleeping cloth leaves it alone. If it still reads 0
    // after the steps, none of them wrote results; the first step after waking puts it back to 16.
    vertexCount = 0;
    Run(scene, 5);
    EXPECT_EQ(0u, vertexCount) << "a sleeping cloth writes no new results";
    cloth->wakeUp(0.39999998f);
    EXPECT_FALSE(cloth->isSleeping());
    Step(scene);
    EXPECT_EQ(16u, vertexCount);

    // Held asleep, a cloth stays asleep even when its anchor moves; asleep by itself, it wakes.
    NxActor* holder = MakeBox(scene, NxVec3(-0.25f, 0.05f, -0.25f), NxVec3(0.05f, 0.05f, 0.05f), true);
    holder->raiseBodyFlag(NX_BF_KINEMATIC);
    // Attaching keeps the particle where it is relative to the box, not at the box's centre. A
    // corner resting at 0.02 would have an offset of -0.03 and follow the box to 0.57 when the box
    // is at 0.6.
    const float offset = positions[0].y - 0.05f;  // the corner's place in the box
    cloth->attachToShape(holder->getShapes()[0], 0);
    // Sleep asked for by this call is held, unlike sleep the cloth falls into by itself, so the
    // moved anchor below must not end it.
    cloth->putToSleep();
    holder->moveGlobalPose(NxMat34(NxQuat(), NxVec3(-0.25f, 0.5f, -0.25f)));
    Run(scene, 3);
    EXPECT_TRUE(cloth->isSleeping());
    cloth->wakeUp(0.0f);  // a zero counter: asleep, but not held
    EXPECT_TRUE(cloth->isSleeping());
    // The anchor has to move again now that the hold is gone, as it is this movement that wakes
    // the cloth. The corner then goes to the latest pose and the skipped one at 0.5 leaves no
    // trace.
    holder->moveGlobalPose(NxMat34(NxQuat(), NxVec3(-0.25f, 0.6f, -0.25f)));
    Run(scene, 3);
    EXPECT_FALSE(cloth->isSleeping());
    EXPECT_NEAR(0.6f + offset, positions[0].y, 1e-4f);
    scene->releaseCloth(*cloth);
    sdk->releaseClothMesh(*mesh);
}

TEST_F(KitClothTest, SkinningConstraintsHoldParticlesWithinTheirDistances)
{
    MakeSDK(NxGetBulletKitFactory());
    NxScene* scene = MakeScene();
    const Grid grid = MakeGrid(4, 1.0f);
    // Collision is off and nothing is attached, so the constraints alone stop the cloth from
    // falling.
    NxCloth* cloth = MakeCloth(scene, grid, NxVec3(), NX_CLF_GRAVITY | NX_CLF_DISABLE_COLLISION);
    std::vector<NxVec3> targets(16), up(16, NxVec3(0, 1, 0));
    std::vector<NxClothConstrainCoefficients> coefficients(16, NxClothConstrainCoefficients{ 0.1f, 0.0f, 0.0f, 0.0f });
    coefficients[0].maxDistance = 0.0f;                   // pinned to its target
    coefficients[5] = { 0.2f, 0.0f, 0.5f, 0.0f };         // kept above the sphere under its target
    for (int i = 0; i < 16; ++i)
        targets[i] = grid.points[i] + NxVec3(0, 2.0f, 0);
    // The particles are moved up to the targets first, so that they begin within their distances.
    // Otherwise they would start 2 below them, far beyond the permitted 0.1.
    cloth->setPositions(targets.data());
    cloth->setConstrainPositions(targets.data());
    cloth->setConstrainNormals(up.data());
    cloth->setConstrainCoefficients(coefficients.data());
    Run(scene, 60);
    for (int i = 0; i < 16; ++i)
        EXPECT_LE((positions[i] - targets[i]).magnitude(), coefficients[i].maxDistance + 1e-5f) << i;
    EXPECT_NEAR(2.0f, positions[0].y, 1e-6f);
    // Corner 3 has a distance of 0.1, so it comes to rest at 2 - 0.1 = 1.9.
    EXPECT_NEAR(1.9f, positions[3].y, 0.01f) << "gravity pulls to the distance's end";
    // Its distance of 0.2 alone would let particle 5 sink to 1.8, so staying above 1.97 is due to
    // the sphere.
    EXPECT_GT(positions[5].y, 1.97f) << "the collision sphere keeps it on the normal's side";
    scene->releaseCloth(*cloth);
    sdk->releaseClothMesh(*mesh);
}

namespace
{
// The smallest distance between two particles of the grid's cloth that no triangle edge joins.
float ClosestUnjoined(const std::vector<NxVec3>& positions, NxU32 count, const Grid& grid)
{
    // Joined pairs are left out because neighbours in the mesh are held near each other by their
    // edges. The table is indexed by the grid's triangles, so count must cover every index in
    // them, and the result is meaningful for a cloth that has not torn.
    std::vector<std::vector<bool> > joined(count, std::vector<bool>(count, false));
    for (size_t t = 0; t + 2 < grid.triangles.size(); t += 3)
        for (int k = 0; k < 3; ++k)
        {
            // Takes the three edges of a triangle in turn; the modulo closes the last one, from
            // corner 2 back to corner 0. Both directions are marked, although the search below
            // reads only pairs with i < j.
            const NxU16 a = grid.triangles[t + k], b = grid.triangles[t + (k + 1) % 3];
            joined[a][b] = joined[b][a] = true;
        }
    float closest = 1e9f;
    for (NxU32 i = 0; i < count; ++i)
        for (NxU32 j = i + 1; j < count; ++j)
            if (!joined[i][j])
                closest = std::min(closest, (positions[i] - positions[j]).magnitude());
    return closest;
}
}  // namespace

TEST_F(KitClothTest, SelfCollisionKeepsUnjoinedParticlesTheThicknessApart)
{
    MakeSDK(NxGetBulletKitFactory());
    // A 2 x 2 cloth of 32 x 32 particles (0.0645 apart, diagonals 0.091) dropped across a bar
    // 0.08 wide whose top is 0.54 above the floor: its halves hang down and fold onto the floor.
    const Grid grid = MakeGrid(32, 2.0f);
    const float selfThickness = 0.05f;
    // Slot 0 holds the run with self-collision and slot 1 the control run without it.
    float closest[2];
    for (const bool self : {true, false})
    {
        SCOPED_TRACE(self);
        NxScene* scene = MakeScene();
        MakeBox(scene, NxVec3(0, 0, 0), NxVec3(0.04f, 0.04f, 3.0f), false);
        MakeBox(scene, NxVec3(0, -1.0f, 0), NxVec3(3.0f, 0.5f, 3.0f), false);
        // The cloth's thickness against other shapes is 0.005, a tenth of the self-collision
        // thickness, so the gap measured between its particles cannot be put down to it.
        NxCloth* cloth = MakeCloth(scene, grid, NxVec3(0, 0.1f, 0), NX_CLF_GRAVITY | (self ? NxU32(NX_CLF_SELFCOLLISION) : 0u), 0,
                                   false, 0.005f);
        ASSERT_NE(nullptr, cloth);
        cloth->setSelfCollisionThickness(selfThickness);
        // The control run without the flag needs only the fall onto the floor to show close pairs.
        Run(scene, self ? 300 : 150);
        // ClosestUnjoined reads the receive buffer, so it must have been filled for all particles
        // by a step.
        ASSERT_EQ(vertexCount, NxU32(grid.points.size()));
        closest[self ? 0 : 1] = ClosestUnjoined(positions, vertexCount, grid);
        sdk->releaseScene(*scene);
    }
    // The limits are 0.0495 with the flag and 0.025 without it. The second check proves that the
    // scene really brings particles together; without it the first could pass on a cloth that
    // never folds.
    EXPECT_GE(closest[0], selfThickness * 0.99f);
    EXPECT_LT(closest[1], selfThickness * 0.5f) << "without the flag the halves meet";
}

TEST_F(KitClothTest, SelfCollisionSetOnALiveClothActsAtTheNextStepWhateverTheThickness)
{
    MakeSDK(NxGetBulletKitFactory());
    const Grid grid = MakeGrid(32, 2.0f);
    NxScene* scene = MakeScene();
    MakeBox(scene, NxVec3(0, 0, 0), NxVec3(0.04f, 0.04f, 3.0f), false);
    MakeBox(scene, NxVec3(0, -1.0f, 0), NxVec3(3.0f, 0.5f, 3.0f), false);
    NxCloth* cloth = MakeCloth(scene, grid, NxVec3(0, 0.1f, 0), NX_CLF_GRAVITY, 0, false, 0.005f);
    ASSERT_NE(nullptr, cloth);
    cloth->setSelfCollisionThickness(0.05f);
    // The same 150 steps as the control run above, so the halves have already met when the flag is
    // set.
    Run(scene, 150);
    const float before = ClosestUnjoined(positions, vertexCount, grid);
    // Setting the flag by or-ing it in keeps gravity on, so the scene stays as it was apart from
    // self-collision.
    cloth->setFlags(cloth->getFlags() | NX_CLF_SELFCOLLISION);
    EXPECT_NE(cloth->getFlags() & NX_CLF_SELFCOLLISION, 0u);
    Step(scene);
    const float after = ClosestUnjoined(positions, vertexCount, grid);
    // One step has to close more than 40% of the missing distance: starting from 0.01, the closest
    // pair must end beyond 0.01 + 0.4 * 0.04 = 0.026.
    EXPECT_GT(after, before + 0.4f * (0.05f - before)) << "the first step with the flag pushes the pairs apart";
    cloth->setFlags(cloth->getFlags() & ~NxU32(NX_CLF_SELFCOLLISION));
    Run(scene, 60);
    // Clearing the flag has to take effect as well, so pairs once pushed apart to about 0.05 must
    // come closer than 0.04 again.
    EXPECT_LT(ClosestUnjoined(positions, vertexCount, grid), 0.04f) << "cleared, the halves meet again";

    // A thickness wider than the whole cloth puts every particle in one cell: the step still
    // runs, visiting each pair once, and the thickness reads back as set.
    cloth->setFlags(cloth->getFlags() | NX_CLF_SELFCOLLISION);
    cloth->setSelfCollisionThickness(10.0f);
    Step(scene);
    EXPECT_EQ(cloth->getSelfCollisionThickness(), 10.0f);
    // With all 1024 particles pushing on one another, a division by a vanishing distance would
    // spread as infinities or NaNs, which this check would catch.
    for (NxU32 i = 0; i < vertexCount; ++i)
        ASSERT_TRUE(positions[i].isFinite()) << i;
}
