#pragma once
// The record of fixed-function state that the Direct3D 11 device fills from the state operations;
// the generated shader pair of a draw without programs is chosen by it.
#include "Runtime/Utilities/BaseTypes.h"

struct D3D11FixedFunctionState
{
    UInt64 texCoordSources;   // 4 bits per stage, stage 0 lowest
    UInt32 colorCombiners[16];
    UInt32 alphaCombiners[16];
    UInt32 cubeMask;
    UInt32 volumeMask;
    UInt32 projectedMask;
    SInt32 stageCount;
    SInt32 alphaTest;         // CompareFunction
    UInt8 noVertexColor;
    UInt8 lighting;
    UInt8 separateSpecular;
    SInt32 lightCount;
    SInt32 colorMaterial;     // ColorMaterialMode
    SInt32 fogMode;           // FogMode
};
static_assert(sizeof(D3D11FixedFunctionState) == 176, "the record's layout");
