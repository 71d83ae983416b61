#pragma once
// The package format of the procedural-texture engine's stand-in, used both for packages as
// imported and for the linker's linked data:
//   "VSBS", u32 input count, u32 output count (little-endian),
//   per input:  u32 UID, u32 engine type, 4 x u32 default value (float or int bits),
//   per output: u32 UID, u32 format (kSubstanceOutputRaw or kSubstanceOutputDXT5),
//               u16 width, u16 height, u8 mipmap count (0 = full chain), 3 spare bytes.
// An image input (type 5) keeps the size it asks for in its default: width, height, engine
// pixel format, mipmap count.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"

enum SubstanceOutputFormat
{
    kSubstanceOutputRaw = 0,  // 4 bytes per texel
    kSubstanceOutputDXT5 = 1, // 16 bytes per 4 x 4 block
};

enum SubstanceInputEngineType
{
    kSubstanceInputFloat = 0, kSubstanceInputFloat2 = 1, kSubstanceInputFloat3 = 2, kSubstanceInputFloat4 = 3,
    kSubstanceInputInteger = 4, kSubstanceInputImage = 5,
    kSubstanceInputInteger2 = 8, kSubstanceInputInteger3 = 9, kSubstanceInputInteger4 = 10,
};

struct SubstancePackageInput
{
    uint32_t uid = 0;
    uint32_t type = 0;
    uint32_t value[4] = {0, 0, 0, 0};
};

struct SubstancePackageOutput
{
    uint32_t uid = 0;
    uint32_t format = kSubstanceOutputRaw;
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t mipmapCount = 1;
};

struct SubstancePackageDesc
{
    std::vector<SubstancePackageInput, stl_allocator<SubstancePackageInput, kMemSubstanceId> > inputs;
    std::vector<SubstancePackageOutput, stl_allocator<SubstancePackageOutput, kMemSubstanceId> > outputs;
};

typedef std::vector<uint8_t, stl_allocator<uint8_t, kMemSubstanceId> > SubstanceBytes;

// The bytes of a package.
SubstanceBytes WriteSubstancePackage(const SubstancePackageDesc& desc);
// Parses size bytes; false (out untouched) for a wrong magic, a count that does not fit the
// bytes, an unknown output format or a zero output size.
bool ReadSubstancePackage(const void* data, size_t size, SubstancePackageDesc& out);

// Levels of a full mip chain of width x height (at least 1).
int SubstanceFullMipCount(int width, int height);
// Bytes of levelCount levels of width x height in an output format.
size_t SubstanceMipChainSize(int width, int height, uint32_t format, int levelCount);
