/*
 * Computes particle colors from fixed colors or gradients, blending a min and a max side by a
 * weight in the random states. MinMaxGradient holds the stored form, and InitializeOptimized
 * merges its keys into a compact form that interpolates with integers. That copy does not follow
 * later changes, so it has to be initialized again after them.
 */
#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

PackedColor32 OptimizedGradient::Evaluate(float t) const
{
    if (count < 2)
        return PackedColor32(255, 255, 255, 255);
    UInt32 u = NormalizedToWord(t);
    // Clamping to the first key keeps the unsigned subtraction below from wrapping.
    if (u < times[0])
        u = times[0];
    if (u > times[count - 1])
        u = times[count - 1];
    UInt32 i = 1;
    // With times 0, 20000 and 65535 and u = 30000, i stops at 2, so the segment starting at 20000
    // is used, 10000 into it.
    while (i + 1 < count && times[i] < u)
        ++i;
    const UInt32 weight = ((u - times[i - 1]) * reciprocals[i]) >> 16;
    return LerpColor32(colors[i - 1], colors[i], weight);
}

// Needs gradients[1], which InitializeOptimized fills only in the two-gradient state. The min side
// comes first, as in EvaluateTwoGradients, so a weight means the same in both.
PackedColor32 EvaluateTwoOptimizedGradients(const OptimizedMinMaxGradient& pair, float t, UInt32 weight)
{
    return LerpColor32(pair.gradients[1].Evaluate(t), pair.gradients[0].Evaluate(t), weight);
}

MinMaxGradient::MinMaxGradient()
    : minColor(255, 255, 255, 255), maxColor(255, 255, 255, 255), minMaxState(kMMGColor)
{
}

PackedColor32 MinMaxGradient::EvaluateTwoGradients(float t, UInt32 weight) const
{
    return LerpColor32(minGradient.Evaluate(t), maxGradient.Evaluate(t), weight);
}

PackedColor32 MinMaxGradient::Evaluate(float t, UInt32 weight) const
{
    switch (minMaxState)
    {
        case kMMGGradient: return maxGradient.Evaluate(t);
        case kMMGRandomBetweenTwoColors: return LerpColor32(minColor, maxColor, weight);
        case kMMGRandomBetweenTwoGradients: return EvaluateTwoGradients(t, weight);
        default: return maxColor;
    }
}

void MinMaxGradient::InitializeOptimized(OptimizedMinMaxGradient& out) const
{
    maxGradient.MergeKeys(out.gradients[0]);
    if (minMaxState == kMMGRandomBetweenTwoGradients)
        minGradient.MergeKeys(out.gradients[1]);
}

template<class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    TransferGradientField(transfer, maxGradient, "maxGradient");
    TransferGradientField(transfer, minGradient, "minGradient");
    transfer.Transfer(minColor, "minColor");
    transfer.Transfer(maxColor, "maxColor");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
}

INSTANTIATE_TEMPLATE_TRANSFER(MinMaxGradient)
