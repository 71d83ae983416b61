// The windowed reproduction tests' image comparison: two 640 x 480 PNG screenshots decoded with
// libpng and compared pixel for pixel, against memcmp of the same pictures' decoded rows.
#include <benchmark/benchmark.h>
#include <png.h>
#include <cstring>
#include <string>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/PngPicture.h"

namespace
{
// Times two ways of finding that two identical pictures are equal. One generated RGB picture feeds
// both: the first benchmark encodes it to PNG in memory once and hands the encoded strings to the
// comparison on each pass, while the second compares raw rows and so shows the cost of the
// comparison alone. Since the inputs match, neither benchmark measures stopping early at a
// difference.
const unsigned kWidth = 640, kHeight = 480;

// A picture like a game frame: a gradient background and a square, as RGB rows top-down.
std::vector<unsigned char> MakePicture()
{
    std::vector<unsigned char> rgb(size_t(kWidth) * kHeight * 3);
    for (unsigned y = 0; y < kHeight; ++y)
        for (unsigned x = 0; x < kWidth; ++x)
        {
            unsigned char* p = &rgb[(size_t(y) * kWidth + x) * 3];
            const bool square = x >= 280 && x < 360 && y >= 200 && y < 280;
            // The ramps stay within a byte: x = 639 gives 639 * 255 / 640 = 254 and y = 479 also
            // gives 254.
            p[0] = square ? 200 : (unsigned char)(x * 255 / kWidth);
            p[1] = square ? 40 : (unsigned char)(y * 255 / kHeight);
            p[2] = 64;
        }
    return rgb;
}

std::string EncodePicture(const std::vector<unsigned char>& rgb)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // A null buffer makes libpng report only the size needed; the call below writes the data. Row
    // stride 0 means tightly packed rows.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr))
        return std::string();
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, &bytes[0], &size, 0, rgb.data(), 0, nullptr))
        return std::string();
    // The second call stores the count of bytes it wrote in size, so the string is cut to exactly
    // that.
    bytes.resize(size);
    return bytes;
}

void BM_ComparePngPictures(benchmark::State& state)
{
    const std::string first = EncodePicture(MakePicture()), second = first;
    if (first.empty())
    {
        state.SkipWithError("the picture does not encode");
        return;
    }
    for (auto _ : state)
    {
        std::string difference = ComparePngPictures(first, second);
        benchmark::DoNotOptimize(difference);
    }
}
BENCHMARK(BM_ComparePngPictures)->Unit(benchmark::kMillisecond);

void BM_MemcmpDecodedRows(benchmark::State& state)
{
    const std::vector<unsigned char> first = MakePicture(), second = first;
    const size_t row = size_t(kWidth) * 3;
    for (auto _ : state)
    {
        int differing = 0;
        // The sum counts differing rows, so all 480 are compared whatever the earlier ones gave.
        for (unsigned y = 0; y < kHeight; ++y)
            differing += std::memcmp(first.data() + y * row, second.data() + y * row, row) != 0;
        benchmark::DoNotOptimize(differing);
    }
}
BENCHMARK(BM_MemcmpDecodedRows)->Unit(benchmark::kMillisecond);
}
