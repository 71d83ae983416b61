/*
 * Multiplies the given colours by a gradient over particle age, and supplies the gradient lookup
 * by mode.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/ColorModule.h"

PackedColor32 EvaluateParticleGradient(const MinMaxGradient& gradient, const OptimizedMinMaxGradient& optimized,
                                       float t, UInt32 weight)
{
    // Only the two gradient modes read the prepared tables, and this one ignores weight.
    if (gradient.minMaxState == kMMGGradient)
        return optimized.gradients[0].Evaluate(t);
    if (gradient.minMaxState == kMMGRandomBetweenTwoGradients)
        return EvaluateTwoOptimizedGradients(optimized, t, weight);
    // The colour modes have no keys to merge, so they go to the gradient object itself.
    return gradient.Evaluate(t, weight);
}

void ColorModule::Update(const ParticleSystemParticles& ps, PackedColor32* colors, size_t from, size_t to) const
{
    OptimizedMinMaxGradient optimized;
    gradient.InitializeOptimized(optimized);
    for (size_t i = from; i < to; ++i)
    {
        const UInt32 weight = RandomColorWeightFromSeed(ps.randomSeed[i] + kParticleSystemColorRandomOffset);
        const PackedColor32 c = EvaluateParticleGradient(gradient, optimized, ParticleNormalizedAge(ps, i), weight);
        colors[i] = MultiplyColor32(c, colors[i]);
    }
}
