#pragma once
// MinMaxGradient: a particle colour over normalized time: one colour, a gradient, a random blend
// of two colours or of two gradients. OptimizedGradient is a gradient's merged key table, built
// on the stack by the colour modules and evaluated with integer arithmetic.
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Utilities/BaseTypes.h"

enum MinMaxGradientState
{
    kMMGColor = 0,
    kMMGGradient = 1,
    kMMGRandomBetweenTwoColors = 2,
    kMMGRandomBetweenTwoGradients = 3,
};

struct OptimizedGradient : MergedGradientKeys
{
    OptimizedGradient() { count = 0; }
    explicit OptimizedGradient(const GradientNEW& gradient) { gradient.MergeKeys(*this); }

    // The colour at normalized time t (white with fewer than two keys).
    PackedColor32 Evaluate(float t) const;
};

// [0] from maxGradient, [1] from minGradient (mode 3 only).
struct OptimizedMinMaxGradient
{
    OptimizedGradient gradients[2];
};

// Both tables at t, blended by weight (0..255): [1] towards [0].
PackedColor32 EvaluateTwoOptimizedGradients(const OptimizedMinMaxGradient& pair, float t, UInt32 weight);

class MinMaxGradient
{
public:
    // Default gradients, both colours white, mode 0.
    MinMaxGradient();

    // The colour at normalized time t for an 8-bit random weight (0..255).
    PackedColor32 Evaluate(float t, UInt32 weight) const;
    // The two gradients at t, minGradient towards maxGradient by weight.
    PackedColor32 EvaluateTwoGradients(float t, UInt32 weight) const;
    void InitializeOptimized(OptimizedMinMaxGradient& out) const;

    // Serialized as "MinMaxGradient": "maxGradient", "minGradient" ("GradientNEW"), "minColor",
    // "maxColor" ("ColorRGBA"), "minMaxState" (SInt16), aligned to 4.
    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    GradientNEW maxGradient;
    GradientNEW minGradient;
    PackedColor32 minColor;
    PackedColor32 maxColor;
    SInt16 minMaxState;
};

// One gradient field under the caller's name with the type name "GradientNEW".
template<class TransferFunction>
void TransferGradientField(TransferFunction& transfer, GradientNEW& gradient, const char* name)
{
    transfer.Transfer(gradient, name);
}
