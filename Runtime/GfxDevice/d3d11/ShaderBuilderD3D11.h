#pragma once
// Writes shaders token by token: the shader-model 4 program with its signatures and, beside it,
// the same shader as a shader-model 2 program for feature-level 9 hardware, finished into one
// container ("ISGN", "OSGN", "SHDR", "Aon9"). Registers are named by one-letter kinds: 'r'
// temporary (and any other letter), 'v' input, 'o' output, 'c' constant (slot << 16 | element),
// 's' sampler, 't' resource; 'x' and 'y' are the rasteriser and texture-coordinate outputs of
// shader model 2 only.
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// Shader-model 4 opcodes the builder and the fog patches write.
enum
{
    kSM4OpAdd = 0,
    kSM4OpAnd = 1,
    kSM4OpDiscard = 13,
    kSM4OpDiv = 14,
    kSM4OpDp3 = 16,
    kSM4OpDp4 = 17,
    kSM4OpEq = 24,
    kSM4OpExp = 25,
    kSM4OpGe = 29,
    kSM4OpLog = 47,
    kSM4OpLt = 49,
    kSM4OpMad = 50,
    kSM4OpMin = 51,
    kSM4OpMax = 52,
    kSM4OpCustomData = 53,
    kSM4OpMov = 54,
    kSM4OpMovc = 55,
    kSM4OpMul = 56,
    kSM4OpNe = 57,
    kSM4OpRet = 62,
    kSM4OpRsq = 68,
    kSM4OpSample = 69,
    kSM4OpRcp = 129,
};

// Shader-model 2 instructions without a shader-model 4 counterpart, for EmitOp9 only.
enum
{
    kSM2OnlyOpBase = 0x10000,
    kSM2OpCmp = kSM2OnlyOpBase + 88,
};

// Swizzles (two bits per component, x lowest) and write masks.
enum
{
    kSwizzleXYZW = 0xE4,
    kSwizzleXXXX = 0x00,
    kSwizzleYYYY = 0x55,
    kSwizzleZZZZ = 0xAA,
    kSwizzleWWWW = 0xFF,
    kSwizzleXYZX = 0x24,
    kMaskX = 1,
    kMaskXYZ = 7,
    kMaskXYZW = 15,
};

// Appends shader-model 4 instructions to a token array it does not own.
struct ShaderInstructionEmitter
{
    dynamic_array<UInt32>* tokens;
    int opcodeIndex;     // index of the current instruction's opcode token, -1 before the first
    int temporaryCount;  // 1 + the highest temporary register used
};

struct ShaderBuilder;

// Program type 1 vertex, 0 pixel.
ShaderBuilder* CreateShaderBuilder(int major, int minor, int programType);
void DestroyShaderBuilder(ShaderBuilder* builder);
// The emitter of the builder's shader-model 4 instructions.
ShaderInstructionEmitter* GetShaderBuilderEmitter(ShaderBuilder* builder);

void AddInput(ShaderBuilder* builder, const char* name, int semanticIndex, int reg, int components);
void AddOutput(ShaderBuilder* builder, const char* name, int semanticIndex, int reg, int components);
void DeclareConstantBuffer(ShaderBuilder* builder, int slot, int vectorCount);
// Dimension 3 2D, 5 3D, 6 cube.
void DeclareTexture(ShaderBuilder* builder, int index, int dimension);

void EmitOp(ShaderInstructionEmitter* emitter, int opcode, bool saturate = false);
void EmitDest(ShaderInstructionEmitter* emitter, char kind, int reg, int mask);
void EmitSource(ShaderInstructionEmitter* emitter, char kind, int reg, int swizzle, bool negate = false);
void EmitScalarImmediate(ShaderInstructionEmitter* emitter, UInt32 value);
void EmitVectorImmediate(ShaderInstructionEmitter* emitter, const UInt32 values[4]);

// An emitter appending to an existing program's tokens (the fog patches).
ShaderInstructionEmitter* CreateInstructionEmitter(dynamic_array<UInt32>& tokens);
void DestroyInstructionEmitter(ShaderInstructionEmitter* emitter);

// The shader-model 2 side. An opcode without a translation (the generators never send one) is
// asserted and written as a no-op.
void EmitOp9(ShaderBuilder* builder, int opcode, bool saturate = false);
void EmitDest9(ShaderBuilder* builder, char kind, int reg, int mask);
void EmitSource9(ShaderBuilder* builder, char kind, int reg, int swizzle, bool negate = false);
// The number of constant registers the shader-model 2 program maps from constant buffer 0
// (63 for vertex, 10 for pixel shaders unless set). A vertex shader's runtime constant follows
// at register 64 or after them; definitions come next. Set before the first definition.
void SetConstantCount9(ShaderBuilder* builder, int count);
// The register of the vertex shader's runtime constant.
int GetRuntimeConstant9(const ShaderBuilder* builder);
// The constant register holding the four values, defined once per distinct value set.
int DefineConstant9(ShaderBuilder* builder, UInt32 x, UInt32 y, UInt32 z, UInt32 w);

// The container of everything the builder holds, newly allocated (kMemGfxDevice, freed with
// VORNA_FREE) with its size; null and size 0 when the allocation fails.
UInt8* FinishShaderBuilder(ShaderBuilder* builder, size_t* outSize);

// Sends each operation to the shader-model 4 emitter and, unless suspended or absent, to the
// builder's shader-model 2 side.
struct DualShaderEmitter
{
    DualShaderEmitter(ShaderInstructionEmitter* emitter4, ShaderBuilder* builder9)
        : emitter(emitter4), builder(builder9), suspended9(false) {}
    void Op(int opcode, bool saturate = false);
    void Dest(char kind, int reg, int mask);
    void Source(char kind, int reg, int swizzle, bool negate = false);
    void ScalarImmediate(UInt32 value);
    void VectorImmediate(const UInt32 values[4]);

    ShaderInstructionEmitter* emitter;
    ShaderBuilder* builder;
    bool suspended9;
};
