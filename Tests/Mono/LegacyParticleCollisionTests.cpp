// The legacy world particle collider over a Bullet floor with C# receivers: "OnParticleCollision"
// reaches the scripts of both GameObjects once per bounce, each naming the other, and a script
// that destroys the particle renderer from its message leaves the emitter's update safe.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Mono/MonoTestEnvironment.h"

namespace
{
typedef std::vector<std::string> Log;

class LegacyParticleCollisionTest : public testing::Test
{
protected:
    ScriptWorld world;
    PhysicsManager* manager = nullptr;

    void SetUp() override
    {
        PhysicsManager::CleanupPhysics();
        NxSetKitFactory(NxGetBulletKitFactory());
        PhysicsManager::InitializePhysics();
        manager = CreateObjectFromCode<PhysicsManager>(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
        ScriptLog().clear();
    }
    void TearDown() override
    {
        world.DestroyAll();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
        DestroySingleObject(manager);
        ScriptLog().clear();
    }

    template<class T>
    T& Add(Vorna::GameObject& go)
    {
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        component->Reset();
        go.AddComponentInternal(component);
        return *component;
    }
    // A floor whose top is y = 0, with a receiver.
    void MakeFloor()
    {
        Vorna::GameObject& floor = *world.MakeGameObject("Floor");
        floor.QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
        Add<BoxCollider>(floor).SetSize(Vector3f(20, 1, 20));
        world.AddBehaviour(floor, world.MakeScript("ParticleCollisionReceiver"));
    }
    // An emitter that emits nothing itself, bouncing fully and messaging, with two particles that
    // fell at (0, -5, 0) for 0.1 s to y = -0.1 (their steps started at 0.4), and the script.
    EllipsoidParticleEmitter& MakeParticles(const char* script)
    {
        Vorna::GameObject& go = *world.MakeGameObject("Particles");
        EllipsoidParticleEmitter& emitter = Add<EllipsoidParticleEmitter>(go);
        emitter.SetEmit(false);
        WorldParticleCollider& collider = Add<WorldParticleCollider>(go);
        collider.m_BounceFactor = 1.0f;
        collider.m_SendCollisionMessage = true;
        world.AddBehaviour(go, world.MakeScript(script));
        for (float x : {0.0f, 1.0f})
            emitter.EmitParticle(Vector3f(x, -0.1f, 0), Vector3f(0, -5, 0), 0.2f, 3.0f, PackedColor32(), 0.0f, 0.0f);
        return emitter;
    }
};

TEST_F(LegacyParticleCollisionTest, BothGameObjectsScriptsHearEachBounceOnceNamingTheOther)
{
    MakeFloor();
    EllipsoidParticleEmitter& emitter = MakeParticles("ParticleCollisionReceiver");
    emitter.UpdateParticleSystem(0.1f);
    const Log perBounce = { "Particles OnParticleCollision Floor", "Floor OnParticleCollision Particles" };
    Log expected(perBounce);
    expected.insert(expected.end(), perBounce.begin(), perBounce.end());
    EXPECT_EQ(expected, ScriptLog());
    ASSERT_EQ(2u, emitter.GetParticleCount());
    for (const EmitterParticle& p : emitter.GetParticles())
        EXPECT_NEAR(5.0f, p.velocity.y, 1e-4f);
}

TEST_F(LegacyParticleCollisionTest, AScriptThatDestroysTheRendererAtTheFirstBounceLeavesTheUpdateSafe)
{
    MakeFloor();
    EllipsoidParticleEmitter& emitter = MakeParticles("ParticleRendererDestroyer");
    Vorna::GameObject& go = emitter.GetGameObject();
    Add<ParticleRenderer>(go);
    emitter.UpdateParticleSystem(0.1f);
    EXPECT_EQ(nullptr, go.QueryComponent<ParticleRenderer>());
    // The second bounce finds no renderer; the emitter and its particles live on.
    EXPECT_EQ((Log{ "destroying the renderer", "Floor OnParticleCollision Particles", "no renderer",
                    "Floor OnParticleCollision Particles" }),
              ScriptLog());
    EXPECT_EQ(2u, emitter.GetParticleCount());
}
}  // namespace
