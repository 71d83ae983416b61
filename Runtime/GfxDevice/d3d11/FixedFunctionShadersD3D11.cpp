// The fixed-function shader generators. Sections: shared helpers; the vertex shader (inputs,
// eye-space values, lighting, texture coordinates, fog, position); the pixel shader (sampling,
// combiners, alpha test, specular and fog).
#include "Runtime/GfxDevice/d3d11/FixedFunctionShadersD3D11.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/ShaderBuilderD3D11.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Masks hold one bit per component, x being 1, so zw is 4 + 8 = 12. Swizzles hold two bits per
// component starting with x: 0x04 selects x, y, x, x.
enum
{
    kSwizzleXYXX = 0x04,
    kMaskW = 8,
    kMaskXY = 3,
    kMaskY = 2,
    kMaskZ = 4,
    kMaskZW = 12,
};

UInt32 Bits(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Records at which byte of the constant buffer a named built-in vector goes. A name the lookup
// does not find is kept with index -1: ApplyFixedFunctionProgram skips it, but the entry still
// counts when the pixel generator decides whether to declare its buffer.
void AddParam(D3D11FixedFunctionParams& params, const char* name, int offset, int size)
{
    int index = -1;
    if (!FindBuiltinVectorParam(name, &index))
        index = -1;
    params.entries.push_back(D3D11FixedFunctionParam{index, offset, size});
}

void AddIndexedParam(D3D11FixedFunctionParams& params, const char* prefix, int i, const char* suffix, int offset,
                     int size)
{
    // Prefix "glstate_light", 2 and "_spotDirection" give "glstate_light2_spotDirection".
    AddParam(params, Format("%s%d%s", prefix, i, suffix).c_str(), offset, size);
}

// The offset is in bytes within buffer 0, while the emitted code addresses registers of 16 bytes:
// a matrix bound at 64 is read as c4 to c7. The two have to be kept in step by hand.
void BindMatrix(BuiltinShaderParamIndices& matrices, int matrix, int offset)
{
    BuiltinShaderParamIndices::MatrixParamData& entry = matrices.mat[matrix];
    entry.gpuIndex = offset;
    entry.rows = 4;
    entry.cols = 4;
    entry.cbIndex = 0;
}

// Instructions of one shader: the dual emitter, with shorthands for immediates, and the
// shader-model 2 side alone for the sequences the two models write differently.
struct Writer
{
    // Calls append to the instruction stream in the order they are made, so an instruction is
    // written as its opcode, its destination and then its sources in operand order.
    DualShaderEmitter& e;
    ShaderBuilder* builder;

    void Op(int opcode, bool saturate = false) { e.Op(opcode, saturate); }
    void D(char kind, int reg, int mask) { e.Dest(kind, reg, mask); }
    void S(char kind, int reg, int swizzle = kSwizzleXYZW, bool negate = false) { e.Source(kind, reg, swizzle, negate); }
    void F(float value) { e.ScalarImmediate(Bits(value)); }
    void F4(float x, float y, float z, float w)
    {
        const UInt32 values[4] = {Bits(x), Bits(y), Bits(z), Bits(w)};
        e.VectorImmediate(values);
    }
    // Shader model 4 only, then shader model 2 only.
    void Only4() { e.suspended9 = true; }
    // Has to close each Only4 section, or the shader model 2 side would miss the instructions that
    // follow. The calls ending in 9 go to the builder directly instead of through the emitter.
    void Both() { e.suspended9 = false; }
    void Op9(int opcode, bool saturate = false) { EmitOp9(builder, opcode, saturate); }
    void D9(char kind, int reg, int mask) { EmitDest9(builder, kind, reg, mask); }
    void S9(char kind, int reg, int swizzle = kSwizzleXYZW, bool negate = false)
    {
        EmitSource9(builder, kind, reg, swizzle, negate);
    }
    // Shader model 2 reads a literal from a constant register, so the value is defined as a
    // register of four equal components and read through x.
    void F9(float value)
    {
        const UInt32 v = Bits(value);
        EmitSource9(builder, 'c', DefineConstant9(builder, v, v, v, v), kSwizzleXXXX);
    }
};

// Ends the builder's life: it must not be used after this. The bytes outlive it and belong to the
// caller, which frees them under kMemGfxDevice.
UInt8* Finish(ShaderBuilder* builder, size_t* outSize)
{
    UInt8* bytes = FinishShaderBuilder(builder, outSize);
    DestroyShaderBuilder(builder);
    return bytes;
}
}  // namespace

// The vertex shader -------------------------------------------------------------------------------

void EmitMatrixTransform(DualShaderEmitter& emitter, int m, char sourceKind, int sourceRegister, char destKind,
                         int destRegister, int temporary, bool wIsOne)
{
    // Computes c[m] * x + c[m+1] * y + c[m+2] * z + c[m+3] * w, the registers being the matrix's
    // columns. The source is still read after the temporary is first written, so the two must be
    // different registers. The destination is written last and may be the temporary itself.
    emitter.Op(kSM4OpMul);
    emitter.Dest('r', temporary, kMaskXYZW);
    emitter.Source(sourceKind, sourceRegister, kSwizzleYYYY);
    emitter.Source('c', m + 1, kSwizzleXYZW);
    emitter.Op(kSM4OpMad);
    emitter.Dest('r', temporary, kMaskXYZW);
    emitter.Source('c', m, kSwizzleXYZW);
    emitter.Source(sourceKind, sourceRegister, kSwizzleXXXX);
    emitter.Source('r', temporary, kSwizzleXYZW);
    emitter.Op(kSM4OpMad);
    emitter.Dest('r', temporary, kMaskXYZW);
    emitter.Source('c', m + 2, kSwizzleXYZW);
    emitter.Source(sourceKind, sourceRegister, kSwizzleZZZZ);
    emitter.Source('r', temporary, kSwizzleXYZW);
    // With wIsOne the last column is added unscaled and the source's w is not read. Callers need
    // this for temporaries whose w holds a leftover, such as the reciprocal length in a normalised
    // normal.
    if (wIsOne)
    {
        emitter.Op(kSM4OpAdd);
        emitter.Dest(destKind, destRegister, kMaskXYZW);
        emitter.Source('c', m + 3, kSwizzleXYZW);
        emitter.Source('r', temporary, kSwizzleXYZW);
    }
    else
    {
        emitter.Op(kSM4OpMad);
        emitter.Dest(destKind, destRegister, kMaskXYZW);
        emitter.Source('c', m + 3, kSwizzleXYZW);
        emitter.Source(sourceKind, sourceRegister, kSwizzleWWWW);
        emitter.Source('r', temporary, kSwizzleXYZW);
    }
}

namespace
{
// From a byte offset to the register of the matrix's first column, 16 bytes each.
int TextureMatrixRegister(int stage) { return FixedFunctionTextureMatrixOffset(stage) / 16; }

// One light's contribution added to rG (and with specular its highlight to rH).
void EmitLight(Writer& w, int i, int rP, int rN, int rV, int rG, int rH, int rL, int rT, int rW, char diffuseKind,
               int diffuseReg, bool specular)
{
    // Four blocks of eight registers, one register per light: colours c10 to c17, positions c18 to
    // c25, attenuation c26 to c33, spot directions c34 to c41. A ninth light would read into the
    // next block, hence the clamp to 8 in the vertex generator.
    const int P = 18 + i, A = 26 + i, D = 34 + i, C = 10 + i;
    // Direction to the light and the squared distance.
    w.Op(kSM4OpMad); w.D('r', rL, kMaskXYZ); w.S('r', rP, kSwizzleXYZW, true); w.S('c', P, kSwizzleWWWW); w.S('c', P);
    // The direction is P.xyz - rP * P.w, so a light with w 0 has the same direction for every
    // vertex. rT.w keeps the squared distance for the attenuation and the range test, while rL is
    // normalised through its own w.
    w.Op(kSM4OpDp3); w.D('r', rT, kMaskW); w.S('r', rL); w.S('r', rL);
    w.Op(kSM4OpRsq); w.D('r', rL, kMaskW); w.S('r', rT, kSwizzleWWWW);
    w.Op(kSM4OpMul); w.D('r', rL, kMaskXYZ); w.S('r', rL, kSwizzleWWWW); w.S('r', rL);
    // Spot factor, then the distance attenuation times it.
    w.Op(kSM4OpDp3); w.D('r', rT, kMaskZ); w.S('r', rL); w.S('c', D);
    // The factor is saturate((max(cosine, 0) - A.x) * A.y). With x 0.5 and y 4, a cosine of 0.625
    // gives 0.5 and one of 0.75 gives 1. Because of the clamp to 0, an x of -1 with a y of 1 gives
    // 1 for every direction, even behind the light.
    w.Op(kSM4OpMax); w.D('r', rT, kMaskZ); w.S('r', rT, kSwizzleZZZZ); w.F(0.0f);
    w.Op(kSM4OpAdd); w.D('r', rT, kMaskZ); w.S('r', rT, kSwizzleZZZZ); w.S('c', A, kSwizzleXXXX, true);
    w.Op(kSM4OpMul, true); w.D('r', rT, kMaskZ); w.S('r', rT, kSwizzleZZZZ); w.S('c', A, kSwizzleYYYY);
    // Attenuation is 1 / (1 + A.z * squared distance): z 0.25 at distance 2 gives 1 / 2. The 1 in
    // the sum keeps the divisor from reaching 0 at the light itself.
    w.Op(kSM4OpMad); w.D('r', rT, kMaskY); w.S('c', A, kSwizzleZZZZ); w.S('r', rT, kSwizzleWWWW); w.F(1.0f);
    w.Only4();
    w.Op(kSM4OpDiv); w.D('r', rT, kMaskY); w.F4(1, 1, 1, 1); w.S('r', rT, kSwizzleYYYY);
    w.Both();
    w.Op9(kSM4OpRcp); w.D9('r', rT, kMaskY); w.S9('r', rT, kSwizzleYYYY);
    w.Op(kSM4OpMul); w.D('r', rT, kMaskY); w.S('r', rT, kSwizzleYYYY); w.S('r', rT, kSwizzleZZZZ);
    // Out of range (a positional light farther than its range): no light.
    w.Only4();
    // A.w is compared with the squared distance, so it is a squared range. Shader model 4
    // comparisons yield all bits set or none, which lets and join them and movc choose between 0
    // and the attenuation.
    w.Op(kSM4OpLt); w.D('r', rT, kMaskX); w.S('c', A, kSwizzleWWWW); w.S('r', rT, kSwizzleWWWW);
    w.Op(kSM4OpNe); w.D('r', rT, kMaskZ); w.S('c', P, kSwizzleWWWW); w.F(0.0f);
    w.Op(kSM4OpAnd); w.D('r', rT, kMaskX); w.S('r', rT, kSwizzleXXXX); w.S('r', rT, kSwizzleZZZZ);
    w.Op(kSM4OpMovc); w.D('r', rT, kMaskY); w.S('r', rT, kSwizzleXXXX); w.F(0.0f); w.S('r', rT, kSwizzleYYYY);
    w.Both();
    // Shader model 2 comparisons yield 1 or 0 instead. rT.z becomes 1 when -w * w < w * w, that is
    // for a w other than 0. The product f of both flags then turns the attenuation a into a - f *
    // a, which is 0 out of range.
    w.Op9(kSM4OpLt); w.D9('r', rT, kMaskX); w.S9('c', A, kSwizzleWWWW); w.S9('r', rT, kSwizzleWWWW);
    w.Op9(kSM4OpMul); w.D9('r', rT, kMaskZ); w.S9('c', P, kSwizzleWWWW); w.S9('c', P, kSwizzleWWWW);
    w.Op9(kSM4OpLt); w.D9('r', rT, kMaskZ); w.S9('r', rT, kSwizzleZZZZ, true); w.S9('r', rT, kSwizzleZZZZ);
    w.Op9(kSM4OpMul); w.D9('r', rT, kMaskX); w.S9('r', rT, kSwizzleXXXX); w.S9('r', rT, kSwizzleZZZZ);
    w.Op9(kSM4OpMad); w.D9('r', rT, kMaskY); w.S9('r', rT, kSwizzleXXXX); w.S9('r', rT, kSwizzleYYYY, true);
    w.S9('r', rT, kSwizzleYYYY);
    // Diffuse.
    w.Op(kSM4OpDp3); w.D('r', rT, kMaskZ); w.S('r', rL); w.S('r', rN);
    // rT.z changes meaning here, from the spot factor to the clamped cosine between normal and
    // light. The highlight below tests it again, so it must not be overwritten before then; rT.y
    // likewise keeps the attenuation times the spot factor.
    w.Op(kSM4OpMax); w.D('r', rT, kMaskZ); w.S('r', rT, kSwizzleZZZZ); w.F(0.0f);
    w.Op(kSM4OpMul); w.D('r', rW, kMaskXYZ); w.S('r', rT, kSwizzleZZZZ); w.S(diffuseKind, diffuseReg);
    w.Op(kSM4OpMul); w.D('r', rW, kMaskXYZ); w.S('r', rW); w.S('c', C);
    // Each light's term is capped at 1 by itself; their sum is capped only when the colour is
    // written to its output.
    w.Op(kSM4OpMul, true); w.D('r', rW, kMaskXYZ); w.S('r', rW); w.S('r', rT, kSwizzleYYYY);
    w.Op(kSM4OpAdd); w.D('r', rG, kMaskXYZ); w.S('r', rG); w.S('r', rW);
    if (!specular)
        return;
    // Blinn-Phong highlight, only where the surface faces the light.
    w.Op(kSM4OpAdd); w.D('r', rL, kMaskXYZ); w.S('r', rL); w.S('r', rV);
    // rL turns from the light direction into the half vector between light and eye, so the diffuse
    // term has to be finished before this point.
    w.Op(kSM4OpDp3); w.D('r', rL, kMaskW); w.S('r', rL); w.S('r', rL);
    w.Op(kSM4OpRsq); w.D('r', rL, kMaskW); w.S('r', rL, kSwizzleWWWW);
    w.Op(kSM4OpMul); w.D('r', rL, kMaskXYZ); w.S('r', rL); w.S('r', rL, kSwizzleWWWW);
    w.Op(kSM4OpDp3); w.D('r', rL, kMaskW); w.S('r', rL); w.S('r', rN);
    w.Op(kSM4OpMax); w.D('r', rL, kMaskW); w.S('r', rL, kSwizzleWWWW); w.F(0.0f);
    w.Op(kSM4OpLog); w.D('r', rL, kMaskW); w.S('r', rL, kSwizzleWWWW);
    // A power written as exp(log(x) * exponent) in base 2, the exponent being c44.w, beside the
    // specular colour in xyz. A cosine of 0.5 with exponent 3 gives 2^-3 = 0.125.
    w.Op(kSM4OpMul); w.D('r', rL, kMaskW); w.S('r', rL, kSwizzleWWWW); w.S('c', 44, kSwizzleWWWW);
    w.Op(kSM4OpExp); w.D('r', rL, kMaskW); w.S('r', rL, kSwizzleWWWW);
    w.Op(kSM4OpMin); w.D('r', rL, kMaskW); w.S('r', rL, kSwizzleWWWW); w.F(1.0f);
    w.Op(kSM4OpMul); w.D('r', rL, kMaskW); w.S('r', rL, kSwizzleWWWW); w.S('r', rT, kSwizzleYYYY);
    w.Op(kSM4OpMul); w.D('r', rW, kMaskXYZ); w.S('r', rL, kSwizzleWWWW); w.S('c', C);
    w.Op(kSM4OpLt); w.D('r', rT, kMaskX); w.F(0.0f); w.S('r', rT, kSwizzleZZZZ);
    w.Only4();
    // The comparison just made is a bit mask in shader model 4 and 1 or 0 in shader model 2, so
    // one side uses and where the other multiplies.
    w.Op(kSM4OpAnd); w.D('r', rW, kMaskXYZ); w.S('r', rW); w.S('r', rT, kSwizzleXXXX);
    w.Both();
    w.Op9(kSM4OpMul); w.D9('r', rW, kMaskXYZ); w.S9('r', rW); w.S9('r', rT, kSwizzleXXXX);
    w.Op(kSM4OpAdd); w.D('r', rH, kMaskXYZ); w.S('r', rH); w.S('r', rW);
}
}  // namespace

UInt8* GenerateFixedFunctionVertexShader(const D3D11FixedFunctionState& state, D3D11FixedFunctionParams& params,
                                         BuiltinShaderParamIndices& matrices, size_t* outSize)
{
    *outSize = 0;
    const int stageCount = std::max(0, std::min<int>(state.stageCount, kFFMaxStages));
    const bool lighting = state.lighting != 0;
    const int lightCount = lighting ? std::max(0, std::min<int>(state.lightCount, 8)) : 0;
    const bool specular = lighting && state.separateSpecular != 0;
    // The pixel generator derives its specular and fog flags by the same tests. They have to stay
    // equal, because they decide which registers the two shaders pass between them.
    const bool fogOn = state.fogMode >= kFogLinear && state.fogMode <= kFogExp2;
    params.bufferName = FastPropertyName("VornaFFVertex").index;
    params.bufferSize = kFFVertexBufferBytes;

    // The needs are collected before any code is emitted, and each pulls in what it is computed
    // from: the reflection needs the view direction and the normal, the view direction needs the
    // eye-space position. A flag set without those would leave a register number of -1 in the
    // code.
    bool needViewPosition = lightCount > 0 || fogOn, needNormal = lightCount > 0;
    bool needViewDirection = lightCount > 0 && specular, needReflection = false;
    for (int i = 0; i < stageCount; ++i)
    {
        // Four bits per stage, stage 0 lowest: 0x98 gives stage 0 source 8 and stage 1 source 9.
        // Sources 0 to 7 are the mesh's coordinate sets, 8 is the sphere map, 9 the object-space
        // position, 10 the eye-space position, 11 the reflection and 12 the eye-space normal.
        const int source = int((state.texCoordSources >> (4 * i)) & 0xF);
        if (source == 8 || source == 11)
            needViewDirection = needReflection = needNormal = needViewPosition = true;
        else if (source == 10)
            needViewPosition = true;
        else if (source == 12)
            needNormal = true;
    }

    ShaderBuilder* builder = CreateShaderBuilder(4, 0, 1);
    // Up to four stages declare only the base part of the buffer. Texture matrices aside, the
    // highest constant used is the fog vector at bytes 992 to 1007, so the base size must cover
    // that.
    const int vectors = (stageCount > 4 ? kFFVertexBufferBytes : kFFVertexBaseBytes) / 16;
    SetConstantCount9(builder, vectors);
    DeclareConstantBuffer(builder, 0, vectors);
    DualShaderEmitter emitter(GetShaderBuilderEmitter(builder), builder);
    Writer w{emitter, builder};
    // Bound only when the code reads c4 to c6 or c7, so a shader without lights, fog or eye-space
    // coordinates asks for no model-view matrix.
    if (needViewPosition || needNormal || needReflection)
        BindMatrix(matrices, kShaderInstanceMatMV, 64);

    // Inputs and the vertex colour.
    AddInput(builder, "POSITION", 0, 0, 4);
    // v0 is the position. Inputs are numbered in the order they are declared, so the colour has to
    // come next to get the v1 that colorReg assumes; the normal and the coordinate sets take what
    // follows.
    int nextInput = 1, nextTemp = 0, nextOutput = 0;
    char colorKind = 'v';
    int colorReg = 1;
    if (state.noVertexColor != 0)
    {
        AddParam(params, "_glesFFColor", 128, 16);
        colorKind = 'c';
        colorReg = 8;
    }
    else
        AddInput(builder, "COLOR", 0, nextInput++, 4);

    // Eye-space position, normal, direction to the eye and reflection.
    int rP = -1, rN = -1, rV = -1, rR = -1;
    if (needViewPosition)
    {
        rP = nextTemp++;
        // rP can serve as its own temporary because the source is the input v0.
        EmitMatrixTransform(emitter, 4, 'v', 0, 'r', rP, rP, false);
    }
    if (needNormal)
    {
        const int vn = nextInput++;
        AddInput(builder, "NORMAL", 0, vn, 3);
        rN = nextTemp++;
        // Uses the first three columns of the model-view matrix and leaves out the translation.
        // Normalising afterwards cancels a uniform scale in the matrix; the reciprocal length
        // stays behind in rN.w.
        w.Op(kSM4OpMul); w.D('r', rN, kMaskXYZ); w.S('v', vn, kSwizzleYYYY); w.S('c', 5);
        w.Op(kSM4OpMad); w.D('r', rN, kMaskXYZ); w.S('c', 4); w.S('v', vn, kSwizzleXXXX); w.S('r', rN);
        w.Op(kSM4OpMad); w.D('r', rN, kMaskXYZ); w.S('c', 6); w.S('v', vn, kSwizzleZZZZ); w.S('r', rN);
        w.Op(kSM4OpDp3); w.D('r', rN, kMaskW); w.S('r', rN); w.S('r', rN);
        w.Op(kSM4OpRsq); w.D('r', rN, kMaskW); w.S('r', rN, kSwizzleWWWW);
        w.Op(kSM4OpMul); w.D('r', rN, kMaskXYZ); w.S('r', rN, kSwizzleWWWW); w.S('r', rN);
    }
    if (needViewDirection)
    {
        rV = nextTemp++;
        // The eye is the origin of eye space, so the direction to it is the negated position,
        // normalised.
        w.Op(kSM4OpDp3); w.D('r', rV, kMaskW); w.S('r', rP); w.S('r', rP);
        w.Op(kSM4OpRsq); w.D('r', rV, kMaskW); w.S('r', rV, kSwizzleWWWW);
        w.Op(kSM4OpMul); w.D('r', rV, kMaskXYZ); w.S('r', rV, kSwizzleWWWW); w.S('r', rP, kSwizzleXYZW, true);
    }
    if (needReflection)
    {
        rR = nextTemp++;
        // R = 2 * (V.N) * N - V, the dot product being doubled by adding it to itself. V (0.6, 0,
        // 0.8) with N (0, 0, 1) gives (-0.6, 0, 0.8).
        w.Op(kSM4OpDp3); w.D('r', rR, kMaskW); w.S('r', rV); w.S('r', rN);
        w.Op(kSM4OpAdd); w.D('r', rR, kMaskW); w.S('r', rR, kSwizzleWWWW); w.S('r', rR, kSwizzleWWWW);
        w.Op(kSM4OpMad); w.D('r', rR, kMaskXYZ); w.S('r', rR, kSwizzleWWWW); w.S('r', rN); w.S('r', rV, kSwizzleXYZW, true);
    }

    // Lighting.
    int rH = -1;
    if (lighting)
    {
        AddParam(params, "glstate_lightmodel_ambient", 144, 16);
        AddParam(params, "_glesFrontMaterial.ambient", 688, 16);
        AddParam(params, "_glesFrontMaterial.diffuse", 672, 16);
        AddParam(params, "_glesFrontMaterial.specular", 704, 16);
        AddParam(params, "_glesFrontMaterial.emission", 720, 16);
        // With 2 the vertex colour replaces both the ambient and the diffuse material, with 1 the
        // emission; other values read the material constants. Ambient and diffuse switch together,
        // which is why ambientKind is also passed as the kind of diffuseReg.
        const bool materialFollows = state.colorMaterial == 2, emissionFollows = state.colorMaterial == 1;
        const char ambientKind = materialFollows ? colorKind : 'c', emissionKind = emissionFollows ? colorKind : 'c';
        const int ambientReg = materialFollows ? colorReg : 43, diffuseReg = materialFollows ? colorReg : 42;
        const int emissionReg = emissionFollows ? colorReg : 45;
        const int rG = nextTemp++;
        // The sum starts as ambient material times light model ambient plus emission, so a lit
        // draw without lights still gets these two.
        w.Op(kSM4OpMad); w.D('r', rG, kMaskXYZ); w.S(ambientKind, ambientReg); w.S('c', 9); w.S(emissionKind, emissionReg);
        if (specular)
        {
            rH = nextTemp++;
            // The lights add to rH, and with no lights it is still read for the second colour, so
            // it has to start at 0.
            w.Op(kSM4OpMov); w.D('r', rH, kMaskXYZ); w.F4(0, 0, 0, 0);
        }
        // A light's three temporaries are dead once its term is added: every light reuses them,
        // so that any number of lights fits shader model 2's twelve temporaries.
        const int rL = lightCount > 0 ? nextTemp : -1, rT = rL + 1, rW = rL + 2;
        if (lightCount > 0)
            nextTemp += 3;
        for (int i = 0; i < lightCount; ++i)
        {
            AddIndexedParam(params, "vorna_LightPosition", i, "", (18 + i) * 16, 16);
            AddIndexedParam(params, "vorna_LightAtten", i, "", (26 + i) * 16, 16);
            AddIndexedParam(params, "vorna_LightColor", i, "", (10 + i) * 16, 16);
            AddIndexedParam(params, "glstate_light", i, "_spotDirection", (34 + i) * 16, 16);
            EmitLight(w, i, rP, rN, rV, rG, rH, rL, rT, rW, ambientKind, diffuseReg, specular);
        }
        // Alpha takes no part in the lighting: it is the diffuse colour's w, while the lights
        // write only xyz.
        w.Op(kSM4OpMov); w.D('r', rG, kMaskW); w.S(ambientKind, diffuseReg, kSwizzleWWWW);
        if (specular)
        {
            // The material's specular colour is a common factor of all highlights, so it is
            // applied once to their sum.
            w.Op(kSM4OpMul); w.D('r', rH, kMaskXYZ); w.S('r', rH); w.S('c', 44);
        }
        colorKind = 'r';
        colorReg = rG;
    }

    // Colours.
    AddOutput(builder, "COLOR", 0, nextOutput, 4);
    // Outputs take their registers in the order in which the pixel generator numbers its inputs:
    // first colour, second colour when specular, one per stage, then fog. A change of order here
    // needs the same change there.
    w.Op(kSM4OpMov, true); w.D('o', nextOutput++, kMaskXYZW); w.S(colorKind, colorReg);
    if (specular)
    {
        AddOutput(builder, "COLOR", 1, nextOutput, 3);
        w.Op(kSM4OpMov, true); w.D('o', nextOutput++, kMaskXYZ); w.S('r', rH);
    }

    // Texture coordinates by source, through the stages' texture matrices.
    int setInputs[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // One temporary for the transforms and one for the sphere-map coordinate, shared by the stages.
    int rX = -1, rS = -1;
    for (int i = 0; i < stageCount; ++i)
    {
        BindMatrix(matrices, kShaderInstanceMatTexture0 + i, FixedFunctionTextureMatrixOffset(i));
        const int output = nextOutput++;
        AddOutput(builder, "TEXCOORD", i, output, 4);
        const int source = int((state.texCoordSources >> (4 * i)) & 0xF);
        if (source > 12)
            continue;
        if (rX < 0)
            rX = nextTemp++;
        const int m = TextureMatrixRegister(i);
        if (source < 8)
        {
            // Stages reading the same coordinate set share one input: the set is declared by the
            // first of them and its register remembered for the rest.
            if (setInputs[source] < 0)
            {
                setInputs[source] = nextInput++;
                AddInput(builder, "TEXCOORD", source, setInputs[source], 4);
            }
            EmitMatrixTransform(emitter, m, 'v', setInputs[source], 'o', output, rX, false);
        }
        else if (source == 8)
        {
            if (rS < 0)
                rS = nextTemp++;
            // Sphere map: R.xy * 0.5 / length(R + (0, 0, 1)) + 0.5. R (0, 0, 1) has length 2 and
            // lands in the centre at (0.5, 0.5); R (1, 0, 0) has length 1.414 and lands at about
            // (0.854, 0.5).
            w.Op(kSM4OpAdd); w.D('r', rS, kMaskXYZ); w.S('r', rR); w.F4(0, 0, 1, 0);
            w.Op(kSM4OpDp3); w.D('r', rS, kMaskW); w.S('r', rS); w.S('r', rS);
            w.Op(kSM4OpRsq); w.D('r', rS, kMaskW); w.S('r', rS, kSwizzleWWWW);
            w.Op(kSM4OpMul); w.D('r', rS, kMaskW); w.S('r', rS, kSwizzleWWWW); w.F4(0.5f, 0.5f, 0.5f, 0.5f);
            w.Op(kSM4OpMad); w.D('r', rS, kMaskXY); w.S('r', rR, kSwizzleXYXX); w.S('r', rS, kSwizzleWWWW);
            w.F4(0.5f, 0.5f, 0.5f, 0.5f);
            EmitMatrixTransform(emitter, m, 'r', rS, 'o', output, rX, true);
        }
        else if (source == 9)
            EmitMatrixTransform(emitter, m, 'v', 0, 'o', output, rX, false);
        else
            EmitMatrixTransform(emitter, m, 'r', source == 10 ? rP : source == 11 ? rR : rN, 'o', output, rX, true);
    }

    // Fog factor from the distance to the eye, while an output register below 8 is free.
    if (fogOn && nextOutput < 8)
    {
        // With specular and six stages, registers 0 to 7 are taken and fog is left out. The pixel
        // generator's g < 8 test drops it in the same case, so neither shader refers to a fog
        // value the other lacks.
        const int f = nextOutput++;
        AddOutput(builder, "FOG", 0, f, 1);
        AddParam(params, "_glesFogParams", 992, 16);
        const int rD = nextTemp++;
        // The reciprocal of the reciprocal square root is the distance: a squared distance of 25
        // becomes 0.2 and then 5.
        w.Op(kSM4OpDp3); w.D('r', rD, kMaskX); w.S('r', rP); w.S('r', rP);
        w.Op(kSM4OpRsq); w.D('r', rD, kMaskX); w.S('r', rD, kSwizzleXXXX);
        w.Op(kSM4OpRcp); w.D('r', rD, kMaskX); w.S('r', rD, kSwizzleXXXX);
        if (state.fogMode == kFogLinear)
        {
            // Distance * z + w, saturated, where 1 means no fog. Fog from 10 to 20 takes z -0.1
            // and w 2, which gives 0.5 at distance 15.
            w.Op(kSM4OpMad, true); w.D('o', f, kMaskX); w.S('r', rD, kSwizzleXXXX); w.S('c', 62, kSwizzleZZZZ);
            w.S('c', 62, kSwizzleWWWW);
        }
        else
        {
            const bool squared = state.fogMode == kFogExp2;
            // The factor is 2^-(distance * y), or 2^-((distance * x)^2) for the squared mode. The
            // exponential has base 2, so a distance of 10 with y 0.1 gives 0.5. Any scale from
            // another base has to be in the constants already.
            w.Op(kSM4OpMul); w.D('r', rD, kMaskX); w.S('r', rD, kSwizzleXXXX); w.S('c', 62, squared ? kSwizzleXXXX : kSwizzleYYYY);
            if (squared)
            {
                w.Op(kSM4OpMul); w.D('r', rD, kMaskX); w.S('r', rD, kSwizzleXXXX); w.S('r', rD, kSwizzleXXXX);
            }
            w.Op(kSM4OpExp, true); w.D('o', f, kMaskX); w.S('r', rD, kSwizzleXXXX, true);
        }
    }

    // Clip-space position; shader model 2 adds the runtime's half-pixel offset.
    const int p = nextOutput++;
    AddOutput(builder, "SV_POSITION", 0, p, 4);
    BindMatrix(matrices, kShaderInstanceMatMVP, 0);
    // r0 is reused here whatever it held, often the eye-space position, so this has to come after
    // the last reader of the temporaries, the fog included.
    w.Op(kSM4OpMul); w.D('r', 0, kMaskXYZW); w.S('v', 0, kSwizzleYYYY); w.S('c', 1);
    w.Op(kSM4OpMad); w.D('r', 0, kMaskXYZW); w.S('c', 0); w.S('v', 0, kSwizzleXXXX); w.S('r', 0);
    w.Op(kSM4OpMad); w.D('r', 0, kMaskXYZW); w.S('c', 2); w.S('v', 0, kSwizzleZZZZ); w.S('r', 0);
    w.Op(kSM4OpMad); w.D('r', 0, kMaskXYZW); w.S('c', 3); w.S('v', 0, kSwizzleWWWW); w.S('r', 0);
    w.Only4();
    w.Op(kSM4OpMov); w.D('o', p, kMaskXYZW); w.S('r', 0);
    w.Both();
    // The offset is multiplied by w so that the perspective divide leaves it the same size on
    // screen at every depth.
    w.Op9(kSM4OpMad); w.D9('o', p, kMaskXY); w.S9('r', 0, kSwizzleWWWW); w.S9('c', GetRuntimeConstant9(builder)); w.S9('r', 0);
    w.Op9(kSM4OpMov); w.D9('o', p, kMaskZW); w.S9('r', 0);
    w.Op(kSM4OpRet);
    return Finish(builder, outSize);
}

// The pixel shader -------------------------------------------------------------------------------

D3D11CombinerWord DecodeCombinerWord(UInt32 word)
{
    // Bits 0-3 describe operand B, 16-19 operand A, two bits of source and two of modifiers each,
    // and the top byte is the scale. 0x02010100 reads as A = texture, B = previous result,
    // operation 1 (multiply), scale 2. Modifier bit 0 picks the alpha and bit 1 takes one minus
    // the value.
    D3D11CombinerWord decoded;
    decoded.sources[0] = int((word >> 16) & 3);
    decoded.modifiers[0] = int((word >> 18) & 3);
    decoded.sources[1] = int(word & 3);
    decoded.modifiers[1] = int((word >> 2) & 3);
    if ((word & 0x8000u) != 0)
    {
        // Bit 15 marks a third operand, with its source in bits 8-9, inversion in bit 11 and the
        // operation chosen by bits 13-14. A low half of 0xA800 gives table entry 1, operation 8,
        // with C the inverted alpha of the previous result.
        static const int kThreeOperand[4] = {5, 8, 10, 9};
        decoded.sources[2] = int((word >> 8) & 3);
        decoded.modifiers[2] = 1 | ((word & 0x800u) != 0 ? 2 : 0);
        decoded.operation = kThreeOperand[(word >> 13) & 3];
    }
    else
    {
        // Two-operand operations do not read C. Source 0 also keeps it from counting as a use of
        // the stage's constant.
        decoded.sources[2] = 0;
        decoded.modifiers[2] = 1;
        decoded.operation = int((word >> 8) & 0xFF);
    }
    decoded.scale = int(word >> 24);
    return decoded;
}

bool EmitCombinerStage(DualShaderEmitter& emitter, int stage, UInt32 word, int part)
{
    const D3D11CombinerWord decoded = DecodeCombinerWord(word);
    const int op = decoded.operation;
    // The dot products of the colour word have no alpha form of their own: as an alpha word they
    // emit nothing and r0.w keeps its value.
    if ((op == 6 || op == 7) && part == 2)
        return false;
    // Dot3 RGBA makes the alpha too; dot3 RGB beside an alpha word of its own writes only the
    // colour, so that the alpha word still reads the previous stage's alpha.
    if (part == 1 && op == 7)
        part = 0;
    Writer w{emitter, emitter.builder};
    const int mask = part == 0 ? int(kMaskXYZW) : part == 1 ? int(kMaskXYZ) : int(kMaskW);
    bool readsConstant = false;
    for (int s = 0; s < 3; ++s)
        readsConstant = readsConstant || decoded.sources[s] == 2;
    // Temporaries after the texture in r1 in every case: the colour part of a stage must keep
    // the texel for an alpha part that reads it.
    int nextTemp = 2;
    struct Operand
    {
        char kind;
        int reg;
        int swizzle;
    };
    Operand operands[3];
    const bool level9 = gGraphicsCaps.d3d11.featureLevel < kDX11Level10_0;
    for (int s = 0; s < 3; ++s)
    {
        const int source = decoded.sources[s];
        Operand& operand = operands[s];
        // Source 0 is the previous stage's result in r0; stage 0 has none and takes the
        // interpolated colour v0, as source 3 does in every stage. Source 1 is the texel in r1 and
        // source 2 the stage's own constant, c[stage].
        operand.kind = source == 2 ? 'c' : source == 0 && stage > 0 ? 'r' : source == 1 ? 'r' : 'v';
        operand.reg = source == 2 ? stage : source == 1 ? 1 : 0;
        // The third operand is a factor and is read as alpha whatever its modifiers say. In the
        // alpha part a plain swizzle also reads w, because only w is written.
        const bool alpha = s == 2 || (decoded.modifiers[s] & 1) != 0;
        if ((decoded.modifiers[s] & 2) != 0)
        {
            // All four components: an alpha operand of the colour part reads w.
            const int t = nextTemp++;
            w.Op(kSM4OpAdd); w.D('r', t, kMaskXYZW); w.S(operand.kind, operand.reg, kSwizzleXYZW, true); w.F(1.0f);
            operand.kind = 'r';
            operand.reg = t;
        }
        operand.swizzle = !alpha ? kSwizzleXYZW : s == 2 && source == 1 && level9 ? kSwizzleXXXX : kSwizzleWWWW;
    }
    const Operand& A = operands[0];
    const Operand& B = operands[1];
    const Operand& C = operands[2];
    auto src = [&w](const Operand& o, bool negate = false) { w.S(o.kind, o.reg, o.swizzle, negate); };
    switch (op)
    {
        case 0: w.Op(kSM4OpMov); w.D('r', 0, mask); src(A); break;
        case 1: w.Op(kSM4OpMul); w.D('r', 0, mask); src(A); src(B); break;
        case 2: w.Op(kSM4OpAdd); w.D('r', 0, mask); src(A); src(B); break;
        case 3:
            w.Op(kSM4OpAdd); w.D('r', 0, mask); src(A); src(B);
            w.Op(kSM4OpAdd); w.D('r', 0, mask); w.S('r', 0); w.F4(-0.5f, -0.5f, -0.5f, -0.5f);
            break;
        case 4: w.Op(kSM4OpAdd); w.D('r', 0, mask); src(A); src(B, true); break;
        case 5:
        {
            // Interpolates as (A - B) * C + B. The difference needs its own temporary: B or C may
            // be the previous result in r0, which the second instruction still reads.
            const int t = nextTemp++;
            w.Op(kSM4OpAdd); w.D('r', t, mask); src(A); src(B, true);
            w.Op(kSM4OpMad); w.D('r', 0, mask); w.S('r', t); src(C); src(B);
            break;
        }
        case 6:
        case 7:
        {
            // 4 * (A - 0.5).(B - 0.5), treating colours as vectors packed into 0 to 1. Two texels
            // of (0.5, 0.5, 1) give 4 * 0.25 = 1.
            const int t = nextTemp++, u = nextTemp++;
            w.Op(kSM4OpAdd); w.D('r', t, mask); src(A); w.F4(-0.5f, -0.5f, -0.5f, -0.5f);
            w.Op(kSM4OpAdd); w.D('r', u, mask); src(B); w.F4(-0.5f, -0.5f, -0.5f, -0.5f);
            if (op == 6)
            {
                w.Op(kSM4OpDp3); w.D('r', 0, kMaskXYZ); w.S('r', t); w.S('r', u);
                w.Op(kSM4OpMul); w.D('r', 0, kMaskXYZ); w.S('r', 0); w.F4(4, 4, 4, 4);
                if (part == 0)
                {
                    // r0.xyz already holds the dot product here, but r0.w has not been written
                    // yet, so A may be r0 itself and still yield the previous alpha.
                    w.Op(kSM4OpMov); w.D('r', 0, kMaskW); w.S(A.kind, A.reg, kSwizzleWWWW);
                }
            }
            else
            {
                w.Op(kSM4OpDp3); w.D('r', 0, kMaskXYZW); w.S('r', t); w.S('r', u);
                w.Op(kSM4OpMul); w.D('r', 0, kMaskXYZW); w.S('r', 0); w.F4(4, 4, 4, 4);
            }
            break;
        }
        case 8: w.Op(kSM4OpMad); w.D('r', 0, mask); src(A); src(C); src(B); break;
        case 9: w.Op(kSM4OpMad); w.D('r', 0, mask); src(A); src(C); src(B, true); break;
        case 10:
            w.Op(kSM4OpMad); w.D('r', 0, mask); src(A); src(C); src(B);
            w.Op(kSM4OpAdd); w.D('r', 0, mask); w.S('r', 0); w.F4(-0.5f, -0.5f, -0.5f, -0.5f);
            break;
        default: break;
    }
    // Scales other than 2 and 4 leave the result as it is. The mask limits the scaling to the
    // components of this part, so colour and alpha words can scale differently.
    if (decoded.scale == 2)
    {
        w.Op(kSM4OpAdd); w.D('r', 0, mask); w.S('r', 0); w.S('r', 0);
    }
    else if (decoded.scale == 4)
    {
        w.Op(kSM4OpMul); w.D('r', 0, mask); w.S('r', 0); w.F4(4, 4, 4, 4);
    }
    return readsConstant;
}

namespace
{
// Alpha test f (CompareFunction 1-7) on r0.w against the reference in cb0[8].x. Shader model 4
// discards on a comparison's bits; shader model 2 selects -1 (kill) or 0 with cmp on the sign
// of a difference (or of minus its square for equality), each set so that alpha equal to the
// reference gives the function's own answer.
void EmitAlphaTest(Writer& w, int f)
{
    // Function 1 lets no pixel pass. -1.0f serves both models: its bits are not zero, which
    // triggers the shader model 4 discard, and it is negative, which triggers texkill.
    if (f == 1)
    {
        w.Only4();
        w.Op(kSM4OpDiscard); w.F(-1.0f);
        w.Both();
        // texkill reads a register: the definition of -1 is moved to r1 first.
        w.Op9(kSM4OpMov); w.D9('r', 1, kMaskXYZW); w.F9(-1.0f);
        w.Op9(kSM4OpDiscard); w.D9('r', 1, kMaskXYZW);
        return;
    }
    struct Form
    {
        int opcode;
        bool referenceFirst;  // the comparison's first operand
        bool negateReference;  // shader model 2: the reference term negated (else alpha is)
        bool square;
        float a, b;
    };
    // Indexed by f; entries 0 and 1 are placeholders, since 0 is not passed in and 1 has returned
    // above. Each opcode is the opposite of its function because it says when to discard. For cmp,
    // a is taken when the tested value is 0 or more and b when it is negative.
    static const Form kForms[8] = {
        {}, {},
        {kSM4OpGe, false, true, false, -1, 0},   // less: kill where alpha - ref >= 0
        {kSM4OpNe, false, true, true, 0, -1},    // equal: kill where -(alpha - ref)^2 < 0
        {kSM4OpLt, true, false, false, 0, -1},   // less or equal: kill where ref - alpha < 0
        {kSM4OpGe, true, false, false, -1, 0},   // greater: kill where ref - alpha >= 0
        {kSM4OpEq, false, true, true, -1, 0},    // not equal: kill where -(alpha - ref)^2 >= 0
        {kSM4OpLt, false, true, false, 0, -1},   // greater or equal: kill where alpha - ref < 0
    };
    const Form& form = kForms[f];
    w.Only4();
    w.Op(form.opcode); w.D('r', 1, kMaskX);
    if (form.referenceFirst)
    {
        w.S('c', 8, kSwizzleXXXX); w.S('r', 0, kSwizzleWWWW);
    }
    else
    {
        w.S('r', 0, kSwizzleWWWW); w.S('c', 8, kSwizzleXXXX);
    }
    w.Op(kSM4OpDiscard); w.S('r', 1, kSwizzleXXXX);
    w.Both();
    // One of the two terms is negated to form the difference. For less with reference 0.5, an
    // alpha of 0.5 gives 0, cmp takes a = -1 and the pixel is killed; 0.25 gives -0.25, cmp takes
    // b = 0 and it stays.
    w.Op9(kSM4OpAdd); w.D9('r', 1, kMaskX); w.S9('c', 8, kSwizzleXXXX, form.negateReference);
    w.S9('r', 0, kSwizzleWWWW, !form.negateReference);
    if (form.square)
    {
        w.Op9(kSM4OpMul); w.D9('r', 1, kMaskX); w.S9('r', 1, kSwizzleXXXX); w.S9('r', 1, kSwizzleXXXX);
    }
    // The negated square is 0 only when alpha equals the reference and negative otherwise, which
    // turns equality into a sign test. All four components get the result because texkill tests
    // more than x.
    w.Op9(kSM2OpCmp); w.D9('r', 1, kMaskXYZW); w.S9('r', 1, kSwizzleXXXX, form.square); w.F9(form.a); w.F9(form.b);
    w.Op9(kSM4OpDiscard); w.D9('r', 1, kMaskXYZW);
}
}  // namespace

UInt8* GenerateFixedFunctionPixelShader(const D3D11FixedFunctionState& state, D3D11FixedFunctionParams& params,
                                        size_t* outSize)
{
    *outSize = 0;
    const int stageCount = std::max(0, std::min<int>(state.stageCount, kFFMaxStages));
    const bool specular = state.lighting != 0 && state.separateSpecular != 0;
    const bool fogOn = state.fogMode >= kFogLinear && state.fogMode <= kFogExp2;
    params.bufferName = FastPropertyName("VornaFFPixel").index;
    params.bufferSize = kFFPixelBufferBytes;

    ShaderBuilder* builder = CreateShaderBuilder(4, 0, 0);
    DualShaderEmitter emitter(GetShaderBuilderEmitter(builder), builder);
    Writer w{emitter, builder};
    AddOutput(builder, "SV_Target", 0, 0, 4);
    AddInput(builder, "COLOR", 0, 0, 4);
    // g counts input registers just as nextOutput does in the vertex generator: the stages start
    // at 1, or at 2 when the second colour takes v1.
    int g = 1;
    if (specular)
        AddInput(builder, "COLOR", 1, g++, 3);
    if (stageCount == 0)
    {
        // The alpha test, specular, fog and the final move all work on r0, so without stages it
        // has to be filled from the colour.
        w.Op(kSM4OpMov); w.D('r', 0, kMaskXYZW); w.S('v', 0);
    }
    for (int i = 0; i < stageCount; ++i, ++g)
    {
        const UInt32 bit = 1u << i;
        // Volume and cube maps are checked first, so a projected bit on such a stage has no
        // effect; a stage with both bits counts as a volume.
        if ((state.volumeMask & bit) != 0 || (state.cubeMask & bit) != 0)
        {
            AddInput(builder, "TEXCOORD", i, g, 3);
            DeclareTexture(builder, i, (state.volumeMask & bit) != 0 ? 5 : 6);
            w.Op(kSM4OpSample); w.D('r', 1, kMaskXYZW); w.S('v', g, kSwizzleXYZX); w.S('t', i); w.S('s', i);
        }
        else if ((state.projectedMask & bit) != 0)
        {
            AddInput(builder, "TEXCOORD", i, g, 4);
            DeclareTexture(builder, i, 3);
            // Divides by w before sampling: coordinates (2, 1) with w 4 sample at (0.5, 0.25). r1
            // can hold the scratch values because the sample overwrites it.
            w.Op(kSM4OpRcp); w.D('r', 1, kMaskW); w.S('v', g, kSwizzleWWWW);
            w.Op(kSM4OpMul); w.D('r', 1, kMaskXY); w.S('v', g, kSwizzleXYXX); w.S('r', 1, kSwizzleWWWW);
            w.Op(kSM4OpSample); w.D('r', 1, kMaskXYZW); w.S('r', 1, kSwizzleXYXX); w.S('t', i); w.S('s', i);
        }
        else
        {
            AddInput(builder, "TEXCOORD", i, g, 2);
            DeclareTexture(builder, i, 3);
            w.Op(kSM4OpSample); w.D('r', 1, kMaskXYZW); w.S('v', g, kSwizzleXYXX); w.S('t', i); w.S('s', i);
        }
        bool readsConstant;
        // Equal words are done in one pass over all four components. Operation 7 also goes this
        // way, since it writes the alpha itself and its alpha word is then ignored.
        if (state.colorCombiners[i] == state.alphaCombiners[i] || DecodeCombinerWord(state.colorCombiners[i]).operation == 7)
            readsConstant = EmitCombinerStage(emitter, i, state.colorCombiners[i], 0);
        else
        {
            // Colour goes first: it writes only r0.xyz, so the alpha word still finds the previous
            // alpha in r0.w and the texel in r1.
            readsConstant = EmitCombinerStage(emitter, i, state.colorCombiners[i], 1);
            // The call must stand left of the ||. On the right it would be skipped whenever the
            // colour word reads the constant, and the alpha instructions would be missing.
            readsConstant = EmitCombinerStage(emitter, i, state.alphaCombiners[i], 2) || readsConstant;
        }
        if (readsConstant)
            AddIndexedParam(params, "_glesTextureEnvColor", i, "", 16 * i, 16);
    }
    // Comes after the last stage because it tests the final r0.w and uses r1 as scratch. Specular
    // and fog below change only xyz, so they cannot affect the outcome.
    if (state.alphaTest >= 1 && state.alphaTest <= 7)
    {
        AddParam(params, "_glesAlphaTestReference", 128, 4);
        EmitAlphaTest(w, state.alphaTest);
    }
    if (specular)
    {
        w.Op(kSM4OpAdd); w.D('r', 0, kMaskXYZ); w.S('r', 0); w.S('v', 1);
    }
    if (fogOn && g < 8)
    {
        // g is now the register after the last stage, the one the vertex generator gave to its fog
        // output.
        AddInput(builder, "FOG", 0, g, 1);
        AddParam(params, "_glesFogColor", 144, 16);
        // Blends as (colour - fog) * factor + fog: a factor of 1 keeps the colour and 0 gives the
        // pure fog colour. Alpha is left alone.
        w.Op(kSM4OpAdd); w.D('r', 0, kMaskXYZ); w.S('r', 0); w.S('c', 9, kSwizzleXYZW, true);
        w.Op(kSM4OpMad); w.D('r', 0, kMaskXYZ); w.S('r', 0); w.S('v', g, kSwizzleXXXX); w.S('c', 9);
    }
    // Decided last because only now is it known whether any step reads a constant; each step that
    // does has added an entry.
    if (!params.entries.empty())
        DeclareConstantBuffer(builder, 0, kFFPixelBufferBytes / 16);
    // The colour is built up in r0 and moved out once at the end, since the steps above read back
    // what they wrote and an output register cannot be read.
    w.Op(kSM4OpMov); w.D('o', 0, kMaskXYZW); w.S('r', 0);
    w.Op(kSM4OpRet);
    return Finish(builder, outSize);
}
