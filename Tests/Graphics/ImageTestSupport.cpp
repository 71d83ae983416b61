/*
 * Makes repeatable test images and turns them into DXT blocks: the pixels depend on size and seed
 * alone, and the compressor walks an image in 4 x 4 tiles, handing each to the stb encoder and
 * storing the results in tile order.
 */
#include "Tests/Graphics/ImageTestSupport.h"
#include <string.h>
#include <stb_dxt.h>

std::vector<uint8_t> MakeTestPixelsRGBA(int width, int height, uint32_t seed)
{
    std::vector<uint8_t> p(size_t(width) * height * 4);
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            state = state * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat after few
            // steps.
            const uint8_t noise = uint8_t(state >> 24);
            uint8_t* q = &p[(size_t(y) * width + x) * 4];
            // A side of one pixel divides by 1, not 0.
            q[0] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            q[1] = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            q[2] = noise;
            q[3] = uint8_t((x * 37 + y * 91 + noise / 4) & 0xFF);
        }
    return p;
}

std::vector<uint8_t> CompressWithStb(const std::vector<uint8_t>& rgba, int width, int height, bool alpha)
{
    // Rounded up: width 6 needs 2 blocks.
    const int bx = (width + 3) / 4, by = (height + 3) / 4, blockBytes = alpha ? 16 : 8;
    std::vector<uint8_t> blocks(size_t(bx) * by * blockBytes);
    for (int j = 0; j < by; ++j)
        for (int i = 0; i < bx; ++i)
        {
            unsigned char block[64];
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    const int sx = i * 4 + x < width ? i * 4 + x : width - 1;
                    const int sy = j * 4 + y < height ? j * 4 + y : height - 1;
                    memcpy(block + (y * 4 + x) * 4, &rgba[(size_t(sy) * width + sx) * 4], 4);
                }
            stb_compress_dxt_block(&blocks[(size_t(j) * bx + i) * blockBytes], block, alpha ? 1 : 0, STB_DXT_NORMAL);
        }
    return blocks;
}
