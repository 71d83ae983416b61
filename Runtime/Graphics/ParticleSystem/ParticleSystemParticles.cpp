/*
 * Keeps the separate attribute arrays of a particle buffer in step, so that one index means the
 * same particle in each of them. The two uses flags and numEmitAccumulators decide which optional
 * arrays take part in resizing, copying, swapping and mapping, so a channel has to be turned on
 * before its array is touched or mapped to external storage. Growing leaves new elements
 * uninitialised, and the code that grew the buffer must fill them. New particles arrive through
 * AddParticle, through script records, or through a staging buffer that MergeStagingBuffer appends
 * to the live one.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include <algorithm>
#include <cstring>

// The optional channels start off and their arrays stay empty until a SetUses call sizes them. The
// accumulator list needs one labelled array for each of the kMaxNumEmitAccumulators slots.
ParticleSystemParticles::ParticleSystemParticles()
    : position(kMemParticles), velocity(kMemParticles), animatedVelocity(kMemParticles), axisOfRotation(kMemParticles),
      rotation(kMemParticles), rotationalSpeed(kMemParticles), size(kMemParticles), color(kMemParticles),
      randomSeed(kMemParticles), lifetime(kMemParticles), startLifetime(kMemParticles),
      emitAccumulator{dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles)},
      usesAxisOfRotation(false), usesRotationalSpeed(false), numEmitAccumulators(0)
{
}

// An optional array that is off is not resized and may differ in length from the others, so test
// its flag before indexing it.
void ParticleSystemParticles::ArrayResize(size_t n)
{
    position.resize_uninitialized(n);
    velocity.resize_uninitialized(n);
    animatedVelocity.resize_uninitialized(n);
    rotation.resize_uninitialized(n);
    if (usesRotationalSpeed)
        rotationalSpeed.resize_uninitialized(n);
    size.resize_uninitialized(n);
    color.resize_uninitialized(n);
    randomSeed.resize_uninitialized(n);
    lifetime.resize_uninitialized(n);
    startLifetime.resize_uninitialized(n);
    if (usesAxisOfRotation)
        axisOfRotation.resize_uninitialized(n);
    for (int k = 0; k < numEmitAccumulators; ++k)
        emitAccumulator[k].resize_uninitialized(n);
}

// Leaves animated velocity and accumulators to the callers: AddParticle zeroes them, while
// CopyFromScriptParticles takes them from the record.
void ParticleSystemParticles::AssignFromScriptParticle(size_t i, const ParticleSystemScriptParticle& p)
{
    position[i] = p.position;
    velocity[i] = p.velocity;
    rotation[i] = p.rotation;
    if (usesRotationalSpeed)
        rotationalSpeed[i] = p.rotationalSpeed;
    size[i] = p.size;
    color[i] = p.color;
    randomSeed[i] = p.randomSeed;
    lifetime[i] = p.lifetime;
    startLifetime[i] = p.startLifetime;
    // Channels not in use have no room for the record's words.
    if (usesAxisOfRotation)
        axisOfRotation[i] = p.axisOfRotation;
}

void ParticleSystemParticles::AddParticle(const ParticleSystemScriptParticle& record)
{
    const size_t i = array_size();
    ArrayResize(i + 1);
    // A failed growth leaves the count where it was: nothing is written past the arrays.
    if (array_size() != i + 1 || size.size() != i + 1 || startLifetime.size() != i + 1)
        return;
    AssignFromScriptParticle(i, record);
    // The grown elements hold no defined values, so whatever the shared assignment does not set
    // must be set here.
    animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < numEmitAccumulators; ++k)
        emitAccumulator[k][i] = 0.0f;
}

namespace
{
// Applies op(array) to every array in use.
template<class Op>
void ForEachParticleArrayInUse(ParticleSystemParticles& p, Op op)
{
    // The arrays differ in element type, so op has to be generic. A new attribute must be added
    // here and also in ArrayResize, CopyFromArrayAt and AssignExternalStorage, or it falls out of
    // step.
    op(p.position);
    op(p.velocity);
    op(p.animatedVelocity);
    op(p.rotation);
    if (p.usesRotationalSpeed)
        op(p.rotationalSpeed);
    op(p.size);
    op(p.color);
    op(p.randomSeed);
    op(p.lifetime);
    op(p.startLifetime);
    if (p.usesAxisOfRotation)
        op(p.axisOfRotation);
    for (int k = 0; k < p.numEmitAccumulators; ++k)
        op(p.emitAccumulator[k]);
}
}

void ParticleSystemParticles::ElementAssign(size_t dst, size_t src)
{
    ForEachParticleArrayInUse(*this, [dst, src](auto& a) { a[dst] = a[src]; });
}

void ParticleSystemParticles::ElementSwap(size_t i, size_t j)
{
    ForEachParticleArrayInUse(*this, [i, j](auto& a) { std::swap(a[i], a[j]); });
}

void ParticleSystemParticles::KillParticle(size_t i)
{
    // Needs at least one particle, since the count is unsigned and 0 - 1 would wrap. Killing
    // particle 1 of 4 moves particle 3 to index 1 and leaves a count of 3; killing the last one
    // copies it onto itself and drops it.
    const size_t last = array_size() - 1;
    ElementAssign(i, last);
    ArrayResize(last);
}

namespace
{
// Copies raw bytes, so T must be trivially copyable, the ranges must not overlap, and dst must
// already hold pos + count elements.
template<class T>
void CopyParticleRange(dynamic_array<T>& dst, const dynamic_array<T>& src, size_t pos, size_t count)
{
    std::memcpy(static_cast<void*>(dst.data() + pos), src.data(), count * sizeof(T));
}
}

void ParticleSystemParticles::CopyFromArrayAt(const ParticleSystemParticles& src, size_t pos, bool copyAxes,
                                              bool copyAccumulators)
{
    const size_t n = src.array_size();
    if (n == 0)
        return;
    CopyParticleRange(position, src.position, pos, n);
    CopyParticleRange(velocity, src.velocity, pos, n);
    CopyParticleRange(animatedVelocity, src.animatedVelocity, pos, n);
    CopyParticleRange(rotation, src.rotation, pos, n);
    // A channel the source lacks reads as its neutral value.
    if (usesRotationalSpeed)
    {
        if (src.usesRotationalSpeed)
            CopyParticleRange(rotationalSpeed, src.rotationalSpeed, pos, n);
        else
            std::fill(rotationalSpeed.begin() + pos, rotationalSpeed.begin() + pos + n, 0.0f);
    }
    CopyParticleRange(size, src.size, pos, n);
    CopyParticleRange(color, src.color, pos, n);
    CopyParticleRange(randomSeed, src.randomSeed, pos, n);
    CopyParticleRange(lifetime, src.lifetime, pos, n);
    CopyParticleRange(startLifetime, src.startLifetime, pos, n);
    // Without copyAxes the axes in the new range stay as they were, which after a resize means
    // uninitialised.
    if (copyAxes && usesAxisOfRotation)
    {
        if (src.usesAxisOfRotation)
            CopyParticleRange(axisOfRotation, src.axisOfRotation, pos, n);
        else
            std::fill(axisOfRotation.begin() + pos, axisOfRotation.begin() + pos + n, Vector3f(0.0f, 1.0f, 0.0f));
    }
    if (copyAccumulators)
    {
        for (int k = 0; k < numEmitAccumulators; ++k)
        {
            // With two accumulators here and one in the source, the first is copied and the second
            // is zeroed over the new range.
            if (k < src.numEmitAccumulators)
                CopyParticleRange(emitAccumulator[k], src.emitAccumulator[k], pos, n);
            else
                std::fill(emitAccumulator[k].begin() + pos, emitAccumulator[k].begin() + pos + n, 0.0f);
        }
    }
}

void ParticleSystemParticles::SetUsesAxisOfRotation()
{
    usesAxisOfRotation = true;
    const size_t n = array_size();
    axisOfRotation.resize_uninitialized(n);
    // While the channel was off, its array did not follow the particle count, so the whole array
    // is given a value and not just a tail.
    std::fill(axisOfRotation.begin(), axisOfRotation.end(), Vector3f(0.0f, 1.0f, 0.0f));
}

void ParticleSystemParticles::SetUsesRotationalSpeed()
{
    usesRotationalSpeed = true;
    const size_t n = array_size();
    rotationalSpeed.resize_uninitialized(n);
    std::fill(rotationalSpeed.begin(), rotationalSpeed.end(), 0.0f);
}

void ParticleSystemParticles::SetUsesEmitAccumulator(int k)
{
    // Out-of-range requests are clamped: 5 becomes 2 and -1 becomes 0.
    k = std::min(std::max(k, 0), int(kMaxNumEmitAccumulators));
    const size_t n = array_size();
    // Accumulators already in use keep their values. Going from 2 to 1 only lowers the count, and
    // going back to 2 sizes and zeroes the second one again.
    for (int i = numEmitAccumulators; i < k; ++i)
    {
        emitAccumulator[i].resize_uninitialized(n);
        std::fill(emitAccumulator[i].begin(), emitAccumulator[i].end(), 0.0f);
    }
    numEmitAccumulators = k;
}

namespace
{
template<class T>
void MapParticleArray(dynamic_array<T>& a, UInt32* block, size_t wordOffset, size_t n)
{
    // Offsets into the block count 32-bit words, so an element that was not a whole number of
    // words would make neighbouring arrays overlap.
    static_assert(sizeof(T) % sizeof(UInt32) == 0, "particle attributes are whole 32-bit words");
    a.assign_external(reinterpret_cast<T*>(block + wordOffset), n);
}
}

// Arrays lie end to end and unused channels take no room, so the flags must be final before this
// call. For n = 100 with no optional channel, size starts at word 1000 and the block ends at 1500.
// With all of them, speeds start at 1000, size at 1100, axes at 1600 and accumulators at 1900 and
// 2000, ending at 2100, which is 21 words a particle.
void ParticleSystemParticles::AssignExternalStorage(UInt32* block, size_t n)
{
    MapParticleArray(position, block, 0, n);
    MapParticleArray(velocity, block, 3 * n, n);
    MapParticleArray(animatedVelocity, block, 6 * n, n);
    MapParticleArray(rotation, block, 9 * n, n);
    size_t r = 10 * n;
    if (usesRotationalSpeed)
    {
        MapParticleArray(rotationalSpeed, block, r, n);
        r += n;
    }
    MapParticleArray(size, block, r, n);
    MapParticleArray(color, block, r + n, n);
    MapParticleArray(randomSeed, block, r + 2 * n, n);
    MapParticleArray(lifetime, block, r + 3 * n, n);
    MapParticleArray(startLifetime, block, r + 4 * n, n);
    // Accumulators follow the start lifetimes directly, or the three words per particle of the
    // axes when those are in use.
    size_t accumulators = r + 5 * n;
    if (usesAxisOfRotation)
    {
        MapParticleArray(axisOfRotation, block, r + 5 * n, n);
        accumulators = r + 8 * n;
    }
    for (int k = 0; k < numEmitAccumulators; ++k)
        MapParticleArray(emitAccumulator[k], block, accumulators + size_t(k) * n, n);
}

void ParticleSystemParticles::CopyFromScriptParticles(const ParticleSystemScriptParticle* records, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        AssignFromScriptParticle(i, records[i]);
        animatedVelocity[i] = records[i].animatedVelocity;
        for (int k = 0; k < numEmitAccumulators; ++k)
            emitAccumulator[k][i] = records[i].emitAccumulator[k];
    }
}

void ParticleSystemParticles::CopyToScriptParticles(ParticleSystemScriptParticle* records, size_t n) const
{
    for (size_t i = 0; i < n; ++i)
    {
        ParticleSystemScriptParticle& p = records[i];
        p.position = position[i];
        p.velocity = velocity[i];
        p.animatedVelocity = animatedVelocity[i];
        p.rotation = rotation[i];
        if (usesRotationalSpeed)
            p.rotationalSpeed = rotationalSpeed[i];
        p.size = size[i];
        p.color = color[i];
        p.randomSeed = randomSeed[i];
        p.lifetime = lifetime[i];
        p.startLifetime = startLifetime[i];
        p.axisOfRotation = usesAxisOfRotation ? axisOfRotation[i] : Vector3f(0.0f, 1.0f, 0.0f);
        // Runs over both slots of the record, not just those in use, so that no accumulator word
        // is left unset.
        for (int k = 0; k < kMaxNumEmitAccumulators; ++k)
            p.emitAccumulator[k] = k < numEmitAccumulators ? emitAccumulator[k][i] : 0.0f;
    }
}

void MergeStagingBuffer(ParticleSystemParticles& live, ParticleSystemParticles& staging)
{
    const size_t added = staging.array_size();
    if (added == 0)
        return;
    const size_t count = live.array_size();
    // With 100 live and 5 staged particles the staged ones land at 100 to 104.
    live.ArrayResize(count + added);
    // If the growth failed, the staging buffer keeps its particles and nothing is copied.
    if (live.array_size() != count + added)
        return;
    // The live buffer's channels decide what is carried; one that staging lacks gets its neutral
    // value over the appended range.
    live.CopyFromArrayAt(staging, count, live.usesAxisOfRotation, live.numEmitAccumulators > 0);
    staging.ArrayResize(0);
}
