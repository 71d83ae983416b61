// Fuzz target: shader assembly text from a shader asset through the assembler and the fog
// variants' text operations. The first byte picks the fog mode, the rest is the text. Built for
// libFuzzer with VORNA_LIBFUZZER; otherwise driven by the tests over mutated program texts.
#include <cstdint>
#include <cstring>
#include "Platform/D3D9/D3D9Layer.h"
#include "Platform/D3D9/D3DX9Shader.h"
#include "Runtime/GfxDevice/d3d/ShaderFogPatchD3D9.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int fogMode = data[0] % 5;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    ID3DXBuffer* shader = nullptr;
    ID3DXBuffer* errors = nullptr;
    D3DXAssembleShader(text, UINT(length), nullptr, nullptr, D3DXSHADER_SKIPVALIDATION, &shader, &errors);
    if (shader != nullptr)
        shader->Release();
    if (errors != nullptr)
        errors->Release();

    const EngineString source(text, length);
    FindHighestDeclRegister(source, 'o');
    FindHighestDeclRegister(source, 'v');
    GpuProgramParamList params;
    const int first = FindFirstFreeConstantRegister(params, source);
    EngineString vertex = source;
    PatchVertexShaderFog(vertex);
    EngineString pixel = source;
    PatchPixelShaderFog(pixel, fogMode, first, first + 1);
    // The patched texts go through the assembler as the device would send them.
    for (const EngineString* patched : {&vertex, &pixel})
    {
        D3DXAssembleShader(patched->data(), UINT(patched->size()), nullptr, nullptr, 0, &shader, nullptr);
        if (shader != nullptr)
            shader->Release();
    }
    GetD3D9Layer().calls.clear();
    return 0;
}
