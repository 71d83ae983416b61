/*
 * Turns a package description into a flat byte array and back, and computes mip level counts and
 * sizes for its output formats. The writer and reader must agree on field order and on the record
 * sizes below, which the reader uses both to check the length and to step through the records.
 */
#include "Platform/Substance/SubstancePackage.h"
#include <cstring>

namespace
{
const char kMagic[4] = {'V', 'S', 'B', 'S'};
const size_t kHeaderSize = 12, kInputSize = 24, kOutputSize = 16;

// Writes the low byte first on any machine: 0x01020304 goes out as 04 03 02 01, which GetU32
// reverses.
void PutU32(SubstanceBytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t GetU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
}

SubstanceBytes WriteSubstancePackage(const SubstancePackageDesc& desc)
{
    SubstanceBytes out(kMagic, kMagic + 4);
    PutU32(out, uint32_t(desc.inputs.size()));
    PutU32(out, uint32_t(desc.outputs.size()));
    for (const SubstancePackageInput& input : desc.inputs)
    {
        PutU32(out, input.uid);
        PutU32(out, input.type);
        for (uint32_t v : input.value)
            PutU32(out, v);
    }
    for (const SubstancePackageOutput& output : desc.outputs)
    {
        PutU32(out, output.uid);
        PutU32(out, output.format);
        // Width takes the low half and height the high half: 256 x 128 becomes 0x00800100.
        PutU32(out, uint32_t(output.width) | uint32_t(output.height) << 16);
        PutU32(out, output.mipmapCount);
    }
    return out;
}

bool ReadSubstancePackage(const void* data, size_t size, SubstancePackageDesc& out)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || size < kHeaderSize || std::memcmp(bytes, kMagic, 4) != 0)
        return false;
    // The counts are widened to 64 bits so that the products cannot wrap. One input and two
    // outputs need 24 + 32 = 56 bytes after the header; extra bytes at the end are accepted.
    const uint64_t inputCount = GetU32(bytes + 4), outputCount = GetU32(bytes + 8);
    if (inputCount * kInputSize + outputCount * kOutputSize > size - kHeaderSize)
        return false;
    SubstancePackageDesc desc;
    const uint8_t* p = bytes + kHeaderSize;
    for (uint64_t i = 0; i < inputCount; ++i, p += kInputSize)
    {
        SubstancePackageInput input;
        input.uid = GetU32(p);
        input.type = GetU32(p + 4);
        for (int c = 0; c < 4; ++c)
            input.value[c] = GetU32(p + 8 + 4 * c);
        desc.inputs.push_back(input);
    }
    for (uint64_t i = 0; i < outputCount; ++i, p += kOutputSize)
    {
        SubstancePackageOutput output;
        output.uid = GetU32(p);
        output.format = GetU32(p + 4);
        output.width = uint16_t(GetU32(p + 8));
        output.height = uint16_t(GetU32(p + 8) >> 16);
        output.mipmapCount = uint8_t(GetU32(p + 12));
        // A mip count above the full chain is refused too: 256 x 64 allows at most 9.
        if (output.format > kSubstanceOutputDXT5 || output.width == 0 || output.height == 0 ||
            output.mipmapCount > SubstanceFullMipCount(output.width, output.height))
            return false;
        desc.outputs.push_back(output);
    }
    out = desc;
    return true;
}

int SubstanceFullMipCount(int width, int height)
{
    // Halves the larger side down to 1, rounding down: 5 gives 5, 2, 1, so 3 levels.
    int levels = 1;
    for (int size = width > height ? width : height; size > 1; size >>= 1)
        ++levels;
    return levels;
}

size_t SubstanceMipChainSize(int width, int height, uint32_t format, int levelCount)
{
    size_t total = 0;
    for (int level = 0; level < levelCount; ++level)
    {
        // A side that has shifted down to 0 still counts as 1. DXT5 rounds up to whole blocks, so
        // four levels of 8 x 8 take 64 + 16 + 16 + 16 = 112 bytes. A levelCount of 0 gives 0, so a
        // full chain must be passed as its real count.
        const size_t w = size_t(width > 1 ? width : 1), h = size_t(height > 1 ? height : 1);
        total += format == kSubstanceOutputDXT5 ? ((w + 3) / 4) * ((h + 3) / 4) * 16 : w * h * 4;
        width >>= 1;
        height >>= 1;
    }
    return total;
}
