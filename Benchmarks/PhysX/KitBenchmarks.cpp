// The kit layer against plain Bullet in the same run: stepping many boxes, casting
// rays, stepping bodies on layers with half of the layer pairs ignored, hinge chains,
// character controllers (on a box and on a triangle-mesh floor) and capsule casts onto a
// large triangle mesh.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <cstdlib>
#include <vector>
#include "Benchmarks/PhysX/KitBenchmarkSupport.h"
#include <cmath>
#include "Platform/PhysX/NxControllerManager.h"
#include "Platform/PhysX/NxCooking.h"
#include "Platform/PhysX/NxPhysicsSDK.h"

namespace
{
// Static storage keeps both addresses valid for each SDK the benchmarks create.
MallocAllocator s_Allocator;
SilentOutput s_Output;

// A rolling ground of 180 x 180 cells of 1 m (64,800 triangles) centred on the origin, within
// 0.2 of y = 0.
const int kGroundCells = 180;
// Appends 181 x 181 = 32,761 points, row by row along x, with x and z from -90 to 90, and then two
// triangles per cell. Kit and Bullet benchmarks build their ground from this one function, so both
// meet the same triangles.
void MeshGround(std::vector<NxVec3>& points, std::vector<NxU32>& triangles)
{
    for (int z = 0; z <= kGroundCells; ++z)
        for (int x = 0; x <= kGroundCells; ++x)
        {
            const float px = float(x - kGroundCells / 2), pz = float(z - kGroundCells / 2);
            points.push_back(NxVec3(px, 0.2f * std::sin(px * 0.3f) * std::cos(pz * 0.3f), pz));
        }
    for (int z = 0; z < kGroundCells; ++z)
        for (int x = 0; x < kGroundCells; ++x)
        {
            // a and b are neighbours along x, c and d the points one row further in z. The first
            // cell has a = 0, b = 1, c = 181, d = 182 and gives (0, 181, 1) and (1, 181, 182).
            // Both are wound so that their normals point up.
            const NxU32 a = NxU32(z * (kGroundCells + 1) + x), b = a + 1, c = a + NxU32(kGroundCells) + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
}

// The rolling ground as a static triangle-mesh shape of the scene.
void AddMeshGround(NxPhysicsSDK& sdk, NxScene& scene)
{
    std::vector<NxVec3> points;
    std::vector<NxU32> triangles;
    MeshGround(points, triangles);
    NxTriangleMeshDesc d;
    d.numVertices = NxU32(points.size());
    d.numTriangles = NxU32(triangles.size() / 3);
    // 12 bytes are three floats of a point and likewise three 32-bit indices of a triangle, both
    // packed without gaps.
    d.pointStrideBytes = 12;
    d.triangleStrideBytes = 12;
    d.points = points.data();
    d.triangles = triangles.data();
    VectorStream stream;
    // Cooking fills the stream and createTriangleMesh reads the result from its start, so the
    // order is fixed. The descriptor only points at the two vectors, which have to live until
    // cooking is done.
    NxCookTriangleMesh(d, stream);
    NxTriangleMeshShapeDesc shape;
    shape.meshData = sdk.createTriangleMesh(stream);
    // No body is set in this descriptor, which makes the actor static.
    NxActorDesc actor;
    actor.shapes.push_back(&shape);
    scene.createActor(actor);
}

// A kit scene with a static ground (top at y = 0) and a grid of boxes above it.
struct KitWorld
{
    NxPhysicsSDK* sdk;
    NxScene* scene;
    std::vector<NxActor*> bodies;
    // With layers at 0 the boxes share group 0, otherwise box i goes to group i % layers. dynamic
    // = false leaves out the body and gives static boxes for the query benchmarks; meshGround
    // swaps the flat box for the rolling mesh.
    KitWorld(int bodyCount, int layers, bool dynamic = true, bool meshGround = false)
    {
        NxSetKitFactory(NxGetBulletKitFactory());
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &s_Allocator, &s_Output);
        NxSceneDesc desc;
        desc.gravity = NxVec3(0, -9.81f, 0);
        scene = sdk->createScene(desc);
        scene->setTiming(1.0f, 8, NX_TIMESTEP_VARIABLE);
        NxBoxShapeDesc ground;
        // Dimensions are half extents: the ground is 2 m thick, and its centre at y = -1 puts the
        // top at 0. The boxes below are 1 m cubes for the same reason.
        ground.dimensions = NxVec3(500, 1, 500);
        ground.group = 31;  // meets every layer
        NxActorDesc groundActor;
        groundActor.globalPose.t = NxVec3(0, -1, 0);
        groundActor.shapes.push_back(&ground);
        if (meshGround)
            AddMeshGround(*sdk, *scene);
        else
            scene->createActor(groundActor);
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
        NxBodyDesc body;
        body.mass = 1.0f;
        NxActorDesc actor;
        actor.body = dynamic ? &body : nullptr;
        actor.shapes.push_back(&box);
        for (int i = 0; i < bodyCount; ++i)
        {
            // The actor descriptor holds a pointer to box, so changing the group here is enough
            // for the next createActor; the descriptors are reused for the whole grid.
            box.group = NxCollisionGroup(layers > 0 ? i % layers : 0);
            // Columns of 100 along x, rows along z, 1.2 m apart, and a new storey each 10,000
            // boxes; i % 7 varies the height by up to 6 cm. Box 1234 lies at x = 34 * 1.2 - 60 =
            // -19.2, y = 0.5 + 0.02 = 0.52 and z = 12 * 1.2 - 60 = -45.6. BulletWorld repeats this
            // formula, so a change has to be made in both.
            actor.globalPose.t = NxVec3(float(i % 100) * 1.2f - 60.0f, 0.5f + float(i / 10000) * 1.1f + float(i % 7) * 0.01f,
                                        float((i / 100) % 100) * 1.2f - 60.0f);
            bodies.push_back(scene->createActor(actor));
        }
    }
    ~KitWorld() { sdk->release(); }
};

// The same scene in a plain Bullet world.
struct BulletWorld
{
    // The order of these members matters: the world is built from the addresses of the four before
    // it, and members are destroyed in reverse, so the world goes before the parts it uses.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape groundShape{btVector3(500, 1, 500)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<btRigidBody*> bodies;
    BulletWorld(int bodyCount, int layers, bool dynamic = true)
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Mass 0 makes a Bullet body static, and the null motion state leaves the transform in the
        // body itself.
        btRigidBody::btRigidBodyConstructionInfo groundInfo(0, nullptr, &groundShape);
        groundInfo.m_startWorldTransform.setOrigin(btVector3(0, -1, 0));
        bodies.push_back(new btRigidBody(groundInfo));
        // The ground has bit 30 as its group and accepts everything. Bullet wants both sides to
        // agree on a pair, so each box adds bit 30 to its mask below.
        world.addRigidBody(bodies.back(), 1 << 30, -1);
        btVector3 inertia(0, 0, 0);
        // Static boxes keep an inertia of zero, which Bullet expects along with their mass of 0.
        if (dynamic)
            boxShape.calculateLocalInertia(1, inertia);
        for (int i = 0; i < bodyCount; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(dynamic ? 1.0f : 0.0f, nullptr, &boxShape, inertia);
            info.m_startWorldTransform.setIdentity();
            info.m_startWorldTransform.setOrigin(btVector3(float(i % 100) * 1.2f - 60.0f,
                                                           0.5f + float(i / 10000) * 1.1f + float(i % 7) * 0.01f,
                                                           float((i / 100) % 100) * 1.2f - 60.0f));
            bodies.push_back(new btRigidBody(info));
            // Bullet's default filter: a group bit per layer, half of the other layers in the mask.
            const int layer = layers > 0 ? i % layers : 0;
            const int group = 1 << layer;
            // 0x55555555 has the even bits set, and the shift by layer & 1 moves them to the odd
            // ones for odd layers. Layer 2 has group 4 and accepts bits 0, 2, 4, 6 and so on;
            // layer 3 has group 8 and accepts 1, 3, 5, 7 and so on. Without layers, -1 accepts
            // everything.
            const int mask = layers > 0 ? (0x55555555 << (layer & 1)) | group : -1;
            world.addRigidBody(bodies.back(), group, mask | (1 << 30));
        }
    }
    ~BulletWorld()
    {
        // The world keeps pointers to its bodies, so each is taken out before it is deleted. The
        // list includes the ground and bodies a benchmark has added itself. The shapes are members
        // and are not deleted here.
        for (btRigidBody* body : bodies)
        {
            world.removeRigidBody(body);
            delete body;
        }
    }
};

// Arguments are the number of boxes and the number of steps. The world is built before the timed
// loop and keeps its state between iterations, so a second iteration would step boxes that have
// already moved; the registration therefore asks for one.
void BM_KitStepBoxes(benchmark::State& state)
{
    KitWorld world(int(state.range(0)), 0);
    for (auto _ : state)
        for (int i = 0; i < state.range(1); ++i)
        {
            world.scene->simulate(1.0f / 60.0f);
            world.scene->flushStream();
            // The true makes the call wait for the step's results, so a step is finished before
            // the next simulate begins.
            world.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
}

// With 0 as the maximum of substeps, Bullet takes one step of exactly the time passed, with no
// accumulated remainder or interpolation. Each call is thus one step of 1/60 s, as on the kit
// side.
void BM_BulletStepBoxes(benchmark::State& state)
{
    BulletWorld world(int(state.range(0)), 0);
    for (auto _ : state)
        for (int i = 0; i < state.range(1); ++i)
            world.world.stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);
}

// One run of the given steps on a new world (10,000 boxes and 300 steps is the full case;
// the smaller one fits a short run).
BENCHMARK(BM_KitStepBoxes)->Args({2000, 60})->Args({10000, 300})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BulletStepBoxes)->Args({2000, 60})->Args({10000, 300})->Unit(benchmark::kMillisecond)->Iterations(1);

// Rays straight down from y = 20, with x from -48 to 48 and z from -44 to 44. 97 and 89 have no
// common factor, so a start repeats only after 97 * 89 = 8,633 rays. Ray 100 starts at x = 3 - 48
// = -45 and z = 11 - 44 = -33.
NxRay RayOf(int i)
{
    NxRay ray;
    ray.orig = NxVec3(float(i % 97) - 48.0f, 20.0f, float(i % 89) - 44.0f);
    ray.dir = NxVec3(0, -1, 0);
    return ray;
}

void BM_KitRays(benchmark::State& state)
{
    KitWorld world(int(state.range(0)), 0, false);
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < 100000; ++i)
        {
            NxRaycastHit hit;
            // A null result means the ray met nothing, so the comparison adds 0 or 1.
            hits += world.scene->raycastClosestShape(RayOf(i), NX_ALL_SHAPES, hit) != nullptr;
        }
        // Uses the count, so that the compiler cannot discard the casts as having no effect.
        benchmark::DoNotOptimize(hits);
    }
}

void BM_BulletRays(benchmark::State& state)
{
    BulletWorld world(int(state.range(0)), 0, false);
    // No step is run in this benchmark, so the bounds the rays are tested against are brought up
    // to date by hand, outside the timed loop.
    world.world.updateAabbs();
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < 100000; ++i)
        {
            const NxRay ray = RayOf(i);
            const btVector3 from(ray.orig.x, ray.orig.y, ray.orig.z);
            // Bullet casts between two points while the kit takes an origin and a direction, so
            // the ray is given a length of 100,000 m, far beyond the ground.
            const btVector3 to = from + btVector3(0, -100000, 0);
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            world.world.rayTest(from, to, callback);
            hits += callback.hasHit();
        }
        benchmark::DoNotOptimize(hits);
    }
}

BENCHMARK(BM_KitRays)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BulletRays)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_KitLayers(benchmark::State& state)
{
    // 125 boxes fall to each of the 8 layers. Of the 28 pairs of different layers, the loop below
    // switches off the 16 that join an odd and an even one. The ground's group 31 is not touched,
    // so the boxes still land on it.
    KitWorld world(1000, 8);
    // Half of the layer pairs ignored: odd layers meet only odd ones, even only even ones.
    for (int i = 0; i < 8; ++i)
        for (int j = i + 1; j < 8; ++j)
            if ((i & 1) != (j & 1))
                world.scene->setGroupCollisionFlag(NxCollisionGroup(i), NxCollisionGroup(j), false);
    for (auto _ : state)
        for (int i = 0; i < 60; ++i)
        {
            world.scene->simulate(1.0f / 60.0f);
            world.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
}

// Needs no pair setup of its own: the masks made in BulletWorld's constructor already keep odd and
// even layers apart.
void BM_BulletLayers(benchmark::State& state)
{
    BulletWorld world(1000, 8);
    for (auto _ : state)
        for (int i = 0; i < 60; ++i)
            world.world.stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);
}

BENCHMARK(BM_KitLayers)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BulletLayers)->Unit(benchmark::kMillisecond)->Iterations(1);
// A chain of small boxes along x, each hinged about z to the one before, the first to the
// world, swinging under gravity: the kit's joints against the same Bullet hinges.
const float kLinkSpacing = 0.25f;

void BM_KitHingeChain(benchmark::State& state)
{
    NxSetKitFactory(NxGetBulletKitFactory());
    NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &s_Allocator, &s_Output);
    NxSceneDesc sceneDesc;
    sceneDesc.gravity = NxVec3(0, -9.81f, 0);
    NxScene* scene = sdk->createScene(sceneDesc);
    scene->setTiming(1.0f, 8, NX_TIMESTEP_VARIABLE);
    NxBoxShapeDesc box;
    // Half extents again: links 0.2 m wide at a spacing of 0.25 m leave a gap of 0.05 m between
    // neighbours.
    box.dimensions = NxVec3(0.1f, 0.1f, 0.1f);
    NxBodyDesc body;
    body.mass = 1.0f;
    NxActorDesc actorDesc;
    actorDesc.body = &body;
    actorDesc.shapes.push_back(&box);
    // The axis is not set here, so the descriptor's default applies; the Bullet chain has to pass
    // its z axis explicitly.
    NxRevoluteJointDesc hinge;
    hinge.localAnchor[0] = NxVec3(-kLinkSpacing * 0.5f, 0, 0);
    NxActor* previous = nullptr;
    for (int i = 0; i < state.range(0); ++i)
    {
        actorDesc.globalPose.t = NxVec3(float(i) * kLinkSpacing, 0, 0);
        NxActor* actor = scene->createActor(actorDesc);
        hinge.actor[0] = actor;
        hinge.actor[1] = previous;
        // Both anchors must name the same point in space. Link 3 is at x = 0.75 and its own anchor
        // at 0.625; link 2 is at 0.5 and its anchor, half a spacing ahead, also at 0.625. The
        // first link has no partner, so its second anchor is a world position, -0.125, which is
        // where the link at the origin has its own.
        hinge.localAnchor[1] = previous != nullptr ? NxVec3(kLinkSpacing * 0.5f, 0, 0) : NxVec3(-kLinkSpacing * 0.5f, 0, 0);
        scene->createJoint(hinge);
        previous = actor;
    }
    for (auto _ : state)
        for (int i = 0; i < state.range(1); ++i)
        {
            scene->simulate(1.0f / 60.0f);
            scene->flushStream();
            scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    sdk->release();
}

void BM_BulletHingeChain(benchmark::State& state)
{
    // No boxes are asked for, so this supplies the configured world, its gravity and the cleanup
    // of the links.
    BulletWorld world(0, 0);
    btBoxShape shape(btVector3(0.1f, 0.1f, 0.1f));
    btVector3 inertia;
    shape.calculateLocalInertia(1, inertia);
    std::vector<btTypedConstraint*> hinges;
    btRigidBody* previous = nullptr;
    const btVector3 axis(0, 0, 1);
    for (int i = 0; i < state.range(0); ++i)
    {
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &shape, inertia);
        info.m_startWorldTransform.setIdentity();
        info.m_startWorldTransform.setOrigin(btVector3(float(i) * kLinkSpacing, 0, 0));
        btRigidBody* body = new btRigidBody(info);
        // Adding the link to the list hands it to BulletWorld's destructor, which removes and
        // deletes it.
        world.bodies.push_back(body);
        world.world.addRigidBody(body);
        const btVector3 pivot(-kLinkSpacing * 0.5f, 0, 0);
        // The constructor with one body hinges the first link to the world at its pivot; the other
        // one joins two links, with a pivot in each one's own frame.
        if (previous == nullptr)
            hinges.push_back(new btHingeConstraint(*body, pivot, axis));
        else
            hinges.push_back(new btHingeConstraint(*body, *previous, pivot, btVector3(kLinkSpacing * 0.5f, 0, 0), axis, axis));
        // The true switches off collisions between the two bodies the hinge joins.
        world.world.addConstraint(hinges.back(), true);
        previous = body;
    }
    for (auto _ : state)
        for (int i = 0; i < state.range(1); ++i)
            world.world.stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);
    // Hinges refer to their bodies, so they are removed and deleted here, before the world's
    // destructor deletes the links.
    for (btTypedConstraint* hinge : hinges)
    {
        world.world.removeConstraint(hinge);
        delete hinge;
    }
}

BENCHMARK(BM_KitHingeChain)->Args({100, 60})->Args({1000, 300})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BulletHingeChain)->Args({100, 60})->Args({1000, 300})->Unit(benchmark::kMillisecond)->Iterations(1);
// 1,000 character controllers (radius 0.3, skin 0.08, cylinder 1.4) on the ground among a row of
// static boxes, each moved once per frame for frames frames: the kit's sweep-and-slide against
// one Bullet convexSweepTest per capsule of the same capsules over the same static shapes.
const int kControllerSide = 32;
// Rows of 32 starts, 3 m apart, from -48 in x and z. Start 100 is at x = 4 * 3 - 48 = -36 and z =
// 3 * 3 - 48 = -39. The height is half the cylinder, the radius and the skin, 0.7 + 0.3 + 0.08 =
// 1.08, plus 1 mm of clearance over y = 0.
NxVec3 ControllerStart(int i) { return NxVec3(float(i % kControllerSide) * 3.0f - 48.0f, 1.081f, float(i / kControllerSide) * 3.0f - 48.0f); }
// The downward part presses the capsules onto the ground in each frame. Over 60 frames the
// sideways parts ask for 3 m in x and 2.4 m in z.
const NxVec3 kControllerStep(0.05f, -0.1f, 0.04f);

// Args: controllers, frames, and 1 for the rolling mesh ground instead of the box one.
void BM_KitControllers(benchmark::State& state)
{
    const int count = int(state.range(0)), frames = int(state.range(1));
    // 100 static boxes fill one row of the grid, at z = -60.
    KitWorld kit(100, 0, false, state.range(2) != 0);
    NxControllerManager* manager = NxCreateControllerManager(&s_Allocator);
    std::vector<NxController*> controllers;
    NxCapsuleControllerDesc desc;
    desc.radius = 0.3f;
    desc.height = 1.4f;
    desc.skinWidth = 0.08f;
    desc.stepOffset = 0.3f;
    desc.climbingMode = CLIMB_CONSTRAINED;
    for (int i = 0; i < count; ++i)
    {
        const NxVec3 p = ControllerStart(i);
        desc.position = NxExtendedVec3(p.x, p.y, p.z);
        controllers.push_back(manager->createController(kit.scene, desc));
    }
    for (auto _ : state)
        for (int f = 0; f < frames; ++f)
            for (NxController* controller : controllers)
            {
                NxU32 flags = 0;
                // In the PhysX interface this tells the controller that geometry it has cached may
                // be out of date. Calling it before each move keeps the moves from being answered
                // out of that cache.
                controller->reportSceneChanged();
                // The mask lets the move meet all groups, and the minimum distance of 0 means that
                // no move is dropped for being short.
                controller->move(kControllerStep, 0xFFFFFFFFu, 0.0f, flags);
            }
    // The manager goes first, while the scene its controllers were created in still exists; kit
    // releases the SDK when the function ends.
    NxReleaseControllerManager(manager);
}

void BM_BulletControllerSweeps(benchmark::State& state)
{
    const int count = int(state.range(0)), frames = int(state.range(1));
    BulletWorld bullet(100, 0, false);
    // Radius and skin together, 0.3 + 0.08, since a Bullet sweep has no skin of its own here. The
    // second argument is the cylinder alone, so the capsule is 1.4 + 2 * 0.38 = 2.16 m tall.
    btCapsuleShape capsule(0.38f, 1.4f);
    std::vector<btVector3> positions;
    for (int i = 0; i < count; ++i)
    {
        const NxVec3 p = ControllerStart(i);
        positions.push_back(btVector3(p.x, p.y, p.z));
    }
    const btVector3 step(kControllerStep.x, kControllerStep.y, kControllerStep.z);
    for (auto _ : state)
        for (int f = 0; f < frames; ++f)
            for (btVector3& position : positions)
            {
                btTransform from, to;
                from.setIdentity();
                from.setOrigin(position);
                to.setIdentity();
                to.setOrigin(position + step);
                btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
                bullet.world.convexSweepTest(&capsule, from, to, result);
                // The capsule advances to the first contact and drops the rest of its step; there
                // is no slide. A hit fraction of 0.25 moves it 0.0125 in x and -0.025 in y, and no
                // hit gives the whole step.
                position += step * (result.hasHit() ? result.m_closestHitFraction : 1.0f);
            }
}

BENCHMARK(BM_KitControllers)->Args({1000, 60, 0})->Args({1000, 60, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BulletControllerSweeps)->Args({1000, 60})->Unit(benchmark::kMillisecond)->Iterations(1);

// Capsules (radius 0.3, cylinder 1) cast 10 m down onto the rolling ground from a grid of
// points: the kit's capsule cast against Bullet's convexSweepTest over a btBvhTriangleMeshShape
// of the same triangles.
const int kCastSide = 32;
// 32 x 32 = 1,024 starts at y = 6, from -75 to 70.7 in x and -70 to 63.3 in z, which is inside the
// ground's 90 m on each side. The spacings are not whole metres, so the casts come down at
// different places within the 1 m cells.
NxVec3 CastStart(int i) { return NxVec3(float(i % kCastSide) * 4.7f - 75.0f, 6.0f, float(i / kCastSide) * 4.3f - 70.0f); }

void BM_KitMeshCapsuleCasts(benchmark::State& state)
{
    NxSetKitFactory(NxGetBulletKitFactory());
    NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &s_Allocator, &s_Output);
    NxSceneDesc desc;
    NxScene* scene = sdk->createScene(desc);
    AddMeshGround(*sdk, *scene);
    int met = 0;
    // The casts change nothing in the scene, so the five registered iterations repeat the same
    // work.
    for (auto _ : state)
        for (int i = 0; i < kCastSide * kCastSide; ++i)
        {
            NxCapsule capsule;
            // p0 is the centre of the lower cap and p1 that of the upper one, 1 m above. The
            // motion of -10 takes p0 from y = 6 to -4, through the ground near 0.
            capsule.p0 = CastStart(i);
            capsule.p1 = capsule.p0 + NxVec3(0, 1, 0);
            capsule.radius = 0.3f;
            NxSweepQueryHit hit;
            // The sweep returns its number of hits, and with room for one it adds 0 or 1 for each
            // cast.
            met += int(scene->linearCapsuleSweep(capsule, NxVec3(0, -10, 0), NX_SF_STATICS, nullptr, 1, &hit));
        }
    benchmark::DoNotOptimize(met);
    state.SetItemsProcessed(state.iterations() * kCastSide * kCastSide);
    sdk->release();
}

void BM_BulletMeshCapsuleCasts(benchmark::State& state)
{
    std::vector<NxVec3> points;
    std::vector<NxU32> triangles;
    MeshGround(points, triangles);
    // The array refers to the two vectors without copying them, so both have to outlive the shape.
    // The 12s are the strides of a triangle and of a point.
    btTriangleIndexVertexArray array(int(triangles.size() / 3), reinterpret_cast<int*>(triangles.data()), 12,
                                     int(points.size()), &points[0].x, 12);
    btBvhTriangleMeshShape ground(&array, true);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    // A plain collision world is enough, as nothing is stepped, and so there is no solver.
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btCollisionObject object;
    object.setCollisionShape(&ground);
    world.addCollisionObject(&object);
    world.updateAabbs();
    btCapsuleShape capsule(0.3f, 1.0f);
    int met = 0;
    for (auto _ : state)
        for (int i = 0; i < kCastSide * kCastSide; ++i)
        {
            const NxVec3 p = CastStart(i);
            btTransform from, to;
            from.setIdentity();
            // A Bullet capsule is placed by its centre, half a metre above the lower cap that
            // CastStart gives in the kit's cast. The centre goes from 6.5 to -3.5, the same 10 m.
            from.setOrigin(btVector3(p.x, p.y + 0.5f, p.z));
            to.setIdentity();
            to.setOrigin(btVector3(p.x, p.y - 9.5f, p.z));
            btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
            world.convexSweepTest(&capsule, from, to, result);
            met += result.hasHit() ? 1 : 0;
        }
    benchmark::DoNotOptimize(met);
    state.SetItemsProcessed(state.iterations() * kCastSide * kCastSide);
    // object is destroyed before the world, being declared after it, so the world has to let go of
    // it first.
    world.removeCollisionObject(&object);
}

BENCHMARK(BM_KitMeshCapsuleCasts)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BulletMeshCapsuleCasts)->Unit(benchmark::kMillisecond)->Iterations(5);
}

BENCHMARK_MAIN();
