// The module frame: per-particle random values from seeds and the choice of module space.
#include <gtest/gtest.h>
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

TEST(ParticleSystemModule, PerParticleRandomValuesComeFromAFreshGeneratorPerSeed)
{
    for (UInt32 seed : {0u, 7u, 0xFFFFFFFFu})
    {
        Rand r(seed);
        const UInt32 w = r.Get();
        EXPECT_EQ(Rand::GetFloatFromInt(w), RandomFloatFromSeed(seed));
        EXPECT_EQ((w >> 15) & 0xFFu, RandomColorWeightFromSeed(seed));
        const Vector3f v = RandomVector3FromSeed(seed);
        EXPECT_EQ(Rand::GetFloatFromInt(w), v.x);
        EXPECT_EQ(r.GetFloat(), v.y);
        EXPECT_EQ(r.GetFloat(), v.z);
    }
    // Offsets wrap modulo 2^32: the start speed's seed is randomSeed − 0x6955B21D.
    EXPECT_EQ(0x00000000u - 0x6955B21Du, 0u + kParticleSystemStartSpeedRandomOffset);
    EXPECT_EQ(5u - 0x72D37BCFu, 5u + kParticleSystemSizeRandomOffset);
}

TEST(ParticleSystemModule, ModuleValuesAreTurnedIntoTheSimulationSpaceOnlyWhenTheSpacesDiffer)
{
    Matrix4x4f localToWorld;
    localToWorld.SetTR(Vector3f(1, 2, 3), Quaternionf(0, 0, 0.70710678f, 0.70710678f));  // 90° about z
    const Vector3f x(1, 0, 0);
    const struct { bool simulateInWorld, moduleInWorld, converts; Vector3f turnedX; } cases[] = {
        {true, true, false, Vector3f(1, 0, 0)},
        {false, false, false, Vector3f(1, 0, 0)},
        {true, false, true, Vector3f(0, 1, 0)},   // local module values into world space
        {false, true, true, Vector3f(0, -1, 0)},  // world module values into local space
    };
    for (const auto& c : cases)
    {
        Matrix4x4f m, first, second;
        EXPECT_EQ(c.converts, SelectModuleSpace(m, c.simulateInWorld, c.moduleInWorld, localToWorld));
        const Vector3f turned = m.MultiplyVector3(x);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c.turnedX[k], turned[k], 1e-6f) << c.simulateInWorld << c.moduleInWorld;
        EXPECT_EQ(c.converts, SelectModuleSpaceMatrices(first, second, c.simulateInWorld, c.moduleInWorld, localToWorld));
        // The pair is the matrix and its inverse: together they give x back.
        const Vector3f back = second.MultiplyPoint3(first.MultiplyPoint3(x));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(x[k], back[k], 1e-5f);
        EXPECT_NEAR(m.MultiplyVector3(x).y, first.MultiplyVector3(x).y, 1e-6f);
    }
}
