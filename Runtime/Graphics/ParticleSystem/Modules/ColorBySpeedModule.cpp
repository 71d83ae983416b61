/*
 * Tints the given colours by a gradient looked up at each particle's speed, expressed as a
 * fraction of the configured range.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorModule.h"

void ColorBySpeedModule::Update(const ParticleSystemParticles& ps, PackedColor32* colors, size_t from, size_t to) const
{
    OptimizedMinMaxGradient optimized;
    // Built once per call, since the key tables are the same for all particles.
    gradient.InitializeOptimized(optimized);
    float scale, offset;
    SpeedRangeToScaleOffset(range, scale, offset);
    for (size_t i = from; i < to; ++i)
    {
        const float h = ParticleSpeedFraction(ps, i, scale, offset);
        const UInt32 weight = RandomColorWeightFromSeed(ps.randomSeed[i] + kParticleSystemColorBySpeedRandomOffset);
        colors[i] = MultiplyColor32(EvaluateParticleGradient(gradient, optimized, h, weight), colors[i]);
    }
}
