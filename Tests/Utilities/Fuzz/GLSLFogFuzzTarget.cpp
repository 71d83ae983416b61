// Fuzz target: both fog rewriters over texts from the input. The first byte picks the fog
// mode (low nibble, 0-4), the premultiplied flag (bit 4) and the rewriter (bit 5 set: desktop);
// for the ES form a zero byte splits the vertex text from the fragment text.
// Built for libFuzzer with VORNA_LIBFUZZER; otherwise driven by the tests.
#include <cstdint>
#include <cstring>
#include "Runtime/Utilities/GLSLUtilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int mode = (data[0] & 0x0F) % 5;
    const bool premultiplied = (data[0] & 0x10) != 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    if ((data[0] & 0x20) != 0)
    {
        EngineString source(text, length);
        PatchGLSLFog(source, mode);
        return 0;
    }
    const void* split = std::memchr(text, 0, length);
    const size_t vertexLength = split != nullptr ? size_t(static_cast<const char*>(split) - text) : length;
    EngineString vertex(text, vertexLength);
    EngineString fragment(split != nullptr ? text + vertexLength + 1 : text + length,
                          split != nullptr ? length - vertexLength - 1 : 0);
    PatchGLSLESFog(vertex, fragment, mode, premultiplied);
    bool isArrayName = false;
    IsShaderParameterArray(fragment.c_str(), fragment.size(), int(length), &isArrayName);
    return 0;
}
