// libFuzzer target of the assembly image check: any bytes are checked without reading outside
// them. Seeds: the assemblies of a built test data folder ("Managed").
#include <cstddef>
#include <cstdint>
#include "Runtime/Mono/AssemblyImageCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckAssemblyImage(data, size);
    return 0;
}
