#pragma once
// Generated ".bmp" files for tests: uncompressed 24- or 32-bit, bottom-up for a positive height
// and top-down for a negative one, every pixel from a colour function of (x, y from the top).
#include <cstdint>
#include <fstream>
#include <vector>

typedef uint32_t (*TestBitmapColor)(int x, int y); // 0xAARRGGBB (alpha kept by 32-bit files)

inline std::vector<unsigned char> MakeTestBMP(int width, int height, int bits, TestBitmapColor color)
{
    const int rows = height < 0 ? -height : height;
    const size_t stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    std::vector<unsigned char> b(54 + stride * size_t(rows), 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = (unsigned char)(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, uint32_t(b.size()));
    put(10, 54);
    put(14, 40);
    put(18, uint32_t(width));
    put(22, uint32_t(height));
    b[26] = 1;
    b[28] = (unsigned char)bits;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int fileRow = height < 0 ? y : rows - 1 - y;
            unsigned char* p = &b[54 + stride * size_t(fileRow) + size_t(x) * size_t(bits / 8)];
            const uint32_t c = color(x, y);
            p[0] = (unsigned char)c;
            p[1] = (unsigned char)(c >> 8);
            p[2] = (unsigned char)(c >> 16);
            if (bits == 32)
                p[3] = (unsigned char)(c >> 24);
        }
    return b;
}

inline bool WriteTestBMP(const char* path, int width, int height, int bits, TestBitmapColor color)
{
    const std::vector<unsigned char> bytes = MakeTestBMP(width, height, bits, color);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
