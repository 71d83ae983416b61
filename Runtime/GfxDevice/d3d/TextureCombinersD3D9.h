#pragma once
// The combiner object of the Direct3D 9 device's fixed-function passes (the object that
// CreateTextureCombiners hands out): per stage the eight Direct3D texture-stage values, and the
// shared ps_1_1 pixel shader when the stages run as one.
#include "Platform/D3D9/D3D9Interfaces.h"

namespace Prismel
{
struct TexStage;
}

struct TextureCombinersD3D9
{
    enum { kMaxStages = 9 };
    // Colour operation, colour arguments 1, 2, 0, alpha operation, alpha arguments 1, 2, 0; the
    // slot after the last used stage holds the disable operation.
    DWORD stages[kMaxStages][8];
    int stageCount;   // texture stages, as passed
    int usedStages;   // combiner stages in use (1 for the empty default)
    IDirect3DPixelShader9* pixelShader;  // shared from the combiner cache; null: fixed-function stages
    const Prismel::TexStage* texStages;  // the pass's stages (not owned)
    int textureFactorStage;              // the last stage with a constant colour, -1 when none
    int uniqueId;                        // compared to skip rebinding
};
