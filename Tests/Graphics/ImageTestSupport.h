#pragma once
// Shared by the image tests: deterministic generated pixels and DXT blocks made by the
// stb block compressor from them.
#include <cstdint>
#include <vector>

// width x height RGBA32 pixels: smooth gradients with a pseudo-random component, alpha varied.
std::vector<uint8_t> MakeTestPixelsRGBA(int width, int height, uint32_t seed);
// DXT1 (alpha false) or DXT5 (alpha true) blocks of an RGBA image, block rows bottom up;
// partial edge blocks repeat the image's last column and row.
std::vector<uint8_t> CompressWithStb(const std::vector<uint8_t>& rgba, int width, int height, bool alpha);
