#pragma once
// The legacy particle record, the emitter's particle array and the per-emitter information that
// the emitter hands to its animator, collider and renderer each frame. Main thread only.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Vector3.h"

// No emitter ever holds more particles (four vertices each stay within 65000).
enum { kMaxNumParticles = 16250 };

struct EmitterParticle
{
    Vector3f position;  // world space, or the emitter's space without scale when simulated locally
    Vector3f velocity;  // units per second, in the space of position
    float size;
    float rotation;         // radians
    float angularVelocity;  // radians per second
    float energy;           // remaining life in seconds; dead at 0
    float startEnergy;
    PackedColor32 color;
};

typedef std::vector<EmitterParticle, stl_allocator<EmitterParticle, kMemParticlesId> > ParticleArray;

struct PrivateParticleInfo
{
    MinMaxBounds aabb;                    // bounds of the particle positions (empty at construction)
    float maxEmitterParticleSize = 0.0f;  // the largest size the emitter gives
    float maxParticleSize = 0.0f;         // the largest size a particle can reach (animator growth)
    float maxEnergy = 0.0f;               // the emitter's maxEnergy clamped to [0, 1e20]
    bool useWorldSpace = false;
    bool hadEverEmitted = false;
    bool isEmitting = false;
};

// The managed Particle struct: angles in degrees, colour as four floats 0..1.
struct EmitterScriptParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;
    float angularVelocity;
    float energy;
    float startEnergy;
    float color[4];
};

// What a script's single emit gives: angles in degrees, colour as four floats 0..1.
struct EmitterScriptEmitArguments
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float energy;
    float color[4];
    float rotation;
    float angularVelocity;
};

// Copies the last particle over particle i and drops the last (order is not kept).
inline void KillEmitterParticle(ParticleArray& particles, size_t i)
{
    particles[i] = particles.back();
    particles.pop_back();
}
