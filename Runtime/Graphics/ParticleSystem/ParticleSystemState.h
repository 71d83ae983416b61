#pragma once
// The serialized settings block of a particle system and the runtime state its modules read.
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemEmitReplay.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ParticleSystemReadOnlyState
{
    float lengthInSec = 5.0f;
    float startDelay = 0.0f;
    float speed = 1.0f;
    UInt32 randomSeed = 0;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    // Particles live in the emitter's local space (false: world space).
    bool moveWithTransform = true;

    // lengthInSec at least 0.1, startDelay and speed at least 0.
    void CheckConsistency();

    // "lengthInSec", "startDelay", "speed" (float), "randomSeed" (UInt32), "looping",
    // "prewarm", "playOnAwake", "moveWithTransform" (bool), aligned to 4; readers clamp.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Emission gap (the fraction of the step between two new particles) and the fractional
// particle carried to the next emission call.
struct ParticleSystemEmissionState
{
    float m_ParticleSpacing = 0.0f;
    float m_ToEmitAccumulator = 0.0f;
};

// One sub-emitter event kept for playback on the main thread after a job update.
struct SubEmitterEmitCommand
{
    float emissionGap;
    float emissionRemainder;
    Vector3f position;        // world space
    Vector3f velocity;        // world space, inherited by the new particles
    int kind;                 // 0 birth, 1 collision, 2 death
    int subEmitterIndex;      // within its kind
    int particleCount;
    int rateCount;            // of particleCount, those spawned from a rate
    float stepLength;
    float emissionTime;       // time for the sub-emitter's curves
    float timeSinceEvent;     // grows by each step until playback
};

// One wind zone as the external-forces module applies it during an update: world position and
// forward axis, mode (0 directional, 1 spherical), radius and pulsed strength.
struct WindZoneRecord
{
    Vector3f position;
    Vector3f direction;
    int mode;
    float radius;
    float strength;
};

// The runtime state of a particle system: playback flags, cycle time, the Transform sampled
// at the start of the update, the bounds and the emissions kept for procedural replay.
struct ParticleSystemState
{
    // Simulation time received but not yet stepped, and start delay still to wait.
    float accumulatedDt = 0.0f;
    float delayT = 0.0f;
    bool playing = false;
    // The next Play restarts the cycle; with playing clear it means stopped.
    bool stopped = true;
    bool stopEmitting = false;
    int rayBudget = 0;
    bool isSubEmitter = false;
    // Sub-emitter emissions are queued instead of emitted at once (update on a job).
    bool deferSubEmits = false;
    bool supportsProcedural = true;
    // A script changed something that breaks procedural re-simulation.
    bool invalidateProcedural = false;
    bool culled = false;
    double cullTime = 0.0;
    int numLoops = 0;
    // Largest particle size given by scripts; widens the bounds.
    float maxSize = 0.0f;
    // Time within the current cycle, 0 .. lengthInSec.
    float t = 0.0f;
    MinMaxBounds minMaxAABB = MinMaxBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    dynamic_array<ParticleSystemEmitReplay> emitReplay;
    // Sub-emitter events of a job update; nothing is appended beyond the capacity.
    dynamic_array<SubEmitterEmitCommand> deferredSubEmits;
    size_t deferredSubEmitCapacity = 0;

    // The Transform's local-to-world matrix without scale and its inverse, taken at the start
    // of the update.
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    // Transform movement per second in this update (zero in local-space systems).
    Vector3f emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    // The Transform's lossy world scale.
    Vector3f emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    ParticleSystemEmissionState emissionState;
    // The wind zones copied for the running update (empty outside it).
    dynamic_array<WindZoneRecord> windZones;
    // The collision planes of the running update (simulation space), and the first particle the
    // next world-collision window raycasts (it cycles over the particles from frame to frame).
    dynamic_array<Plane> collisionPlanes;
    size_t nextRaycastIndex = 0;
};
