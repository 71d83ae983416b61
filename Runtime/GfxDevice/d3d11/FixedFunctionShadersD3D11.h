#pragma once
// The generated shaders of Direct3D 11's fixed-function emulation: for a state record, a vertex
// shader (transforms, lighting, texture coordinates, fog) and a pixel shader (sampling, the
// combiner of every stage, alpha test, separate specular, fog), each written token by token with
// a shader-model 2 twin, and the constants each reads from its buffer.
#include "Runtime/GfxDevice/BuiltinShaderParamIndices.h"
#include "Runtime/GfxDevice/d3d11/FixedFunctionStateD3D11.h"
#include "Runtime/Utilities/dynamic_array.h"

struct DualShaderEmitter;

enum
{
    // "VornaFFVertex": 63 vectors (texture matrices of stages 0-3 at byte 736 + 64i), then the
    // matrices of stages 4-7 appended from byte 1008.
    kFFVertexBaseBytes = 1008,
    kFFVertexBufferBytes = 1264,
    kFFPixelBufferBytes = 160,
    // Stages the emulation serves: the pixel buffer holds eight stage constants.
    kFFMaxStages = 8,
};

// One constant a generated shader reads: a built-in vector and its place in the buffer.
struct D3D11FixedFunctionParam
{
    int builtinIndex;  // into the built-in vector table; -1 when the table lacks the name
    int offset;
    int size;
};

// The constants of one generated shader and the buffer that holds them.
struct D3D11FixedFunctionParams
{
    dynamic_array<D3D11FixedFunctionParam> entries;
    int bufferName = -1;
    int bufferSize = 0;
};

// The byte offset of a stage's texture matrix in "VornaFFVertex".
inline int FixedFunctionTextureMatrixOffset(int stage)
{
    return stage < 4 ? 736 + 64 * stage : kFFVertexBaseBytes + 64 * (stage - 4);
}

// The vertex shader's container (kMemGfxDevice, freed with VORNA_FREE) and its size, or null.
// Fills the parameters and binds the per-object matrices it reads in `matrices` (byte offset as
// gpuIndex, buffer 0).
UInt8* GenerateFixedFunctionVertexShader(const D3D11FixedFunctionState& state, D3D11FixedFunctionParams& params,
                                         BuiltinShaderParamIndices& matrices, size_t* outSize);
// dst = the matrix at constant registers m..m+3 (columns) times the source, through the
// temporary; the source's w read from it, or taken as one.
void EmitMatrixTransform(DualShaderEmitter& emitter, int firstMatrixRegister, char sourceKind, int sourceRegister,
                         char destKind, int destRegister, int temporary, bool wIsOne);

// The pixel shader's container and its size, or null.
UInt8* GenerateFixedFunctionPixelShader(const D3D11FixedFunctionState& state, D3D11FixedFunctionParams& params,
                                        size_t* outSize);

// A combiner word decoded: sources A, B, C (0 previous, 1 texture, 2 constant, 3 primary),
// their modifiers (bit 0 alpha, bit 1 one minus), the operation code and the scale.
struct D3D11CombinerWord
{
    int sources[3];
    int modifiers[3];
    int operation;
    int scale;
};
D3D11CombinerWord DecodeCombinerWord(UInt32 word);
// The combiner of one stage into r0 (part 0 colour and alpha, 1 colour, 2 alpha); whether it
// read the stage's constant. At feature levels 9_x an alpha operand C from the texture reads x.
bool EmitCombinerStage(DualShaderEmitter& emitter, int stage, UInt32 word, int part);
