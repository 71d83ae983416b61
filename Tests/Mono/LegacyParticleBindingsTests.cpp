// The legacy particle components reached from C#: the particle list both ways (dropped records
// still in the bounds, the 16250 cap, degrees and colours converted), emits of nothing, the
// setters' clamps, the colour animation's and UV tiles' argument checks, and clearing, also on a
// destroyed emitter.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Drives an emitter, an animator and a renderer on one GameObject through script calls and
// compares the text each call returns. Several tests then read the native component too, so a
// value must be right on both sides of the binding. The emitter is switched off in SetUp, which
// leaves the tests' own calls as the source of particles.
class LegacyParticleBindingsTest : public BindingCallTest
{
protected:
    LegacyParticleBindingsTest() : BindingCallTest("LegacyParticleCalls") {}
    void SetUp() override
    {
        BindingCallTest::SetUp();
        Vorna::GameObject& go = CreateGameObjectWithHideFlags(
            "Legacy", true, 0, { "Transform", "EllipsoidParticleEmitter", "ParticleAnimator", "ParticleRenderer" });
        // Listing the ID hands the GameObject to the world for cleanup, as it was not made through
        // the world's own helper.
        world.objects.push_back(go.GetInstanceID());
        emitter = go.QueryComponent<ParticleEmitter>();
        animator = go.QueryComponent<ParticleAnimator>();
        renderer = go.QueryComponent<ParticleRenderer>();
        ASSERT_NE(emitter, nullptr);
        emitter->SetEmit(false);
    }
    std::string CallInt(const char* name, Object* self, int value)
    {
        // Objects cross as wrappers, a value type by its address.
        void* arguments[] = { Wrap(self), &value };
        return Call(name, arguments);
    }

    ParticleEmitter* emitter = nullptr;
    ParticleAnimator* animator = nullptr;
    ParticleRenderer* renderer = nullptr;
};
}  // namespace

TEST_F(LegacyParticleBindingsTest, ZeroEnergyRecordsAreDroppedButBoundedAndValuesReadBackAsWritten)
{
    EXPECT_EQ(Call1("SetEnergies", Wrap(emitter)),
              "2: x0 e1/1 r90.000 w45.000 c128 x2 e2/2 r90.000 w45.000 c128");
    // The kept records lie at x 0 and 2, so a maximum of 10 can come just from the dropped one.
    EXPECT_EQ(emitter->GetPrivateInfo().aabb.GetMax().x, 10.0f);
    EXPECT_EQ(emitter->GetPrivateInfo().aabb.GetMin().x, 0.0f);
}

TEST_F(LegacyParticleBindingsTest, MoreThanTheCapIsLoggedAndCut)
{
    LogCapture log;
    // One above the cap: 16251 records go in and 16250 remain. The call with 0 below then empties
    // the list.
    EXPECT_EQ(CallInt("SetMany", emitter, 16251), "16250");
    EXPECT_TRUE(log.Contains("You are assigning more than 16250 particles"));
    EXPECT_EQ(CallInt("SetMany", emitter, 0), "0");
}

TEST_F(LegacyParticleBindingsTest, EmitsOfNothingLeaveTheParticlesAndASingleEmitConverts)
{
    EXPECT_EQ(CallInt("Emit", emitter, 3), "3");
    // Zero and negative counts neither add nor remove: the count stays 3 until EmitOne makes it 4.
    EXPECT_EQ(CallInt("Emit", emitter, 0), "3");
    EXPECT_EQ(CallInt("Emit", emitter, -5), "3");
    EXPECT_EQ(Call1("EmitOne", Wrap(emitter)), "3 4/4 30.000 60.000");
    EXPECT_EQ(emitter->GetParticleCount(), 4u);
}

TEST_F(LegacyParticleBindingsTest, ClearingEmptiesTheEmitterAndADestroyedOneRaises)
{
    EXPECT_EQ(CallInt("Emit", emitter, 3), "3");
    EXPECT_EQ(Call1("ClearThenClearDestroyed", Wrap(emitter)), "0 NullReferenceException[]");
    // The script has destroyed the component, so the pointer must not be used again.
    emitter = nullptr;
}

TEST_F(LegacyParticleBindingsTest, SettersClampAsTheyStore)
{
    void* arguments[] = { Wrap(emitter), Wrap(animator), Wrap(renderer) };
    EXPECT_EQ(Call("Clamps", arguments), "0 -90 0 1 0 True");
    EXPECT_EQ(animator->GetAutodestructState(), 1);
}

TEST_F(LegacyParticleBindingsTest, ColourAnimationAndUVTilesCheckTheirArrays)
{
    struct Case { int count; const char* answer; };
    const Case cases[] = {
        { 4, "VornaException[ Array needs to contain exactly 5 Colors for colorAnimation.]" },
        { 6, "VornaException[ Array needs to contain exactly 5 Colors for colorAnimation.]" },
        { -1, "NullReferenceException[(null)]" },
        { 5, "5" },
    };
    // Wrong lengths on both sides of five are refused with a message, while -1 ends in a null
    // reference instead.
    for (const Case& c : cases)
        EXPECT_EQ(CallInt("SetColorAnimation", animator, c.count), c.answer) << c.count;
    ColorRGBAf colors[ParticleAnimator::kColorKeys];
    animator->GetColorAnimation(colors);
    EXPECT_EQ(colors[4].a, 0.0f);  // five zero colours were stored

    bool none = false;
    void* arguments[] = { Wrap(renderer), &none };
    EXPECT_EQ(Call("SetUVTiles", arguments), "2 0.5");
    // The argument array holds the address of this flag, so changing it is enough to alter the
    // next call.
    none = true;
    EXPECT_EQ(Call("SetUVTiles", arguments), "NullReferenceException[(null)] 2");
}
