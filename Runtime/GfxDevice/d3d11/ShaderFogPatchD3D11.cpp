// Fog patches of shader containers: the "FOG" signature element, the instruction walk with its
// bounds checks, the redirect of one output register to a temporary, and the appended fog code.
#include "Runtime/GfxDevice/d3d11/ShaderFogPatchD3D11.h"
#include <cstring>
#include <initializer_list>
#include "Runtime/GfxDevice/d3d11/ShaderBuilderD3D11.h"
#include "Runtime/GfxDevice/d3d11/ShaderContainerD3D11.h"

namespace
{
// Rewrites compiled shaders at token level so that they carry or apply fog. Both entry points run
// the same preparation: find the chunks, extend one signature, copy the program into a token list
// and record where each instruction starts. The program is then rebuilt with extra declarations
// and with its output writes sent to a temporary, because an output register cannot be read back.
// Code emitted at the end reads that temporary and writes the real output. The caller's bytecode
// is replaced in the last step, so a failure before that leaves it as it was.
typedef dynamic_array<UInt32> TokenList;
typedef dynamic_array<UInt8> ByteList;

// The opcodes and operand types are compared with decoded token fields. kSignatureElementSize is
// in bytes, six words for each element.
enum
{
    kOpDeclareConstantBuffer = 89,
    kOpDeclareOutput = 101,
    kOpDeclareOutputSystemValue = 103,
    kOpDeclareTemporaries = 104,
    kOperandTypeOutput = 2,
    kOperandTypeImmediate32 = 4,
    kOperandTypeImmediate64 = 5,
    kMaxTemporaries = 4096,
    kSignatureElementSize = 24,
};

// An opcode token holds the opcode in its low 11 bits, the length in bits 24 to 30 and an
// extension flag in bit 31. 0x0100003E is opcode 62 with length 1.
int Opcode(UInt32 token) { return int(token & 0x7FF); }

// Decides where the leading declarations end, and so where new ones are inserted. An opcode
// outside these ranges counts as code.
bool IsDeclaration(int opcode)
{
    return (opcode >= 88 && opcode <= 106) || (opcode >= 143 && opcode <= 162) || opcode == 206;
}

// The length of the instruction at `at` (custom data by its length token), or 0 when it is 0 or
// runs past the tokens.
size_t InstructionLength(const TokenList& tokens, size_t at)
{
    // Custom data can be longer than the 7-bit length field can express, so its length is a full
    // token after the opcode. `at` must be a valid index.
    size_t length;
    if (Opcode(tokens[at]) == kSM4OpCustomData)
        length = at + 1 < tokens.size() ? tokens[at + 1] : 0;
    else
        length = (tokens[at] >> 24) & 0x7F;
    // Comparing with the tokens left avoids adding `at` to a length taken from the data, which
    // could wrap.
    return length <= tokens.size() - at ? length : 0;
}

// The chunks a patch needs: the parsed list and the indices of both signatures and the program.
struct ShaderParts
{
    // These point into the bytecode that was parsed, so it must stay unchanged until the new
    // container has been written.
    ShaderChunkList chunks;
    // Indices into `chunks`; -1 means not found.
    int inputSignature = -1, outputSignature = -1, program = -1;
};

// The first chunk of each kind wins; later duplicates are not patched but stay in the list and are
// written back. All three kinds must be present.
bool FindShaderParts(const ByteList& bytecode, ShaderParts& parts)
{
    if (!ReadShaderContainer(bytecode.data(), bytecode.size(), parts.chunks))
        return false;
    for (size_t i = 0; i < parts.chunks.size(); ++i)
    {
        const UInt32 tag = ReadShaderWord(parts.chunks[i]);
        if (tag == kShaderChunkInputSignature && parts.inputSignature < 0)
            parts.inputSignature = int(i);
        else if (tag == kShaderChunkOutputSignature && parts.outputSignature < 0)
            parts.outputSignature = int(i);
        else if ((tag == kShaderChunkProgram4 || tag == kShaderChunkProgram5) && parts.program < 0)
            parts.program = int(i);
    }
    return parts.inputSignature >= 0 && parts.outputSignature >= 0 && parts.program >= 0;
}

// The signature chunk with the "FOG" element in register 14 appended; false for a malformed
// chunk or one that already uses register 14 or above.
bool AddFogElement(const UInt8* chunk, UInt32 readWriteMask, ByteList& patched)
{
    const UInt32 dataSize = GetShaderChunkDataSize(chunk);
    const UInt8* data = chunk + kShaderChunkHeaderSize;
    // The element table has to start at data offset 8, because the code below reads and rewrites
    // it there.
    if (dataSize < 8 || ReadShaderWord(data + 4) != 8)
        return false;
    const UInt32 count = ReadShaderWord(data);
    if (count > (dataSize - 8) / kSignatureElementSize)
        return false;
    const UInt32 tableEnd = 8 + count * kSignatureElementSize;
    for (UInt32 i = 0; i < count; ++i)
    {
        const UInt8* element = data + 8 + i * kSignatureElementSize;
        const UInt32 nameOffset = ReadShaderWord(element);
        // Names must lie behind the table: they move by one element size when the table grows, and
        // the offsets below are corrected by that amount.
        if (ReadShaderWord(element + 16) >= kShaderFogRegister || nameOffset < tableEnd || nameOffset >= dataSize)
            return false;
    }
    // Adds 24 bytes of element and 4 of name, then rounds up to a multiple of 4. For a dataSize of
    // 45 that is 73, rounded to 76: (84 & ~3) - 8.
    const UInt32 newDataSize = ((dataSize + 39) & ~3u) - 8;
    patched.clear();
    patched.reserve(newDataSize + kShaderChunkHeaderSize);
    AppendShaderWord(patched, ReadShaderWord(chunk));
    AppendShaderWord(patched, newDataSize);
    AppendShaderWord(patched, count + 1);
    AppendShaderWord(patched, 8);
    for (UInt32 i = 0; i < count; ++i)
    {
        const UInt8* element = data + 8 + i * kSignatureElementSize;
        // Name offsets count from the start of the data, and the new element pushes the names back
        // by 24 bytes. The other 20 bytes of the element are copied as they are.
        AppendShaderWord(patched, ReadShaderWord(element) + kSignatureElementSize);
        for (UInt32 b = 4; b < kSignatureElementSize; ++b)
            patched.push_back(element[b]);
    }
    // The new name comes right after the old data, which by then has moved by one element, hence
    // dataSize + 24. The last word joins both masks: 0xE01 for the vertex patch, 0x101 for the
    // pixel patch.
    const UInt32 fogElement[6] = {dataSize + kSignatureElementSize, 0, 0, 3, kShaderFogRegister,
                                  0x1 | readWriteMask << 8};
    for (UInt32 word : fogElement)
        AppendShaderWord(patched, word);
    for (UInt32 b = tableEnd; b < dataSize; ++b)
        patched.push_back(data[b]);
    for (char c : {'F', 'O', 'G', '\0'})
        patched.push_back(UInt8(c));
    // Fills up to the rounded size; in the example of 73 bytes, three are added.
    while (patched.size() < newDataSize + kShaderChunkHeaderSize)
        patched.push_back(0xAB);
    return true;
}

// The program's tokens after its version and length; false when the length does not fit.
bool ReadProgramTokens(const UInt8* chunk, UInt32* version, TokenList& tokens)
{
    const UInt32 dataSize = GetShaderChunkDataSize(chunk);
    const UInt8* data = chunk + kShaderChunkHeaderSize;
    if (dataSize < 8)
        return false;
    // The length counts tokens and includes the version and length words themselves, so 2 means an
    // empty program.
    const UInt32 length = ReadShaderWord(data + 4);
    if (length < 2 || length > dataSize / 4)
        return false;
    *version = ReadShaderWord(data);
    if (!tokens.resize_uninitialized(length - 2))
        return false;
    // The list leaves out those two words, so token i sits at data offset 8 + 4 * i. Indices in
    // the layout refer to this list.
    for (UInt32 i = 0; i < length - 2; ++i)
        tokens[i] = ReadShaderWord(data + 8 + i * 4);
    return true;
}

// Where an instruction of the program starts: the walk over declarations and code, each
// instruction checked to advance within the tokens.
struct ProgramLayout
{
    size_t declarationEnd = 0;  // first instruction that is neither a declaration nor custom data
    size_t lastInstruction = 0;
    // In ascending order, which FindDeclaration relies on to stop early.
    dynamic_array<UInt32> starts;
};

bool WalkProgram(const TokenList& tokens, ProgramLayout& layout)
{
    bool inDeclarations = true;
    // Stands when the program has no code after its declarations.
    layout.declarationEnd = tokens.size();
    for (size_t at = 0; at < tokens.size();)
    {
        const size_t length = InstructionLength(tokens, at);
        // A zero length would keep the walk on the same token forever.
        if (length == 0)
            return false;
        const int opcode = Opcode(tokens[at]);
        // Custom data before the first code instruction still belongs to the declarations. Once
        // code has begun, a later declaration opcode does not move the boundary.
        if (inDeclarations && !IsDeclaration(opcode) && opcode != kSM4OpCustomData)
        {
            inDeclarations = false;
            layout.declarationEnd = at;
        }
        layout.starts.push_back(UInt32(at));
        layout.lastInstruction = at;
        at += length;
    }
    return true;
}

// Walks one operand from `at` (within `end`), changing an output operand of register `from`
// with one immediate index into temporary `to`. False ends the walk of the instruction.
bool WalkOperand(TokenList& tokens, size_t& at, size_t end, UInt32 from, UInt32 to, bool redirect)
{
    if (at >= end)
        return false;
    // Kept because the operand token is rewritten only after its index has been read, when `at`
    // has already moved on.
    const size_t operand = at++;
    const UInt32 token = tokens[operand];
    // Bit 31 says that another extension token follows, and each extension can announce a further
    // one.
    for (bool extended = (token >> 31) != 0; extended; ++at)
    {
        if (at >= end)
            return false;
        extended = (tokens[at] >> 31) != 0;
    }
    const UInt32 type = (token >> 12) & 0xFF;
    // Immediates carry their values inline instead of register indices. Four 64-bit components
    // take 8 tokens, one 32-bit component takes 1.
    if (type == kOperandTypeImmediate32 || type == kOperandTypeImmediate64)
    {
        const UInt32 components = token & 3;
        if (components == 3)
            return false;
        const size_t values = (components == 1 ? 1 : components == 2 ? 4 : 0) * (type == kOperandTypeImmediate64 ? 2 : 1);
        at += values;
        return at <= end;
    }
    const UInt32 dimensions = (token >> 20) & 3;
    for (UInt32 d = 0; d < dimensions; ++d)
    {
        // Each index has a 3-bit representation field, starting at bits 22, 25 and 28. It tells
        // how many tokens the index takes: one for 0, two for 1, a nested operand for 2, and one
        // or two tokens plus a nested operand for 3 and 4.
        const UInt32 representation = (token >> (22 + 3 * d)) & 7;
        switch (representation)
        {
            case 0:
            case 3:
                if (at >= end)
                    return false;
                if (redirect && d == 0 && dimensions == 1 && type == kOperandTypeOutput && tokens[at] == from)
                {
                    // Clearing bits 12 to 19 sets the operand type to 0, a temporary, and keeps
                    // the component mask and the index layout. 0x001020F2 becomes 0x001000F2, and
                    // the index token after it gets the new register.
                    tokens[operand] &= ~0x000FF000u;
                    tokens[at] = to;
                }
                ++at;
                // The nested operand is a register used for addressing, so it is walked to move
                // past it but never redirected.
                if (representation == 3 && !WalkOperand(tokens, at, end, from, to, false))
                    return false;
                break;
            case 1:
                at += 2;
                break;
            case 2:
                if (!WalkOperand(tokens, at, end, from, to, false))
                    return false;
                break;
            case 4:
                at += 2;
                if (!WalkOperand(tokens, at, end, from, to, false))
                    return false;
                break;
            default:
                return false;
        }
        // Steps of two can pass the end of the instruction, so this is tested before the next
        // index is read.
        if (at > end)
            return false;
    }
    return true;
}

// Every write of output `from` after the declarations goes to temporary `to`.
void RedirectOutput(TokenList& tokens, const ProgramLayout& layout, UInt32 from, UInt32 to)
{
    for (UInt32 start : layout.starts)
    {
        // Declarations keep naming the real output, which the appended code still writes. Custom
        // data is raw payload and must not be read as operands.
        if (start < layout.declarationEnd || Opcode(tokens[start]) == kSM4OpCustomData)
            continue;
        const size_t end = start + InstructionLength(tokens, start);
        size_t at = start + 1;
        // Skips extension tokens of the opcode, so that the first operand is not taken from the
        // middle of them.
        for (bool extended = (tokens[start] >> 31) != 0; extended && at < end; ++at)
            extended = (tokens[at] >> 31) != 0;
        // Each call that returns true has moved `at` forward by at least one token, so the loop
        // ends.
        while (at < end && WalkOperand(tokens, at, end, from, to, true))
        {
        }
    }
}

// The declaration among the leading ones with that opcode and length (and, when `match` is
// given, that token at `matchAt`); -1 when there is none.
int FindDeclaration(const TokenList& tokens, const ProgramLayout& layout, int opcode, size_t length, int matchAt = -1,
                    UInt32 match = 0)
{
    for (UInt32 start : layout.starts)
    {
        if (start >= layout.declarationEnd)
            break;
        // The length is compared before the token at `matchAt`, so that access stays inside the
        // instruction as long as matchAt is below `length`.
        if (Opcode(tokens[start]) == opcode && InstructionLength(tokens, start) == length &&
            (matchAt < 0 || tokens[start + size_t(matchAt)] == match))
            return int(start);
    }
    return -1;
}

// The new program: the declarations with `inserted` appended (and the temporaries grown by
// `extraTemporaries`, declared when absent), the code after them with output `output` redirected
// and a final return dropped. *firstTemporary receives the first new temporary register.
bool RebuildProgram(TokenList& tokens, const ProgramLayout& layout, UInt32 output, const UInt32* inserted,
                    size_t insertedCount, UInt32 extraTemporaries, UInt32* firstTemporary, TokenList& rebuilt)
{
    const int temporaries = FindDeclaration(tokens, layout, kOpDeclareTemporaries, 2);
    // Without a declaration of temporaries the new ones start at register 0.
    UInt32 first = 0;
    if (temporaries >= 0)
    {
        first = tokens[size_t(temporaries) + 1];
        // Written as a subtraction so that a huge count from the data cannot wrap. With 5 declared
        // and 2 extra, first is 5, the new registers are 5 and 6, and the declaration becomes 7.
        if (first > kMaxTemporaries - extraTemporaries)
            return false;
        tokens[size_t(temporaries) + 1] = first + extraTemporaries;
    }
    // Has to come before the copying below, which takes the tokens as they stand.
    RedirectOutput(tokens, layout, output, first);
    size_t codeEnd = tokens.size();
    // A return left at this place would end the shader before the appended code. The comparison
    // with declarationEnd makes sure that the last instruction is code.
    if (!tokens.empty() && layout.lastInstruction >= layout.declarationEnd && tokens[layout.lastInstruction] == 0x0100003E)
        codeEnd = layout.lastInstruction;
    rebuilt.clear();
    rebuilt.reserve(tokens.size() + insertedCount + 40);
    rebuilt.assign(tokens.begin(), tokens.begin() + layout.declarationEnd);
    for (size_t i = 0; i < insertedCount; ++i)
        rebuilt.push_back(inserted[i]);
    if (temporaries < 0)
    {
        // Opcode 104 with length 2, the same declaration that was searched for above.
        rebuilt.push_back(0x02000068);
        rebuilt.push_back(extraTemporaries);
    }
    for (size_t i = layout.declarationEnd; i < codeEnd; ++i)
        rebuilt.push_back(tokens[i]);
    *firstTemporary = first;
    return true;
}

// Replaces the two chunks and writes the container into the bytecode.
bool WritePatchedContainer(dynamic_array<UInt8>& bytecode, ShaderParts& parts, int signatureIndex,
                           const ByteList& signature, const UInt8* programChunk, UInt32 version,
                           const TokenList& program)
{
    ByteList programBytes(kMemGfxDevice);
    programBytes.reserve(program.size() * 4 + 16);
    AppendShaderWord(programBytes, ReadShaderWord(programChunk));
    // The size is in bytes and the length in tokens, and both include the version and length
    // words. Ten tokens give 48 and 12.
    AppendShaderWord(programBytes, UInt32(program.size() + 2) * 4);
    AppendShaderWord(programBytes, version);
    AppendShaderWord(programBytes, UInt32(program.size() + 2));
    for (UInt32 token : program)
        AppendShaderWord(programBytes, token);
    // The list now points at local and caller-owned arrays, so `parts` must not be used after this
    // function returns.
    parts.chunks[size_t(signatureIndex)] = signature.data();
    parts.chunks[size_t(parts.program)] = programBytes.data();
    // A separate array is needed: the chunks that were not replaced still point into `bytecode`
    // and are read during the write.
    ByteList written(kMemGfxDevice);
    if (!WriteShaderContainerToArray(parts.chunks.data(), parts.chunks.size(), written))
        return false;
    bytecode = written;
    return true;
}

// The steps both patches share up to the rebuilt program: the chunks, the signature with its
// "FOG" element and the program's tokens and layout.
struct PatchInput
{
    ShaderParts parts;
    ByteList signature{kMemGfxDevice};
    TokenList tokens{kMemGfxDevice};
    ProgramLayout layout;
    UInt32 version = 0;
};

bool PreparePatch(const dynamic_array<UInt8>& bytecode, bool vertex, PatchInput& input)
{
    if (!FindShaderParts(bytecode, input.parts))
        return false;
    const int signature = vertex ? input.parts.outputSignature : input.parts.inputSignature;
    // The vertex patch extends the output signature, the pixel patch the input signature. The
    // order is fixed, because the walk needs the tokens that the step before it reads; the first
    // failure stops the chain.
    return AddFogElement(input.parts.chunks[size_t(signature)], vertex ? 0xE : 0x1, input.signature) &&
           ReadProgramTokens(input.parts.chunks[size_t(input.parts.program)], &input.version, input.tokens) &&
           WalkProgram(input.tokens, input.layout);
}
}  // namespace

bool PatchVertexShaderForFog(dynamic_array<UInt8>& bytecode)
{
    PatchInput input;
    if (!PreparePatch(bytecode, true, input))
        return false;
    // Looks for a 4-token system-value output whose last token is 1, the position. Its register
    // number is in token 2.
    const int position = FindDeclaration(input.tokens, input.layout, kOpDeclareOutputSystemValue, 4, 3, 1);
    if (position < 0)
        return false;
    const UInt32 positionRegister = input.tokens[size_t(position) + 2];
    // Declares x of output register 14: opcode 101, length 3.
    const UInt32 fogOutput[3] = {0x03000065, 0x00102011, kShaderFogRegister};
    TokenList program(kMemGfxDevice);
    UInt32 temporary = 0;
    if (!RebuildProgram(input.tokens, input.layout, positionRegister, fogOutput, 3, 1, &temporary, program))
        return false;
    ShaderInstructionEmitter emitter = {&program, -1, 0};
    // The shader's own code now leaves the position in the temporary, so it has to be copied to
    // the real output here.
    EmitOp(&emitter, kSM4OpMov);
    EmitDest(&emitter, 'o', int(positionRegister), kMaskXYZW);
    EmitSource(&emitter, 'r', int(temporary), kSwizzleXYZW);
    // The fog output gets z of the same temporary, the position before the divide by w.
    EmitOp(&emitter, kSM4OpMov);
    EmitDest(&emitter, 'o', kShaderFogRegister, kMaskX);
    EmitSource(&emitter, 'r', int(temporary), kSwizzleZZZZ);
    EmitOp(&emitter, kSM4OpRet);
    return WritePatchedContainer(bytecode, input.parts, input.parts.outputSignature, input.signature,
                                 input.parts.chunks[size_t(input.parts.program)], input.version, program);
}

bool PatchPixelShaderForFog(dynamic_array<UInt8>& bytecode, int fogMode)
{
    if (fogMode < 1 || fogMode > 3)
        return false;
    PatchInput input;
    if (!PreparePatch(bytecode, false, input))
        return false;
    // Takes the first plain output declared, so one colour output is fogged and others keep their
    // values.
    const int color = FindDeclaration(input.tokens, input.layout, kOpDeclareOutput, 3);
    // A shader that already declares buffer 11 is refused, since the fog constants would clash
    // with its own.
    if (color < 0 ||
        FindDeclaration(input.tokens, input.layout, kOpDeclareConstantBuffer, 4, 2, kShaderFogConstantBuffer) >= 0)
        return false;
    const UInt32 colorRegister = input.tokens[size_t(color) + 2];
    // Two declarations: x of input register 14, and constant buffer 11 with two entries, colour
    // and factors.
    const UInt32 inserted[7] = {0x03001062, 0x00101011, kShaderFogRegister,
                                0x04000059, 0x00208002, kShaderFogConstantBuffer, 2};
    TokenList program(kMemGfxDevice);
    UInt32 first = 0;
    if (!RebuildProgram(input.tokens, input.layout, colorRegister, inserted, 7, 2, &first, program))
        return false;
    // c holds the colour the shader meant to output, d the fog factor. They are the two extra
    // temporaries requested above.
    const int c = int(first), d = int(first) + 1;
    // Constant operands pack the buffer number into the high 16 bits and the entry into the low
    // ones: 11 << 16 | 1 is entry 1 of buffer 11.
    const int fogColor = kShaderFogConstantBuffer << 16, fogFactors = kShaderFogConstantBuffer << 16 | 1;
    ShaderInstructionEmitter emitter = {&program, -1, 0};
    // Linear fog is one multiply-add: the coordinate times z of the factors, plus w.
    if (fogMode == 1)
    {
        EmitOp(&emitter, kSM4OpMad, true);
        EmitDest(&emitter, 'r', d, kMaskX);
        EmitSource(&emitter, 'v', kShaderFogRegister, kSwizzleXXXX);
        EmitSource(&emitter, 'c', fogFactors, kSwizzleZZZZ);
        EmitSource(&emitter, 'c', fogFactors, kSwizzleWWWW);
    }
    else
    {
        EmitOp(&emitter, kSM4OpMul);
        EmitDest(&emitter, 'r', d, kMaskX);
        EmitSource(&emitter, 'c', fogFactors, fogMode == 2 ? kSwizzleYYYY : kSwizzleXXXX);
        EmitSource(&emitter, 'v', kShaderFogRegister, kSwizzleXXXX);
        // Squaring the product before the exponential is the one step that sets mode 3 apart from
        // mode 2, besides the factor component used.
        if (fogMode == 3)
        {
            EmitOp(&emitter, kSM4OpMul);
            EmitDest(&emitter, 'r', d, kMaskX);
            EmitSource(&emitter, 'r', d, kSwizzleXXXX);
            EmitSource(&emitter, 'r', d, kSwizzleXXXX);
        }
        EmitOp(&emitter, kSM4OpExp, true);
        EmitDest(&emitter, 'r', d, kMaskX);
        EmitSource(&emitter, 'r', d, kSwizzleXXXX, true);
    }
    // Together with the multiply-add below this gives (colour - fog) * d + fog: d = 1 keeps the
    // colour and d = 0 gives pure fog. With colour 0.8, fog 0.2 and d = 0.5 the result is 0.5. The
    // xyz mask leaves alpha alone.
    EmitOp(&emitter, kSM4OpAdd);
    EmitDest(&emitter, 'r', c, kMaskXYZ);
    EmitSource(&emitter, 'r', c, kSwizzleXYZX);
    EmitSource(&emitter, 'c', fogColor, kSwizzleXYZX, true);
    EmitOp(&emitter, kSM4OpMad);
    EmitDest(&emitter, 'r', c, kMaskXYZ);
    EmitSource(&emitter, 'r', c, kSwizzleXYZX);
    EmitSource(&emitter, 'r', d, kSwizzleXXXX);
    EmitSource(&emitter, 'c', fogColor, kSwizzleXYZX);
    EmitOp(&emitter, kSM4OpMov);
    EmitDest(&emitter, 'o', int(colorRegister), kMaskXYZW);
    EmitSource(&emitter, 'r', c, kSwizzleXYZW);
    EmitOp(&emitter, kSM4OpRet);
    return WritePatchedContainer(bytecode, input.parts, input.parts.inputSignature, input.signature,
                                 input.parts.chunks[size_t(input.parts.program)], input.version, program);
}
