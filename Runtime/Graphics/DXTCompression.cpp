// DXT compression of images over the stb block encoder (its tables are static, built at
// compile time, so there is nothing to initialise per process).
#include "Runtime/Graphics/DXTCompression.h"
#include <cstring>
#include <stb_dxt.h>

void CompressImageDXT(int width, int height, const UInt8* source, UInt8* destination, bool dxt5, bool dither)
{
    if (width <= 0 || height <= 0 || source == nullptr || destination == nullptr)
        return;
    const int mode = dither ? STB_DXT_DITHER : STB_DXT_NORMAL;
    const int blockBytes = dxt5 ? 16 : 8;
    UInt8 block[64];
    for (int y = 0; y < height; y += 4)
    {
        const int rows = height - y < 4 ? height - y : 4;
        for (int x = 0; x < width; x += 4)
        {
            // A 10 x 6 image gives 3 x 2 blocks: the right ones hold 2 columns and the lower ones
            // 2 rows.
            const int columns = x + 3 >= width ? width - x : 4;
            for (int r = 0; r < rows; ++r)
            {
                UInt8* row = block + r * 16;
                std::memcpy(row, source + (size_t(y + r) * size_t(width) + size_t(x)) * 4, size_t(columns) * 4);
                // Missing columns repeat the ones present: 1 -> all, 2 -> 0 1 0 1, 3 -> 0 1 2 1.
                switch (columns)
                {
                case 1:
                    // Pixel 1 has to be filled first, since the second copy takes pixels 0 and 1
                    // together.
                    std::memcpy(row + 4, row, 4);
                    std::memcpy(row + 8, row, 8);
                    break;
                case 2:
                    std::memcpy(row + 8, row, 8);
                    break;
                case 3:
                    std::memcpy(row + 12, row + 4, 4);
                    break;
                default:
                    break;
                }
            }
            // Missing rows repeat from the top, reading rows whose columns are already complete:
            // with 1 row present, row 1 copies row 0, row 2 copies row 1 and so on. This also
            // overwrites what the previous block left there.
            for (int r = rows; r < 4; ++r)
                std::memcpy(block + r * 16, block + (r - rows) * 16, 16);
            stb_compress_dxt_block(destination, block, dxt5 ? 1 : 0, mode);
            destination += blockBytes;
        }
    }
}
