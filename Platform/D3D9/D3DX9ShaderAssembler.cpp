// The shader assembler: one instruction per line ("op[_mod...] dest, src, ..."), comments after
// "//" or ";". Index: token form / instruction table / operands / declarations and definitions /
// the line loop.
#include "Platform/D3D9/D3DX9Shader.h"
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/D3D9/D3D9Layer.h"

namespace
{
// Token form ---------------------------------------------------------------------------------
enum RegisterType : uint32_t
{
    // The value is the five-bit register type that RegisterBits packs into an operand token.
    kRegTemp = 0,
    kRegInput = 1,
    kRegConst = 2,
    // One type serves both stages: the vertex stage reaches it as a0, the pixel stage as t0 to t7,
    // and ParseRegister picks the name by stage.
    kRegAddrOrTexture = 3,
    // The register number tells the outputs apart: 0 is oPos, 1 is oFog and 2 is oPts.
    kRegRastOut = 4,
    kRegAttrOut = 5,
    kRegTexCrdOut = 6,  // also the vs_3_0 output registers
    kRegConstInt = 7,
    kRegColorOut = 8,
    kRegDepthOut = 9,
    kRegSampler = 10,
    kRegConstBool = 14,
    kRegLoop = 15,
    kRegMisc = 17,
    kRegPredicate = 19,
};
// Bit 31 marks a parameter token. Because it is set in every address token too, a relative value
// of 0 can stand for "no index" in the operand parsers.
const uint32_t kParamToken = 0x80000000u;
const uint32_t kRelativeAddressing = 1u << 13;
const uint32_t kEndToken = 0x0000FFFFu;
const uint32_t kFullMask = 0xFu << 16;
// 0xE4 holds two bits per component, x lowest: 0, 1, 2, 3 reads .xyzw unchanged.
const uint32_t kIdentitySwizzle = 0xE4u << 16;
// Opcodes that FindOpcode never returns. dcl and the definitions have their own assembling
// functions, ifc and breakc replace if and break once a comparison suffix is seen, and setp gets a
// private table entry in AssembleInstruction.
enum : uint32_t { kOpDcl = 31, kOpDefB = 47, kOpDefI = 48, kOpDef = 81, kOpIfc = 41, kOpBreakc = 45, kOpSetp = 94 };

// Packs type and number the way operand tokens want them: the low three type bits go to bits
// 28-30, the upper two to bits 11-12, the number to bits 0-10. For s3 the type is 10 (binary
// 01010), which gives 0x20000000 | 0x800 | 3 = 0x20000803. The caller adds kParamToken.
uint32_t RegisterBits(uint32_t type, uint32_t number)
{
    return ((type & 7u) << 28) | ((type & 0x18u) << 8) | (number & 0x7FFu);
}

// Instruction table ---------------------------------------------------------------------------
struct OpcodeInfo
{
    const char* name;
    uint32_t opcode;
    // Either 0 or 1. An instruction with 0 has no destination token, so it can carry no result
    // modifiers.
    int dests;
    // The usual count; AssembleInstruction changes it for compared if and break and for sincos
    // from shader model 3 on.
    int sources;
    // Not applied to ps_1_1, which goes by its own list of names in AssembleInstruction; that is
    // how lrp and texkill work there in spite of the 2 in their rows.
    int minMajor;  // lowest shader model
    bool vertex, pixel;
};
// Each row gives name, opcode, destinations, sources, lowest shader model, vertex stage, pixel
// stage. texkill counts its only register as a destination, so that register is written with a
// write mask and not with a swizzle.
const OpcodeInfo kOpcodes[] = {
    {"nop", 0, 0, 0, 1, true, true},      {"mov", 1, 1, 1, 1, true, true},     {"add", 2, 1, 2, 1, true, true},
    {"sub", 3, 1, 2, 1, true, true},      {"mad", 4, 1, 3, 1, true, true},     {"mul", 5, 1, 2, 1, true, true},
    {"rcp", 6, 1, 1, 1, true, true},      {"rsq", 7, 1, 1, 1, true, true},     {"dp3", 8, 1, 2, 1, true, true},
    {"dp4", 9, 1, 2, 1, true, true},      {"min", 10, 1, 2, 1, true, true},    {"max", 11, 1, 2, 1, true, true},
    {"slt", 12, 1, 2, 1, true, false},    {"sge", 13, 1, 2, 1, true, false},   {"exp", 14, 1, 1, 1, true, true},
    {"log", 15, 1, 1, 1, true, true},     {"lit", 16, 1, 1, 1, true, false},   {"dst", 17, 1, 2, 1, true, false},
    {"lrp", 18, 1, 3, 2, true, true},     {"frc", 19, 1, 1, 1, true, true},    {"m4x4", 20, 1, 2, 1, true, true},
    {"m4x3", 21, 1, 2, 1, true, true},    {"m3x4", 22, 1, 2, 1, true, true},   {"m3x3", 23, 1, 2, 1, true, true},
    {"m3x2", 24, 1, 2, 1, true, true},    {"call", 25, 0, 1, 2, true, true},   {"callnz", 26, 0, 2, 2, true, true},
    {"loop", 27, 0, 2, 2, true, true},    {"ret", 28, 0, 0, 2, true, true},    {"endloop", 29, 0, 0, 2, true, true},
    {"label", 30, 0, 1, 2, true, true},   {"pow", 32, 1, 2, 2, true, true},    {"crs", 33, 1, 2, 2, true, true},
    {"sgn", 34, 1, 3, 2, true, false},    {"abs", 35, 1, 1, 2, true, true},    {"nrm", 36, 1, 1, 2, true, true},
    {"sincos", 37, 1, 3, 2, true, true},  {"rep", 38, 0, 1, 2, true, true},    {"endrep", 39, 0, 0, 2, true, true},
    {"if", 40, 0, 1, 2, true, true},      {"else", 42, 0, 0, 2, true, true},   {"endif", 43, 0, 0, 2, true, true},
    {"break", 44, 0, 0, 2, true, true},   {"mova", 46, 1, 1, 2, true, false},  {"texkill", 65, 1, 0, 2, false, true},
    {"texld", 66, 1, 2, 2, false, true},  {"expp", 78, 1, 1, 1, true, true},   {"logp", 79, 1, 1, 1, true, true},
    {"cmp", 88, 1, 3, 2, false, true},    {"dp2add", 90, 1, 3, 2, false, true}, {"dsx", 91, 1, 1, 3, false, true},
    {"dsy", 92, 1, 1, 3, false, true},    {"texldd", 93, 1, 4, 3, false, true}, {"texldl", 95, 1, 2, 3, true, true},
};
// Comparison suffixes of if_xx, break_xx and setp_xx (bits 16-23 of the opcode token).
const char* const kComparisons[] = {nullptr, "gt", "eq", "ge", "lt", "ne", "le"};

// Exact, case-sensitive match by linear search. Null means the name is not in the table, which is
// not yet an error: setp and the ps_1_1 names are looked up afterwards.
const OpcodeInfo* FindOpcode(const std::string& name)
{
    for (const OpcodeInfo& info : kOpcodes)
        if (name == info.name)
            return &info;
    return nullptr;
}

struct DeclUsage
{
    const char* name;
    uint32_t usage;
};
// The number is the usage code in the low bits of the dcl token; a trailing index such as the 3 of
// "texcoord3" is parsed separately.
const DeclUsage kUsages[] = {{"position", 0}, {"blendweight", 1}, {"blendindices", 2}, {"normal", 3},
                             {"psize", 4},    {"texcoord", 5},    {"tangent", 6},      {"binormal", 7},
                             {"tessfactor", 8}, {"positiont", 9}, {"color", 10},       {"fog", 11},
                             {"depth", 12},   {"sample", 13}};

// The assembler's state and its error ------------------------------------------------------------
struct Assembly
{
    // Stage and version are set by ParseVersion from the first line of text and steer every later
    // check, so nothing else may be parsed before them.
    bool vertex = false;
    int major = 0, minor = 0;
    std::vector<uint32_t> tokens;
    std::string error;
    int line = 0;
    // Always returns false, so a parser can report and leave in one statement. Only the first
    // error is kept: an outer parser that fails because an inner one did cannot overwrite the more
    // exact message.
    bool Fail(const std::string& text)
    {
        if (error.empty())
            error = "(line " + std::to_string(line) + "): error: " + text;
        return false;
    }
};

// Also removes the '\r' of Windows line ends, since isspace counts it. The cast to unsigned char
// is needed because isspace is undefined for negative values, which a plain char above 127 can
// have.
std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Digits at the end of text from `at` (none: -1).
bool ParseNumber(const std::string& text, size_t at, uint32_t& out)
{
    // One to four characters are accepted, so the value is at most 9999 and cannot overflow. A
    // bare "r" has no digits left and is refused.
    if (at >= text.size() || text.size() - at > 4)
        return false;
    out = 0;
    for (size_t i = at; i < text.size(); ++i)
    {
        // Everything up to the end of the text must be a digit. On failure out may already hold
        // the digits read so far.
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        out = out * 10 + uint32_t(text[i] - '0');
    }
    return true;
}

// ps_1_1 has two temporaries, eight constants, four texture and two colour registers, and no
// other kinds; the later limits hold for every other version.
uint32_t PixelModel1Limit(const Assembly& as, const char* prefix)
{
    // No extra limit: the caller's own register limit is then the only one that counts.
    if (as.vertex || as.major != 1)
        return 0xFFFFFFFFu;
    const struct
    {
        const char* prefix;
        uint32_t limit;
    } limits[] = {{"r", 2}, {"c", 8}, {"t", 4}, {"v", 2}};
    for (const auto& entry : limits)
        if (std::strcmp(prefix, entry.prefix) == 0)
            return entry.limit;
    // A limit of 0 refuses every number, so a register kind that is not listed does not exist in
    // ps_1_1.
    return 0;
}

// The major version is enough, because ParseVersion accepts no other minor version than 1 for it.
bool IsPixelModel1(const Assembly& as) { return !as.vertex && as.major == 1; }

// Operands -----------------------------------------------------------------------------------------

// "r3", "c61", "oPos", "vFace", ... -> register bits; false for an unknown name.
bool ParseRegister(Assembly& as, const std::string& name, uint32_t& out, uint32_t& outType)
{
    struct Named
    {
        const char* name;
        uint32_t type, number;
        bool vertex, pixel;
        int minMajor;
    };
    const Named fixedNames[] = {{"oPos", kRegRastOut, 0, true, false, 1},   {"oFog", kRegRastOut, 1, true, false, 1},
                                {"oPts", kRegRastOut, 2, true, false, 1},   {"oDepth", kRegDepthOut, 0, false, true, 2},
                                {"aL", kRegLoop, 0, true, true, 2},         {"vPos", kRegMisc, 0, false, true, 3},
                                {"vFace", kRegMisc, 1, false, true, 3}};
    for (const Named& named : fixedNames)
        if (name == named.name)
        {
            // A known name in the wrong stage or version is an error at once and is not tried
            // against the numbered registers.
            if (!(as.vertex ? named.vertex : named.pixel) || as.major < named.minMajor)
                return as.Fail("invalid register '" + name + "'");
            outType = named.type;
            out = RegisterBits(named.type, named.number);
            return true;
        }
    struct Prefix
    {
        const char* prefix;
        uint32_t type;
        bool vertex, pixel;
        uint32_t limit;
    };
    // Limits are exclusive: "c255" is the last constant and "c256" is refused. Several rows share
    // a type, and stage and version decide which spelling is valid.
    const Prefix prefixes[] = {
        {"oD", kRegAttrOut, true, false, 2},       {"oT", kRegTexCrdOut, true, false, 8},
        {"oC", kRegColorOut, false, true, 4},      {"o", kRegTexCrdOut, true, false, 12},
        {"r", kRegTemp, true, true, 32},           {"v", kRegInput, true, true, 16},
        {"c", kRegConst, true, true, 256},         {"a", kRegAddrOrTexture, true, false, 1},
        {"t", kRegAddrOrTexture, false, true, 8},  {"s", kRegSampler, true, true, 16},
        {"i", kRegConstInt, true, true, 16},       {"b", kRegConstBool, true, true, 16},
        {"p", kRegPredicate, true, true, 1},
    };
    for (const Prefix& prefix : prefixes)
    {
        const size_t length = std::strlen(prefix.prefix);
        if (name.compare(0, length, prefix.prefix) != 0)
            continue;
        uint32_t number = 0;
        // A prefix counts only if nothing but digits follows, so "oT3" does not match "o" and the
        // search goes on to the next row.
        if (!ParseNumber(name, length, number))
            continue;
        // "o" registers exist from vs_3_0 on, "oD"/"oT" before it.
        const bool stageOk = as.vertex ? prefix.vertex : prefix.pixel;
        const bool versionOk = std::strcmp(prefix.prefix, "o") == 0 ? as.major >= 3
                               : (std::strcmp(prefix.prefix, "oD") == 0 || std::strcmp(prefix.prefix, "oT") == 0)
                                   ? as.major < 3
                                   : true;
        // The first row that fits in both prefix and digits decides; a failed check here is final.
        // In ps_1_1 the smaller limit wins, so "c8" is refused although the row allows 256.
        if (!stageOk || !versionOk || number >= prefix.limit || number >= PixelModel1Limit(as, prefix.prefix))
            return as.Fail("invalid register '" + name + "'");
        outType = prefix.type;
        out = RegisterBits(prefix.type, number);
        return true;
    }
    return as.Fail("invalid register '" + name + "'");
}

// Both spellings map to the same index, and -1 marks any other character; the mask and swizzle
// parsers rely on that value being below every valid index.
int ComponentIndex(char c)
{
    switch (c)
    {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
    }
}

bool ParseWriteMask(Assembly& as, const std::string& text, uint32_t& mask)
{
    mask = 0;
    int last = -1;
    for (char c : text)
    {
        const int index = ComponentIndex(c);
        // One test covers three errors: an unknown character (-1 is never above last), a repeated
        // component and a wrong order. "xzw" gives 1 | 4 | 8 = 0xD, while "zx" stops at x because
        // 0 <= 2.
        if (index <= last)
            return as.Fail("invalid write mask '." + text + "'");
        mask |= 1u << index;
        last = index;
    }
    // An operand such as "r0." reaches this point with no characters and is an error, not a full
    // mask.
    return !text.empty() || as.Fail("empty write mask");
}

bool ParseSwizzle(Assembly& as, const std::string& text, uint32_t& swizzle)
{
    if (text.empty() || text.size() > 4)
        return as.Fail("invalid swizzle '." + text + "'");
    int components[4];
    for (size_t i = 0; i < 4; ++i)
    {
        // A short swizzle repeats its last component: "xy" becomes x, y, y, y, which packs to 0 |
        // 4 | 16 | 64 = 0x54, and "w" alone becomes 0xFF.
        const int index = ComponentIndex(text[i < text.size() ? i : text.size() - 1]);
        if (index < 0)
            return as.Fail("invalid swizzle '." + text + "'");
        components[i] = index;
    }
    swizzle = uint32_t(components[0] | components[1] << 2 | components[2] << 4 | components[3] << 6) << 16;
    return true;
}

// A register with an optional "[a0.x]" / "[aL]" index; outRelative gets the address token (0: none).
bool ParseIndexedRegister(Assembly& as, std::string text, uint32_t& outBits, uint32_t& outType, uint32_t& outRelative)
{
    outRelative = 0;
    const size_t open = text.find('[');
    if (open != std::string::npos && IsPixelModel1(as))
        return as.Fail("invalid relative address in '" + text + "'");
    if (open != std::string::npos)
    {
        // The bracket must close and must be the last character; callers cut off any mask or
        // swizzle first.
        const size_t close = text.find(']', open);
        if (close == std::string::npos || close + 1 != text.size())
            return as.Fail("invalid relative address in '" + text + "'");
        const std::string index = Trim(text.substr(open + 1, close - open - 1));
        text = text.substr(0, open);
        uint32_t swizzle = 0;
        // The index is a complete parameter token of its own. "a0.x" gives 0xB0000000 and "a0.w"
        // gives 0xB0FF0000; arithmetic inside the brackets is not accepted.
        if (index == "aL")
            outRelative = kParamToken | RegisterBits(kRegLoop, 0) | kIdentitySwizzle;
        else if (index.size() == 4 && index.compare(0, 3, "a0.") == 0 && ParseSwizzle(as, index.substr(3), swizzle))
            outRelative = kParamToken | RegisterBits(kRegAddrOrTexture, 0) | swizzle;
        else
            return as.Fail("invalid relative address '" + index + "'");
        // "c[a0.x]" reads from register 0.
        if (text.size() == 1)
            text += "0";
    }
    return ParseRegister(as, text, outBits, outType);
}

struct DestModifiers
{
    uint32_t bits = 0;  // result modifiers (bits 20-23) and shift (bits 24-27)
};

// Appends the destination token, and the address token if there is one. For "r0.xyz" with _sat the
// token is 0x80000000 | 0x70000 | 0x100000 = 0x80170000. Without a written mask, defaultMask is
// used.
bool ParseDestination(Assembly& as, const std::string& text, const DestModifiers& modifiers, uint32_t defaultMask)
{
    const size_t dot = text.find('.');
    uint32_t bits = 0, type = 0, relative = 0;
    if (!ParseIndexedRegister(as, Trim(text.substr(0, dot)), bits, type, relative))
        return false;
    uint32_t mask = defaultMask;
    if (dot != std::string::npos && !ParseWriteMask(as, text.substr(dot + 1), mask))
        return false;
    // ps_1_1 can write all four components, .rgb or .a; the co-issue check in Assemble builds on
    // the last two.
    if (IsPixelModel1(as) && mask != 0xF && mask != 0x7 && mask != 0x8)
        return as.Fail("invalid write mask in '" + text + "'");
    as.tokens.push_back(kParamToken | bits | (mask << 16) | modifiers.bits | (relative ? kRelativeAddressing : 0));
    // The address token must follow its register token directly. Shader model 1 has only the flag
    // bit in the register token and no second token.
    if (relative != 0 && as.major >= 2)
        as.tokens.push_back(relative);
    return true;
}

// Takes an operand apart from the outside in: leading sign or "1-", then the swizzle, then the
// modifier suffix, and last the register with its index. The order matters, because each step
// expects the outer parts to be gone: in "-r0_bx2.a" the suffix is at the end only after ".a" has
// been cut off.
bool ParseSource(Assembly& as, std::string text)
{
    text = Trim(text);
    uint32_t modifier = 0;
    bool negate = false;
    if (text.compare(0, 2, "1-") == 0)
    {
        modifier = 6;  // complement
        text = Trim(text.substr(2));
    }
    else if (!text.empty() && text[0] == '-')
    {
        negate = true;
        text = Trim(text.substr(1));
    }
    std::string swizzleText;
    // The search starts at the closing bracket so that the dot inside an index is skipped: in
    // "c[a0.x].w" only ".w" is the swizzle.
    const size_t dot = text.find('.', text.find(']') == std::string::npos ? 0 : text.find(']'));
    if (dot != std::string::npos)
    {
        swizzleText = text.substr(dot + 1);
        text = text.substr(0, dot);
    }
    // Source modifiers written after the register: _bias, _bx2, _x2, _dz, _dw, _abs.
    const struct
    {
        const char* suffix;
        // A minus sign has no bit of its own, so it is folded into the modifier number: "r0_bx2"
        // is 4 and "-r0_bx2" is 5.
        uint32_t plain, negated;
    } suffixes[] = {{"_bias", 2, 3}, {"_bx2", 4, 5}, {"_x2", 7, 8}, {"_dz", 9, 9}, {"_dw", 10, 10}, {"_abs", 11, 12}};
    for (const auto& suffix : suffixes)
    {
        const size_t length = std::strlen(suffix.suffix);
        if (text.size() > length && text.compare(text.size() - length, length, suffix.suffix) == 0)
        {
            // Only "1-" can have set a modifier by now; the token has one modifier field, so the
            // two cannot be combined.
            if (modifier != 0)
                return as.Fail("invalid source modifier in '" + text + "'");
            modifier = negate ? suffix.negated : suffix.plain;
            negate = false;
            text = text.substr(0, text.size() - length);
            break;
        }
    }
    // The sign was not absorbed by a suffix, so plain negation is the modifier.
    if (negate)
        modifier = 1;
    // An underscore still present means an unknown suffix or a second one: "r0_x2_bias" loses
    // _bias above and stops here on "r0_x2".
    if (text.find('_') != std::string::npos)
        return as.Fail("invalid source modifier in '" + text + "'");
    uint32_t bits = 0, type = 0, relative = 0;
    if (!ParseIndexedRegister(as, text, bits, type, relative))
        return false;
    uint32_t swizzle = kIdentitySwizzle;
    if (!swizzleText.empty() && !ParseSwizzle(as, swizzleText, swizzle))
        return false;
    // ps_1_1 selects all four components, or replicates alpha or blue; it has no _x2.
    if (IsPixelModel1(as) && ((swizzle != kIdentitySwizzle && swizzle != (0xFFu << 16) && swizzle != (0xAAu << 16)) ||
                              modifier == 7 || modifier == 8))
        return as.Fail("invalid source in ps_1_1: '" + text + "'");
    // For "-c4.w" this is 0x80000000 | 0x20000004 | 0xFF0000 | 0x1000000 = 0xA1FF0004.
    as.tokens.push_back(kParamToken | bits | swizzle | (modifier << 24) | (relative ? kRelativeAddressing : 0));
    if (relative != 0 && as.major >= 2)
        as.tokens.push_back(relative);
    return true;
}

// Splits at commas outside brackets and trims each piece. Empty pieces are kept so that the caller
// can report them.
std::vector<std::string> SplitOperands(const std::string& text)
{
    std::vector<std::string> operands;
    std::string current;
    int depth = 0;
    for (char c : text)
    {
        if (c == '[')
            ++depth;
        else if (c == ']')
            --depth;
        if (c == ',' && depth == 0)
        {
            operands.push_back(Trim(current));
            current.clear();
        }
        else
            current += c;
    }
    // Text without operands gives an empty list, as nop needs, while "r0," gives "r0" and an empty
    // second operand.
    if (!Trim(current).empty() || !operands.empty())
        operands.push_back(Trim(current));
    return operands;
}

// Sets the operand count of the opcode token at `at` (shader model 2 and later).
void CloseInstruction(Assembly& as, size_t at)
{
    // The count leaves out the opcode token itself and includes address tokens, so this must run
    // once, after the last operand. "add r0, r1, r2" becomes 0x03000002. In shader model 1 the
    // bits stay zero.
    if (as.major >= 2)
        as.tokens[at] |= uint32_t(as.tokens.size() - at - 1) << 24;
}

// Declarations and definitions ---------------------------------------------------------------------

bool AssembleDcl(Assembly& as, const std::string& suffix, const std::vector<std::string>& operands)
{
    if (operands.size() != 1)
        return as.Fail("dcl takes one register");
    const size_t at = as.tokens.size();
    as.tokens.push_back(kOpDcl);
    // A plain "dcl" without suffix keeps just this marker bit.
    uint32_t usageToken = kParamToken;
    const struct
    {
        const char* name;
        uint32_t type;
    } samplers[] = {{"2d", 2}, {"cube", 3}, {"volume", 4}};
    bool sampler = false;
    for (const auto& s : samplers)
        if (suffix == s.name)
        {
            // The texture type sits in bits 27-30: "dcl_2d" gives 0x90000000 and "dcl_cube"
            // 0x98000000.
            usageToken |= s.type << 27;
            sampler = true;
        }
    if (!sampler && !suffix.empty())
    {
        bool found = false;
        for (const DeclUsage& usage : kUsages)
        {
            const size_t length = std::strlen(usage.name);
            uint32_t index = 0;
            // The usage may stand alone (index 0) or be followed by an index up to 15. "texcoord3"
            // gives 0x80030005; "texcoord16" matches no usage and ends as an unknown declaration.
            if (suffix.compare(0, length, usage.name) == 0 &&
                (suffix.size() == length || ParseNumber(suffix, length, index)) && index < 16)
            {
                // "positiont" is its own usage, not "position" with an index.
                if (suffix.size() > length && !std::isdigit(static_cast<unsigned char>(suffix[length])))
                    continue;
                usageToken |= usage.usage | (index << 16);
                found = true;
                break;
            }
        }
        if (!found)
            return as.Fail("unknown declaration 'dcl_" + suffix + "'");
    }
    as.tokens.push_back(usageToken);
    if (!ParseDestination(as, operands[0], DestModifiers(), 0xF))
        return false;
    CloseInstruction(as, at);
    return true;
}

// Writes opcode, register and the raw 32-bit values: one for defb, four for def and defi. The
// values are plain words without the parameter bit.
bool AssembleDef(Assembly& as, uint32_t opcode, const std::vector<std::string>& operands)
{
    const size_t values = opcode == kOpDefB ? 1 : 4;
    if (operands.size() != values + 1)
        return as.Fail("definition needs a register and " + std::to_string(values) + " value(s)");
    const size_t at = as.tokens.size();
    as.tokens.push_back(opcode);
    if (!ParseDestination(as, operands[0], DestModifiers(), 0xF))
        return false;
    for (size_t i = 1; i <= values; ++i)
    {
        const std::string& text = operands[i];
        char* end = nullptr;
        uint32_t word = 0;
        if (opcode == kOpDef)
        {
            const float value = std::strtof(text.c_str(), &end);
            // Copies the bit pattern, not the number: 1.0 is stored as 0x3F800000.
            std::memcpy(&word, &value, 4);
        }
        else if (opcode == kOpDefI)
            word = uint32_t(std::strtol(text.c_str(), &end, 10));
        else
        {
            word = text == "true" ? 1u : 0u;
            // Imitates the end pointer of the strto functions: at the terminator for a valid word,
            // otherwise at the start, so that the shared test below refuses anything but "true"
            // and "false".
            end = const_cast<char*>(text.c_str()) + (text == "true" || text == "false" ? text.size() : 0);
        }
        // The whole text must have been consumed, so "1.0f" is refused because of the f. Empty
        // text needs its own test, as there the end pointer is at the terminator too.
        if (text.empty() || end == nullptr || *end != 0)
            return as.Fail("invalid value '" + text + "'");
        as.tokens.push_back(word);
    }
    CloseInstruction(as, at);
    return true;
}

// The line loop ------------------------------------------------------------------------------------

bool ParseVersion(Assembly& as, const std::string& text)
{
    // The fixed length of six admits only forms such as "vs_2_0", in lower case. This function
    // sets no error text and leaves the state alone on failure; Assemble reports it.
    if (text.size() != 6 || text[2] != '_' || text[4] != '_' || !std::isdigit(static_cast<unsigned char>(text[3])) ||
        !std::isdigit(static_cast<unsigned char>(text[5])))
        return false;
    const bool vertex = text.compare(0, 2, "vs") == 0, pixel = text.compare(0, 2, "ps") == 0;
    const int major = text[3] - '0', minor = text[5] - '0';
    const bool known = (vertex || pixel) &&
                       ((major == 1 && minor == 1) || ((major == 2 || major == 3) && minor == 0));
    if (!known)
        return false;
    as.vertex = vertex;
    as.major = major;
    as.minor = minor;
    // The version token is always token 0; for vs_3_0 it is 0xFFFE0300.
    as.tokens.push_back((vertex ? 0xFFFE0000u : 0xFFFF0000u) | uint32_t(major << 8) | uint32_t(minor));
    return true;
}

struct OpenBlock
{
    // Points to a string literal from the pairs table in AssembleInstruction, so it stays valid
    // after that function returns.
    const char* name;
    int line;
};

// Assembles one trimmed line without comment or co-issue sign. It settles name, modifiers, version
// and operand count before it appends the first token. On failure tokens may be incomplete, which
// is harmless because the whole assembly stops.
bool AssembleInstruction(Assembly& as, const std::string& line, std::vector<OpenBlock>& blocks)
{
    size_t space = 0;
    while (space < line.size() && !std::isspace(static_cast<unsigned char>(line[space])))
        ++space;
    const std::string head = line.substr(0, space);
    const std::vector<std::string> operands = SplitOperands(Trim(line.substr(space)));
    for (const std::string& operand : operands)
        if (operand.empty())
            return as.Fail("missing operand");

    const size_t underscore = head.find('_');
    // Everything before the first underscore is the name, the rest are modifiers: "if_gt" is "if"
    // with "_gt". For dcl the rest is the usage or texture type instead.
    const std::string name = head.substr(0, underscore);
    if (name == "dcl" && IsPixelModel1(as))
        return as.Fail("instruction 'dcl' is not allowed in this shader version");
    if (name == "dcl")
        return AssembleDcl(as, underscore == std::string::npos ? "" : head.substr(underscore + 1), operands);
    if (name == "def" || name == "defi" || name == "defb")
    {
        if (underscore != std::string::npos)
            return as.Fail("invalid modifier on '" + head + "'");
        return AssembleDef(as, name == "def" ? kOpDef : name == "defi" ? kOpDefI : kOpDefB, operands);
    }

    // The projected and biased loads are texld with a 1 or 2 in the control bits from bit 16 up,
    // not opcodes of their own.
    const OpcodeInfo* info = FindOpcode(name == "texldp" || name == "texldb" ? "texld" : name);
    uint32_t control = name == "texldp" ? 1u << 16 : name == "texldb" ? 2u << 16 : 0;
    DestModifiers modifiers;
    uint32_t opcode = info != nullptr ? info->opcode : 0;
    // Modifiers: _sat, _pp, _centroid, shifts; comparisons on if, break and setp.
    std::string rest = underscore == std::string::npos ? "" : head.substr(underscore);
    if (info == nullptr && name == "setp")
    {
        // Must be static, because info keeps pointing to it after this block ends.
        static const OpcodeInfo setp = {"setp", kOpSetp, 1, 2, 2, true, true};
        info = &setp;
        opcode = kOpSetp;
    }
    // ps_1_1: the combiner arithmetic, texture loads by stage, and nothing else.
    static const OpcodeInfo kPixelModel1Only[] = {
        {"tex", 66, 1, 0, 1, false, true}, {"texcoord", 64, 1, 0, 1, false, true}, {"cnd", 80, 1, 3, 1, false, true}};
    // Definitions have already returned above, so this list does not have to name them.
    static const char* const kPixelModel1Instructions[] = {"nop", "mov", "add", "sub", "mad",     "mul",
                                                           "dp3", "lrp", "cnd", "tex", "texcoord", "texkill"};
    if (IsPixelModel1(as))
    {
        if (info == nullptr)
            for (const OpcodeInfo& only : kPixelModel1Only)
                if (name == only.name)
                {
                    info = &only;
                    opcode = only.opcode;
                }
        bool allowed = false;
        for (const char* allowedName : kPixelModel1Instructions)
            allowed |= name == allowedName && head.compare(0, 5, "texld") != 0;
        // Names found nowhere pass this point and get the "unknown instruction" error below; this
        // one is for instructions that exist in other versions only.
        if (info != nullptr && !allowed)
            return as.Fail("instruction '" + name + "' is not allowed in this shader version");
    }
    if (info == nullptr)
        return as.Fail("unknown instruction '" + head + "'");
    while (!rest.empty())
    {
        // Takes one modifier per pass: "_sat_x2" yields "sat" and leaves "_x2".
        const size_t next = rest.find('_', 1);
        const std::string mod = rest.substr(1, next == std::string::npos ? std::string::npos : next - 1);
        rest = next == std::string::npos ? "" : rest.substr(next);
        int comparison = -1;
        // Starts at 1 because entry 0 is a null pointer, which must not be compared with a string.
        for (int c = 1; c < 7; ++c)
            if (mod == kComparisons[c])
                comparison = c;
        const bool comparable = info->opcode == 40 || info->opcode == 44 || info->opcode == kOpSetp;
        if (comparison > 0 && comparable)
        {
            // Only the emitted opcode changes; info still describes plain if or break, so later
            // code must ask opcode to recognise the compared form. "if_gt" with its two sources
            // ends up as 0x02010029.
            control |= uint32_t(comparison) << 16;
            if (info->opcode == 40)
                opcode = kOpIfc;
            else if (info->opcode == 44)
                opcode = kOpBreakc;
            continue;
        }
        // Result modifiers are stored in the destination token, which these instructions do not
        // have.
        if (info->dests == 0)
            return as.Fail("invalid modifier '_" + mod + "' on '" + name + "'");
        const bool model1Modifier = mod == "sat" || mod == "x2" || mod == "x4" || mod == "d2";
        if (IsPixelModel1(as) && !model1Modifier)
            return as.Fail("invalid modifier '_" + mod + "' on '" + name + "'");
        if (mod == "sat")
            modifiers.bits |= 1u << 20;
        else if (mod == "pp")
            modifiers.bits |= 2u << 20;
        else if (mod == "centroid")
            modifiers.bits |= 4u << 20;
        else if (mod == "x2" || mod == "x4" || mod == "x8" || mod == "d2" || mod == "d4" || mod == "d8")
        {
            // Shifts exist for the pixel stage only.
            if (as.vertex)
                return as.Fail("invalid modifier '_" + mod + "' on '" + name + "'");
            // The shift is a four-bit signed exponent of two: x8 is 3, while d2, d4 and d8 are -1,
            // -2 and -3, written as 15, 14 and 13.
            const uint32_t shift = mod == "x2" ? 1 : mod == "x4" ? 2 : mod == "x8" ? 3 : mod == "d2" ? 15 : mod == "d4" ? 14 : 13;
            modifiers.bits |= shift << 24;
        }
        else
            return as.Fail("invalid modifier '_" + mod + "' on '" + name + "'");
    }
    if ((as.vertex && !info->vertex) || (!as.vertex && !info->pixel) ||
        (as.major < info->minMajor && !IsPixelModel1(as)))
        return as.Fail("instruction '" + name + "' is not allowed in this shader version");
    // Comparison codes start at 1, so zero control bits mean that no suffix was given.
    if (info->opcode == kOpSetp && control == 0)
        return as.Fail("setp needs a comparison");
    int sources = info->sources;
    // The compared forms read two values, where plain if takes one and plain break none.
    if (opcode == kOpIfc || opcode == kOpBreakc)
        sources = 2;
    if (opcode == 37 && as.major >= 3)
        sources = 1;  // sincos reads one source from shader model 3 on
    // The destination counts as an operand: mad takes 1 + 3 = 4.
    if (int(operands.size()) != info->dests + sources)
        return as.Fail("'" + name + "' takes " + std::to_string(info->dests + sources) + " operand(s)");

    // Flow-control nesting.
    const struct
    {
        uint32_t open, close;
        const char* name;
    } pairs[] = {{38, 39, "rep"}, {27, 29, "loop"}, {40, 43, "if"}};
    for (const auto& pair : pairs)
    {
        // if_xx opens the same kind of block as if, and both are closed by endif.
        const bool opens = opcode == pair.open || (pair.open == 40 && opcode == kOpIfc);
        if (opens)
            blocks.push_back({pair.name, as.line});
        if (opcode == pair.close)
        {
            // Only the innermost block can be closed, so an endloop inside an if that is still
            // open is an error.
            if (blocks.empty() || std::strcmp(blocks.back().name, pair.name) != 0)
                return as.Fail(std::string(name) + " without " + pair.name);
            blocks.pop_back();
        }
    }
    if (opcode == 42 && (blocks.empty() || std::strcmp(blocks.back().name, "if") != 0))
        return as.Fail("else without if");

    const size_t at = as.tokens.size();
    as.tokens.push_back(opcode | control);
    size_t operand = 0;
    // The destination is written first, then the sources in text order; modifiers go into the
    // destination token only.
    if (info->dests == 1 && !ParseDestination(as, operands[operand++], modifiers, 0xF))
        return false;
    for (; operand < operands.size(); ++operand)
        if (!ParseSource(as, operands[operand]))
            return false;
    CloseInstruction(as, at);
    return true;
}

// Turns the whole text into tokens: the version line first, then one instruction per line, then
// the end token. Blank and comment lines still count, so line numbers in errors match the source
// text.
bool Assemble(Assembly& as, const std::string& text)
{
    std::vector<OpenBlock> blocks;
    bool versionSeen = false;
    // Zero can mean "none" because token 0 is always the version token.
    size_t lastInstruction = 0;  // token index of the previous instruction (0: none yet)
    bool lastWasCoissued = false;
    size_t begin = 0;
    // The <= lets a last line without a newline be read; after it begin is one past the size and
    // the loop ends. Empty text still makes one pass and then fails for want of a version.
    while (begin <= text.size())
    {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        ++as.line;
        std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        for (const char* comment : {"//", ";"})
        {
            const size_t at = line.find(comment);
            if (at != std::string::npos)
                line = line.substr(0, at);
        }
        line = Trim(line);
        if (line.empty())
            continue;
        if (!versionSeen)
        {
            if (!ParseVersion(as, line))
                return as.Fail("shader version expected, found '" + line + "'");
            versionSeen = true;
            continue;
        }
        // ps_1_1 pairs a colour and an alpha instruction with a leading '+' on the second.
        const bool coissue = line[0] == '+';
        if (coissue)
        {
            // A '+' needs an instruction before it that is not itself the second half of a pair,
            // so three in a row are refused.
            if (!IsPixelModel1(as) || lastInstruction == 0 || lastWasCoissued)
                return as.Fail("invalid co-issue");
            line = Trim(line.substr(1));
        }
        const size_t at = as.tokens.size();
        if (!AssembleInstruction(as, line, blocks))
            return false;
        if (coissue)
        {
            // The pair writes colour and alpha: one .rgb, the other .a.
            const uint32_t first = at > lastInstruction + 1 ? (as.tokens[lastInstruction + 1] >> 16) & 0xF : 0;
            // The token after the opcode is the destination, with its mask in bits 16-19. An
            // instruction without operands, such as nop, has no such token and counts as mask 0,
            // which the test below refuses.
            const uint32_t second = as.tokens.size() > at + 1 ? (as.tokens[at + 1] >> 16) & 0xF : 0;
            if (!((first == 0x7 && second == 0x8) || (first == 0x8 && second == 0x7)))
                return as.Fail("co-issued instructions must write .rgb and .a");
            // Bit 30 of the second opcode token marks the pair; the first instruction stays as it
            // was.
            as.tokens[at] |= 1u << 30;
        }
        lastInstruction = at;
        lastWasCoissued = coissue;
    }
    if (!versionSeen)
        return as.Fail("shader version expected");
    if (!blocks.empty())
    {
        // Moves the reported line back to where the open block began, since the end of the text
        // would tell the reader little.
        as.line = blocks.back().line;
        return as.Fail(std::string(blocks.back().name) + " without end" + blocks.back().name);
    }
    as.tokens.push_back(kEndToken);
    return true;
}
}  // namespace

// Runs the assembler on a copy of the text and hands the result out in new buffers that the caller
// must release. The flags are recorded but do not change the result.
HRESULT D3DXAssembleShader(const char* source, UINT sourceLength, const void* defines, void* include, DWORD flags,
                           ID3DXBuffer** shader, ID3DXBuffer** errors)
{
    // Recorded before any check, so refused calls appear in the record as well.
    GetD3D9Layer().Record("D3DXAssembleShader", {int64_t(sourceLength), int64_t(flags)});
    // Both outputs are cleared before the arguments are judged, so no failure leaves an old
    // pointer in them.
    if (shader != nullptr)
        *shader = nullptr;
    if (errors != nullptr)
        *errors = nullptr;
    // Refused arguments give the result code only; *errors stays null, so callers cannot count on
    // a text after every failure.
    if (source == nullptr || shader == nullptr || defines != nullptr || include != nullptr)
        return D3DERR_INVALIDCALL;
    // The text ends at its length or at a terminator inside it, whichever comes first.
    const size_t length = strnlen(source, sourceLength);
    Assembly as;
    if (Assemble(as, std::string(source, length)))
    {
        // Four bytes per token, copied in the machine's own byte order.
        std::vector<uint8_t> bytes(as.tokens.size() * 4);
        std::memcpy(bytes.data(), as.tokens.data(), bytes.size());
        *shader = new ID3DXBuffer(std::move(bytes));
        return S_OK;
    }
    if (errors != nullptr)
    {
        std::vector<uint8_t> text(as.error.begin(), as.error.end());
        // The terminator is part of the buffer, so GetBufferSize is one more than the length of
        // the message.
        text.push_back(0);
        *errors = new ID3DXBuffer(std::move(text));
    }
    return D3DERR_INVALIDCALL;
}
