// The shader-model 4 evaluator: operand decoding (types, indices, modifiers, selection modes)
// and the instruction set the builder and the fog patches write.
#include "Tests/GfxDevice/Support/D3D11ShaderEvaluator.h"
#include <cmath>
#include <cstring>

namespace
{
typedef D3D11ShaderRegisters::Vector Vector;

// Values of the low 11 bits of an instruction token. Run and Execute compare them directly, so
// they must match the binary encoding.
enum
{
    kOpAdd = 0, kOpAnd = 1, kOpDiscard = 13, kOpDiv = 14, kOpDp3 = 16, kOpDp4 = 17, kOpEq = 24, kOpExp = 25,
    kOpGe = 29, kOpLog = 47, kOpLt = 49, kOpMad = 50, kOpMin = 51, kOpMax = 52, kOpCustomData = 53, kOpMov = 54,
    kOpMovc = 55, kOpMul = 56, kOpNe = 57, kOpRet = 62, kOpRsq = 68, kOpSample = 69, kOpRcp = 129,
};

// Run skips these opcodes whole, by their length, without decoding operands. An opcode that is
// neither listed here nor handled by Run or Execute stops the program with an error.
bool IsDeclaration(int opcode)
{
    return (opcode >= 88 && opcode <= 106) || (opcode >= 143 && opcode <= 162) || opcode == 206;
}

// Reinterprets the pattern without converting it: 0x3F800000 becomes 1.0f. memcpy keeps this
// defined where a pointer cast would break the aliasing rules.
float Bits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Inverse of Bits. Tests on masks need the pattern rather than the number: -0.0f gives 0x80000000
// and so counts as non-zero.
uint32_t BitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// One decoded operand. The defaults describe a token that carries no selection: full mask,
// components in order, no modifiers. Run creates fresh ones for each instruction, so nothing
// carries over from the previous one.
struct Operand
{
    int type = -1;
    // For type 8 the first index is the constant buffer slot and the second the vector inside it;
    // register types use only the first.
    uint32_t index[2] = {0, 0};
    int selection = 0;  // 0 mask, 1 swizzle, 2 select one
    int mask = 15;
    int swizzle[4] = {0, 1, 2, 3};
    bool negate = false, absolute = false;
    Vector immediate = {};
};

// State of one run. The references belong to the caller and must outlive it. Writes go straight
// into the caller's registers, so a failed run leaves partial results there.
struct Evaluation
{
    const std::vector<uint32_t>& tokens;
    D3D11ShaderRegisters& registers;
    const D3D11SampleFn& sample;
    std::string error;

    // Returns false so that callers can fail in one statement. Positions count from the first
    // token after the two-token program header: token 0 is program[2].
    bool Fail(const std::string& text, size_t at)
    {
        error = text + " at token " + std::to_string(at);
        return false;
    }

    // Decodes one operand and moves `at` past it: operand token, extended tokens, then immediate
    // values or indices. `end` is the end of the current instruction, so a short instruction fails
    // instead of consuming tokens of the next one.
    bool ReadOperand(size_t& at, size_t end, Operand& operand)
    {
        if (at >= end)
            return Fail("missing operand", at);
        const uint32_t token = tokens[at++];
        operand.type = int((token >> 12) & 0xFF);
        for (bool extended = (token >> 31) != 0; extended;)
        {
            if (at >= end)
                return Fail("missing extended operand", at);
            const uint32_t ext = tokens[at++];
            extended = (ext >> 31) != 0;
            if ((ext & 0x3F) != 1)
                return Fail("unknown extended operand", at - 1);
            // Bit 0 negates and bit 1 takes the absolute value; 3 asks for both.
            const uint32_t modifier = (ext >> 6) & 0xFF;
            operand.negate = (modifier & 1) != 0;
            operand.absolute = (modifier & 2) != 0;
        }
        const uint32_t components = token & 3;
        if (operand.type == 4)
        {
            // A one-component immediate is spread over all four: a scalar 0.5 reads as (0.5, 0.5,
            // 0.5, 0.5).
            const size_t count = components == 1 ? 1 : 4;
            if (components == 0 || components == 3 || at + count > end)
                return Fail("bad immediate", at);
            for (size_t i = 0; i < 4; ++i)
                operand.immediate[i] = Bits(tokens[at + (count == 1 ? 0 : i)]);
            at += count;
            return true;
        }
        if (components == 2)
        {
            // A mask has one bit per component from bit 4. A swizzle has two bits per component
            // from bit 4, so the byte 0xE4 gives 0, 1, 2, 3. Select one holds a single two-bit
            // index, copied to all four entries.
            operand.selection = int((token >> 2) & 3);
            if (operand.selection == 0)
                operand.mask = int((token >> 4) & 15);
            else if (operand.selection == 1)
                for (int i = 0; i < 4; ++i)
                    operand.swizzle[i] = int((token >> (4 + 2 * i)) & 3);
            else if (operand.selection == 2)
                for (int i = 0; i < 4; ++i)
                    operand.swizzle[i] = int((token >> 4) & 3);
            else
                return Fail("bad selection mode", at - 1);
        }
        const uint32_t dimensions = (token >> 20) & 3;
        if (dimensions > 2)
            return Fail("too many indices", at - 1);
        for (uint32_t d = 0; d < dimensions; ++d)
        {
            // Each index has a three-bit representation field, starting at bit 22. Only zero, an
            // index held in one plain token, is accepted.
            if (((token >> (22 + 3 * d)) & 7) != 0)
                return Fail("relative index", at - 1);
            if (at >= end)
                return Fail("missing index", at);
            operand.index[d] = tokens[at++];
        }
        return true;
    }

    bool Read(const Operand& operand, size_t at, Vector& value)
    {
        Vector raw;
        switch (operand.type)
        {
            case 0:
                if (operand.index[0] >= 64)
                    return Fail("temporary out of range", at);
                raw = registers.temp[operand.index[0]];
                break;
            case 1:
                if (operand.index[0] >= 32)
                    return Fail("input out of range", at);
                raw = registers.input[operand.index[0]];
                break;
            case 4:
                raw = operand.immediate;
                break;
            case 8:
                // The slot is tested first because it indexes the array whose size the second test
                // reads. A buffer the caller left empty fails on its first read.
                if (operand.index[0] >= 14 || operand.index[1] >= registers.constantBuffers[operand.index[0]].size())
                    return Fail("constant out of range", at);
                raw = registers.constantBuffers[operand.index[0]][operand.index[1]];
                break;
            default:
                return Fail("unreadable operand type " + std::to_string(operand.type), at);
        }
        for (int i = 0; i < 4; ++i)
        {
            float v = operand.type == 4 ? raw[i] : raw[operand.selection == 0 ? i : operand.swizzle[i]];
            // Absolute value comes before negation: with both set, -3 becomes 3 and then -3. In
            // the other order the negation would be lost.
            if (operand.absolute)
                v = std::fabs(v);
            if (operand.negate)
                v = -v;
            value[i] = v;
        }
        return true;
    }

    // Stores only the masked components and leaves the others as they were: mask 5 changes x and
    // z. Only temporaries and outputs can be written.
    bool Write(const Operand& operand, size_t at, const Vector& value, bool saturate)
    {
        Vector* target;
        if (operand.type == 0 && operand.index[0] < 64)
            target = &registers.temp[operand.index[0]];
        else if (operand.type == 2 && operand.index[0] < 32)
            target = &registers.output[operand.index[0]];
        else
            return Fail("unwritable destination", at);
        if (operand.selection != 0)
            return Fail("destination without a mask", at);
        for (int i = 0; i < 4; ++i)
            if ((operand.mask >> i) & 1)
            {
                float v = value[i];
                // The v != v test catches NaN, which would fail both range comparisons and be
                // stored unchanged; it becomes 0.
                if (saturate)
                    v = v != v ? 0.0f : v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
                (*target)[i] = v;
            }
        return true;
    }

    bool Run()
    {
        size_t at = 0;
        while (at < tokens.size())
        {
            const uint32_t token = tokens[at];
            const int opcode = int(token & 0x7FF);
            // Custom data holds its total length in its second token, other instructions in bits
            // 24 to 30 of the first. A zero length is refused because `at` would never advance.
            size_t length = opcode == kOpCustomData ? (at + 1 < tokens.size() ? tokens[at + 1] : 0) : (token >> 24) & 0x7F;
            if (length == 0 || at + length > tokens.size())
                return Fail("bad instruction length", at);
            const size_t end = at + length;
            if (opcode == kOpCustomData || IsDeclaration(opcode))
            {
                at = end;
                continue;
            }
            if (opcode == kOpRet)
                return true;
            const bool saturate = (token & 0x2000) != 0;
            size_t operandAt = at + 1;
            // Extended opcode tokens are stepped over without being interpreted; the operands
            // start after the last of them.
            for (bool extended = (token >> 31) != 0; extended && operandAt < end; ++operandAt)
                extended = (tokens[operandAt] >> 31) != 0;
            Operand operands[4];
            int count = 0;
            while (operandAt < end)
            {
                // ReadOperand has already recorded its own message, so only the overflow case
                // calls Fail here.
                if (count == 4 || !ReadOperand(operandAt, end, operands[count]))
                    return count == 4 ? Fail("too many operands", at) : false;
                ++count;
            }
            if (!Execute(opcode, token, saturate, operands, count, at))
                return false;
            at = end;
        }
        return Fail("program without a return", at);
    }

    // operands[0] is the destination, except for discard, whose single operand is a source. The
    // whole result is computed before Write, so an instruction may overwrite a register it reads,
    // even with a swizzle that swaps components.
    bool Execute(int opcode, uint32_t token, bool saturate, const Operand* operands, int count, size_t at)
    {
        Vector a = {}, b = {}, c = {}, result = {};
        const int sources = count - 1;
        if (opcode == kOpDiscard)
        {
            if (count != 1 || !Read(operands[0], at, a))
                return count != 1 ? Fail("bad discard", at) : false;
            // The condition is a pattern, not a number: the all-ones result of a comparison is NaN
            // when taken as a float.
            uint32_t bits;
            std::memcpy(&bits, &a[0], 4);
            // Bit 18: discard when non-zero.
            if (((token >> 18) & 1) != 0 ? bits != 0 : bits == 0)
                registers.discarded = true;
            // The program goes on after a discard; the flag is its only effect.
            return true;
        }
        if (opcode == kOpSample)
        {
            if (count != 4 || !Read(operands[1], at, a))
                return count != 4 ? Fail("bad sample", at) : false;
            // The resource and sampler operands only name slots, so they are checked by type and
            // not passed to Read.
            if (operands[2].type != 7 || operands[3].type != 6 || !sample)
                return Fail("sample without a resource, sampler or sample function", at);
            float coord[4] = {a[0], a[1], a[2], a[3]}, texel[4] = {};
            sample(int(operands[2].index[0]), int(operands[3].index[0]), coord, texel);
            // The resource operand's swizzle reorders the texel before the destination mask
            // applies.
            for (int i = 0; i < 4; ++i)
                b[i] = texel[operands[2].selection == 0 ? i : operands[2].swizzle[i]];
            return Write(operands[0], at, b, saturate);
        }
        // Sources each opcode needs. Opcodes not named here get 2, and an unknown one that happens
        // to have two sources is caught by the default of the switch below.
        const int expected = opcode == kOpMad || opcode == kOpMovc ? 3
                             : (opcode == kOpMov || opcode == kOpExp || opcode == kOpLog || opcode == kOpRsq ||
                                opcode == kOpRcp)
                                 ? 1
                                 : 2;
        if (sources != expected)
            return Fail("unsupported opcode " + std::to_string(opcode) + " or operand count", at);
        if (!Read(operands[1], at, a) || (sources > 1 && !Read(operands[2], at, b)) ||
            (sources > 2 && !Read(operands[3], at, c)))
            return false;
        for (int i = 0; i < 4; ++i)
        {
            switch (opcode)
            {
                case kOpAdd: result[i] = a[i] + b[i]; break;
                case kOpMul: result[i] = a[i] * b[i]; break;
                case kOpMad: result[i] = a[i] * b[i] + c[i]; break;
                case kOpMov: result[i] = a[i]; break;
                case kOpMin: result[i] = a[i] < b[i] ? a[i] : b[i]; break;
                case kOpMax: result[i] = a[i] > b[i] ? a[i] : b[i]; break;
                case kOpExp: result[i] = std::exp2(a[i]); break;
                case kOpLog: result[i] = std::log2(a[i]); break;
                case kOpRsq: result[i] = 1.0f / std::sqrt(a[i]); break;
                case kOpRcp: result[i] = 1.0f / a[i]; break;
                case kOpDp3: result[i] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; break;
                case kOpDp4: result[i] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; break;
                // Comparisons give bit masks, not 1.0 and 0.0, so they combine with kOpAnd:
                // all-ones and 1.0f give 1.0f, zero and 1.0f give 0.0f.
                case kOpGe: result[i] = Bits(a[i] >= b[i] ? 0xFFFFFFFFu : 0u); break;
                case kOpLt: result[i] = Bits(a[i] < b[i] ? 0xFFFFFFFFu : 0u); break;
                case kOpEq: result[i] = Bits(a[i] == b[i] ? 0xFFFFFFFFu : 0u); break;
                case kOpNe: result[i] = Bits(a[i] != b[i] ? 0xFFFFFFFFu : 0u); break;
                case kOpDiv: result[i] = a[i] / b[i]; break;
                case kOpAnd: result[i] = Bits(BitsOf(a[i]) & BitsOf(b[i])); break;
                case kOpMovc: result[i] = BitsOf(a[i]) != 0 ? b[i] : c[i]; break;
                default: return Fail("unsupported opcode " + std::to_string(opcode), at);
            }
        }
        return Write(operands[0], at, result, saturate);
    }
};
}  // namespace

bool EvaluateD3D11Shader(const std::vector<uint32_t>& program, D3D11ShaderRegisters& registers,
                         const D3D11SampleFn& sample, std::string* error)
{
    std::string failure;
    bool ran = false;
    // program[1] is the length in tokens, header included, so it must be at least 2 and fit the
    // vector. Elements beyond it are ignored.
    if (program.size() < 2 || program[1] < 2 || program[1] > program.size())
        failure = "bad program header";
    else
    {
        const std::vector<uint32_t> tokens(program.begin() + 2, program.begin() + program[1]);
        Evaluation evaluation{tokens, registers, sample, std::string()};
        ran = evaluation.Run();
        failure = evaluation.error;
    }
    // Written on success too: the run then left no message, so the caller's string is cleared.
    if (error != nullptr)
        *error = failure;
    return ran;
}
