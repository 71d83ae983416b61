// The legacy world particle collider over a Bullet floor: bounces, kills, the messages to both
// GameObjects, the layer mask, local simulation under a turned parent, and receivers that
// destroy components during the emitter's update.
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Dynamics/BodyTestSupport.h"

namespace WorldParticleColliderTests
{
namespace
{
// Gives each test a Bullet scene with a floor that records what it receives. Tests either hand a
// particle array straight to UpdateParticleCollider or let the emitter run its own update.
// CountMessages reads the recorder's shared log, so counts cover everything logged since the last
// clear.
class WorldParticleColliderTest : public BulletBodyTest
{
protected:
    void SetUp() override
    {
        BulletBodyTest::SetUp();
        // A floor whose top is y = 0.
        floor = &Make("Floor", Vector3f(0, -0.5f, 0));
        Add<BoxCollider>(*floor, [](BoxCollider& b) { b.SetSize(Vector3f(20, 1, 20)); });
        // The floor needs a recorder of its own: messages are logged per receiver, and the
        // emitter's recorder sits on another GameObject.
        PhysicsMessageRecorder::AddTo(*floor);
    }
    // An emitter (emitting nothing itself) with a collider and a recorder, under parent when given.
    WorldParticleCollider& MakeCollider(Vorna::GameObject* parent = nullptr, bool local = false)
    {
        Vorna::GameObject& go = Make("Particles", Vector3f(), parent);
        EllipsoidParticleEmitter& emitter = Add<EllipsoidParticleEmitter>(go);
        // With emission off, the particles in play are exactly those a test passes in or adds
        // through EmitParticle.
        emitter.SetEmit(false);
        // Tests that call the collider directly pass the space a second time in
        // info.useWorldSpace, and the two settings must agree.
        emitter.SetUseWorldSpace(!local);
        WorldParticleCollider& collider = Add<WorldParticleCollider>(go);
        collider.m_SendCollisionMessage = true;
        // Overwritten on every call, so a test that makes several colliders can hook the newest
        // one's messages through this field.
        recorder = PhysicsMessageRecorder::AddTo(go);
        return collider;
    }
    static EllipsoidParticleEmitter& EmitterOf(WorldParticleCollider& c)
    {
        return *c.GetGameObject().QueryComponent<EllipsoidParticleEmitter>();
    }
    // One particle that fell at (0, -5, 0) for 0.1 s to y = -0.1 (its step started at 0.4).
    static ParticleArray Falling(float energy = 3.0f, float size = 0.2f)
    {
        // The empty initializer zeroes every field that is not set below.
        EmitterParticle p = {};
        p.position = Vector3f(0, -0.1f, 0);
        p.velocity = Vector3f(0, -5, 0);
        p.size = size;
        p.energy = p.startEnergy = energy;
        return ParticleArray{p};
    }
    static size_t CountMessages(const char* receiver, const char* other)
    {
        // Matching is by GameObject name, so emitters that share the name "Particles" are counted
        // together.
        size_t n = 0;
        for (const RecordedPhysicsMessage& m : PhysicsMessageRecorder::Log())
            if (m.message == "OnParticleCollision" && m.receiver == receiver && m.other == other)
                ++n;
        return n;
    }
    Vorna::GameObject* floor = nullptr;
    PhysicsMessageRecorder* recorder = nullptr;  // the last emitter's
    PrivateParticleInfo info;
};
}  // namespace

// The particle covers 5 * 0.1 = 0.5 and crosses y = 0 on the way. With bounce factor 1 the speed
// flips from -5 to 5. The particle is then set 0.51 of its size above the surface, 0.102 for size
// 0.2; mirroring the overshoot would give 0.1, which the tolerance tells apart.
TEST_F(WorldParticleColliderTest, ABounceReflectsOntoTheSurfaceAndMessagesBothGameObjects)
{
    WorldParticleCollider& collider = MakeCollider();
    collider.m_BounceFactor = 1.0f;
    info.useWorldSpace = true;
    ParticleArray particles = Falling();
    collider.UpdateParticleCollider(particles, info, 0.1f);
    // An assertion, because the lines below index the first particle.
    ASSERT_EQ(1u, particles.size());
    EXPECT_NEAR(0.0f, particles[0].velocity.x, 1e-5f);
    EXPECT_NEAR(5.0f, particles[0].velocity.y, 1e-5f);
    EXPECT_NEAR(0.51f * 0.2f, particles[0].position.y, 1e-5f);
    EXPECT_EQ(1u, CountMessages("Particles", "Floor"));
    EXPECT_EQ(1u, CountMessages("Floor", "Particles"));
    EXPECT_TRUE(info.aabb.IsValid());
}

TEST_F(WorldParticleColliderTest, KillsByVelocityAndEnergyAndTheMaskLeavesParticlesAlone)
{
    // Falling arrives with speed 5 and energy 3. Bounce 0 leaves speed 0, below the limit of 0.5,
    // so the particle dies; a loss of 5 exceeds its energy of 3, so it dies too. In the third case
    // speed 5 stays above 4 and energy 2 remains. A killed particle still sends its message. In
    // the last case the limits of 100 would kill on any contact, so survival without a message
    // shows that mask 0 prevents the hit.
    const struct { const char* what; float bounce, minKill, energyLoss; UInt32 mask; size_t alive, messages; } cases[] = {
        {"bounce 0 under a kill velocity", 0.0f, 0.5f, 0.0f, 0xFFFFFFFFu, 0, 1},
        {"energy loss above the remaining energy", 1.0f, 0.0f, 5.0f, 0xFFFFFFFFu, 0, 1},
        {"a bounce that keeps enough speed", 1.0f, 4.0f, 1.0f, 0xFFFFFFFFu, 1, 1},
        {"mask 0", 1.0f, 100.0f, 100.0f, 0u, 1, 0},
    };
    for (const auto& c : cases)
    {
        // Each pass adds another GameObject named "Particles", so messages left from the previous
        // case would be counted again.
        PhysicsMessageRecorder::Log().clear();
        WorldParticleCollider& collider = MakeCollider();
        collider.m_BounceFactor = c.bounce;
        collider.m_MinKillVelocity = c.minKill;
        collider.m_CollisionEnergyLoss = c.energyLoss;
        collider.m_CollidesWith = BitField(c.mask);
        info.useWorldSpace = true;
        ParticleArray particles = Falling();
        collider.UpdateParticleCollider(particles, info, 0.1f);
        EXPECT_EQ(c.alive, particles.size()) << c.what;
        EXPECT_EQ(c.messages, CountMessages("Floor", "Particles")) << c.what;
    }
}

TEST_F(WorldParticleColliderTest, ALocalEmitterUnderATurnedParentKeepsItsParticlesInItsOwnSpace)
{
    // The parent turns +90 degrees about z: the emitter's x axis points up in the world.
    Vorna::GameObject& parent = Make("Parent");
    // A quarter turn has sine and cosine of 45 degrees in z and w. Local (-0.1, 0, 0) becomes
    // world (0, -0.1, 0) and local velocity (-5, 0, 0) becomes (0, -5, 0), the same fall as in the
    // world space test. The bounce must therefore come back along local +x.
    TransformOf(parent).SetRotation(Quaternionf(0.0f, 0.0f, 0.70710677f, 0.70710677f));
    WorldParticleCollider& collider = MakeCollider(&parent, true);
    collider.m_BounceFactor = 1.0f;
    info.useWorldSpace = false;
    ParticleArray particles = Falling();
    particles[0].position = Vector3f(-0.1f, 0, 0);
    particles[0].velocity = Vector3f(-5, 0, 0);
    collider.UpdateParticleCollider(particles, info, 0.1f);
    ASSERT_EQ(1u, particles.size());
    EXPECT_NEAR(0.51f * 0.2f, particles[0].position.x, 1e-5f);
    EXPECT_NEAR(0.0f, particles[0].position.y, 1e-5f);
    EXPECT_NEAR(5.0f, particles[0].velocity.x, 1e-4f);
    EXPECT_NEAR(0.0f, particles[0].velocity.y, 1e-4f);
}

TEST_F(WorldParticleColliderTest, AReceiverThatDestroysTheRendererOrTheEmitterEndsTheUpdateSafely)
{
    for (const bool destroyEmitter : {false, true})
    {
        WorldParticleCollider& collider = MakeCollider();
        Vorna::GameObject& go = collider.GetGameObject();
        Add<ParticleRenderer>(go);
        EllipsoidParticleEmitter& emitter = EmitterOf(collider);
        // Both particles cross the floor in the same step, so the second is still to be handled
        // when the first one's message destroys a component.
        emitter.EmitParticle(Vector3f(0, -0.1f, 0), Vector3f(0, -5, 0), 0.2f, 3.0f, PackedColor32(), 0.0f, 0.0f);
        emitter.EmitParticle(Vector3f(0.5f, -0.1f, 0), Vector3f(0, -5, 0), 0.2f, 3.0f, PackedColor32(), 0.0f, 0.0f);
        const int goID = go.GetInstanceID();
        recorder->onMessage = [&go, destroyEmitter](const RecordedPhysicsMessage&) {
            // The casts give both branches the common type Object*. On a later message the query
            // finds nothing, and the null check keeps the component from being destroyed twice.
            Object* target = destroyEmitter ? static_cast<Object*>(go.QueryComponent<EllipsoidParticleEmitter>())
                                            : static_cast<Object*>(go.QueryComponent<ParticleRenderer>());
            if (target != nullptr)
                DestroyObjectImmediate(target);
        };
        emitter.UpdateParticleSystem(0.1f);
        // The ID was saved before the update, so this lookup touches no possibly dead object. The
        // GameObject must outlive its component; the checks go through it because the emitter
        // reference dangles after the destroyEmitter pass.
        ASSERT_NE(nullptr, Object::IDToPointer(goID));
        if (destroyEmitter)
            EXPECT_EQ(nullptr, go.QueryComponent<EllipsoidParticleEmitter>());
        else
            EXPECT_EQ(nullptr, go.QueryComponent<ParticleRenderer>());
        recorder->onMessage = nullptr;
    }
}
}  // namespace WorldParticleColliderTests
