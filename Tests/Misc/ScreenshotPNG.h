#pragma once
// Screenshot files decoded with libpng for the tests: the file's own colour type and its
// pixels as RGB, top row first.
#include <array>
#include <cstdint>
#include <vector>

struct DecodedPNG
{
    int width = 0, height = 0;
    bool rgb = false; // the file holds 8-bit RGB without alpha
    std::vector<uint8_t> pixels;
};
DecodedPNG DecodeScreenshotPNG(const std::vector<uint8_t>& file);
// Pixel (x, row) of the decode, row 0 the file's first.
std::array<int, 3> PNGPixel(const DecodedPNG& png, int x, int row);
