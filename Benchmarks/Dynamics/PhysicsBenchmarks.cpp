// The physics components against plain Bullet in the same run: 10,000 static box colliders
// created and destroyed, and the fixed step (simulation, pose write-back, message delivery)
// of 10,000 awake bodies against a plain Bullet step that copies the 10,000 poses out; the particle
// collision query (10,000 segments through RaycastInterface::Intersect, on 1 and on 8 threads at
// once) against a loop of Bullet rayTest over the same boxes.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <memory>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastInterface.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Benchmarks/Dynamics/PhysicsBenchmarkEngine.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/Thread.h"

namespace
{
const int kCount = 10000;
// Wider than the unit boxes and the spheres of radius 0.5 used by the Bullet benchmarks, so
// neighbours there are 2 apart and never touch.
const float kSpacing = 3.0f;

PhysicsManager& Engine() { return PhysicsBenchmarkEngine(); }

// Lays the objects out in rows of 100 at height 10. Index 250 is column 50 of row 2, which gives
// (150, 10, 6).
Vector3f GridPosition(int i) { return Vector3f(float(i % 100) * kSpacing, 10.0f, float(i / 100) * kSpacing); }

// The objects and components are made before the timed loop, which only switches the colliders on
// and off. The cost of building GameObjects therefore stays out of the result.
void BM_EngineStaticCollidersCreateAndDestroy(benchmark::State& state)
{
    Engine();
    std::vector<Vorna::GameObject*> objects;
    std::vector<BoxCollider*> colliders;
    for (int i = 0; i < kCount; ++i)
    {
        Vorna::GameObject& go = CreateGameObject("Static", {"BoxCollider"});
        go.QueryComponent<Transform>()->SetPosition(GridPosition(i));
        objects.push_back(&go);
        colliders.push_back(go.QueryComponent<BoxCollider>());
        // Starts switched off so that the first enable in the loop is a real change, like all
        // later ones.
        colliders.back()->SetEnabled(false);
    }
    for (auto _ : state)
    {
        for (BoxCollider* collider : colliders)
            collider->SetEnabled(true);
        for (BoxCollider* collider : colliders)
            collider->SetEnabled(false);
    }
    // The engine is shared by every benchmark in the process, so objects left behind would load
    // the scenes of those that run next.
    for (Vorna::GameObject* go : objects)
        DestroyObjectImmediate(go);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_EngineStaticCollidersCreateAndDestroy)->Unit(benchmark::kMillisecond);

// The world is given the addresses of the other four members. It must stay declared last, so that
// it is constructed after them and destroyed before them.
struct PlainWorld
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
};

// Allocates, adds, removes and frees one shape and one object per box in every iteration, at the
// same grid positions as the engine's colliders.
void BM_BulletStaticShapesAddAndRemove(benchmark::State& state)
{
    PlainWorld plain;
    std::vector<btCollisionObject*> objects(kCount);
    std::vector<btBoxShape*> shapes(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
        {
            shapes[i] = new btBoxShape(btVector3(0.5f, 0.5f, 0.5f));
            objects[i] = new btCollisionObject();
            objects[i]->setCollisionShape(shapes[i]);
            const Vector3f p = GridPosition(i);
            // The position must be set before the object is added, because adding it computes its
            // broadphase bounds from the transform.
            objects[i]->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
            plain.world.addCollisionObject(objects[i]);
        }
        for (int i = 0; i < kCount; ++i)
        {
            // Taken out of the world first, since the world keeps a raw pointer; the shape goes
            // last because the object points to it.
            plain.world.removeCollisionObject(objects[i]);
            delete objects[i];
            delete shapes[i];
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_BulletStaticShapesAddAndRemove)->Unit(benchmark::kMillisecond);

void BM_EngineFixedStepOfAwakeBodies(benchmark::State& state)
{
    PhysicsManager& manager = Engine();
    manager.SetGravity(Vector3f());
    std::vector<Vorna::GameObject*> objects;
    for (int i = 0; i < kCount; ++i)
    {
        Vorna::GameObject& go = CreateGameObject("Body", {"Rigidbody", "SphereCollider"});
        go.QueryComponent<Transform>()->SetPosition(GridPosition(i));
        // All bodies get the same velocity, so the grid moves as a whole and its spacing of 3 is
        // kept.
        go.QueryComponent<Rigidbody>()->SetVelocity(Vector3f(1, 0, 0));
        objects.push_back(&go);
    }
    for (auto _ : state)
        manager.PhysicsFixedUpdate();
    for (Vorna::GameObject* go : objects)
        DestroyObjectImmediate(go);
    // The manager outlives this benchmark, so the gravity changed above is set to -9.81 for
    // whatever runs next.
    manager.SetGravity(Vector3f(0, -9.81f, 0));
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_EngineFixedStepOfAwakeBodies)->Unit(benchmark::kMillisecond);

void BM_BulletStepAndCopyPoses(benchmark::State& state)
{
    PlainWorld plain;
    plain.world.setGravity(btVector3(0, 0, 0));
    // One shape serves all the bodies, which only point to it. It is declared before them and so
    // is destroyed after them.
    btSphereShape sphere(0.5f);
    btVector3 inertia;
    sphere.calculateLocalInertia(1.0f, inertia);
    std::vector<std::unique_ptr<btRigidBody> > bodies;
    for (int i = 0; i < kCount; ++i)
    {
        // Without a motion state, the body takes its first pose from m_startWorldTransform, and
        // the poses are read back from the body itself.
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &sphere, inertia);
        const Vector3f p = GridPosition(i);
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        bodies.emplace_back(new btRigidBody(info));
        // A speed of 1 lies above Bullet's default linear sleeping threshold of 0.8, so the bodies
        // stay awake for the whole run.
        bodies.back()->setLinearVelocity(btVector3(1, 0, 0));
        plain.world.addRigidBody(bodies.back().get());
    }
    std::vector<btTransform> poses(kCount);
    for (auto _ : state)
    {
        // With 0 as the maximum number of substeps, Bullet advances by exactly the time given, in
        // one step of 0.02 s, instead of collecting time for fixed substeps.
        plain.world.stepSimulation(0.02f, 0);
        for (int i = 0; i < kCount; ++i)
            poses[i] = bodies[i]->getWorldTransform();
        benchmark::DoNotOptimize(poses.data());
    }
    // The bodies are destroyed before the world, which was declared earlier, so they are removed
    // from it by hand first.
    for (auto& body : bodies)
        plain.world.removeRigidBody(body.get());
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_BulletStepAndCopyPoses)->Unit(benchmark::kMillisecond);

// The query scene: a 20 x 20 floor whose top is y = 0 and 100 unit boxes on it in a 10 x 10 grid
// 2 apart; 10,000 segments falling from y = 2 to y = -0.5 over the grid's area.
const int kRaycastBoxes = 100;
const int kRaycastSegments = 10000;

// Centres run from -9 to 9 on both axes: index 37 is column 7 of row 3, at (5, 0.5, -3). At height
// 0.5 a unit box stands exactly on the floor.
Vector3f RaycastBoxPosition(int i) { return Vector3f(float(i % 10) * 2.0f - 9.0f, 0.5f, float(i / 10) * 2.0f - 9.0f); }

// Builds a 100 x 100 grid of vertical segments, with x and z from -9.5 to 9.31, inside the floor's
// reach of 10. Each starts above the box tops at y = 1 and ends within the floor, so it meets a
// box or the floor, and a full pass should count 10,000 hits.
dynamic_array<RaycastSegment> RaycastBenchSegments()
{
    dynamic_array<RaycastSegment> segments;
    for (int i = 0; i < kRaycastSegments; ++i)
    {
        const float x = float(i % 100) * 0.19f - 9.5f, z = float(i / 100) * 0.19f - 9.5f;
        segments.push_back(RaycastSegment{SInt32(i), Vector3f(x, 2.0f, z), Vector3f(x, -0.5f, z)});
    }
    return segments;
}

// Creates the floor and boxes in the shared engine and destroys them with itself, so a benchmark
// only has to keep it alive around its loop.
struct RaycastBenchScene
{
    std::vector<Vorna::GameObject*> objects;
    RaycastBenchScene()
    {
        Engine();
        Vorna::GameObject& floor = CreateGameObject("Floor", {"BoxCollider"});
        floor.QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
        // SetSize takes full extents, so the box is 20 x 1 x 20 and, centred at y = -0.5, has its
        // top at 0. The Bullet floor below takes half extents, hence its 10, 0.5, 10.
        floor.QueryComponent<BoxCollider>()->SetSize(Vector3f(20, 1, 20));
        objects.push_back(&floor);
        for (int i = 0; i < kRaycastBoxes; ++i)
        {
            Vorna::GameObject& go = CreateGameObject("Box", {"BoxCollider"});
            go.QueryComponent<Transform>()->SetPosition(RaycastBoxPosition(i));
            objects.push_back(&go);
        }
    }
    ~RaycastBenchScene()
    {
        for (Vorna::GameObject* go : objects)
            DestroyObjectImmediate(go);
    }
};

void BM_EngineIntersectSegments(benchmark::State& state)
{
    RaycastBenchScene scene;
    RaycastInterface raycast;
    const int threads = int(state.range(0));
    std::vector<dynamic_array<RaycastSegment>> parts;
    const dynamic_array<RaycastSegment> all = RaycastBenchSegments();
    for (int t = 0; t < threads; ++t)
    {
        dynamic_array<RaycastSegment> part;
        // Deals the segments out in turn, so each thread's share is spread over the whole grid.
        // With 8 threads, thread 3 gets 3, 11, 19 and so on, 1250 in all.
        for (int i = t; i < kRaycastSegments; i += threads)
            part.push_back(all[size_t(i)]);
        parts.push_back(part);
    }
    size_t hits = 0;
    for (auto _ : state)
    {
        // Each thread writes only its own slot and the slots are summed after the joins, so no
        // lock is needed.
        std::vector<size_t> counts(size_t(threads), 0);
        auto run = [&](int t) {
            dynamic_array<RaycastSegmentHit> out;
            // The hit list is local to each call, while the one RaycastInterface is shared by all
            // threads at once.
            counts[size_t(t)] = raycast.Intersect(parts[size_t(t)], out, 0xFFFFFFFFu, false);
        };
        // The single-thread case runs on the calling thread and so carries no thread cost; with
        // more threads, starting and joining them is part of the measured time.
        if (threads == 1)
            run(0);
        else
        {
            std::vector<std::thread> workers;
            for (int t = 0; t < threads; ++t)
                workers.emplace_back(run, t);
            for (std::thread& w : workers)
                w.join();
        }
        // Reset in every iteration, so the counter reports the hits of one pass and not a running
        // sum.
        hits = 0;
        for (size_t c : counts)
            hits += c;
    }
    state.counters["hits"] = double(hits);
    state.SetItemsProcessed(state.iterations() * kRaycastSegments);
}
BENCHMARK(BM_EngineIntersectSegments)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BulletRayTestLoop(benchmark::State& state)
{
    PlainWorld plain;
    btBoxShape floorShape(btVector3(10, 0.5f, 10));
    btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    // The vector owns the objects, while their shapes are locals shared between them: one for the
    // floor, one for all the boxes.
    auto add = [&](btCollisionShape* shape, const Vector3f& p) {
        objects.emplace_back(new btCollisionObject());
        objects.back()->setCollisionShape(shape);
        objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        plain.world.addCollisionObject(objects.back().get());
    };
    add(&floorShape, Vector3f(0, -0.5f, 0));
    for (int i = 0; i < kRaycastBoxes; ++i)
        add(&boxShape, RaycastBoxPosition(i));
    // This world is never stepped, so the bounds the ray tests rely on are refreshed by hand once
    // everything is placed.
    plain.world.updateAabbs();
    const dynamic_array<RaycastSegment> segments = RaycastBenchSegments();
    size_t hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (const RaycastSegment& s : segments)
        {
            const btVector3 from(s.from.x, s.from.y, s.from.z), to(s.to.x, s.to.y, s.to.z);
            // The callback remembers the nearest hit fraction so far and ignores anything beyond
            // it. A new one per segment keeps one ray's hit from cutting the next ray short.
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            plain.world.rayTest(from, to, callback);
            hits += callback.hasHit() ? 1 : 0;
        }
    }
    // The objects are freed before the world is, and the world's destructor still walks its list,
    // so they must leave it first.
    for (std::unique_ptr<btCollisionObject>& o : objects)
        plain.world.removeCollisionObject(o.get());
    state.counters["hits"] = double(hits);
    state.SetItemsProcessed(state.iterations() * kRaycastSegments);
}
BENCHMARK(BM_BulletRayTestLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_MAIN();
