// The particle buffer: removal by swapping with the last, the optional channels, the staging
// merge, the external mapping and the script records.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"

namespace ParticleSystemParticlesTestsLocal
{
// Nearly each field is derived from id, so a test can tell which particle sits at an index after
// moves: id 3 gives position (3, 4, 5), size 13, rotational speed 6 and seed 3000.
// animatedVelocity and the accumulators hold fixed non-zero values instead, so a zero read back
// means they were not taken from the record.
ParticleSystemScriptParticle Record(float id)
{
    ParticleSystemScriptParticle p;
    std::memset(static_cast<void*>(&p), 0, sizeof(p));
    p.position = Vector3f(id, id + 1, id + 2);
    p.velocity = Vector3f(-id, 0, 1);
    p.animatedVelocity = Vector3f(9, 9, 9);
    p.axisOfRotation = Vector3f(1, 0, 0);
    p.rotation = id * 0.5f;
    p.rotationalSpeed = id * 2;
    p.size = id + 10;
    p.color = PackedColor32(UInt8(id), 2, 3, 4);
    p.randomSeed = UInt32(id) * 1000;
    p.lifetime = id + 0.25f;
    p.startLifetime = id + 1;
    p.emitAccumulator[0] = 7;
    p.emitAccumulator[1] = 8;
    return p;
}

// The particle at index i is built from id i, which is what the expected values in the tests below
// count on.
ParticleSystemParticles Filled(int n, bool allChannels)
{
    ParticleSystemParticles ps;
    if (allChannels)
    {
        // The channels go on before the first AddParticle. Turned on afterwards, they would hold
        // neutral values for the particles already there, not the records' own.
        ps.SetUsesAxisOfRotation();
        ps.SetUsesRotationalSpeed();
        ps.SetUsesEmitAccumulator(2);
    }
    for (int i = 0; i < n; ++i)
        ps.AddParticle(Record(float(i)));
    return ps;
}
}

using namespace ParticleSystemParticlesTestsLocal;

TEST(ParticleSystemParticles, AddParticleTakesTheRecordButStartsTheStepChannelsAtZero)
{
    ParticleSystemParticles ps = Filled(2, true);
    ASSERT_EQ(2u, ps.array_size());
    EXPECT_EQ(Vector3f(1, 2, 3), ps.position[1]);
    // The record carried (9, 9, 9) here, and 7 and 8 in the accumulators; AddParticle drops all of
    // them.
    EXPECT_EQ(Vector3f(0, 0, 0), ps.animatedVelocity[1]);
    EXPECT_EQ(Vector3f(1, 0, 0), ps.axisOfRotation[1]);
    EXPECT_EQ(2.0f, ps.rotationalSpeed[1]);
    EXPECT_EQ(0.0f, ps.emitAccumulator[0][1]);
    EXPECT_EQ(0.0f, ps.emitAccumulator[1][1]);
    EXPECT_EQ(1000u, ps.randomSeed[1]);
    EXPECT_EQ(MemLabelId(kMemParticles), ps.position.get_label());
}

TEST(ParticleSystemParticles, KillMovesTheLastParticleIntoTheGap)
{
    ParticleSystemParticles ps = Filled(4, true);
    // Ids 0, 1, 2, 3 become 0, 3, 2. Order is not kept, so an index held across a kill may name
    // another particle.
    ps.KillParticle(1);
    ASSERT_EQ(3u, ps.array_size());
    EXPECT_EQ(Vector3f(3, 4, 5), ps.position[1]);
    EXPECT_EQ(13.0f, ps.size[1]);
    EXPECT_EQ(6.0f, ps.rotationalSpeed[1]);
    // Removing the last one copies it onto itself and lowers the count.
    ps.KillParticle(2);
    ASSERT_EQ(2u, ps.array_size());
    EXPECT_EQ(Vector3f(0, 1, 2), ps.position[0]);
    EXPECT_EQ(Vector3f(3, 4, 5), ps.position[1]);
    // Unlike the kill, a swap keeps both particles: seeds 0 and 3000 trade places.
    ps.ElementSwap(0, 1);
    EXPECT_EQ(Vector3f(3, 4, 5), ps.position[0]);
    EXPECT_EQ(3000u, ps.randomSeed[0]);
    EXPECT_EQ(0u, ps.randomSeed[1]);
}

TEST(ParticleSystemParticles, AccumulatorsTurnedOffAndOnAgainAreZeroFilled)
{
    ParticleSystemParticles ps = Filled(3, false);
    ps.SetUsesEmitAccumulator(2);
    // A non-zero mark in the second accumulator, which must not reappear once that channel has
    // been off and on.
    ps.emitAccumulator[1][2] = 5;
    ps.SetUsesEmitAccumulator(1);
    EXPECT_EQ(1, ps.numEmitAccumulators);
    // Added while the second accumulator is off, so turning it on again has to size it for four
    // particles, not the three it held before.
    ps.AddParticle(Record(3));
    ps.SetUsesEmitAccumulator(2);
    ASSERT_EQ(4u, ps.emitAccumulator[1].size());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(0.0f, ps.emitAccumulator[1][i]) << i;
    // The optional channels fill with their neutral values.
    ps.SetUsesAxisOfRotation();
    ps.SetUsesRotationalSpeed();
    // The records had axis (1, 0, 0) and speeds of 2 x id, but these channels were off when the
    // particles were added, so those values are gone.
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Vector3f(0, 1, 0), ps.axisOfRotation[i]);
        EXPECT_EQ(0.0f, ps.rotationalSpeed[i]);
    }
}

TEST(ParticleSystemParticles, StagingMergeAppendsAndAnEmptyOneChangesNothing)
{
    ParticleSystemParticles live = Filled(2, false);
    ParticleSystemParticles staging = Filled(0, false);
    const size_t capacity = live.position.capacity();
    MergeStagingBuffer(live, staging);
    EXPECT_EQ(2u, live.array_size());
    EXPECT_EQ(capacity, live.position.capacity());
    EXPECT_EQ(0u, staging.position.capacity());

    // Growth reserves exactly what is needed.
    staging = Filled(3, false);
    // Turned on in the live buffer alone, so the two buffers merge with different sets of
    // channels.
    live.SetUsesAxisOfRotation();
    live.SetUsesEmitAccumulator(1);
    MergeStagingBuffer(live, staging);
    ASSERT_EQ(5u, live.array_size());
    // 2 live + 3 staged = 5, with no spare room.
    EXPECT_EQ(5u, live.position.capacity());
    // The merge empties the staging buffer, so merging again would not append the same particles
    // twice.
    EXPECT_EQ(0u, staging.array_size());
    EXPECT_EQ(Vector3f(2, 3, 4), live.position[4]);
    // The staging buffer carries no axes or accumulators: they arrive as their neutral values.
    EXPECT_EQ(Vector3f(0, 1, 0), live.axisOfRotation[4]);
    EXPECT_EQ(0.0f, live.emitAccumulator[0][4]);
}

TEST(ParticleSystemParticles, ExternalStorageFollowsTheWordLayoutAndCopiesOutOnGrowth)
{
    const size_t n = 3;
    for (bool optional : {false, true})
    {
        SCOPED_TRACE(optional);
        // 21 words per particle is the layout with every optional channel on; without them the
        // mapping ends after 15 words per particle.
        std::vector<UInt32> block(21 * n, 0xAAAAAAAAu);
        ParticleSystemParticles ps;
        if (optional)
        {
            // The channels are chosen before the mapping because the offsets depend on them.
            ps.SetUsesRotationalSpeed();
            ps.SetUsesAxisOfRotation();
            ps.SetUsesEmitAccumulator(2);
        }
        ps.AssignExternalStorage(block.data(), n);
        ASSERT_EQ(n, ps.array_size());
        EXPECT_FALSE(ps.position.owns_data());
        // Rotational speed lies between rotation and size, so it pushes each later channel back by
        // n words: with n = 3, size starts at word 33 instead of 30.
        const size_t r = optional ? 11 * n : 10 * n;
        EXPECT_EQ(reinterpret_cast<float*>(block.data() + 9 * n), ps.rotation.data());
        EXPECT_EQ(reinterpret_cast<float*>(block.data() + r), ps.size.data());
        EXPECT_EQ(reinterpret_cast<UInt32*>(block.data() + r + 2 * n), ps.randomSeed.data());
        EXPECT_EQ(reinterpret_cast<float*>(block.data() + r + 4 * n), ps.startLifetime.data());
        if (optional)
        {
            EXPECT_EQ(reinterpret_cast<float*>(block.data() + 10 * n), ps.rotationalSpeed.data());
            // Axes take three words each, so with n = 3 they fill words 48 to 56 and the
            // accumulators start at 57 and 60, ending at 63 = 21 x 3.
            EXPECT_EQ(reinterpret_cast<Vector3f*>(block.data() + r + 5 * n), ps.axisOfRotation.data());
            EXPECT_EQ(reinterpret_cast<float*>(block.data() + r + 8 * n), ps.emitAccumulator[0].data());
            EXPECT_EQ(reinterpret_cast<float*>(block.data() + r + 9 * n), ps.emitAccumulator[1].data());
            // The last mapped word is the block's last.
            EXPECT_EQ(block.data() + block.size(), reinterpret_cast<UInt32*>(ps.emitAccumulator[1].data() + n));
        }
        for (size_t i = 0; i < n; ++i)
            ps.position[i] = Vector3f(float(i), 0, 0);
        // The mapping has room for exactly n particles, so this one forces the move into storage
        // the buffer owns.
        ps.AddParticle(Record(7));
        ASSERT_EQ(n + 1, ps.array_size());
        EXPECT_TRUE(ps.position.owns_data());
        EXPECT_EQ(Vector3f(2, 0, 0), ps.position[2]);
        EXPECT_EQ(Vector3f(7, 8, 9), ps.position[3]);
        // The block itself is left as it was written.
        EXPECT_EQ(2.0f, reinterpret_cast<float*>(block.data())[6]);
    }
}

TEST(ParticleSystemParticles, ScriptRecordsRoundTripAndMissingChannelsStayUntouched)
{
    ParticleSystemParticles ps = Filled(2, false);
    ParticleSystemScriptParticle out[2];
    // A recognisable byte pattern shows which fields the copy leaves alone.
    std::memset(static_cast<void*>(out), 0x5A, sizeof(out));
    ps.CopyToScriptParticles(out, 2);
    EXPECT_EQ(Vector3f(1, 2, 3), out[1].position);
    EXPECT_EQ(11.0f, out[1].size);
    UInt32 word;
    // The bits are compared as an integer, since the pattern is no meaningful float.
    std::memcpy(&word, &out[1].rotationalSpeed, 4);
    EXPECT_EQ(0x5A5A5A5Au, word);
    // Channels the buffer lacks read as their neutral values.
    EXPECT_EQ(Vector3f(0, 1, 0), out[1].axisOfRotation);
    EXPECT_EQ(0.0f, out[1].emitAccumulator[1]);

    // Records written into a buffer without the optional channels write only what it has.
    ParticleSystemScriptParticle in[2] = {Record(5), Record(6)};
    ps.CopyFromScriptParticles(in, 2);
    EXPECT_EQ(Vector3f(6, 7, 8), ps.position[1]);
    // Unlike AddParticle, this copy takes the animated velocity from the record.
    EXPECT_EQ(Vector3f(9, 9, 9), ps.animatedVelocity[1]);
    // Missing channels are skipped, not created.
    EXPECT_TRUE(ps.axisOfRotation.empty());
    EXPECT_TRUE(ps.emitAccumulator[0].empty());

    ParticleSystemParticles full = Filled(2, true);
    full.CopyFromScriptParticles(in, 2);
    // Id 6 gives 6 x 2 = 12, and the accumulators are taken as well, where AddParticle would start
    // them at zero.
    EXPECT_EQ(12.0f, full.rotationalSpeed[1]);
    EXPECT_EQ(8.0f, full.emitAccumulator[1][1]);
    // 84 bytes are 21 words of 4, as many as a particle takes in the external block with all
    // channels on.
    static_assert(sizeof(ParticleSystemScriptParticle) == 84, "84-byte records");
}
