#pragma once
// The particles of one particle system as a structure of arrays: one array per attribute,
// all of one length, index i of each describing particle i. Rotational speed, axis of
// rotation and the emit accumulators are carried only while a feature asks for them.
// Arrays reserve exactly what they need and never shrink their capacity.
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// The particle record exchanged with scripts: 84 bytes, 21 little-endian 32-bit words.
struct ParticleSystemScriptParticle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f axisOfRotation;
    float rotation;
    float rotationalSpeed;
    float size;
    PackedColor32 color;
    UInt32 randomSeed;
    float lifetime;
    float startLifetime;
    float emitAccumulator[2];
};
static_assert(sizeof(ParticleSystemScriptParticle) == 84, "the script particle record is 84 bytes");

struct ParticleSystemParticles
{
    enum { kMaxNumEmitAccumulators = 2 };

    ParticleSystemParticles();

    dynamic_array<Vector3f> position;
    dynamic_array<Vector3f> velocity;
    dynamic_array<Vector3f> animatedVelocity;
    dynamic_array<Vector3f> axisOfRotation;
    dynamic_array<float> rotation;
    dynamic_array<float> rotationalSpeed;
    dynamic_array<float> size;
    dynamic_array<PackedColor32> color;
    dynamic_array<UInt32> randomSeed;
    dynamic_array<float> lifetime;
    dynamic_array<float> startLifetime;
    dynamic_array<float> emitAccumulator[kMaxNumEmitAccumulators];
    bool usesAxisOfRotation;
    bool usesRotationalSpeed;
    int numEmitAccumulators;

    size_t array_size() const { return position.size(); }
    // Sets the size of every array in use to n; new elements are uninitialised.
    void ArrayResize(size_t n);

    // Appends one particle from a record; animated velocity and accumulators start at 0.
    void AddParticle(const ParticleSystemScriptParticle& record);
    // Copies particle src over particle dst in every array in use.
    void ElementAssign(size_t dst, size_t src);
    void ElementSwap(size_t i, size_t j);
    // Removes particle i by moving the last particle onto it: the order is not kept, and the
    // caller examines index i again.
    void KillParticle(size_t i);

    // Copies every particle of src to pos, pos + 1, ... (the caller has resized this buffer).
    // Axes only with copyAxes, this buffer's accumulators in use only with copyAccumulators.
    void CopyFromArrayAt(const ParticleSystemParticles& src, size_t pos, bool copyAxes, bool copyAccumulators);

    // Turns the optional channels on, sized to the count: axes (0, 1, 0), speeds 0.
    void SetUsesAxisOfRotation();
    void SetUsesRotationalSpeed();
    // k in 0..2 accumulators in use; each one newly in use is sized to the count and zeroed.
    void SetUsesEmitAccumulator(int k);

    // Maps every array in use onto a caller-owned block of 32-bit words (84 bytes per particle
    // always suffice), n particles, not owned: the first growth copies out into owned storage.
    void AssignExternalStorage(UInt32* block, size_t n);

    // Records into particles 0..n-1 (the caller has resized); rotational speed only when used.
    void CopyFromScriptParticles(const ParticleSystemScriptParticle* records, size_t n);
    // Particles 0..n-1 into records; the rotational-speed word is left alone when not used.
    void CopyToScriptParticles(ParticleSystemScriptParticle* records, size_t n) const;

private:
    // The record's fields that AddParticle and CopyFromScriptParticles both take, into particle i.
    void AssignFromScriptParticle(size_t i, const ParticleSystemScriptParticle& record);
};

// Moves the staging particles behind the live ones and empties the staging buffer; nothing
// (not even a capacity) changes when the staging buffer is empty.
void MergeStagingBuffer(ParticleSystemParticles& live, ParticleSystemParticles& staging);
