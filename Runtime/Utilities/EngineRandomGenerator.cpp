#include "Runtime/Utilities/EngineRandomGenerator.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
struct EngineGenerators
{
    RandomGenerator generators[kEngineRandomGeneratorCount];
    EngineGenerators()
    {
        for (int k = 1; k <= kEngineRandomGeneratorCount; ++k)
            generators[k - 1].SetSeed(uint32_t(k));
    }
};

EngineGenerators& Generators()
{
    static EngineGenerators s_Generators;
    return s_Generators;
}
}

RandomGenerator& GetEngineRandomGenerator(int k)
{
    if (k < 1 || k > kEngineRandomGeneratorCount)
    {
        AssertString("There are five engine random generators, numbered 1 to 5");
        k = 1;
    }
    return Generators().generators[k - 1];
}

void ResetEngineRandomGenerators()
{
    for (int k = 1; k <= kEngineRandomGeneratorCount; ++k)
        GetEngineRandomGenerator(k).SetSeed(uint32_t(k));
}
