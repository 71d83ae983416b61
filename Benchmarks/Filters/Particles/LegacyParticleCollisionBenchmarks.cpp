// Legacy particles over a Bullet floor: one frame of an emitter holding 16,250 particles that fall
// onto the floor and bounce (re-emission of the spent, the animator's step, one raycast per moving
// particle by the world collider, the renderer's billboards), to set beside the frame without
// collision and the particle system's frame of the same count in LegacyParticleBenchmarks.cpp.
#include "Benchmarks/Dynamics/PhysicsBenchmarkEngine.h"
#include "Benchmarks/Filters/Particles/LegacyParticleBenchmarkSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace LegacyParticleCollisionBenchmarks
{
const float kFrame = 1.0f / 60.0f;

void BM_LegacyEmitterFrameBouncingOffAFloor(benchmark::State& state)
{
    PhysicsBenchmarkEngine(&RegisterLegacyParticleClasses);
    // The floor's top is y = 0, far wider than the particles spread.
    Vorna::GameObject& floor = CreateGameObject("Floor", {"BoxCollider"});
    floor.QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
    floor.QueryComponent<BoxCollider>()->SetSize(Vector3f(1000, 1, 1000));
    // Born 1 unit above the floor and pulled down, most hit it within their life and bounce at
    // half speed.
    Vorna::GameObject& go =
        CreateGameObject("Particles", {"EllipsoidParticleEmitter", "ParticleAnimator", "WorldParticleCollider"});
    go.QueryComponent<Transform>()->SetPosition(Vector3f(0, 1, 0));
    EllipsoidParticleEmitter& emitter = *go.QueryComponent<EllipsoidParticleEmitter>();
    SetSteadyLegacyEmission(emitter);
    go.QueryComponent<ParticleAnimator>()->force = Vector3f(0, -10, 0);
    WorldParticleCollider& collider = *go.QueryComponent<WorldParticleCollider>();
    collider.Reset();
    collider.m_BounceFactor = 0.5f;
    LegacyBillboards out;
    TimeSteadyLegacyFrame(state, emitter, out, [&] {
        emitter.UpdateParticleSystem(kFrame);
        out.Build(emitter.GetParticles());
    });
    // Pulled down since birth, only bounced particles rise.
    int rising = 0;
    for (const EmitterParticle& p : emitter.GetParticles())
        rising += p.velocity.y > 0.0f ? 1 : 0;
    state.counters["rising"] = double(rising);
    DestroyObjectImmediate(&go);
    DestroyObjectImmediate(&floor);
}
BENCHMARK(BM_LegacyEmitterFrameBouncingOffAFloor)->Unit(benchmark::kMicrosecond);
}  // namespace LegacyParticleCollisionBenchmarks
