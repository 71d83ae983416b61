// Fuzz target: one input is a shader text, scanned, parsed and built on the null device (and
// parsed for OpenGL subprogram selection). Built for libFuzzer with VORNA_LIBFUZZER;
// otherwise driven by the tests over the corpus and fixed mutations.
#include <cstddef>
#include <cstdint>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The libFuzzer binary has no device of its own; the tests install theirs.
    static NullGfxDevice* s_Device = nullptr;
    if (!IsGfxDevice())
    {
        s_Device = new NullGfxDevice();
        SetGfxDevice(s_Device);
    }
    const char* text = reinterpret_cast<const char*>(data);
    ShaderErrorList errors;
    Prismel::IntermediateShader* parsed = nullptr;
    Prismel::IntShader* shader = Prismel::ParseShader(text, size, false, &parsed, errors, kGfxDeviceKindNull);
    VORNA_DELETE(shader, kMemShader);
    VORNA_DELETE(parsed, kMemShader);
    Prismel::IntermediateShader* forGL = Prismel::ParseShaderText(text, size, kGfxDeviceKindOpenGL, errors);
    VORNA_DELETE(forGL, kMemShader);
    return 0;
}
