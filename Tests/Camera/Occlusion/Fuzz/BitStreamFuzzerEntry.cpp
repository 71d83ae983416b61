// libFuzzer entry of the bit-stream converter fuzzer.
#include "Tests/Camera/Occlusion/Fuzz/OcclusionQueryFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    return FuzzBitStreamConversion(bytes, size);
}
