#pragma once
// One fixed-function texture stage of a pass: which texture property it samples (with the
// matrix property replacing the environment's own matrix, -1 when none), its colour and alpha
// combiner words (the layout of CombinerWordBits, which the device interprets) and its constant
// colour.
#include "Runtime/GfxDevice/GfxDeviceRecords.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Shaders/VectorProperty.h"

namespace Prismel
{
struct TexStage
{
    TextureBinding texture;
    UInt32 colorCombiner;
    UInt32 alphaCombiner;
    VectorProperty constantColor;

    TexStage() : texture{ -1, -1 }, colorCombiner(kDefaultColorCombiner), alphaCombiner(kDefaultAlphaCombiner) {}
};
}
