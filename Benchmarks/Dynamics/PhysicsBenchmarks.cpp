// The physics components against plain Bullet in the same run: 10,000 static box colliders
// created and destroyed, and the fixed step (simulation, pose write-back, message delivery)
// of 10,000 awake bodies against a plain Bullet step that copies the 10,000 poses out.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <memory>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
const int kCount = 10000;
const float kSpacing = 3.0f;

// The object model with the physics classes over the Bullet kit, once per process.
PhysicsManager& Engine()
{
    static PhysicsManager* s_Manager = nullptr;
    if (s_Manager != nullptr)
        return *s_Manager;
    // As the player starts: the main thread's memory set-up first, so the objects
    // come from the engine's main-thread heaps and not from the start-up heap.
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    MemoryManager::ThreadInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterPhysicsClasses();
    RegisterTimeManagerClass();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    NxSetKitFactory(NxGetBulletKitFactory());
    Object::CallInitializeClass();
    InstallBaseClassTransferSlots();
    Vorna::InitializeMessageHandlers();
    TimeManager* time = CreateObjectFromCode<TimeManager>(kDefaultAwakeFromLoad);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    s_Manager = CreateObjectFromCode<PhysicsManager>(kDefaultAwakeFromLoad);
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, s_Manager);
    s_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    return *s_Manager;
}

Vector3f GridPosition(int i) { return Vector3f(float(i % 100) * kSpacing, 10.0f, float(i / 100) * kSpacing); }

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
        colliders.back()->SetEnabled(false);
    }
    for (auto _ : state)
    {
        for (BoxCollider* collider : colliders)
            collider->SetEnabled(true);
        for (BoxCollider* collider : colliders)
            collider->SetEnabled(false);
    }
    for (Vorna::GameObject* go : objects)
        DestroyObjectImmediate(go);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_EngineStaticCollidersCreateAndDestroy)->Unit(benchmark::kMillisecond);

struct PlainWorld
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
};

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
            objects[i]->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
            plain.world.addCollisionObject(objects[i]);
        }
        for (int i = 0; i < kCount; ++i)
        {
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
        go.QueryComponent<Rigidbody>()->SetVelocity(Vector3f(1, 0, 0));
        objects.push_back(&go);
    }
    for (auto _ : state)
        manager.PhysicsFixedUpdate();
    for (Vorna::GameObject* go : objects)
        DestroyObjectImmediate(go);
    manager.SetGravity(Vector3f(0, -9.81f, 0));
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_EngineFixedStepOfAwakeBodies)->Unit(benchmark::kMillisecond);

void BM_BulletStepAndCopyPoses(benchmark::State& state)
{
    PlainWorld plain;
    plain.world.setGravity(btVector3(0, 0, 0));
    btSphereShape sphere(0.5f);
    btVector3 inertia;
    sphere.calculateLocalInertia(1.0f, inertia);
    std::vector<std::unique_ptr<btRigidBody> > bodies;
    for (int i = 0; i < kCount; ++i)
    {
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &sphere, inertia);
        const Vector3f p = GridPosition(i);
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        bodies.emplace_back(new btRigidBody(info));
        bodies.back()->setLinearVelocity(btVector3(1, 0, 0));
        plain.world.addRigidBody(bodies.back().get());
    }
    std::vector<btTransform> poses(kCount);
    for (auto _ : state)
    {
        plain.world.stepSimulation(0.02f, 0);
        for (int i = 0; i < kCount; ++i)
            poses[i] = bodies[i]->getWorldTransform();
        benchmark::DoNotOptimize(poses.data());
    }
    for (auto& body : bodies)
        plain.world.removeRigidBody(body.get());
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_BulletStepAndCopyPoses)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
