#pragma once
// Texture combiners of fixed-function passes on Direct3D 9: a pass's stages become one shared
// "ps_1_1" program where the device runs pixel shader 1.1 (cached by the combiner words, failures
// cached as null), otherwise Direct3D texture-stage operations and arguments.
#include <string>
#include "Platform/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/d3d/TextureCombinersD3D9.h"
#include "Runtime/Utilities/BaseTypes.h"

namespace Prismel
{
class PropertyValueSheet;
}

// The body of the device's CreateTextureCombiners: null for an unsupported texture dimension, too
// many stages for the stage path, or an operation neither path can run. vertexColor: vertex colour
// or lighting supplies the primary colour; specular: the specular colour is added at the end. The
// caller frees the object with DeleteTextureCombinersD3D9.
TextureCombinersD3D9* CreateTextureCombinersD3D9(int count, const Prismel::TexStage* stages,
                                                 const Prismel::PropertyValueSheet* props, bool vertexColor,
                                                 bool specular);
void DeleteTextureCombinersD3D9(TextureCombinersD3D9* combiners);
// The cached or newly built shader of the words (null without pixel shader 1.1, for more than 4
// stages, or when the text cannot be built, assembled or created).
IDirect3DPixelShader9* GetCombinerPixelShader(int count, const Prismel::TexStage* stages, bool vertexColor,
                                              bool specular);
// The "ps_1_1" text of 1-4 stages' words; false for a word without a pixel-shader form.
bool BuildCombinerPixelShaderText(int count, const UInt32* colorWords, const UInt32* alphaWords, bool vertexColor,
                                  bool specular, std::string& outText);
// One word's instruction: set-up lines (constants copied to r1) and the instruction line.
// saturatePrevious: the instruction reads the previous stage's result unclamped;
// wroteColorAndAlpha: a dot3 into colour and alpha (no alpha instruction follows). False when the
// word has no instruction (operation code 5 without the three-operand bit, a bad scale).
bool AppendCombinerInstruction(UInt32 word, int stage, bool alpha, bool vertexColor, std::string& setup,
                               std::string& instruction, bool& saturatePrevious, bool& wroteColorAndAlpha);
// One word as a texture-stage operation with arguments 1, 2 and 0; false when unsupported by the
// device's texture-operation caps or the word's form. vertexColor picks the primary source.
bool TranslateCombinerToStageOps(UInt32 word, bool alpha, bool vertexColor, DWORD& outOp, DWORD& outArg1,
                                 DWORD& outArg2, DWORD& outArg0);
// Releases every cached shader and empties the cache (at device destruction).
void ReleaseCombinerPixelShaders();
// Cached shaders (null entries included), for tests.
int GetCombinerPixelShaderCount();
