// The shader bytecode builder. Sections: shader-model 4 tokens; shader-model 2 tokens; inputs,
// outputs and declarations; finishing the container (signatures, program, "Aon9").
#include "Runtime/GfxDevice/d3d11/ShaderBuilderD3D11.h"
#include <cstring>
#include "Runtime/GfxDevice/d3d11/ShaderContainerD3D11.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Assembles a shader as two parallel token streams, one for shader model 4 and one for shader
// model 2, and packs both with their signatures into one container. Inputs, outputs, textures and
// constant counts are registered first, because the shader-model 2 side resolves registers while
// operands are being emitted. An opcode call then opens an instruction, and the operand calls
// after it append tokens and raise the length held in that opcode token. Shader-model 2 has no
// immediates here, so literal values become shared constant definitions. Finishing derives the
// element declarations from the signature lists and copies everything into a new buffer.
struct SignatureElement
{
    const char* name;  // the caller's literal
    int semanticIndex, reg, components;
};
// The elements hold name pointers, not copies, and the names are read again when the container is
// finished, so they must stay valid until then.
typedef dynamic_array<SignatureElement> SignatureList;
typedef dynamic_array<UInt32> TokenList;

// Size of the two register maps. A register number outside 0-31 is not recorded in them, and
// RegisterBits9 then falls back to a temporary register of that number.
enum { kMaxMappedRegisters = 32 };

// Shader-model 4 operand types of the register letters.
int OperandType4(char kind)
{
    switch (kind)
    {
        case 'v': return 1;
        case 'o': return 2;
        case 's': return 6;
        case 't': return 7;
        case 'c': return 8;
        // Temporaries, but also 'x' and 'y', which have no shader-model 4 type; NoteTemporary has
        // to exclude those two by letter.
        default: return 0;
    }
}

// A shader-model 2 register: type split over bits 28-30 and 11-12, number in bits 0-10.
UInt32 Register9(int type, int number)
{
    // Type 10 (sampler) shows the split: its low three bits, 2, become 0x20000000 and its bit 3
    // becomes 0x800, so sampler 1 is 0x20000801.
    return (UInt32(type & 7) << 28) | (UInt32(type & 0x18) << 8) | (UInt32(number) & 0x7FF);
}

// The length sits in the opcode token from bit 24 up, so adding tokens << 24 extends the open
// instruction. A mov from one temporary to another goes 1, 3, 5. Without an opcode the operand
// tokens are still appended, but no length is changed.
void GrowLength(ShaderInstructionEmitter* emitter, int tokens)
{
    AssertMsg(emitter->opcodeIndex >= 0, "Shader operand emitted before its opcode");
    if (emitter->opcodeIndex >= 0)
        (*emitter->tokens)[size_t(emitter->opcodeIndex)] += UInt32(tokens) << 24;
}

// Keeps the highest temporary seen by sources as well as destinations: using register 3 makes the
// count 4. FinishShaderBuilder declares that many temporaries, so an operand that bypassed this
// could use an undeclared register.
void NoteTemporary(ShaderInstructionEmitter* emitter, char kind, int reg)
{
    if (OperandType4(kind) == 0 && kind != 'x' && kind != 'y' && reg + 1 > emitter->temporaryCount)
        emitter->temporaryCount = reg + 1;
}
}  // namespace

// The emitter points at the instructions array inside this same object, so a builder must stay
// where it was created and not be copied by value.
struct ShaderBuilder
{
    ShaderInstructionEmitter emitter;
    SignatureList inputs, outputs;
    TokenList instructions, declarations;
    TokenList declarations9, definitions9, instructions9;
    // Ready-made shader-model 2 register bits, indexed by shader-model 4 register number.
    // AddOutput fills this one for both program types; AddInput fills inputMap for pixel shaders
    // alone, since vertex inputs keep their numbers.
    UInt32 outputMap[kMaxMappedRegisters];
    UInt32 inputMap[kMaxMappedRegisters];
    int samplerCount9;
    int constantCount9;
    int opcodeIndex9;
    // Saturation requested by EmitOp9 and waiting for a destination: shader model 2 stores it in
    // the destination token, not in the opcode. EmitDest9 consumes and clears it.
    bool saturate9;
    // Program type from bit 16, major version in bits 4-7, minor in bits 0-3: a 4.0 vertex shader
    // is 0x00010040.
    UInt32 version;
    bool IsVertex() const { return (version >> 16) == 1; }
    // With the default 63 vertex constants this is register 64; with 70 constants it is register
    // 70, just past c0-c69.
    int RuntimeConstant9() const { return constantCount9 < 64 ? 64 : constantCount9; }
    // A vertex shader skips the runtime constant, so definitions start at 65 by default; a pixel
    // shader has none and starts at 10 by default.
    int FirstDefinition9() const { return IsVertex() ? RuntimeConstant9() + 1 : constantCount9; }
};

// Shader-model 4 tokens ----------------------------------------------------------------------------

void EmitOp(ShaderInstructionEmitter* emitter, int opcode, bool saturate)
{
    // Taken before the push, so it names the token about to be added. An index stays valid when
    // the array reallocates, where a pointer would not.
    emitter->opcodeIndex = int(emitter->tokens->size());
    // The length starts at 1 because shader-model 4 counts the opcode token itself.
    UInt32 token = (UInt32(opcode) & 0x7FF) | (1u << 24);
    if (saturate)
        token |= 0x2000;
    // Bit 18 selects the non-zero test: the pixel is dropped when the operand is not zero.
    if (opcode == kSM4OpDiscard)
        token |= 1u << 18;
    emitter->tokens->push_back(token);
}

void EmitDest(ShaderInstructionEmitter* emitter, char kind, int reg, int mask)
{
    GrowLength(emitter, 2);
    // One index, the register number, follows the operand token. Samplers have no components and
    // so get no mask. Output 1 with mask xyz gives 0x00102072, then 1.
    UInt32 token = UInt32(OperandType4(kind)) << 12 | 0x100000;
    if (kind != 's')
        token |= 2 | UInt32(mask & 15) << 4;
    emitter->tokens->push_back(token);
    emitter->tokens->push_back(UInt32(reg));
    NoteTemporary(emitter, kind, reg);
}

void EmitSource(ShaderInstructionEmitter* emitter, char kind, int reg, int swizzle, bool negate)
{
    const bool constant = kind == 'c';
    // A constant takes one more token for its second index, and a negation one more for its
    // modifier, so a negated constant adds four.
    GrowLength(emitter, 2 + (constant ? 1 : 0) + (negate ? 1 : 0));
    // Temporary 0 with the identity swizzle comes out as 0x00100E46, followed by 0.
    UInt32 token = UInt32(OperandType4(kind)) << 12 | (constant ? 0x200000u : 0x100000u) | UInt32(swizzle & 0xFF) << 4 |
                   0x4 | (kind == 's' ? 0u : 2u);
    if (negate)
        token |= 0x80000000u;
    // The sign bit announces an extended token, which must come directly after the operand token
    // and before the indices; 0x41 is the negate modifier.
    emitter->tokens->push_back(token);
    if (negate)
        emitter->tokens->push_back(0x41);
    if (constant)
    {
        // Buffer slot first, then element: 0x10005 is element 5 of the buffer in slot 1.
        emitter->tokens->push_back(UInt32(reg) >> 16);
        emitter->tokens->push_back(UInt32(reg) & 0xFFFF);
    }
    else
        emitter->tokens->push_back(UInt32(reg));
    NoteTemporary(emitter, kind, reg);
}

// The value is the raw bit pattern, so a float 1.0 is passed as 0x3F800000.
void EmitScalarImmediate(ShaderInstructionEmitter* emitter, UInt32 value)
{
    GrowLength(emitter, 2);
    emitter->tokens->push_back(0x4001);
    emitter->tokens->push_back(value);
}

void EmitVectorImmediate(ShaderInstructionEmitter* emitter, const UInt32 values[4])
{
    GrowLength(emitter, 5);
    emitter->tokens->push_back(0x4002);
    for (int i = 0; i < 4; ++i)
        emitter->tokens->push_back(values[i]);
}

// The new emitter keeps a pointer to the array, which must outlive it. Its temporary count starts
// at 0 and so covers the instructions it appends, not the temporaries an existing program already
// uses.
ShaderInstructionEmitter* CreateInstructionEmitter(dynamic_array<UInt32>& tokens)
{
    return VORNA_NEW(ShaderInstructionEmitter, kMemGfxDevice){&tokens, -1, 0};
}

void DestroyInstructionEmitter(ShaderInstructionEmitter* emitter) { VORNA_DELETE(emitter, kMemGfxDevice); }

// Shader-model 2 tokens ----------------------------------------------------------------------------

namespace
{
// The shader-model 2 opcode of a shader-model 4 one; -1 when there is none.
int TranslateOpcode9(int opcode)
{
    // These opcodes carry their shader-model 2 number above the base: kSM2OpCmp gives 88.
    if (opcode > kSM2OnlyOpBase)
        return opcode - kSM2OnlyOpBase;
    switch (opcode)
    {
        case kSM4OpAdd: return 2;
        case kSM4OpDiscard: return 65;
        case kSM4OpDp3: return 8;
        case kSM4OpDp4: return 9;
        case kSM4OpExp: return 14;
        case kSM4OpGe: return 13;
        case kSM4OpLog: return 15;
        case kSM4OpLt: return 12;
        case kSM4OpMad: return 4;
        case kSM4OpMin: return 10;
        case kSM4OpMax: return 11;
        case kSM4OpMov: return 1;
        case kSM4OpMul: return 5;
        // The end token of a shader-model 2 program. WriteLevel9Chunk adds none itself, so a
        // program has to finish with this opcode.
        case kSM4OpRet: return 0xFFFF;
        case kSM4OpRsq: return 7;
        case kSM4OpSample: return 66;
        case kSM4OpRcp: return 6;
        default: return -1;
    }
}

// Shader model 2 leaves the opcode token out of its length, so EmitOp9 starts at 0 and each
// operand written adds 1.
void GrowLength9(ShaderBuilder* builder)
{
    AssertMsg(builder->opcodeIndex9 >= 0, "Shader model 2 operand emitted before its opcode");
    if (builder->opcodeIndex9 >= 0)
        builder->instructions9[size_t(builder->opcodeIndex9)] += 1u << 24;
}

// The register bits of a shader-model 2 operand of that kind (mapped registers with their own bits).
UInt32 RegisterBits9(const ShaderBuilder* builder, char kind, int reg)
{
    const bool mappedRange = reg >= 0 && reg < kMaxMappedRegisters;
    switch (kind)
    {
        // The map is read at the moment of emission, so AddOutput must come before the first write
        // to the register. An entry not yet filled is 0, which reads as temporary 0.
        case 'o': return mappedRange ? builder->outputMap[reg] : Register9(0, reg);
        case 'v':
            if (!builder->IsVertex())
                return mappedRange ? builder->inputMap[reg] : Register9(0, reg);
            return Register9(1, reg);
        // Drops the buffer slot: element 5 is c5 whatever slot it came from.
        case 'c': return Register9(2, reg & 0xFFFF);
        case 't': return Register9(10, reg);
        case 's': return Register9(10, reg);
        case 'x': return Register9(4, reg);
        case 'y': return Register9(6, reg);
        default: return Register9(0, reg);
    }
}
}  // namespace

void EmitOp9(ShaderBuilder* builder, int opcode, bool saturate)
{
    int translated = TranslateOpcode9(opcode);
    AssertMsg(translated >= 0, "Shader opcode has no shader model 2 form");
    if (translated < 0)
        translated = 0;  // nop
    builder->opcodeIndex9 = int(builder->instructions9.size());
    builder->instructions9.push_back(UInt32(translated));
    builder->saturate9 = saturate;
}

void EmitDest9(ShaderBuilder* builder, char kind, int reg, int mask)
{
    // Must return before GrowLength9, or the length would count a token that is not written.
    if (kind == 's' && !builder->IsVertex())
        return;
    GrowLength9(builder);
    // Clears the bits that the write mask is about to fill. Pixel target 0 with mask xyzw and
    // saturation becomes 0x801F0800.
    const UInt32 bits = RegisterBits9(builder, kind, reg) & ~0x000FE000u;
    builder->instructions9.push_back(0x80000000u | UInt32(mask & 15) << 16 | (builder->saturate9 ? 1u << 20 : 0u) | bits);
    builder->saturate9 = false;
}

void EmitSource9(ShaderBuilder* builder, char kind, int reg, int swizzle, bool negate)
{
    // texld names its sampler by the resource ('t'): the separate sampler operand has no place.
    if (kind == 's' && !builder->IsVertex())
        return;
    GrowLength9(builder);
    UInt32 bits = RegisterBits9(builder, kind, reg) & ~0x0FFFE000u;
    // A texture operand gets the identity swizzle; the swizzle and negation passed in are ignored
    // for it.
    if (kind == 's' || kind == 't')
        bits |= UInt32(kSwizzleXYZW) << 16;
    else
        bits |= UInt32(swizzle & 0xFF) << 16 | (negate ? 1u << 24 : 0u);
    builder->instructions9.push_back(0x80000000u | bits);
}

// A definition is six words: opcode, destination, four values. Values are compared as bit
// patterns, so 0.0 and -0.0 get separate registers. In a default vertex shader the first set lands
// in c65, the second distinct one in c66, and a repeat of the first returns 65 again.
int DefineConstant9(ShaderBuilder* builder, UInt32 x, UInt32 y, UInt32 z, UInt32 w)
{
    TokenList& definitions = builder->definitions9;
    for (size_t i = 0; i + 6 <= definitions.size(); i += 6)
        if (definitions[i + 2] == x && definitions[i + 3] == y && definitions[i + 4] == z && definitions[i + 5] == w)
            return int(definitions[i + 1] & 0x7FF);
    const int reg = builder->FirstDefinition9() + int(definitions.size() / 6);
    const UInt32 words[6] = {0x05000051, 0xA00F0000u | UInt32(reg), x, y, z, w};
    for (UInt32 word : words)
        definitions.push_back(word);
    return reg;
}

// Leave suspended9 unchanged from an Op to its last operand. If it were cleared in between, the
// operands would be appended to the shader-model 2 instruction emitted before the suspension and
// lengthen that one.
void DualShaderEmitter::Op(int opcode, bool saturate)
{
    EmitOp(emitter, opcode, saturate);
    if (builder != nullptr && !suspended9)
        EmitOp9(builder, opcode, saturate);
}

void DualShaderEmitter::Dest(char kind, int reg, int mask)
{
    EmitDest(emitter, kind, reg, mask);
    if (builder != nullptr && !suspended9)
        EmitDest9(builder, kind, reg, mask);
}

void DualShaderEmitter::Source(char kind, int reg, int swizzle, bool negate)
{
    EmitSource(emitter, kind, reg, swizzle, negate);
    if (builder != nullptr && !suspended9)
        EmitSource9(builder, kind, reg, swizzle, negate);
}

// The value is copied into all four components of a definition and read back through .xxxx, so a
// vector immediate with four equal values shares its register.
void DualShaderEmitter::ScalarImmediate(UInt32 value)
{
    EmitScalarImmediate(emitter, value);
    if (builder != nullptr && !suspended9)
        EmitSource9(builder, 'c', DefineConstant9(builder, value, value, value, value), kSwizzleXXXX);
}

void DualShaderEmitter::VectorImmediate(const UInt32 values[4])
{
    EmitVectorImmediate(emitter, values);
    if (builder != nullptr && !suspended9)
        EmitSource9(builder, 'c', DefineConstant9(builder, values[0], values[1], values[2], values[3]), kSwizzleXYZW);
}

// Inputs, outputs and declarations -----------------------------------------------------------------

ShaderBuilder* CreateShaderBuilder(int major, int minor, int programType)
{
    ShaderBuilder* builder = VORNA_NEW(ShaderBuilder, kMemGfxDevice);
    builder->emitter = ShaderInstructionEmitter{&builder->instructions, -1, 0};
    std::memset(builder->outputMap, 0, sizeof(builder->outputMap));
    std::memset(builder->inputMap, 0, sizeof(builder->inputMap));
    builder->samplerCount9 = 0;
    builder->constantCount9 = programType == 1 ? 63 : 10;
    builder->opcodeIndex9 = -1;
    builder->saturate9 = false;
    builder->version = (UInt32(minor) & 15) | (UInt32(major) & 15) << 4 | UInt32(programType) << 16;
    return builder;
}

void DestroyShaderBuilder(ShaderBuilder* builder) { VORNA_DELETE(builder, kMemGfxDevice); }

void SetConstantCount9(ShaderBuilder* builder, int count)
{
    // Definitions are numbered from this count. Raising a pixel shader's count from 10 to 12 after
    // a definition took c10 would let the mapped constants overlap it.
    AssertMsg(builder->definitions9.empty(), "Shader model 2 constant count set after a definition");
    builder->constantCount9 = count < 0 ? 0 : count;
}

int GetRuntimeConstant9(const ShaderBuilder* builder) { return builder->RuntimeConstant9(); }

// Points into the builder: it ends with the builder and must not go to DestroyInstructionEmitter.
ShaderInstructionEmitter* GetShaderBuilderEmitter(ShaderBuilder* builder) { return &builder->emitter; }

namespace
{
// The elements of the list before the end that shader model 2 carries in texture-coordinate
// registers: all but the colours (its colour registers) and the position.
int CountTexCoordCarried(const SignatureList& elements)
{
    int count = 0;
    // The substring test leaves out SV_POSITION as well as POSITION. Other names, FOG included,
    // take a coordinate.
    for (const SignatureElement& e : elements)
        count += std::strcmp(e.name, "COLOR") != 0 && std::strstr(e.name, "POSITION") == nullptr ? 1 : 0;
    return count;
}
}  // namespace

// Call order matters: it fixes the element's place in the signature, the usage index of a vertex
// input and the texture coordinate of a pixel input. Pixel inputs must be added before
// instructions read them, and in the order of the vertex outputs they match.
void AddInput(ShaderBuilder* builder, const char* name, int semanticIndex, int reg, int components)
{
    const UInt32 position = UInt32(builder->inputs.size());
    // A pixel shader reads the colours from its colour inputs and everything else from the
    // texture coordinates in order, so that the eight coordinates serve eight stages.
    const int texCoord = CountTexCoordCarried(builder->inputs);
    builder->inputs.push_back(SignatureElement{name, semanticIndex, reg, components});
    // Turns a component count into a mask of the lowest components: 3 gives 7, xyz.
    const UInt32 mask = (1u << components) - 1;
    const bool vertex = builder->IsVertex();
    const bool colour = std::strcmp(name, "COLOR") == 0;
    const UInt32 registerToken = vertex ? Register9(1, reg) : colour ? Register9(1, semanticIndex) : Register9(3, texCoord);
    builder->declarations9.push_back(0x0200001F);
    // Vertex inputs are declared as texture coordinates numbered by position in the list, whatever
    // their semantic: the third input gets usage index 2.
    builder->declarations9.push_back(vertex ? 0x80000005u | position << 16 : 0x80000000u);
    builder->declarations9.push_back(0x80000000u | mask << 16 | registerToken);
    if (!vertex && reg >= 0 && reg < kMaxMappedRegisters)
        builder->inputMap[reg] = registerToken;
}

// No shader-model 2 declaration is written here; the output just gets its register bits. Vertex
// outputs COLOR0, COLOR1, TEXCOORD0, FOG and SV_POSITION map to colours 0 and 1, coordinates 0 and
// 1, and the position register.
void AddOutput(ShaderBuilder* builder, const char* name, int semanticIndex, int reg, int components)
{
    const int texCoord = CountTexCoordCarried(builder->outputs);
    builder->outputs.push_back(SignatureElement{name, semanticIndex, reg, components});
    int type = 0;
    if (std::strcmp(name, "POSITION") == 0 || std::strcmp(name, "SV_POSITION") == 0 || std::strcmp(name, "FOG") == 0)
        type = 4;
    else if (std::strcmp(name, "TEXCOORD") == 0)
        type = 6;
    else if (std::strcmp(name, "COLOR") == 0)
        type = 5;
    else if (std::strcmp(name, "SV_Target") == 0)
        type = 8;
    UInt32 token;
    // A vertex shader writes the colours to its colour outputs and the rest to the texture
    // coordinates in order (the pixel shader's inputs match them).
    if (!builder->IsVertex() || std::strstr(name, "POSITION") != nullptr || type == 5)
        token = Register9(type, semanticIndex);
    else
        token = Register9(6, texCoord);
    if (reg >= 0 && reg < kMaxMappedRegisters)
        builder->outputMap[reg] = token;
}

void DeclareConstantBuffer(ShaderBuilder* builder, int slot, int vectorCount)
{
    const UInt32 words[4] = {0x04000059, 0x00208002, UInt32(slot), UInt32(vectorCount)};
    for (UInt32 word : words)
        builder->declarations.push_back(word);
}

void DeclareTexture(ShaderBuilder* builder, int index, int dimension)
{
    // A sampler and a texture declared under the same index. For a 2D texture the fourth word is
    // 0x04001858, and 0x5555 marks all four returned components as float.
    const UInt32 words[7] = {0x0300005A, 0x00106000, UInt32(index), (UInt32(dimension) & 31) << 11 | 0x04000058,
                             0x00107000, UInt32(index), 0x5555};
    for (UInt32 word : words)
        builder->declarations.push_back(word);
    // The sampler type starts at bit 27: 2 for 2D, 3 for cube, 4 for volume. Other dimensions
    // leave it 0.
    UInt32 type = 0x80000000u;
    if (dimension == 3)
        type = 0x90000000u;
    else if (dimension == 5)
        type = 0xA0000000u;
    else if (dimension == 6)
        type = 0x98000000u;
    builder->declarations9.push_back(0x0200001F);
    builder->declarations9.push_back(type);
    builder->declarations9.push_back(0xA00F0800u | UInt32(index));
    // WriteLevel9Chunk maps samplers 0 to count - 1 onto themselves, so indices should run from 0
    // without gaps or repeats.
    ++builder->samplerCount9;
}

// Finishing ----------------------------------------------------------------------------------------

namespace
{
void PushTokens(dynamic_array<UInt8>& bytes, const TokenList& tokens)
{
    for (UInt32 token : tokens)
        AppendShaderWord(bytes, token);
}

// The signature chunk (with its header) and the element declarations.
void WriteSignature(const SignatureList& elements, UInt32 tag, bool input, bool vertex, dynamic_array<UInt8>& chunk,
                    TokenList& declarations)
{
    // Two chunk header words, two signature header words and six words per element, then the
    // terminated names, rounded up to 4. One element named COLOR needs 16 + 24 + 6 = 46 bytes, so
    // 48.
    size_t size = 16 + 24 * elements.size();
    for (const SignatureElement& element : elements)
        size += std::strlen(element.name) + 1;
    size = (size + 3) & ~size_t(3);
    AppendShaderWord(chunk, tag);
    AppendShaderWord(chunk, UInt32(size - 8));
    AppendShaderWord(chunk, UInt32(elements.size()));
    AppendShaderWord(chunk, 8);
    // Offsets count from after the chunk's tag and length words. The names must therefore be
    // written below in the same order as the elements; a lone element's name starts at 32.
    size_t nameOffset = 8 + 24 * elements.size();
    for (const SignatureElement& element : elements)
    {
        const UInt32 mask = (1u << element.components) - 1;
        const bool position = std::strcmp(element.name, "SV_POSITION") == 0;
        AppendShaderWord(chunk, UInt32(nameOffset));
        AppendShaderWord(chunk, UInt32(element.semanticIndex));
        AppendShaderWord(chunk, position ? 1 : 0);
        AppendShaderWord(chunk, 3);
        AppendShaderWord(chunk, UInt32(element.reg));
        // The second mask means components read for an input but components left unwritten for an
        // output: three components give 0x0707 and 0x0807.
        AppendShaderWord(chunk, mask | (input ? mask : ~mask & 15) << 8);
        nameOffset += std::strlen(element.name) + 1;

        // An output position needs the system-value declaration, which is one token longer because
        // it ends with the value's name, 1.
        const bool siv = !input && position;
        const UInt32 opcode = input ? (vertex ? 95u : 98u | 0x1000u) : (siv ? 103u : 101u);
        declarations.push_back(opcode | (siv ? 4u : 3u) << 24);
        declarations.push_back((mask | (input ? 0x100u : 0x200u)) << 4 | 0x100002u);
        declarations.push_back(UInt32(element.reg));
        if (siv)
            declarations.push_back(1);
    }
    for (const SignatureElement& element : elements)
        for (const char* c = element.name; ; ++c)
        {
            chunk.push_back(UInt8(*c));
            if (*c == '\0')
                break;
        }
    // Compares with the whole chunk size, so the chunk has to be empty when the function starts.
    while (chunk.size() < size)
        chunk.push_back(0xAB);
}

void WriteLevel9Chunk(const ShaderBuilder* builder, dynamic_array<UInt8>& chunk)
{
    const bool vertex = builder->IsVertex();
    const UInt32 samplers = UInt32(builder->samplerCount9);
    const UInt32 runtime = vertex ? 1 : 0;
    // The fixed part is nine header words and a three-word constant mapping, 48 bytes; sampler and
    // runtime entries take one word apiece. A pixel shader with two samplers has its program at
    // 56, a vertex shader without any at 52.
    const UInt32 programOffset = 48 + 4 * samplers + 4 * runtime;
    // The extra word is the version token written ahead of the definitions.
    const UInt32 programWords =
        UInt32(builder->definitions9.size() + builder->declarations9.size() + builder->instructions9.size() + 1);
    const UInt32 dataSize = programOffset + programWords * 4;
    AppendShaderWord(chunk, kShaderChunkLevel9);
    AppendShaderWord(chunk, dataSize);
    AppendShaderWord(chunk, dataSize);
    AppendShaderWord(chunk, vertex ? 0xFFFE0200u : 0xFFFF0200u);
    AppendShaderWord(chunk, programWords * 4);
    AppendShaderWord(chunk, programOffset);
    // This and the next four words pair a count in the low half with a table offset in the high
    // half. The sampler table starts at 36, right after these words, and the constant mapping
    // follows it.
    AppendShaderWord(chunk, 1 | (36 + 4 * samplers) << 16);
    AppendShaderWord(chunk, programOffset << 16);
    AppendShaderWord(chunk, programOffset << 16);
    AppendShaderWord(chunk, samplers | 36u << 16);
    AppendShaderWord(chunk, runtime | (48 + 4 * samplers) << 16);
    for (UInt32 i = 0; i < samplers; ++i)
        AppendShaderWord(chunk, i << 16 | i);
    // The constant mapping: from the start of constant buffer 0, constantCount9 registers, to c0
    // onwards.
    AppendShaderWord(chunk, 0);
    AppendShaderWord(chunk, UInt32(builder->constantCount9));
    AppendShaderWord(chunk, 0);
    if (vertex)
        AppendShaderWord(chunk, UInt32(builder->RuntimeConstant9()) << 16);
    AppendShaderWord(chunk, vertex ? 0xFFFE0201u : 0xFFFF0201u);
    // Definitions and declarations must precede the instructions, which use the registers they set
    // up.
    PushTokens(chunk, builder->definitions9);
    PushTokens(chunk, builder->declarations9);
    PushTokens(chunk, builder->instructions9);
}
}  // namespace

UInt8* FinishShaderBuilder(ShaderBuilder* builder, size_t* outSize)
{
    *outSize = 0;
    const bool vertex = builder->IsVertex();
    dynamic_array<UInt8> input(kMemGfxDevice), output(kMemGfxDevice), program(kMemGfxDevice), level9(kMemGfxDevice);
    // Works on a copy, so the signature and temporary declarations appended below do not pile up
    // in the builder.
    TokenList declarations(builder->declarations);
    WriteSignature(builder->inputs, kShaderChunkInputSignature, true, vertex, input, declarations);
    WriteSignature(builder->outputs, kShaderChunkOutputSignature, false, vertex, output, declarations);
    if (builder->emitter.temporaryCount > 0)
    {
        // Declares the temporaries; left out when none are used.
        declarations.push_back(0x02000068);
        declarations.push_back(UInt32(builder->emitter.temporaryCount));
    }
    const size_t tokenCount = declarations.size() + builder->instructions.size();
    AppendShaderWord(program, kShaderChunkProgram4);
    AppendShaderWord(program, UInt32(tokenCount * 4 + 8));
    AppendShaderWord(program, builder->version);
    // The program's own length is in words and counts the version word and itself, hence + 2; the
    // chunk length above is the same amount in bytes.
    AppendShaderWord(program, UInt32(tokenCount + 2));
    PushTokens(program, declarations);
    PushTokens(program, builder->instructions);
    WriteLevel9Chunk(builder, level9);

    // Taken after the last append, since a growing array may move its data.
    const UInt8* chunks[4] = {input.data(), output.data(), program.data(), level9.data()};
    const size_t total = GetShaderContainerSize(4, chunks);
    UInt8* bytes = static_cast<UInt8*>(VORNA_MALLOC_NULL(kMemGfxDevice, total));
    if (bytes == nullptr)
        return nullptr;
    WriteShaderContainer(4, chunks, bytes, total);
    *outSize = total;
    return bytes;
}
