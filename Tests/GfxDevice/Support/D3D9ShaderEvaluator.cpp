// The evaluator: the stream is decoded into instructions first (operand counts from the length
// bits from shader model 2 on, from a table before it), then run with loop and branch stacks.
#include "Tests/GfxDevice/Support/D3D9ShaderEvaluator.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const uint32_t kEnd = 0x0000FFFFu;
// Matched against the low 16 bits only, because the upper half of a comment token holds its
// length. kEnd is matched against the whole token.
const uint32_t kComment = 0xFFFEu;
// Marks an operand whose register number is offset by an address register or the loop counter.
const uint32_t kRelativeBit = 1u << 13;
// Bounds a run at 1,048,576 steps, so that nested loops with large counts end in an error instead
// of hanging the test. A co-issued pair counts as one step.
const size_t kMaxExecutedInstructions = 1u << 20;

// Values of the low 16 bits of an instruction token. Names without a number take the previous
// value plus one, so inserting or reordering them changes the decoding. Execute also relies on
// kM4x4 to kM3x2 being consecutive.
enum Op : uint32_t
{
    kNop = 0, kMov, kAdd, kSub, kMad, kMul, kRcp, kRsq, kDp3, kDp4, kMin, kMax, kSlt, kSge, kExp, kLog, kLit,
    kDst, kLrp, kFrc, kM4x4, kM4x3, kM3x4, kM3x3, kM3x2, kLoop = 27, kEndLoop = 29, kDcl = 31, kPow = 32,
    kCrs, kSgn, kAbs, kNrm, kSinCos, kRep, kEndRep, kIf, kIfc, kElse, kEndIf, kBreak, kBreakc, kMova, kDefB,
    kDefI, kTexCoord = 64, kTexKill = 65, kTex = 66, kExpp = 78, kLogp = 79, kCnd = 80, kDef = 81, kCmp = 88,
    kDp2Add = 90, kDsx = 91, kDsy = 92, kTexLdl = 95,
};

// Operand tokens of each instruction before shader model 2 (destination included).
int ShaderModel1OperandCount(uint32_t op, bool vertex)
{
    switch (op)
    {
    case kNop: return 0;
    case kMov: case kRcp: case kRsq: case kExp: case kLog: case kLit: case kFrc: case kExpp: case kLogp: return 2;
    case kAdd: case kSub: case kMul: case kDp3: case kDp4: case kMin: case kMax: case kSlt: case kSge: case kDst:
    case kM4x4: case kM4x3: case kM3x4: case kM3x3: case kM3x2: return 3;
    case kMad: case kLrp: case kCnd: case kCmp: return 4;
    // The single operand is the destination, and its register number also tells which texture
    // register to read.
    case kTex: case kTexCoord: case kTexKill: return 1;
    case kDef: return 5;
    case kDcl: return vertex ? 2 : -1;
    // Decode refuses the stream on -1, because without a count it cannot find where the next
    // instruction starts.
    default: return -1;
    }
}

// Number of leading params that are destinations. Flow control has none. kTexKill counts as having
// one although it only reads, because its register is encoded in the destination position.
int DestinationCount(uint32_t op)
{
    switch (op)
    {
    case kNop: case kLoop: case kEndLoop: case kRep: case kEndRep: case kIf: case kIfc: case kElse: case kEndIf:
    case kBreak: case kBreakc: return 0;
    default: return 1;
    }
}

struct Param
{
    uint32_t token;
    uint32_t relative;  // the address token (shader model 2 on), 0: a0.x (shader model 1)
};

// A decoded instruction. Ordinary operands go to params; definitions and declarations keep their
// tokens uninterpreted in raw and leave params empty.
struct Instruction
{
    uint32_t op, control;
    bool coissue;
    std::vector<Param> params;
    std::vector<uint32_t> raw;  // def values, dcl usage
};

// The five type bits are split: bits 28 to 30 give the low three, bits 11 and 12 the high two.
// Type 10 is thus 2 in the upper field plus bit 11.
uint32_t RegisterType(uint32_t token) { return ((token >> 28) & 7u) | ((token >> 8) & 0x18u); }
uint32_t RegisterNumber(uint32_t token) { return token & 0x7FFu; }

// Interprets one stream. Run decodes it into m_Program, applies the definitions, then steps
// through with pc as an index: Flow chooses the next instruction and Execute does the arithmetic.
// Nothing resets the decoded program or the loop state, so each run needs a new instance.
class Evaluator
{
public:
    Evaluator(const std::vector<uint32_t>& tokens, D3D9ShaderRegisters& registers, const D3D9SampleFn& sample)
        : m_Tokens(tokens), m_Regs(registers), m_Sample(sample)
    {
    }

    bool Run()
    {
        if (!Decode())
            return false;
        // Definitions take effect before the first instruction, wherever they stand in the stream,
        // and overwrite what the caller put in the same constants.
        for (const Instruction& in : m_Program)
            if (!ApplyDefinition(in))
                return false;
        size_t executed = 0;
        for (size_t pc = 0; pc < m_Program.size();)
        {
            if (++executed > kMaxExecutedInstructions)
                return Fail("the program runs too long");
            // A co-issued pair reads the registers as they were before either wrote.
            if (pc + 1 < m_Program.size() && m_Program[pc + 1].coissue)
            {
                // The flag sits on the second instruction of a pair, hence the look ahead. Both
                // get the same copy: if r0 is 1, a mov from r0 to r1 still stores 1 when its
                // partner writes r0, whichever of them comes first.
                const D3D9ShaderRegisters before = m_Regs;
                if (!Execute(m_Program[pc], before) || !Execute(m_Program[pc + 1], before))
                    return false;
                pc += 2;
                continue;
            }
            // Flow may replace next. It ignores arithmetic and Execute ignores flow control, so
            // both can be called for every instruction.
            size_t next = pc + 1;
            if (!Flow(pc, next) || !Execute(m_Program[pc], m_Regs))
                return false;
            pc = next;
        }
        // Pixel shaders before shader model 2 have no colour output register and leave their
        // result in r0.
        if (!m_Vertex && m_Major < 2)
            std::memcpy(m_Regs.colorOut[0], m_Regs.temp[0], sizeof(m_Regs.colorOut[0]));
        return true;
    }

    const std::string& Error() const { return m_Error; }

private:
    // Keeps the first message. The innermost call knows the precise cause, and a more general Fail
    // on the way out, as for kIfc, must not replace it.
    bool Fail(const std::string& text)
    {
        if (m_Error.empty())
            m_Error = text;
        return false;
    }

    // Turns the tokens into m_Program up front, so that branches can move by instruction index
    // without parsing lengths again. Success comes only from reaching the end token; a stream that
    // runs out before it is refused.
    bool Decode()
    {
        if (m_Tokens.empty())
            return Fail("empty stream");
        const uint32_t version = m_Tokens[0];
        if ((version >> 16) != 0xFFFEu && (version >> 16) != 0xFFFFu)
            return Fail("no version token");
        // The upper half gives the stage, 0xFFFE for vertex and 0xFFFF for pixel. The stage later
        // decides what register type 3 means.
        m_Vertex = (version >> 16) == 0xFFFEu;
        m_Major = int((version >> 8) & 0xFF);
        size_t at = 1;
        while (true)
        {
            if (at >= m_Tokens.size())
                return Fail("no end token");
            const uint32_t token = m_Tokens[at];
            if (token == kEnd)
                return true;
            Instruction in;
            in.op = token & 0xFFFFu;
            in.control = (token >> 16) & 0xFFu;
            in.coissue = (token & (1u << 30)) != 0;
            // Handled before the ordinary length, because a comment has its own 15-bit length
            // field. That field leaves out the comment token itself, hence the 1.
            if (in.op == kComment)
            {
                at += 1 + ((token >> 16) & 0x7FFFu);
                continue;
            }
            size_t length = 0;
            if (m_Major >= 2)
                length = (token >> 24) & 0xFu;
            else
            {
                const int count = ShaderModel1OperandCount(in.op, m_Vertex);
                if (count < 0)
                    return Fail("unknown shader model 1 instruction " + std::to_string(in.op));
                length = size_t(count);
            }
            // Compares with the tokens left after this one. `at` is below the size here, so the
            // subtraction cannot wrap.
            if (length > m_Tokens.size() - at - 1)
                return Fail("instruction past the end of the stream");
            const size_t end = at + 1 + length;
            ++at;
            // These payloads are values, not operands. The bits of a float may happen to include
            // kRelativeBit, and the operand loop below would then swallow the next value as an
            // address token.
            if (in.op == kDef || in.op == kDefI || in.op == kDefB || in.op == kDcl)
            {
                in.raw.assign(m_Tokens.begin() + long(at), m_Tokens.begin() + long(end));
                at = end;
                m_Program.push_back(in);
                continue;
            }
            while (at < end)
            {
                Param param = {m_Tokens[at++], 0};
                // From shader model 2 on, the address register has a token of its own, which the
                // instruction length includes. Earlier models have only the bit, so relative stays
                // 0.
                if ((param.token & kRelativeBit) != 0 && m_Major >= 2)
                {
                    if (at >= end)
                        return Fail("relative address past the instruction");
                    param.relative = m_Tokens[at++];
                }
                in.params.push_back(param);
            }
            m_Program.push_back(in);
            at = end;
        }
    }

    // raw[0] names the register and the rest is copied bit for bit, since the tokens already hold
    // floats or integers in memory form. Other instructions pass through with no effect.
    bool ApplyDefinition(const Instruction& in)
    {
        if (in.op != kDef && in.op != kDefI && in.op != kDefB)
            return true;
        if (in.raw.empty())
            return Fail("empty definition");
        const uint32_t number = RegisterNumber(in.raw[0]);
        // The size must match exactly: the register plus four values, 16 bytes, or plus one value
        // for a boolean.
        if (in.op == kDef && in.raw.size() == 5 && number < 256)
            std::memcpy(m_Regs.constF[number], &in.raw[1], 16);
        else if (in.op == kDefI && in.raw.size() == 5 && number < 16)
            std::memcpy(m_Regs.constI[number], &in.raw[1], 16);
        else if (in.op == kDefB && in.raw.size() == 2 && number < 16)
            m_Regs.constB[number] = in.raw[1] != 0;
        else
            return Fail("bad definition");
        return true;
    }

    // Index of the instruction that closes the block opened at `pc` (or the else at its level
    // when `stopAtElse`).
    size_t FindClose(size_t pc, uint32_t open, uint32_t close, bool stopAtElse) const
    {
        // Depth counts the blocks opened after pc, so that the ends of nested blocks are passed
        // over. With if, A, else, B, endif at indices 0 to 4, a search from 0 finds 2 when
        // stopAtElse is set and 4 when it is not.
        int depth = 0;
        for (size_t i = pc + 1; i < m_Program.size(); ++i)
        {
            const uint32_t op = m_Program[i].op;
            // Both kinds of if end with the same instruction, so either one raises the depth.
            const bool opens = op == open || (open == kIf && op == kIfc);
            if (opens)
                ++depth;
            else if (op == close && depth-- == 0)
                return i;
            else if (stopAtElse && op == kElse && depth == 0)
                return i;
        }
        return m_Program.size();
    }

    // The innermost loop's end from pc on.
    size_t FindLoopEnd(size_t pc) const
    {
        // The search starts after pc, so it serves a loop instruction that skips its own body as
        // well as a break in the middle of one.
        int depth = 0;
        for (size_t i = pc + 1; i < m_Program.size(); ++i)
        {
            const uint32_t op = m_Program[i].op;
            if (op == kRep || op == kLoop)
                ++depth;
            else if ((op == kEndRep || op == kEndLoop) && depth-- == 0)
                return i;
        }
        return m_Program.size();
    }

    // The comparison code comes from the control bits of ifc and breakc. With a NaN operand only
    // code 5 is true; codes outside 1 to 6 compare as false.
    static bool Compare(uint32_t comparison, float a, float b)
    {
        switch (comparison)
        {
        case 1: return a > b;
        case 2: return a == b;
        case 3: return a >= b;
        case 4: return a < b;
        case 5: return a != b;
        case 6: return a <= b;
        default: return false;
        }
    }

    // An active loop: the index of its first body instruction, the passes left including the
    // current one, and the amount added to the loop counter after each pass.
    struct LoopFrame
    {
        size_t begin;
        int remaining;
        int step;
    };

    // Changes next only when control leaves the straight line; the caller presets it to pc + 1.
    bool Flow(size_t pc, size_t& next)
    {
        const Instruction& in = m_Program[pc];
        float a[4], b[4];
        switch (in.op)
        {
        case kRep:
        case kLoop:
        {
            if (in.params.empty())
                return Fail("loop without a counter");
            // The integer constant is the last operand: loop names the loop register before it,
            // rep has no other operand.
            const uint32_t counter = in.params.back().token;
            const uint32_t number = RegisterNumber(counter);
            if (RegisterType(counter) != 7 || number >= 16)
                return Fail("loop counter is not an integer constant");
            const int* values = m_Regs.constI[number];
            // The constant holds count, start and step: with {3, 0, 2} the body sees the counter
            // at 0, 2 and 4. A rep does not set the counter, and its step of 0 leaves it
            // unchanged.
            if (in.op == kLoop)
                m_LoopCounter = values[1];
            // With a count of zero or less the body is skipped. No frame is pushed then, because
            // the end instruction that would pop it is jumped over as well.
            if (values[0] <= 0)
                next = FindLoopEnd(pc) + 1;
            else
                m_Loops.push_back({pc + 1, values[0], in.op == kLoop ? values[2] : 0});
            return true;
        }
        case kEndRep:
        case kEndLoop:
            if (m_Loops.empty())
                return Fail("loop end without a loop");
            // The counter steps before the test. While passes remain, control returns to the body;
            // otherwise the frame is dropped and next still points past the loop.
            m_LoopCounter += m_Loops.back().step;
            if (--m_Loops.back().remaining > 0)
                next = m_Loops.back().begin;
            else
                m_Loops.pop_back();
            return true;
        case kBreak:
        case kBreakc:
            if (in.op == kBreakc && (!ReadSource(in.params[0], m_Regs, a) || !ReadSource(in.params[1], m_Regs, b)))
                return false;
            // The kBreak test must come first, because a and b are filled only for kBreakc.
            if (in.op == kBreak || Compare(in.control, a[0], b[0]))
            {
                if (m_Loops.empty())
                    return Fail("break outside a loop");
                // The jump passes over the end instruction, so the frame has to be popped here.
                m_Loops.pop_back();
                next = FindLoopEnd(pc) + 1;
            }
            return true;
        case kIf:
        case kIfc:
        {
            bool taken = false;
            if (in.op == kIf)
            {
                const uint32_t number = in.params.empty() ? 16 : RegisterNumber(in.params[0].token);
                if (in.params.empty() || RegisterType(in.params[0].token) != 14 || number >= 16)
                    return Fail("if needs a boolean constant");
                taken = m_Regs.constB[number];
            }
            else
            {
                if (in.params.size() != 2 || !ReadSource(in.params[0], m_Regs, a) || !ReadSource(in.params[1], m_Regs, b))
                    return Fail("if needs two sources");
                // Only the first component after the swizzle is compared.
                taken = Compare(in.control, a[0], b[0]);
            }
            // Lands just after the else, or after the endif if there is no else at this level.
            if (!taken)
                next = FindClose(pc, kIf, kEndIf, true) + 1;
            return true;
        }
        case kElse:
            // Reached by running the taken branch: skip the other one.
            next = FindClose(pc, kIf, kEndIf, false) + 1;
            return true;
        default:
            return true;
        }
    }

    // The address offset of a relative operand.
    bool RelativeOffset(const Param& param, const D3D9ShaderRegisters& from, int& offset)
    {
        if (param.relative == 0)
        {
            offset = from.address[0];
            return true;
        }
        const uint32_t type = RegisterType(param.relative);
        if (type == 15)
        {
            offset = m_LoopCounter;
            return true;
        }
        if (type != 3)
            return Fail("relative address through an unknown register");
        // Bits 16 and 17 are the first swizzle entry of the address token and pick the address
        // component.
        offset = from.address[(param.relative >> 16) & 3u];
        return true;
    }

    // Reads a source as four floats: register number plus relative offset, fetch, swizzle,
    // modifier. `from` is either the live registers or the copy made for a co-issued pair, so
    // fetches must go through it and not through m_Regs.
    bool ReadSource(const Param& param, const D3D9ShaderRegisters& from, float out[4])
    {
        const uint32_t token = param.token;
        const uint32_t type = RegisterType(token);
        // Signed, because an address offset may be negative: c5 with an offset of -2 reads c3,
        // while -6 gives -1, which take refuses.
        long number = long(RegisterNumber(token));
        if ((token & kRelativeBit) != 0)
        {
            int offset = 0;
            if (!RelativeOffset(param, from, offset))
                return false;
            number += offset;
        }
        float value[4] = {};
        auto take = [&](const float (*file)[4], long count) {
            if (number < 0 || number >= count)
                return Fail("register " + std::to_string(number) + " outside its file");
            std::memcpy(value, file[number], sizeof(value));
            return true;
        };
        bool ok = true;
        switch (type)
        {
        case 0: ok = take(from.temp, 32); break;
        case 1: ok = take(from.input, 16); break;
        case 2: ok = take(from.constF, 256); break;
        case 3:
            // Type 3 is shared: the address register in a vertex shader, a texture register in a
            // pixel shader.
            if (m_Vertex)
            {
                for (int i = 0; i < 4; ++i)
                    value[i] = float(from.address[i]);
            }
            else
                ok = take(from.texture, 8);
            break;
        case 7:
            if (number >= 16)
                return Fail("integer constant outside its file");
            // Converted by value, so the integer 3 reads as 3.0f.
            for (int i = 0; i < 4; ++i)
                value[i] = float(from.constI[number][i]);
            break;
        case 14:
            if (number >= 16)
                return Fail("boolean constant outside its file");
            value[0] = value[1] = value[2] = value[3] = from.constB[number] ? 1.0f : 0.0f;
            break;
        case 15: value[0] = value[1] = value[2] = value[3] = float(m_LoopCounter); break;
        default: return Fail("source register type " + std::to_string(type) + " is not modelled");
        }
        if (!ok)
            return false;
        // Two bits per result component: 0xE4 keeps the order, 0xFF copies w to all four.
        const uint32_t swizzle = (token >> 16) & 0xFFu;
        for (int i = 0; i < 4; ++i)
            out[i] = value[(swizzle >> (2 * i)) & 3u];
        // For v = 0.75, modifier 2 gives 0.25, 4 gives 0.5, 6 gives 0.25 and 8 gives -1.5. A value
        // without a case fails instead of passing the number through unmodified.
        const uint32_t modifier = (token >> 24) & 0xFu;
        for (int i = 0; i < 4; ++i)
        {
            float& v = out[i];
            switch (modifier)
            {
            case 0: break;
            case 1: v = -v; break;
            case 2: v = v - 0.5f; break;
            case 3: v = -(v - 0.5f); break;
            case 4: v = 2.0f * v - 1.0f; break;
            case 5: v = -(2.0f * v - 1.0f); break;
            case 6: v = 1.0f - v; break;
            case 7: v = 2.0f * v; break;
            case 8: v = -2.0f * v; break;
            case 11: v = std::fabs(v); break;
            case 12: v = -std::fabs(v); break;
            default: return Fail("source modifier " + std::to_string(modifier) + " is not modelled");
            }
        }
        return true;
    }

    // Applies the scale, then saturation, then the write mask; components outside the mask keep
    // their old value. Results go to the live registers even when the sources came from a copy.
    bool WriteDestination(const Param& param, const float result[4], bool addressRoundsToNearest)
    {
        const uint32_t token = param.token;
        const uint32_t type = RegisterType(token);
        const uint32_t number = RegisterNumber(token);
        const uint32_t mask = (token >> 16) & 0xFu;
        const uint32_t modifiers = (token >> 20) & 0xFu;
        const int shift = int((token >> 24) & 0xFu);
        // The shift is a signed four-bit exponent: 1 multiplies by 2 and 2 by 4, while 15 stands
        // for -1 and gives 1 / (1 << 1) = 0.5.
        const float scale = shift == 0 ? 1.0f : shift < 8 ? float(1 << shift) : 1.0f / float(1 << (16 - shift));
        float* target = nullptr;
        switch (type)
        {
        case 0: target = number < 32 ? m_Regs.temp[number] : nullptr; break;
        case 3:
            if (m_Vertex)
            {
                if (number != 0)
                    return Fail("address register outside its file");
                // Address components are integers, and neither scale nor saturation is applied to
                // them. For 1.7, flooring stores 1 and rounding 2; for -0.3 the results are -1 and
                // 0.
                for (int i = 0; i < 4; ++i)
                    if (mask & (1u << i))
                        m_Regs.address[i] = int(addressRoundsToNearest ? std::floor(result[i] + 0.5f) : std::floor(result[i]));
                return true;
            }
            target = number < 8 ? m_Regs.texture[number] : nullptr;
            break;
        case 4: target = number < 3 ? m_Regs.rastOut[number] : nullptr; break;
        case 5: target = number < 2 ? m_Regs.attrOut[number] : nullptr; break;
        case 6: target = number < 12 ? m_Regs.output[number] : nullptr; break;
        case 8: target = number < 4 ? m_Regs.colorOut[number] : nullptr; break;
        case 9:
            // Depth is a single number taken from the first component, whatever the mask says.
            m_Regs.depthOut = (modifiers & 1u) ? std::min(1.0f, std::max(0.0f, result[0] * scale)) : result[0] * scale;
            return true;
        default: return Fail("destination register type " + std::to_string(type) + " is not modelled");
        }
        if (target == nullptr)
            return Fail("destination register " + std::to_string(number) + " outside its file");
        for (int i = 0; i < 4; ++i)
        {
            if ((mask & (1u << i)) == 0)
                continue;
            float v = result[i] * scale;
            // Clamped after scaling: 0.8 doubled is 1.6 and is stored as 1. With v as the second
            // argument of std::max, NaN becomes 0.
            if (modifiers & 1u)
                v = std::min(1.0f, std::max(0.0f, v));
            target[i] = v;
        }
        return true;
    }

    static float Dot(const float* a, const float* b, int n)
    {
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
            sum += a[i] * b[i];
        return sum;
    }

    // The scalar of a replicate swizzle (w when the source has none, as shader model 1 reads).
    static float Scalar(const Param& param, const float value[4])
    {
        // ReadSource has already applied the swizzle, so a replicate swizzle has its scalar in
        // every entry and the first will do. 0xE4 is the identity, meaning that no component was
        // chosen.
        return ((param.token >> 16) & 0xFFu) == 0xE4u ? value[3] : value[0];
    }

    // Runs one arithmetic or texture instruction: sources are read from `from`, the result is
    // built in r and written once at the end, so a destination may also be a source. kMova and
    // kTexKill leave the switch early because they need different handling.
    bool Execute(const Instruction& in, const D3D9ShaderRegisters& from)
    {
        switch (in.op)
        {
        case kNop: case kDcl: case kDef: case kDefI: case kDefB: case kRep: case kEndRep: case kLoop: case kEndLoop:
        case kIf: case kIfc: case kElse: case kEndIf: case kBreak: case kBreakc:
            return true;
        default:
            break;
        }
        const int dests = DestinationCount(in.op);
        // Also guarantees that in.params[0], bound to dest below, exists.
        if (int(in.params.size()) < dests)
            return Fail("instruction without its destination");
        float s[4][4] = {};
        const size_t sources = std::min<size_t>(in.params.size() - size_t(dests), 4);
        // Matrix instructions read consecutive registers of their second source themselves.
        const bool matrix = in.op >= kM4x4 && in.op <= kM3x2;
        for (size_t i = 0; i < sources; ++i)
        {
            // Samplers are named, not read.
            if ((matrix && i == 1) || RegisterType(in.params[size_t(dests) + i].token) == 10)
                continue;
            if (!ReadSource(in.params[size_t(dests) + i], from, s[i]))
                return false;
        }
        // Components that an instruction does not compute stay 0, such as w for kCrs or the
        // missing rows of the shorter matrix forms.
        float r[4] = {};
        const Param& dest = in.params[0];
        switch (in.op)
        {
        case kMov: std::memcpy(r, s[0], sizeof(r)); break;
        case kAdd: for (int i = 0; i < 4; ++i) r[i] = s[0][i] + s[1][i]; break;
        case kSub: for (int i = 0; i < 4; ++i) r[i] = s[0][i] - s[1][i]; break;
        case kMul: for (int i = 0; i < 4; ++i) r[i] = s[0][i] * s[1][i]; break;
        case kMad: for (int i = 0; i < 4; ++i) r[i] = s[0][i] * s[1][i] + s[2][i]; break;
        // A factor of 0.25 between 8 and 4 gives 0.25 * (8 - 4) + 4 = 5.
        case kLrp: for (int i = 0; i < 4; ++i) r[i] = s[0][i] * (s[1][i] - s[2][i]) + s[2][i]; break;
        case kMin: for (int i = 0; i < 4; ++i) r[i] = std::min(s[0][i], s[1][i]); break;
        case kMax: for (int i = 0; i < 4; ++i) r[i] = std::max(s[0][i], s[1][i]); break;
        case kSlt: for (int i = 0; i < 4; ++i) r[i] = s[0][i] < s[1][i] ? 1.0f : 0.0f; break;
        case kSge: for (int i = 0; i < 4; ++i) r[i] = s[0][i] >= s[1][i] ? 1.0f : 0.0f; break;
        // Zero selects the second source here, whereas kCnd needs more than 0.5, so exactly 0.5
        // selects its third source.
        case kCmp: for (int i = 0; i < 4; ++i) r[i] = s[0][i] >= 0.0f ? s[1][i] : s[2][i]; break;
        case kCnd: for (int i = 0; i < 4; ++i) r[i] = s[0][i] > 0.5f ? s[1][i] : s[2][i]; break;
        // Floor rounds down for negative numbers too: -0.25 - (-1) = 0.75.
        case kFrc: for (int i = 0; i < 4; ++i) r[i] = s[0][i] - std::floor(s[0][i]); break;
        case kAbs: for (int i = 0; i < 4; ++i) r[i] = std::fabs(s[0][i]); break;
        case kSgn: for (int i = 0; i < 4; ++i) r[i] = s[0][i] > 0.0f ? 1.0f : s[0][i] < 0.0f ? -1.0f : 0.0f; break;
        case kDp3: r[0] = r[1] = r[2] = r[3] = Dot(s[0], s[1], 3); break;
        case kDp4: r[0] = r[1] = r[2] = r[3] = Dot(s[0], s[1], 4); break;
        // A two-component dot product plus a scalar, which is the first component of the third
        // source after its swizzle.
        case kDp2Add: r[0] = r[1] = r[2] = r[3] = s[0][0] * s[1][0] + s[0][1] * s[1][1] + s[2][0]; break;
        case kRcp:
        {
            const float x = Scalar(in.params[1], s[0]);
            // Zero of either sign gives positive infinity; a plain division by -0.0f would give
            // negative infinity.
            r[0] = r[1] = r[2] = r[3] = x == 0.0f ? std::numeric_limits<float>::infinity() : 1.0f / x;
            break;
        }
        case kRsq:
        {
            // The sign is dropped first, so -4 gives 0.5 instead of NaN.
            const float x = std::fabs(Scalar(in.params[1], s[0]));
            r[0] = r[1] = r[2] = r[3] = x == 0.0f ? std::numeric_limits<float>::infinity() : 1.0f / std::sqrt(x);
            break;
        }
        case kExp: case kExpp: r[0] = r[1] = r[2] = r[3] = std::exp2(Scalar(in.params[1], s[0])); break;
        case kLog: case kLogp:
        {
            // The magnitude is used, so -8 gives 3.
            const float x = std::fabs(Scalar(in.params[1], s[0]));
            r[0] = r[1] = r[2] = r[3] = x == 0.0f ? -std::numeric_limits<float>::infinity() : std::log2(x);
            break;
        }
        case kPow:
            // The base loses its sign, because std::pow gives NaN for a negative base with a
            // fractional exponent: here -4 to the power 0.5 gives 2.
            r[0] = r[1] = r[2] = r[3] = std::pow(std::fabs(Scalar(in.params[1], s[0])), Scalar(in.params[2], s[1]));
            break;
        case kNrm:
        {
            // The length comes from xyz, but w is divided by it as well: (3, 4, 0, 10) has length
            // 5 and gives (0.6, 0.8, 0, 2). A vector of length zero gives zeros.
            const float length = std::sqrt(Dot(s[0], s[0], 3));
            for (int i = 0; i < 4; ++i)
                r[i] = length == 0.0f ? 0.0f : s[0][i] / length;
            break;
        }
        case kCrs:
            r[0] = s[0][1] * s[1][2] - s[0][2] * s[1][1];
            r[1] = s[0][2] * s[1][0] - s[0][0] * s[1][2];
            r[2] = s[0][0] * s[1][1] - s[0][1] * s[1][0];
            break;
        case kSinCos:
        {
            // Cosine goes to x and sine to y. Further source operands are read but do not affect
            // the result.
            const float x = Scalar(in.params[1], s[0]);
            r[0] = std::cos(x);
            r[1] = std::sin(x);
            break;
        }
        case kLit:
        {
            // Lighting terms: (0.5, 0.5, 0, 2) gives (1, 0.5, 0.25, 1). The power term is 0 unless
            // both x and y are positive, which also keeps std::pow away from a zero base with a
            // negative exponent.
            const float power = std::max(-127.9961f, std::min(127.9961f, s[0][3]));
            r[0] = r[3] = 1.0f;
            r[1] = std::max(s[0][0], 0.0f);
            r[2] = s[0][0] > 0.0f && s[0][1] > 0.0f ? std::pow(s[0][1], power) : 0.0f;
            break;
        }
        case kDst:
            r[0] = 1.0f;
            r[1] = s[0][1] * s[1][1];
            r[2] = s[0][2];
            r[3] = s[1][3];
            break;
        case kM4x4: case kM4x3: case kM3x4: case kM3x3: case kM3x2:
        {
            // The name gives the width first and the rows second: kM4x3 makes three dot products
            // of four components each.
            const int width = in.op == kM4x4 || in.op == kM4x3 ? 4 : 3;
            const int rows = in.op == kM4x4 || in.op == kM3x4 ? 4 : in.op == kM3x2 ? 2 : 3;
            for (int row = 0; row < rows; ++row)
            {
                Param next = in.params[2];
                // Only the register number advances, so swizzle, modifier and relative address
                // apply to each row alike. A kM4x4 on c4 reads c4 to c7.
                next.token = (next.token & ~0x7FFu) | ((RegisterNumber(next.token) + uint32_t(row)) & 0x7FFu);
                float matrixRow[4];
                if (!ReadSource(next, from, matrixRow))
                    return false;
                r[row] = Dot(s[0], matrixRow, width);
            }
            break;
        }
        // The one instruction that asks for rounding; a kMov into the address register goes
        // through the final write and is floored.
        case kMova: std::memcpy(r, s[0], sizeof(r)); return WriteDestination(dest, r, true);
        case kTexKill:
        {
            float coord[4];
            Param self = dest;
            // The mask keeps the register type and number and clears the write mask, modifier and
            // shift bits, which ReadSource would take for a swizzle and a source modifier. 0xE4
            // then supplies the identity swizzle.
            self.token = (self.token & 0xF0001FFFu) | (0xE4u << 16);  // the destination read as a source
            if (!ReadSource(self, from, coord))
                return false;
            // Exactly zero does not kill, and w is not tested. Only the flag is set: the
            // instructions that follow still run.
            if (coord[0] < 0.0f || coord[1] < 0.0f || coord[2] < 0.0f)
                m_Regs.killed = true;
            return true;
        }
        case kTex:
        case kTexLdl:
        {
            if (!m_Sample)
                return Fail("texture read without a sampler");
            if (m_Major < 2 && in.op == kTex)
            {
                // tex tN: stage N at the coordinates of tN.
                const uint32_t stage = RegisterNumber(dest.token);
                if (stage >= 8)
                    return Fail("texture stage outside its file");
                // The common write at the end stores the texel in tN itself, so later instructions
                // that read tN get the colour and not the coordinates.
                m_Sample(int(stage), from.texture[stage], r);
                break;
            }
            if (in.params.size() < 3)
                return Fail("texld needs coordinates and a sampler");
            float coord[4];
            std::memcpy(coord, s[0], sizeof(coord));
            // Control 1 asks for projection: (2, 4, 0, 2) samples at (1, 2, 0). A w of 0 leaves
            // the coordinates undivided. w itself reaches the sample function unchanged in every
            // case.
            if (in.op == kTex && in.control == 1 && coord[3] != 0.0f)
                for (int i = 0; i < 3; ++i)
                    coord[i] /= coord[3];
            m_Sample(int(RegisterNumber(in.params[2].token)), coord, r);
            break;
        }
        case kTexCoord:
        {
            const uint32_t stage = RegisterNumber(dest.token);
            if (stage >= 8)
                return Fail("texture stage outside its file");
            // The coordinates themselves become the register's value, with w replaced by 1.
            std::memcpy(r, from.texture[stage], sizeof(r));
            r[3] = 1.0f;
            break;
        }
        case kDsx: case kDsy: break;  // one pixel: no neighbours
        default: return Fail("instruction " + std::to_string(in.op) + " is not modelled");
        }
        return WriteDestination(dest, r, false);
    }

    // The caller's objects, held by reference, so they must outlive the evaluator. After a failure
    // m_Regs keeps whatever was written up to that point.
    const std::vector<uint32_t>& m_Tokens;
    D3D9ShaderRegisters& m_Regs;
    const D3D9SampleFn& m_Sample;
    std::vector<Instruction> m_Program;
    // Active loops, innermost last. A frame leaves when its count runs out or a break is taken.
    std::vector<LoopFrame> m_Loops;
    // Read through register type 15, either as a source or as a relative offset.
    int m_LoopCounter = 0;
    // This and m_Major come from the version token; Decode sets both before it reads any
    // instruction.
    bool m_Vertex = false;
    int m_Major = 0;
    std::string m_Error;
};
}  // namespace

// Registers are changed in place, constants included, because definitions are stored there; a
// caller that reuses them for another program sees those values. The error string is written only
// on failure, so older text in it survives a successful run.
bool EvaluateD3D9Shader(const std::vector<uint32_t>& tokens, D3D9ShaderRegisters& registers,
                        const D3D9SampleFn& sample, std::string* error)
{
    Evaluator evaluator(tokens, registers, sample);
    const bool ok = evaluator.Run();
    if (!ok && error != nullptr)
        *error = evaluator.Error();
    return ok;
}
