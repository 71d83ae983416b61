// The kit cloth against Bullet's soft body in the same run: one fixed step of a 32 x 32 cloth
// draping over a sphere; and eight cloth scenes (32 x 32 each) stepped as jobs on 1 to 8 threads
// against the same scenes stepped one after another.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <cstdlib>
#include <vector>
#include "Benchmarks/PhysX/KitBenchmarkSupport.h"
#include "Platform/PhysX/NxCloth.h"
#include "Platform/PhysX/NxCooking.h"
#include "Platform/PhysX/NxPhysicsSDK.h"
#include "Runtime/Threads/JobScheduler.h"

namespace
{
const int kColumns = 32;
const float kStep = 1.0f / 60.0f;

MallocAllocator s_Allocator;
SilentOutput s_Output;

// A 2 x 2 m grid of kColumns x kColumns particles at height y.
NxClothMesh* CookGrid(NxPhysicsSDK& sdk)
{
    std::vector<NxVec3> points;
    std::vector<NxU16> triangles;
    for (int z = 0; z < kColumns; ++z)
        for (int x = 0; x < kColumns; ++x)
            points.push_back(NxVec3(2.0f * float(x) / (kColumns - 1) - 1.0f, 0.0f, 2.0f * float(z) / (kColumns - 1) - 1.0f));
    for (int z = 0; z + 1 < kColumns; ++z)
        for (int x = 0; x + 1 < kColumns; ++x)
        {
            const NxU16 a = NxU16(z * kColumns + x), b = NxU16(a + 1), c = NxU16(a + kColumns), d = NxU16(c + 1);
            for (NxU16 i : { a, c, b, b, c, d })
                triangles.push_back(i);
        }
    NxClothMeshDesc desc;
    desc.numVertices = NxU32(points.size());
    desc.numTriangles = NxU32(triangles.size() / 3);
    desc.pointStrideBytes = 12;
    desc.triangleStrideBytes = 6;
    desc.points = points.data();
    desc.triangles = triangles.data();
    desc.flags = NX_MF_16_BIT_INDICES;
    VectorStream stream;
    NxCookClothMesh(desc, stream);
    return sdk.createClothMesh(stream);
}

// Kit scenes, each with one cloth (optionally over a static sphere of radius 0.5 at the origin).
struct KitClothWorld
{
    NxPhysicsSDK* sdk;
    std::vector<NxScene*> scenes;
    explicit KitClothWorld(int sceneCount, bool sphere, NxU32 extraFlags = 0)
    {
        NxSetKitFactory(NxGetBulletKitFactory());
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &s_Allocator, &s_Output);
        for (int s = 0; s < sceneCount; ++s)
        {
            NxSceneDesc desc;
            desc.gravity = NxVec3(0, -9.81f, 0);
            NxScene* scene = sdk->createScene(desc);
            scene->setTiming(1.0f, 8, NX_TIMESTEP_VARIABLE);
            if (sphere)
            {
                NxSphereShapeDesc ball;
                ball.radius = 0.5f;
                NxActorDesc actor;
                actor.shapes.push_back(&ball);
                scene->createActor(actor);
            }
            NxClothDesc cloth;
            cloth.clothMesh = CookGrid(*sdk);
            cloth.globalPose.t = NxVec3(0, 0.8f, 0);
            cloth.thickness = 0.04f;
            cloth.flags = NX_CLF_GRAVITY | NX_CLF_BENDING | (sphere ? 0u : NxU32(NX_CLF_DISABLE_COLLISION)) | extraFlags;
            cloth.selfCollisionThickness = 0.05f;
            cloth.sleepLinearVelocity = 0.0f;  // never asleep: every step does the work
            scene->createCloth(cloth);
            scenes.push_back(scene);
        }
    }
    ~KitClothWorld() { sdk->release(); }
};

void StepScene(NxScene& scene)
{
    scene.simulate(kStep);
    scene.flushStream();
    scene.fetchResults(NX_RIGID_BODY_FINISHED, true);
}

void BM_KitClothStep(benchmark::State& state)
{
    KitClothWorld world(1, true);
    for (auto _ : state)
        StepScene(*world.scenes[0]);
    state.SetItemsProcessed(state.iterations() * kColumns * kColumns);
}

// The same cloth with self-collision (thickness 0.05, below the grid's 0.0645 spacing): its
// cost over the plain step is the spatial hash and the pairs it finds.
void BM_KitClothStepSelfCollision(benchmark::State& state)
{
    KitClothWorld world(1, true, NX_CLF_SELFCOLLISION);
    for (auto _ : state)
        StepScene(*world.scenes[0]);
    state.SetItemsProcessed(state.iterations() * kColumns * kColumns);
}

// The same cloth as a soft body patch (5 position iterations, as the kit cloth's solver).
void BM_BulletSoftBodyStep(benchmark::State& state)
{
    btSoftBodyRigidBodyCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81f, 0));
    btSoftBodyWorldInfo& info = world.getWorldInfo();
    info.m_gravity = btVector3(0, -9.81f, 0);
    info.m_broadphase = &broadphase;
    info.m_dispatcher = &dispatcher;
    info.m_sparsesdf.Initialize();
    btSphereShape ball(0.5f);
    btRigidBody sphere(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, &ball));
    world.addRigidBody(&sphere);
    btSoftBody* patch = btSoftBodyHelpers::CreatePatch(info, btVector3(-1, 0.8f, -1), btVector3(1, 0.8f, -1),
                                                       btVector3(-1, 0.8f, 1), btVector3(1, 0.8f, 1), kColumns, kColumns, 0, true);
    patch->m_cfg.piterations = 5;
    patch->m_cfg.collisions = btSoftBody::fCollision::SDF_RS;
    patch->setTotalMass(4.0f);
    world.addSoftBody(patch);
    for (auto _ : state)
        world.stepSimulation(kStep, 0);
    state.SetItemsProcessed(state.iterations() * kColumns * kColumns);
    world.removeSoftBody(patch);
    delete patch;
    world.removeRigidBody(&sphere);
}

int StepSceneJob(void* scene)
{
    StepScene(*static_cast<NxScene*>(scene));
    return 0;
}

// Eight cloth scenes one after another.
void BM_EightClothScenesSerial(benchmark::State& state)
{
    KitClothWorld world(8, false);
    for (auto _ : state)
        for (NxScene* scene : world.scenes)
            StepScene(*scene);
    state.SetItemsProcessed(state.iterations() * 8);
}

// Eight cloth scenes as jobs, one per scene, on state.range(0) threads (the caller and workers).
void BM_EightClothScenesJobs(benchmark::State& state)
{
    KitClothWorld world(8, false);
    JobScheduler scheduler(int(state.range(0)) - 1, 4);
    for (auto _ : state)
    {
        const int group = scheduler.BeginGroup(8);
        for (NxScene* scene : world.scenes)
            scheduler.SubmitJob(group, &StepSceneJob, scene, nullptr);
        scheduler.WaitForGroup(group);
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
}  // namespace

BENCHMARK(BM_KitClothStep)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_KitClothStepSelfCollision)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_BulletSoftBodyStep)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_EightClothScenesSerial)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();
BENCHMARK(BM_EightClothScenesJobs)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();

BENCHMARK_MAIN();
