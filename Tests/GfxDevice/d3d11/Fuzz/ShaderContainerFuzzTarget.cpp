// Fuzz target: shader containers from shader assets through the reader and both fog patches.
// The first byte picks the pixel fog mode, the rest is the container. A patch that succeeds must
// leave a container that reads back with a matching checksum. Built for libFuzzer with
// VORNA_SHADER_CONTAINER_FUZZER; otherwise driven by the tests over damaged containers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include "Runtime/GfxDevice/d3d11/ShaderContainerD3D11.h"
#include "Runtime/GfxDevice/d3d11/ShaderFogPatchD3D11.h"

// 0, or 1 when a patched container is not well formed.
int FuzzShaderContainer(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int fogMode = data[0] % 5;
    const uint8_t* container = data + 1;
    const size_t length = size - 1;
    ShaderChunkList chunks;
    if (ReadShaderContainer(container, length, chunks))
        for (const UInt8* chunk : chunks)
            if (FindShaderChunk(container, length, ReadShaderWord(chunk)) == nullptr)
                return 1;
    dynamic_array<UInt8> vertex, pixel;
    vertex.assign(container, container + length);
    pixel.assign(container, container + length);
    const bool vertexPatched = PatchVertexShaderForFog(vertex);
    const bool pixelPatched = PatchPixelShaderForFog(pixel, fogMode);
    for (const dynamic_array<UInt8>* patched : {&vertex, &pixel})
    {
        const bool changed = patched == &vertex ? vertexPatched : pixelPatched;
        if (!changed)
        {
            if (patched->size() != length || (length != 0 && std::memcmp(patched->data(), container, length) != 0))
                return 1;
            continue;
        }
        if (!ReadShaderContainer(patched->data(), patched->size(), chunks) ||
            !ShaderContainerChecksumMatches(patched->data(), patched->size()))
            return 1;
    }
    return 0;
}

#ifdef VORNA_SHADER_CONTAINER_FUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (FuzzShaderContainer(data, size) != 0)
        abort();
    return 0;
}
#endif
