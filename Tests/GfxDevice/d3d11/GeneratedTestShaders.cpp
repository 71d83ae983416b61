/*
 * Builds small shader programs one instruction at a time and returns each as container bytes. Each
 * program function creates a builder, declares its registers, emits its instructions through one
 * DualShaderEmitter and ends with a ret. It then hands the builder to Finish, which turns it into
 * bytes and destroys it. Declarations come before the emitter's first instruction, apart from the
 * texture, which is declared just before the sample that uses it. BuildTestShader chooses the
 * program, and no state is kept between calls.
 */
#include "Tests/GfxDevice/d3d11/GeneratedTestShaders.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/d3d11/ShaderBuilderD3D11.h"

namespace
{
// Immediates are passed to the emitter as raw 32-bit words. Copying the bytes keeps the exact
// pattern, so 0.5f becomes 0x3F000000, where a cast to an integer would give 0.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Consumes the builder, which must not be used afterwards. The finished bytes are a separate
// allocation that has to be freed here under kMemGfxDevice, so they are copied into the result
// first.
TestBytes Finish(ShaderBuilder* builder)
{
    size_t size = 0;
    UInt8* bytes = FinishShaderBuilder(builder, &size);
    TestBytes container(bytes, bytes + size);
    VORNA_FREE(kMemGfxDevice, bytes);
    DestroyShaderBuilder(builder);
    return container;
}

TestBytes VertexProgram(bool withNormal)
{
    ShaderBuilder* builder = CreateShaderBuilder(4, 0, 1);
    AddInput(builder, "POSITION", 0, 0, 4);
    AddInput(builder, "COLOR", 0, 1, 4);
    AddInput(builder, "TEXCOORD", 0, 2, 2);
    if (withNormal)
        AddInput(builder, "NORMAL", 0, 3, 3);
    AddOutput(builder, "SV_POSITION", 0, 0, 4);
    AddOutput(builder, "COLOR", 0, 1, 4);
    AddOutput(builder, "TEXCOORD", 0, 2, 2);
    DeclareConstantBuffer(builder, 0, 4);
    DualShaderEmitter e(GetShaderBuilderEmitter(builder), builder);
    for (int row = 0; row < 4; ++row)
    {
        e.Op(kSM4OpDp4);
        // The mask 1 << row selects one component per row: row 0 writes x, and row 2 writes z with
        // mask 4. After four rows r0 holds the whole transformed position.
        e.Dest('r', 0, 1 << row);
        e.Source('v', 0, kSwizzleXYZW);
        e.Source('c', row, kSwizzleXYZW);
    }
    e.Op(kSM4OpMov);
    e.Dest('o', 0, kMaskXYZW);
    e.Source('r', 0, kSwizzleXYZW);
    // The colour halved and saturated; the coordinates offset by (0.25, 0.5).
    e.Op(kSM4OpMul, true);
    e.Dest('o', 1, kMaskXYZW);
    e.Source('v', 1, kSwizzleXYZW);
    e.ScalarImmediate(Bits(0.5f));
    // The destination mask 3 covers x and y only, so the two zeros never reach the output.
    const UInt32 offset[4] = {Bits(0.25f), Bits(0.5f), 0, 0};
    e.Op(kSM4OpAdd);
    e.Dest('o', 2, 3);
    e.Source('v', 2, kSwizzleXYZW);
    e.VectorImmediate(offset);
    // The dot product lands in r1.x, which no output reads. It is there so that the code really
    // reads v3 and NORMAL is more than a declaration.
    if (withNormal)
    {
        e.Op(kSM4OpDp3);
        e.Dest('r', 1, kMaskX);
        e.Source('v', 3, kSwizzleXYZW);
        e.Source('v', 3, kSwizzleXYZW);
    }
    e.Op(kSM4OpRet);
    return Finish(builder);
}

TestBytes PixelProgram(bool textured)
{
    ShaderBuilder* builder = CreateShaderBuilder(4, 0, 0);
    AddInput(builder, "COLOR", 0, 0, 4);
    AddInput(builder, "TEXCOORD", 0, 1, 2);
    AddOutput(builder, "SV_Target", 0, 0, 4);
    DualShaderEmitter e(GetShaderBuilderEmitter(builder), builder);
    if (textured)
    {
        DeclareTexture(builder, 0, 3);
        e.Op(kSM4OpSample);
        e.Dest('r', 0, kMaskXYZW);
        e.Source('v', 1, kSwizzleXYZW);
        e.Source('t', 0, kSwizzleXYZW);
        e.Source('s', 0, kSwizzleXYZW);
        e.Op(kSM4OpMul);
        e.Dest('r', 0, kMaskXYZW);
        e.Source('r', 0, kSwizzleXYZW);
        e.Source('v', 0, kSwizzleXYZW);
        // 2 x - 0.25, saturated.
        const UInt32 two[4] = {Bits(2), Bits(2), Bits(2), Bits(2)};
        // A product of 0.5 gives 0.75; 0.7 gives 1.15 and is clamped to 1, and 0.1 gives -0.05 and
        // is clamped to 0.
        e.Op(kSM4OpMad, true);
        e.Dest('o', 0, kMaskXYZW);
        e.Source('r', 0, kSwizzleXYZW);
        e.VectorImmediate(two);
        e.ScalarImmediate(Bits(-0.25f));
    }
    else
    {
        // colour / 2 + 1/2 without temporaries: two immediates of one value.
        e.Op(kSM4OpMad);
        e.Dest('o', 0, kMaskXYZW);
        e.Source('v', 0, kSwizzleXYZW);
        e.ScalarImmediate(Bits(0.5f));
        e.ScalarImmediate(Bits(0.5f));
    }
    e.Op(kSM4OpRet);
    return Finish(builder);
}
TestBytes ErrorVertexProgram()
{
    ShaderBuilder* builder = CreateShaderBuilder(4, 0, 1);
    AddInput(builder, "POSITION", 0, 0, 4);
    AddOutput(builder, "SV_POSITION", 0, 0, 4);
    DeclareConstantBuffer(builder, 0, 4);
    DualShaderEmitter e(GetShaderBuilderEmitter(builder), builder);
    // The matrix is stored by columns: position = sum of column i times v0[i].
    const int swizzles[4] = {kSwizzleXXXX, kSwizzleYYYY, kSwizzleZZZZ, kSwizzleWWWW};
    for (int column = 0; column < 4; ++column)
    {
        // The first column has no running sum to add, so it is a plain multiply. The later ones
        // add r0, and the last writes o0 directly, which saves a final move.
        e.Op(column == 0 ? kSM4OpMul : kSM4OpMad);
        if (column == 3)
            e.Dest('o', 0, kMaskXYZW);
        else
            e.Dest('r', 0, kMaskXYZW);
        e.Source('c', column, kSwizzleXYZW);
        e.Source('v', 0, swizzles[column]);
        if (column > 0)
            e.Source('r', 0, kSwizzleXYZW);
    }
    e.Op(kSM4OpRet);
    return Finish(builder);
}

TestBytes ErrorPixelProgram()
{
    ShaderBuilder* builder = CreateShaderBuilder(4, 0, 0);
    AddOutput(builder, "SV_Target", 0, 0, 4);
    DualShaderEmitter e(GetShaderBuilderEmitter(builder), builder);
    const UInt32 magenta[4] = {Bits(1), Bits(0), Bits(1), Bits(1)};
    e.Op(kSM4OpMov);
    e.Dest('o', 0, kMaskXYZW);
    e.VectorImmediate(magenta);
    e.Op(kSM4OpRet);
    return Finish(builder);
}
}  // namespace

TestBytes BuildTestShader(int which)
{
    switch (which)
    {
        case kTestVertexProgram: return VertexProgram(false);
        case kTestVertexNormals: return VertexProgram(true);
        case kTestPixelTextured: return PixelProgram(true);
        case kErrorShaderVertex: return ErrorVertexProgram();
        case kErrorShaderPixel: return ErrorPixelProgram();
        // Takes kTestPixelPlain and also any value outside the enumeration, so a caller gets a
        // valid shader for every number.
        default: return PixelProgram(false);
    }
}
