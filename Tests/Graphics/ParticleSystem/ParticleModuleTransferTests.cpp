// The stored forms of the curves and modules: round trips in both byte orders through every
// reader, the type names of the stored layout, and stored values that must be limited.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Graphics/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Tests/Serialize/ValueTransferTestSupport.h"

namespace ParticleModuleTransferTestsLocal
{
// Looks at direct children only and returns the first match, or null. The pointer leads into the
// tree, so it holds only while the tree lives unchanged.
const TypeTree* FindChild(const TypeTree& tree, const char* name)
{
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

// A missing field gives a readable text, so the comparison fails with a message instead of
// following a null pointer.
std::string ChildType(const TypeTree& tree, const char* name)
{
    const TypeTree* child = FindChild(tree, name);
    return child != nullptr ? std::string(child->m_Type.c_str()) : std::string("(missing)");
}

InitialModule ChangedInitialModule()
{
    InitialModule m;
    MinMaxCurve& lifetime = m.GetLifeTimeCurve();
    lifetime.SetMinMaxState(kMMCTwoCurves);
    const KeyframeFloat keys[3] = {KeyframeFloat(0, 2), KeyframeFloat(0.4f, 3), KeyframeFloat(1, 1)};
    lifetime.maxCurve.SetKeys(keys, 3);
    // Rebuild is not called after these changes. The curve is written from its keys, scalar and
    // state, and the reader has to build the optimized form by itself.
    lifetime.SetScalar(4.0f);
    MinMaxGradient& color = m.GetColor();
    color.minMaxState = kMMGRandomBetweenTwoColors;
    color.minColor = PackedColor32(1, 2, 3, 4);
    color.maxColor = PackedColor32(250, 240, 230, 220);
    m.SetGravityModifier(0.5f);
    m.SetMaxNumParticles(77);
    return m;
}

// The state block is transferred inline in its system; this stands in for the system.
struct StateBlockHolder
{
    ParticleSystemReadOnlyState* s;
    template<class T> void Transfer(T& t) { s->Transfer(t); }
};

// Checks what ChangedInitialModule set, so the two have to be changed together.
void ExpectChangedInitialModule(InitialModule& m)
{
    EXPECT_EQ(kMMCTwoCurves, m.GetLifeTimeCurve().GetMinMaxState());
    EXPECT_EQ(3, m.GetLifeTimeCurve().maxCurve.GetKeyCount());
    EXPECT_EQ(0.4f, m.GetLifeTimeCurve().maxCurve.GetKey(1).time);
    EXPECT_EQ(4.0f, m.GetLifeTimeCurve().GetScalar());
    // The optimized forms are rebuilt by the read.
    EXPECT_TRUE(m.GetLifeTimeCurve().IsOptimized());
    // A random value of 1 selects the upper curve, whose middle key at 0.4 holds 3; times the
    // scalar 4 that is 12. Reading right at a key keeps the slopes out of the result.
    EXPECT_FLOAT_EQ(12.0f, m.GetLifeTimeCurve().Evaluate(0.4f, 1.0f));
    EXPECT_EQ(PackedColor32(1, 2, 3, 4), m.GetColor().minColor);
    EXPECT_EQ(PackedColor32(250, 240, 230, 220), m.GetColor().maxColor);
    EXPECT_EQ(kMMGRandomBetweenTwoColors, m.GetColor().minMaxState);
    EXPECT_EQ(0.5f, m.GetGravityModifier());
    EXPECT_EQ(77, m.GetMaxNumParticles());
}
}

using namespace ParticleModuleTransferTestsLocal;

TEST(ParticleModuleTransfer, InitialModuleRoundTripsThroughEveryReaderInBothByteOrders)
{
    InitialModule original = ChangedInitialModule();
    const ByteArray little = WriteValue<false>(original);
    const ByteArray big = WriteValue<true>(original);
    ASSERT_EQ(little.size(), big.size());
    // The two forms have the same size but must differ in content. If the swap did nothing, the
    // readers below would all agree without testing it.
    EXPECT_NE(0, std::memcmp(little.data(), big.data(), little.size()));
    // The tree describes the stored layout; the safe reader finds the fields through it, while the
    // plain one relies on their order.
    TypeTree tree;
    BuildTree(original, tree);

    for (int reader = 0; reader < 4; ++reader)
    {
        SCOPED_TRACE(reader);
        // A new module for each reader, so that values from the previous pass cannot hide a field
        // that was not read.
        InitialModule read;
        size_t end = 0;
        switch (reader)
        {
            case 0: end = ReadValue<false>(read, little); break;
            case 1: end = ReadValue<true>(read, big); break;
            case 2: end = SafeReadValue(read, tree, little); break;
            default: end = SafeReadValue(read, tree, big, kTransferSwapEndian); break;
        }
        // The end position must be the whole size: a reader that skipped or repeated a field could
        // still get the early values right.
        EXPECT_EQ(little.size(), end);
        ExpectChangedInitialModule(read);
    }
}

TEST(ParticleModuleTransfer, TheStoredLayoutNamesItsTypes)
{
    InitialModule initial;
    TypeTree tree;
    BuildTree(initial, tree);
    EXPECT_EQ("InitialModule", std::string(tree.m_Type.c_str()));
    EXPECT_EQ("bool", ChildType(tree, "enabled"));
    EXPECT_EQ("MinMaxCurve", ChildType(tree, "startLifetime"));
    EXPECT_EQ("MinMaxGradient", ChildType(tree, "startColor"));
    const TypeTree* curve = FindChild(tree, "startSize");
    ASSERT_NE(nullptr, curve);
    // Exactly four, so the loop below stays within the two arrays of four names.
    ASSERT_EQ(4u, curve->m_Children.size());
    const char* const curveFields[4] = {"scalar", "maxCurve", "minCurve", "minMaxState"};
    const char* const curveTypes[4] = {"float", "AnimationCurve", "AnimationCurve", "SInt16"};
    int i = 0;
    for (const TypeTree& child : curve->m_Children)
    {
        EXPECT_EQ(curveFields[i], std::string(child.m_Name.c_str()));
        EXPECT_EQ(curveTypes[i], std::string(child.m_Type.c_str()));
        ++i;
    }
    const TypeTree* gradient = FindChild(tree, "startColor");
    ASSERT_NE(nullptr, gradient);
    EXPECT_EQ("GradientNEW", ChildType(*gradient, "maxGradient"));
    EXPECT_EQ("GradientNEW", ChildType(*gradient, "minGradient"));
    EXPECT_EQ("ColorRGBA", ChildType(*gradient, "minColor"));
    EXPECT_EQ("ColorRGBA", ChildType(*gradient, "maxColor"));
    const TypeTree* color = FindChild(*gradient, "maxColor");
    ASSERT_NE(nullptr, color);
    // The colour's version is part of the stored layout as well: the safe reader can tell old data
    // from new by it.
    EXPECT_EQ(2, color->m_Version);
    EXPECT_EQ("UInt32", ChildType(*color, "rgba"));

    EmissionModule emission;
    TypeTree emissionTree;
    BuildTree(emission, emissionTree);
    // The order matters as much as the names, because a plain read takes the fields one after
    // another without looking at names.
    const char* const order[] = {"enabled", "m_Type", "rate", "cnt0", "cnt1", "cnt2", "cnt3",
                                 "time0", "time1", "time2", "time3", "m_BurstCount"};
    i = 0;
    for (const TypeTree& child : emissionTree.m_Children)
        EXPECT_EQ(order[i++], std::string(child.m_Name.c_str()));
    // The loop alone would accept a tree with fewer fields, so the count is checked as well.
    EXPECT_EQ(12, i);
    EXPECT_EQ("UInt16", ChildType(emissionTree, "cnt0"));
    EXPECT_EQ("UInt8", ChildType(emissionTree, "m_BurstCount"));
}

TEST(ParticleModuleTransfer, AStoredBurstCountAboveFourIsLimitedToTheFourSlots)
{
    EmissionModule original;
    original.SetBurstCount(2);
    original.SetBurst(0, 0.5f, 3);
    // Slot 3 lies beyond the count of 2 but is still set and stored: the four slots are written
    // whatever the count says. Only the raised count below brings it into the sum.
    original.SetBurst(3, 0.1f, 5);
    ByteArray data = WriteValue<false>(original);
    TypeTree tree;
    // The count takes one byte and the alignment to four adds three more, which puts it fourth
    // from the end. The check guards the position before the byte is overwritten.
    BuildTree(original, tree);
    // m_BurstCount is the last byte before the closing alignment.
    ASSERT_EQ(2, data[data.size() - 4]);
    data[data.size() - 4] = 200;
    // Both ways of reading must apply the limit, since each can meet such data.
    for (bool safe : {false, true})
    {
        EmissionModule read;
        if (safe)
            SafeReadValue(read, tree, data);
        else
            ReadValue<false>(read, data);
        EXPECT_EQ(4, read.GetBurstCount());
        // Every slot is summed once and nothing past them.
        EXPECT_EQ(3u + 30u + 30u + 5u, read.AccumulateBursts(0.0f, 1.0f));
    }
}

TEST(ParticleModuleTransfer, VersionOneConesFlyInRandomDirections)
{
    for (int type : {kShapeCone, kShapeBox})
    {
        ShapeModule original;
        original.SetType(type);
        original.SetRadius(2.5f);
        const ByteArray data = WriteValue<false>(original);
        TypeTree tree;
        BuildTree(original, tree);
        EXPECT_EQ(2, tree.m_Version);
        ShapeModule current;
        SafeReadValue(current, tree, data);
        EXPECT_FALSE(current.GetRandomDirection());
        EXPECT_EQ(2.5f, current.GetRadius());

        // Only the version in the tree changes, the bytes stay the same. The safe reader takes the
        // version from the tree and so treats the data as old.
        tree.m_Version = 1;
        ShapeModule old;
        SafeReadValue(old, tree, data);
        // Cones turn to random directions, although the stored flag says otherwise; boxes of the
        // same version keep what was stored.
        EXPECT_EQ(type == kShapeCone, old.GetRandomDirection()) << type;
    }
}

TEST(ParticleModuleTransfer, TheStateBlockIsClampedAfterARead)
{
    ParticleSystemReadOnlyState original;
    original.lengthInSec = 0.0f;
    original.startDelay = -1.0f;
    original.speed = -2.0f;
    original.randomSeed = 7;
    original.moveWithTransform = false;
    StateBlockHolder write{&original};
    const ByteArray data = WriteValue<true>(write);
    // Four values of four bytes (length, delay, speed, seed) and four flags of one byte: 16 + 4 =
    // 20, with no padding.
    EXPECT_EQ(20u, data.size());
    ParticleSystemReadOnlyState read;
    StateBlockHolder reader{&read};
    ReadValue<true>(reader, data);
    // The cycle length gets a lower limit of 0.1, not 0, while delay and speed may be 0. The seed
    // and the flag below are within range and come back as written.
    EXPECT_EQ(0.1f, read.lengthInSec);
    EXPECT_EQ(0.0f, read.startDelay);
    EXPECT_EQ(0.0f, read.speed);
    EXPECT_EQ(7u, read.randomSeed);
    EXPECT_FALSE(read.moveWithTransform);
}

TEST(ParticleModuleTransfer, ASystemStoresItsStateBlockAndSixteenModulesAndClampsThemOnRead)
{
    ParticleSystem* original = CreateObjectFromCode<ParticleSystem>();
    TypeTree tree;
    BuildTree(*original, tree);
    // The owner reference, eight fields of the state block stored inline and then sixteen modules:
    // 1 + 8 + 16 = 25 names.
    const char* const order[] = {"m_GameObject", "lengthInSec", "startDelay", "speed", "randomSeed", "looping",
                                 "prewarm", "playOnAwake", "moveWithTransform", "InitialModule", "ShapeModule",
                                 "EmissionModule", "SizeModule", "RotationModule", "ColorModule", "UVModule",
                                 "VelocityModule", "ForceModule", "ExternalForcesModule", "ClampVelocityModule",
                                 "SizeBySpeedModule", "RotationBySpeedModule", "ColorBySpeedModule",
                                 "CollisionModule", "SubModule"};
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        // Stops the test before a surplus field would index past the array; the check after the
        // loop catches missing ones.
        ASSERT_LT(i, sizeof(order) / sizeof(order[0]));
        EXPECT_EQ(order[i++], std::string(child.m_Name.c_str()));
    }
    EXPECT_EQ(sizeof(order) / sizeof(order[0]), i);
    EXPECT_EQ("CollisionModule", ChildType(tree, "CollisionModule"));
    const TypeTree* collision = FindChild(tree, "CollisionModule");
    ASSERT_NE(nullptr, collision);
    EXPECT_EQ("BitField", ChildType(*collision, "collidesWith"));
    EXPECT_EQ("PPtr<Transform>", ChildType(*collision, "plane5"));
    const TypeTree* sub = FindChild(tree, "SubModule");
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ("PPtr<ParticleSystem>", ChildType(*sub, "subEmitterDeath1"));

    // Stored values out of range: a zero cycle, a negative speed, a bounce of 5, a row beyond
    // the sheet.
    original->GetReadOnlyState().lengthInSec = 0.0f;
    original->GetReadOnlyState().speed = -2.0f;
    original->GetCollisionModule().SetEnabled(true);
    original->GetCollisionModule().SetType(CollisionModule::kWorldCollision);
    original->GetCollisionModule().SetQuality(2);
    // A reversed range: on reading, x is brought to just below y, 1 - 0.001 = 0.999, which keeps
    // the width above 0.
    original->GetSizeBySpeedModule().SetRange(Vector2f(3.0f, 1.0f));
    const ByteArray little = WriteValue<false>(*original);
    const ByteArray big = WriteValue<true>(*original);
    for (int reader = 0; reader < 4; ++reader)
    {
        SCOPED_TRACE(reader);
        // The object is created by hand in each pass and has to be destroyed by hand at the pass's
        // end.
        ParticleSystem* read = CreateObjectFromCode<ParticleSystem>();
        size_t end = 0;
        switch (reader)
        {
            case 0: end = ReadValue<false>(*read, little); break;
            case 1: end = ReadValue<true>(*read, big); break;
            case 2: end = SafeReadValue(*read, tree, little); break;
            default: end = SafeReadValue(*read, tree, big, kTransferSwapEndian); break;
        }
        EXPECT_EQ(little.size(), end);
        // The written system still held 0 and -2, so these values show that the limits are applied
        // during the read, by the plain and the safe readers alike.
        EXPECT_FLOAT_EQ(0.1f, read->GetLengthInSec());
        EXPECT_EQ(0.0f, read->GetPlaybackSpeed());
        EXPECT_TRUE(read->GetCollisionModule().GetEnabled());
        EXPECT_EQ(2, read->GetCollisionModule().GetQuality());
        EXPECT_FLOAT_EQ(0.999f, read->GetSizeBySpeedModule().GetRange().x);
        // An enabled collision module rules out the closed form; a read invalidates it anyway.
        EXPECT_FALSE(read->GetState().supportsProcedural);
        EXPECT_TRUE(read->GetState().invalidateProcedural);
        DestroySingleObject(read);
    }
    DestroySingleObject(original);
}
