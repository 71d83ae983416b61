// Fuzz target of the stand-in's BMP reader: any bytes decode or are refused without a read
// outside the input (run under AddressSanitizer with libFuzzer, or by the tests' own driver).
#include <cstddef>
#include <cstdint>
#include "Platform/Win32/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Win32Bitmap bitmap;
    if (DecodeBMP(data, size, bitmap) && bitmap.pixels.size() != size_t(bitmap.width) * size_t(bitmap.height))
        __builtin_trap();
    return 0;
}
