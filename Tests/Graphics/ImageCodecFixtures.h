#pragma once
// Encoded image fixtures made with libpng and libjpeg, and the reference decodes the codec
// tests compare with (libpng's simplified reader, a plain libjpeg decode). Pixels are listed
// top row first, as the files store them.
#include <cstdint>
#include <vector>

struct PNGFixture
{
    int width = 0, height = 0;
    int colorType = 0, bitDepth = 8;
    // Samples per pixel of the colour type, each bitDepth bits (16-bit samples big-endian).
    std::vector<uint8_t> samples;
    std::vector<uint8_t> palette;      // RGB triples for palette images
    std::vector<uint8_t> transparency; // tRNS alpha per palette entry
    bool interlaced = false;
    double gamma = 0.0; // written as gAMA when above 0
};
std::vector<uint8_t> WritePNG(const PNGFixture& fixture);
// RGBA bytes per pixel, top row first, through png_image; empty on failure.
std::vector<uint8_t> ReadPNGSimplified(const std::vector<uint8_t>& file, int* width, int* height);

// components 1 (grey), 3 (RGB) or 4 (CMYK); pixels top row first.
std::vector<uint8_t> WriteJPEG(int width, int height, int components, const std::vector<uint8_t>& pixels,
                               int quality = 90);
// Scanlines of a plain decode (components bytes per pixel), top row first.
std::vector<uint8_t> ReadJPEGPlain(const std::vector<uint8_t>& file, int* width, int* height, int* components);

// A w x h pattern of n-channel bytes that varies in x and y.
std::vector<uint8_t> MakePattern(int width, int height, int channels, int seed);
