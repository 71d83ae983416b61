// Fuzz target: an encoded image loaded into a texture through the JPEG, PNG and placeholder
// chain. The first byte picks the compress mode (bits 0-1), the texture's mip flag (bit 2) and
// make-no-longer-readable (bit 3); the rest is the file. Whatever was loaded must be
// consistent and fully readable. Built for libFuzzer with VORNA_LIBFUZZER (on the null
// device); otherwise driven by the codec tests.
#include <cstdint>
#include <cstdlib>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Texture2D.h"

#ifdef VORNA_IMAGE_DECODER_FUZZER
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterTextureClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    Vorna::InitializeMessageHandlers();
    SetGfxDevice(CreateNullGfxDevice());
    gGraphicsCaps.hasS3TCCompression = true;
    return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] & 3;
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->InitTexture(4, 4, mode != 0 ? kTexFormatDXT1 : kTexFormatARGB32, (data[0] & 4) ? Texture2D::kMipmapMask : 0, 1);
    LoadMemoryBufferIntoTexture(*texture, data + 1, size - 1, mode > 2 ? 2 : mode, (data[0] & 8) != 0);
    const int w = texture->GetDataWidth(), h = texture->GetDataHeight();
    if (w <= 0 || h <= 0)
        std::abort();
    if (texture->GetRawImageData() != nullptr)
    {
        // Every level reads back whole: sizes and the block agree.
        for (int level = 0; level < texture->CountDataMipmaps(); ++level)
        {
            dynamic_array<PackedColor32> pixels(kMemTextureTemp);
            if (!texture->GetPixels32(level, pixels))
                std::abort();
        }
    }
    DestroySingleObject(texture);
    return 0;
}
