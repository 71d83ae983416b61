// Texture combiners on Direct3D 9. Index: word fields / stage operations / ps_1_1 text / the
// shader cache / combiner objects.
#include "Runtime/GfxDevice/d3d/CombinerD3D.h"
#include <cstring>
#include <vector>
#include "Platform/D3D9/D3DX9Shader.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GpuProgramsD3D.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Shaders/TexStage.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kCombinerD3DSource[] = "Runtime/GfxDevice/d3d/CombinerD3D.cpp";

// Word fields ------------------------------------------------------------------------------------

int SourceA(UInt32 w) { return int((w >> 16) & 3u); }
int ModifierA(UInt32 w) { return int((w >> 18) & 3u); }
int SourceB(UInt32 w) { return int(w & 3u); }
int ModifierB(UInt32 w) { return int((w >> 2) & 3u); }
// In a two-operand word this byte is the operation code, 0 to 7. With its top bit set, the same
// byte instead holds the kind (word bits 13-14), the third operand's inversion (bit 11) and its
// source (bits 8-9). Example: 0x0101A100 has byte 0xA1, a multiply-add of texture by texture alpha
// plus the previous result.
UInt32 OperationByte(UInt32 w) { return (w >> 8) & 0xFFu; }
bool IsThreeOperand(UInt32 w) { return (OperationByte(w) & 0x80u) != 0; }
int ThreeOperandKind(UInt32 w) { return int((w >> 13) & 3u); }
int SourceT(UInt32 w) { return int((w >> 8) & 3u); }
bool OneMinusT(UInt32 w) { return (w & (1u << 11)) != 0; }
// 1, 2 or 4 give 0, 1, 2; any other scale has no form.
int ScaleIndex(UInt32 w)
{
    // The scale is the top byte: 0x04 gives index 2, while 0 or 3 gives -1, which callers must
    // reject before using it as an index.
    const UInt32 scale = w >> 24;
    return scale == 1 ? 0 : scale == 2 ? 1 : scale == 4 ? 2 : -1;
}

enum { kSourcePrevious = 0, kSourceTexture, kSourceConstant, kSourcePrimary };
enum { kLerp = 0, kMultiplyAdd, kMultiplySignedAdd, kMultiplySubtract };

// Stage operations ---------------------------------------------------------------------------------

struct StageOperation
{
    DWORD op, capsBit;
};
// Marks table cells with no stage operation. D3DTOP_DISABLE serves as the marker because no
// combiner code maps to it.
const StageOperation kUnsupportedOp = {D3DTOP_DISABLE, 0};
// [scale index][two-operand code]
const StageOperation kStageOperations[3][8] = {
    {{D3DTOP_SELECTARG1, D3DTEXOPCAPS_SELECTARG1},
     {D3DTOP_MODULATE, D3DTEXOPCAPS_MODULATE},
     {D3DTOP_ADD, D3DTEXOPCAPS_ADD},
     {D3DTOP_ADDSIGNED, D3DTEXOPCAPS_ADDSIGNED},
     {D3DTOP_SUBTRACT, D3DTEXOPCAPS_SUBTRACT},
     {D3DTOP_LERP, D3DTEXOPCAPS_LERP},
     {D3DTOP_DOTPRODUCT3, D3DTEXOPCAPS_DOTPRODUCT3},
     {D3DTOP_DOTPRODUCT3, D3DTEXOPCAPS_DOTPRODUCT3}},
    {{D3DTOP_ADD, D3DTEXOPCAPS_ADD},
     {D3DTOP_MODULATE2X, D3DTEXOPCAPS_MODULATE2X},
     kUnsupportedOp,
     {D3DTOP_ADDSIGNED2X, D3DTEXOPCAPS_ADDSIGNED2X},
     kUnsupportedOp, kUnsupportedOp, kUnsupportedOp, kUnsupportedOp},
    {kUnsupportedOp,
     {D3DTOP_MODULATE4X, D3DTEXOPCAPS_MODULATE4X},
     kUnsupportedOp, kUnsupportedOp, kUnsupportedOp, kUnsupportedOp, kUnsupportedOp, kUnsupportedOp},
};

bool HasTextureOpCap(DWORD bit) { return (gGraphicsCaps.d3d.d3dcaps.TextureOpCaps & bit) != 0; }

DWORD StageSource(int source, bool vertexColor)
{
    static const DWORD kSources[3] = {D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_TFACTOR};
    // The primary source is 3, one past the end of the table, so it has to be singled out before
    // the lookup. Without vertex colours it is read from the texture factor, the same place
    // constants come from.
    return source == kSourcePrimary ? (vertexColor ? D3DTA_DIFFUSE : D3DTA_TFACTOR) : kSources[source];
}

DWORD StageModifier(int modifier, bool alpha)
{
    // Replicating alpha changes nothing in the alpha channel, so modifier 1 acts like 0 and 3 like
    // 2; just the inversion counts.
    if (alpha)
        return modifier >= 2 ? DWORD(D3DTA_COMPLEMENT) : 0u;
    static const DWORD kColorModifiers[4] = {0, D3DTA_ALPHAREPLICATE, D3DTA_COMPLEMENT,
                                             D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE};
    return kColorModifiers[modifier];
}

// ps_1_1 text ---------------------------------------------------------------------------------------

std::string SourceRegister(int source, int stage, bool vertexColor)
{
    // Stages use c0 to c3 for their own constants, so c4 is free to hold the primary colour when
    // there are no vertex colours.
    const std::string primary = vertexColor ? "v0" : "c4";
    switch (source)
    {
    // Nothing has been written to r0 before the first stage, so its previous result is the primary
    // colour.
    case kSourcePrevious: return stage > 0 ? "r0" : primary;
    case kSourceTexture: return "t" + std::to_string(stage);
    case kSourceConstant: return "c" + std::to_string(stage);
    default: return primary;
    }
}

// A constant operand the instruction cannot read as it is goes through r1 first.
void CopyConstantToR1(std::string& operand, size_t registerAt, bool alpha, std::string& setup)
{
    // registerAt is the position of the 'c' in the operand. For colour, "1-c0" with registerAt 2
    // adds "mov_sat r1.rgb, c0" to setup and turns the operand into "1-r1".
    setup += (alpha ? "+mov_sat r1.a, c" : "mov_sat r1.rgb, c") + operand.substr(registerAt + 1) + "\n";
    const size_t selector = operand.find('.', registerAt);
    operand = operand.substr(0, registerAt) + "r1" + (selector != std::string::npos ? operand.substr(selector) : "");
}

bool StartsWithOneMinusConstant(const std::string& operand) { return operand.size() >= 4 && operand.compare(0, 3, "1-c") == 0; }
bool StartsWithConstant(const std::string& operand) { return operand.size() >= 2 && operand[0] == 'c'; }

// The shader cache ----------------------------------------------------------------------------------

struct CombinerShaderEntry
{
    UInt32 colorWords[4], alphaWords[4];
    // Null records a combination that could not be built. The cache owns the reference; combiner
    // objects merely borrow it.
    IDirect3DPixelShader9* shader;
    bool specular;
};
// One list per (stage count 1-4, vertex-colour flag).
std::vector<CombinerShaderEntry> s_CombinerShaders[8];
int s_CombinerIdCounter = 1;
}  // namespace

// Translates one channel's word into a fixed-function stage operation and its arguments. False
// means the stage cannot express the word or the device lacks the operation; the outputs are then
// left as they were.
bool TranslateCombinerToStageOps(UInt32 word, bool alpha, bool vertexColor, DWORD& outOp, DWORD& outArg1,
                                 DWORD& outArg2, DWORD& outArg0)
{
    const int scale = ScaleIndex(word);
    if (scale < 0)
        return false;
    const DWORD a = StageSource(SourceA(word), vertexColor) | StageModifier(ModifierA(word), alpha);
    const DWORD b = StageSource(SourceB(word), vertexColor) | StageModifier(ModifierB(word), alpha);
    if (!IsThreeOperand(word))
    {
        const UInt32 code = OperationByte(word) & 7u;
        // The masked code is not used as an index until this test has passed, so bytes 8 to 0x7F
        // are rejected and do not alias codes 0 to 7.
        if (OperationByte(word) > 7u)
            return false;
        const StageOperation& entry = kStageOperations[scale][code];
        if (entry.op == D3DTOP_DISABLE || !HasTextureOpCap(entry.capsBit))
            return false;
        outOp = entry.op;
        outArg1 = a;
        // Code 0 repeats its operand because at scale 2 the table turns it into an add: 0.3 + 0.3
        // gives the doubled 0.6.
        outArg2 = code == 0 ? a : b;
        // Code 5 maps to a lerp, which takes its weight from this argument, here the current
        // value. The other operations in the table ignore it.
        outArg0 = D3DTA_CURRENT;
        return true;
    }
    if (scale != 0)
        return false;
    // The third operand is a scalar factor, so the colour channel reads its replicated alpha; in
    // the alpha channel that is what is read anyway.
    const DWORD t = StageSource(SourceT(word), vertexColor) |
                    (alpha ? (OneMinusT(word) ? DWORD(D3DTA_COMPLEMENT) : 0u)
                           : DWORD(D3DTA_ALPHAREPLICATE) | (OneMinusT(word) ? DWORD(D3DTA_COMPLEMENT) : 0u));
    switch (ThreeOperandKind(word))
    {
    case kLerp:
        if (!HasTextureOpCap(D3DTEXOPCAPS_LERP))
            return false;
        // Direct3D computes arg0 * arg1 + (1 - arg0) * arg2, so t weights a: t 0.25, a 0.8 and b
        // 0.4 give 0.5.
        outOp = D3DTOP_LERP, outArg1 = a, outArg2 = b, outArg0 = t;
        return true;
    case kMultiplyAdd:
        if (!HasTextureOpCap(D3DTEXOPCAPS_MULTIPLYADD))
            return false;
        // Here arg0 is the addend: the stage yields arg0 + arg1 * arg2, which is b + a * t.
        outOp = D3DTOP_MULTIPLYADD, outArg1 = a, outArg2 = t, outArg0 = b;
        return true;
    default: return false;
    }
}

// Writes the ps_1_1 line for one channel of one stage. Moves that must run first are appended to
// setup, and the two flags tell the caller to clamp the stage before or to leave out the alpha
// line.
bool AppendCombinerInstruction(UInt32 word, int stage, bool alpha, bool vertexColor, std::string& setup,
                               std::string& instruction, bool& saturatePrevious, bool& wroteColorAndAlpha)
{
    saturatePrevious = wroteColorAndAlpha = false;
    const int scale = ScaleIndex(word);
    const UInt32 opByte = OperationByte(word);
    const bool three = IsThreeOperand(word);
    // Code 5 has no pixel-shader form; the stage path may still run it.
    if (scale < 0 || (!three && (opByte > 7u || opByte == 5u)))
        return false;
    auto prefix = [](int modifier) { return modifier >= 2 ? std::string("1-") : std::string(); };
    auto selector = [alpha](int modifier) { return !alpha && (modifier == 1 || modifier == 3) ? ".a" : ""; };
    std::string a = prefix(ModifierA(word)) + SourceRegister(SourceA(word), stage, vertexColor) + selector(ModifierA(word));
    std::string b = prefix(ModifierB(word)) + SourceRegister(SourceB(word), stage, vertexColor);
    // B's selector is kept apart because _bias or _bx2 has to come between the register and the
    // selector, as in "r0_bias.a".
    const std::string s = selector(ModifierB(word));
    std::string t = (OneMinusT(word) ? "1-" : "") + SourceRegister(SourceT(word), stage, vertexColor) +
                    (alpha ? "" : ".a");

    static const char* const kDestinations[3][3] = {{" r0", "_x2 r0", "_x4 r0"},
                                                    {" r0.rgb", "_x2 r0.rgb", "_x4 r0.rgb"},
                                                    {" r0.a", "_x2 r0.a", "_x4 r0.a"}};
    // Code 7 writes the whole register, so it takes the row without a mask. A colour line at scale
    // 4 gets "_x4 r0.rgb", which makes "mul_x4 r0.rgb" once the mnemonic is put in front.
    const std::string d = kDestinations[!three && opByte == 7u ? 0 : (alpha ? 2 : 1)][scale];

    const bool dot = !three && (opByte == 6u || opByte == 7u);
    const bool biased = (!three && opByte == 3u) || (three && ThreeOperandKind(word) == kMultiplySignedAdd);
    // ps_1_1 does not accept the inverting, _bias or _bx2 modifiers on a constant register, so
    // such constants are replaced by r1 before the text is put together.
    for (std::string* operand : {&a, &b})
    {
        if (StartsWithOneMinusConstant(*operand))
            CopyConstantToR1(*operand, 2, alpha, setup);
        else if (dot && StartsWithConstant(*operand))
            CopyConstantToR1(*operand, 0, alpha, setup);
    }
    if (three && StartsWithOneMinusConstant(t))
        CopyConstantToR1(t, 2, alpha, setup);
    if (biased && StartsWithConstant(b))
        CopyConstantToR1(b, 0, alpha, setup);

    std::string text;
    if (three)
    {
        switch (ThreeOperandKind(word))
        {
        case kLerp:
            // lrp takes the weight first and computes t * a + (1 - t) * b, the same blend as the
            // stage path.
            text = "lrp" + d + ", " + t + ", " + a + ", " + b + s;
            saturatePrevious = SourceT(word) == kSourcePrevious;
            break;
        case kMultiplyAdd: text = "mad" + d + ", " + a + ", " + t + ", " + b + s; break;
        case kMultiplySignedAdd:
            text = "mad" + d + ", " + a + ", " + t + ", " + b + "_bias" + s;
            saturatePrevious = SourceB(word) == kSourcePrevious;
            break;
        default: text = "mad" + d + ", " + a + ", " + t + ", -" + b + s; break;
        }
    }
    else
    {
        switch (opByte)
        {
        case 0: text = "mov" + d + ", " + a; break;
        case 1: text = "mul" + d + ", " + a + ", " + b + s; break;
        case 2: text = "add" + d + ", " + a + ", " + b + s; break;
        case 3:
            text = "add" + d + ", " + a + ", " + b + "_bias" + s;
            saturatePrevious = SourceB(word) == kSourcePrevious;
            break;
        case 4: text = "sub" + d + ", " + a + ", " + b + s; break;
        // A dot product fills just the colour here, so the matching alpha line passes operand a
        // through.
        case 6: text = alpha ? "mov" + d + ", " + a : "dp3" + d + ", " + a + "_bx2, " + b + "_bx2" + s; break;
        default:
            text = "dp3" + d + ", " + a + "_bx2, " + b + "_bx2" + s;
            // This dp3 writes r0 with no mask, alpha included, so the caller must not add an alpha
            // line that would overwrite it.
            wroteColorAndAlpha = true;
            break;
        }
    }
    // At stage 0 the previous source is the primary colour, and there is no earlier instruction to
    // clamp.
    saturatePrevious = saturatePrevious && stage > 0;
    // The leading plus pairs the alpha instruction with the colour instruction before it, so both
    // run in one slot.
    instruction = (alpha ? "+" : "") + text + "\n";
    return true;
}

// Example: one stage with both words 0x01010103 (texture times primary) and vertex colours gives
// "ps_1_1", "tex t0", "mul r0.rgb, t0, v0" and "+mul r0.a, t0, v0". On failure outText is left
// empty.
bool BuildCombinerPixelShaderText(int count, const UInt32* colorWords, const UInt32* alphaWords, bool vertexColor,
                                  bool specular, std::string& outText)
{
    outText.clear();
    if (count < 1 || count > 4)
        return false;
    std::string text = "ps_1_1\n";
    // ps_1_1 requires texture instructions before arithmetic ones, so every stage samples its
    // texture up front.
    for (int i = 0; i < count; ++i)
        text += "tex t" + std::to_string(i) + "\n";
    size_t previousAt = std::string::npos;
    for (int i = 0; i < count; ++i)
    {
        std::string setup, colorLine, alphaLine, alphaSetup;
        bool saturateColor = false, saturateAlpha = false, both = false, unused = false;
        if (!AppendCombinerInstruction(colorWords[i], i, false, vertexColor, setup, colorLine, saturateColor, both))
            return false;
        if (!both &&
            !AppendCombinerInstruction(alphaWords[i], i, true, vertexColor, alphaSetup, alphaLine, saturateAlpha, unused))
            return false;
        // The previous stage's result is clamped once, however many of this stage's instructions
        // read it unclamped.
        if ((saturateColor || saturateAlpha) && previousAt != std::string::npos)
        {
            // The first space after the recorded offset ends the mnemonic, so "+mul_x2 r0.a"
            // becomes "+mul_x2_sat r0.a".
            const size_t space = text.find(' ', previousAt);
            if (space != std::string::npos)
                text.insert(space, "_sat");
        }
        text += setup + alphaSetup;
        // Points at the stage's alpha line, or at the dp3 when that one writes both channels. It
        // is taken after the setup moves are appended, so they are not mistaken for the stage's
        // instruction.
        previousAt = text.size() + (both ? 0 : colorLine.size());
        text += colorLine + alphaLine;
    }
    // Added after the last stage and masked to rgb, so specular leaves the final alpha alone.
    if (specular)
        text += "add r0.rgb, r0, v1";
    outText = text;
    return true;
}

// Finds or builds the shader for these words. The caller gets a borrowed pointer with no added
// reference, or null when the stages have to be tried as fixed-function operations instead.
IDirect3DPixelShader9* GetCombinerPixelShader(int count, const Prismel::TexStage* stages, bool vertexColor,
                                              bool specular)
{
    if (!gGraphicsCaps.d3d.hasPixelShader11 || count < 1 || count > 4 || stages == nullptr)
        return nullptr;
    // Three stages with vertex colours use list (3 - 1) * 2 + 1 = 5; counts 1 to 4 fill lists 0 to
    // 7.
    std::vector<CombinerShaderEntry>& list = s_CombinerShaders[(count - 1) * 2 + (vertexColor ? 1 : 0)];
    for (const CombinerShaderEntry& entry : list)
    {
        bool same = entry.specular == specular;
        // Just the first count words are compared, so the constants' values play no part and
        // materials that differ in colour alone share a shader.
        for (int i = 0; same && i < count; ++i)
            same = entry.colorWords[i] == stages[i].colorCombiner && entry.alphaWords[i] == stages[i].alphaCombiner;
        if (same)
            return entry.shader;
    }
    CombinerShaderEntry entry = {};
    for (int i = 0; i < count; ++i)
        entry.colorWords[i] = stages[i].colorCombiner, entry.alphaWords[i] = stages[i].alphaCombiner;
    entry.specular = specular;
    std::string text;
    IDirect3DDevice9* device = GetD3D9Device();
    if (BuildCombinerPixelShaderText(count, entry.colorWords, entry.alphaWords, vertexColor, specular, text) &&
        device != nullptr)
    {
        if (ID3DXBuffer* tokens = AssembleD3D9Shader(EngineString(text.c_str())))
        {
            if (device->CreatePixelShader(static_cast<const DWORD*>(tokens->GetBufferPointer()), &entry.shader) !=
                S_OK)
            {
                entry.shader = nullptr;
                DebugStringToFile(Format("D3D9 Combiners: failed to create pixel shader representation: %s",
                                         text.c_str()),
                                  0, kCombinerD3DSource, __LINE__, kError);
            }
            // Direct3D keeps its own copy of the code, so the assembled buffer is released whether
            // or not creation succeeded.
            tokens->Release();
        }
    }
    // Failures are stored too, with a null shader, so the same words are not assembled again until
    // the cache is released.
    list.push_back(entry);
    return entry.shader;
}

void ReleaseCombinerPixelShaders()
{
    for (std::vector<CombinerShaderEntry>& list : s_CombinerShaders)
    {
        for (CombinerShaderEntry& entry : list)
            if (entry.shader != nullptr)
                entry.shader->Release();
        // Swapping with an empty vector drops the released pointers and the memory too. Combiner
        // objects that still hold one of these shaders must not be used afterwards.
        std::vector<CombinerShaderEntry>().swap(list);
    }
}

int GetCombinerPixelShaderCount()
{
    int count = 0;
    // Counts cached combinations, including those whose shader is null.
    for (const std::vector<CombinerShaderEntry>& list : s_CombinerShaders)
        count += int(list.size());
    return count;
}

// Combiner objects -------------------------------------------------------------------------------------

namespace
{
bool ReadsConstant(UInt32 word)
{
    // The third operand's bits belong to the operation code in a two-operand word: code 2, a plain
    // add, would otherwise look like a constant source.
    return SourceA(word) == kSourceConstant || SourceB(word) == kSourceConstant ||
           (IsThreeOperand(word) && SourceT(word) == kSourceConstant);
}
}  // namespace

// Prefers one pixel shader for all stages and falls back to fixed-function stage operations. Null
// means that neither can draw these stages or that a texture's dimension is unsupported.
TextureCombinersD3D9* CreateTextureCombinersD3D9(int count, const Prismel::TexStage* stages,
                                                 const Prismel::PropertyValueSheet* props, bool vertexColor,
                                                 bool specular)
{
    // The stage slots hold eight stages and the disable after them.
    if (count < 0 || count >= int(TextureCombinersD3D9::kMaxStages) || (count > 0 && stages == nullptr))
        return nullptr;
    if (props != nullptr)
        for (int i = 0; i < count; ++i)
        {
            int dimension = -1, texGen = -1;
            Prismel::GetTexEnvDimensionAndTexGen(stages[i].texture, props, dimension, texGen);
            if (!Prismel::IsTextureDimensionSupported(dimension))
                return nullptr;
        }
    TextureCombinersD3D9* object = VORNA_NEW(TextureCombinersD3D9, kMemGfxDevice)();
    std::memset(object, 0, sizeof(*object));
    // The counter starts at 1 and is raised before use, so the first id is 2 and a zeroed object
    // never looks like a created one.
    object->uniqueId = ++s_CombinerIdCounter;
    object->stageCount = count;
    // The pointer is stored, not the stages, so the caller's array must live as long as code reads
    // it through this object.
    object->texStages = stages;
    object->pixelShader = nullptr;
    object->textureFactorStage = -1;
    const DWORD primary = vertexColor ? D3DTA_DIFFUSE : D3DTA_TFACTOR;
    if (count == 0)
    {
        // Each slot holds the operation, arg1, arg2 and arg0 for colour, then the same four for
        // alpha. With no stages, a single one passes the primary colour through.
        const DWORD stage0[8] = {D3DTOP_SELECTARG1, primary, primary, primary,
                                 D3DTOP_SELECTARG1, primary, primary, primary};
        std::memcpy(object->stages[0], stage0, sizeof(stage0));
        object->stages[1][0] = object->stages[1][4] = D3DTOP_DISABLE;
        object->usedStages = 1;
        return object;
    }
    // With a shader the stage slots stay zero, so users of the object have to check pixelShader
    // before reading them.
    if (IDirect3DPixelShader9* shader = GetCombinerPixelShader(count, stages, vertexColor, specular))
    {
        object->pixelShader = shader;
        object->usedStages = count;
        return object;
    }
    // This limit is tested just for the stage path, after the shader path has been ruled out.
    if (count > int(gGraphicsCaps.d3d.d3dcaps.MaxSimultaneousTextures))
    {
        VORNA_DELETE(object, kMemGfxDevice);
        return nullptr;
    }
    for (int i = 0; i < count; ++i)
    {
        const UInt32 colorWord = stages[i].colorCombiner;
        UInt32 alphaWord = stages[i].alphaCombiner;
        if (!IsThreeOperand(colorWord) && OperationByte(colorWord) == 6u)
            alphaWord &= ~0xFF00u;  // a dot3 colour leaves alpha as its first operand
        DWORD* slot = object->stages[i];
        if (!TranslateCombinerToStageOps(colorWord, false, vertexColor, slot[0], slot[1], slot[2], slot[3]) ||
            !TranslateCombinerToStageOps(alphaWord, true, vertexColor, slot[4], slot[5], slot[6], slot[7]))
        {
            VORNA_DELETE(object, kMemGfxDevice);
            return nullptr;
        }
        // The last stage that reads a constant wins; -1 remains when none does. The device has a
        // single texture factor to hold a constant.
        if (ReadsConstant(colorWord) || ReadsConstant(alphaWord))
            object->textureFactorStage = i;
    }
    object->stages[count][0] = object->stages[count][4] = D3DTOP_DISABLE;
    object->usedStages = count;
    return object;
}

// The pixel shader is not released here, because the cache owns it and other combiner objects may
// share it.
void DeleteTextureCombinersD3D9(TextureCombinersD3D9* combiners)
{
    if (combiners != nullptr)
        VORNA_DELETE(combiners, kMemGfxDevice);
}
