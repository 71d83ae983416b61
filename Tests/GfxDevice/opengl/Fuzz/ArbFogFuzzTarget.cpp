// Fuzz target: the ARB fog rewriters over a program text from the input. The first byte picks
// the rewriter (bit 0 set: fragment) and, for fragment programs, the fog mode (bits 1-3, 0-7,
// modes outside 1-3 must be refused). A refused text must stay unchanged; a rewritten one must
// keep every byte of the input in order and hold the added option or fog coordinate.
// Built for libFuzzer with VORNA_LIBFUZZER; otherwise driven by the tests.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Runtime/GfxDevice/opengl/ArbGpuProgram.h"

namespace
{
// Whether every character of part appears in whole in the same order.
bool IsSubsequence(const EngineString& part, const EngineString& whole)
{
    size_t at = 0;
    for (char c : whole)
        if (at < part.size() && part[at] == c)
            ++at;
    return at == part.size();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool fragment = (data[0] & 1) != 0;
    const int mode = (data[0] >> 1) & 7;
    const EngineString input(reinterpret_cast<const char*>(data + 1), size - 1);
    EngineString text = input;
    const bool patched = fragment ? PatchArbFragmentFog(text, mode) : PatchArbVertexFog(text);
    if (!patched)
    {
        if (text != input)
            std::abort();
        return 0;
    }
    if ((fragment && (mode < 1 || mode > 3)) || !IsSubsequence(input, text))
        std::abort();
    if (text.find(fragment ? "OPTION ARB_fog_" : "result.fogcoord") == EngineString::npos)
        std::abort();
    return 0;
}
