// The BMP reader: 24- and 32-bit files in both row orders decode to the pixels written, and
// files whose headers lie are refused (also under deterministic mutations fed to the fuzz target).
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>
#include "Platform/Win32/Bitmap.h"
#include "Tests/PlatformDependent/Win/SpecialFiles.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/TestBitmaps.h"

// The C linkage gives the name no C++ mangling, so this hand-written declaration links to the same
// function that libFuzzer calls.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
typedef std::vector<unsigned char> Bytes;

// Stores v lowest byte first, as BMP headers hold their numbers: 1000 (0x3E8) becomes E8 03 00 00.
// The indexing is unchecked, so at + 3 must lie inside b.
void PutU32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = (unsigned char)(v >> (8 * i));
}

// Pixel (x, y from the top) is (r, g, b) = (10x, 20y, 7), alpha 0x80.
uint32_t Gradient(int x, int y) { return 0x80000000u | uint32_t(10 * x) << 16 | uint32_t(20 * y) << 8 | 7u; }
// A negative height asks for the top-down row order and is passed on with its sign.
Bytes MakeBMP(int width, int height, int bits) { return MakeTestBMP(width, height, bits, &Gradient); }
}

TEST(BitmapReader, DecodesBothDepthsAndRowOrders)
{
    // alpha is what the decoder should report: 24-bit files carry none and come out opaque (0xFF),
    // while 32-bit files keep the 0x80 that Gradient writes.
    struct Case { int width, height, bits; uint32_t alpha; };
    // Three 24-bit pixels take 9 bytes, padded to a stride of 12, so these cases also show that
    // the padding is skipped.
    const Case cases[] = {{3, 2, 24, 0xFF}, {3, -2, 24, 0xFF}, {2, 3, 32, 0x80}, {2, -3, 32, 0x80}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "@" << c.bits);
        const Bytes file = MakeBMP(c.width, c.height, c.bits);
        Win32Bitmap bitmap;
        ASSERT_TRUE(DecodeBMP(file.data(), file.size(), bitmap));
        const int rows = c.height < 0 ? -c.height : c.height;
        ASSERT_EQ(c.width, bitmap.width);
        ASSERT_EQ(rows, bitmap.height);
        // Decoded rows run from the top whatever order the file used. In a 3-wide image pixel (2,
        // 1) is index 5, and its expected value is 0xFF141407.
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(c.alpha << 24 | uint32_t(10 * x) << 16 | uint32_t(20 * y) << 8 | 7u,
                          bitmap.pixels[size_t(y * c.width + x)]);
    }
}

TEST(BitmapReader, RefusesHeadersThatLie)
{
    const Bytes good = MakeBMP(4, 4, 24); // stride 12, 48 pixel bytes after offset 54
    // A case either cuts the file to truncateTo bytes or, when that is 0, changes the header at
    // offset at.
    struct Case { const char* what; size_t at; uint32_t value; size_t truncateTo; };
    // The values contradict the 102-byte file in one way each. A height of 5, for example, needs 5
    // * 12 = 60 pixel bytes where only 48 follow the header.
    const Case cases[] = {
        {"signature", 0, 0x4D41, 0},        {"pixel offset past the end", 10, 1000, 0},
        {"offset inside the header", 10, 20, 0}, {"info header size past the end", 14, 5000, 0},
        {"negative width", 18, uint32_t(-4), 0}, {"zero height", 22, 0, 0},
        {"huge height", 22, 40000, 0},      {"most negative height", 22, 0x80000000u, 0},
        {"height beyond the rows", 22, 5, 0}, {"16 bits", 28, 16, 0},
        {"run-length compression", 30, 1, 0}, {"truncated rows", 0, 0, good.size() - 1},
        {"header only", 0, 0, 30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes file = good;
        // Truncation is tested first because those cases leave at as 0, which would otherwise
        // select the swapped signature. Offset 28 gets a single byte, since the bit count is a
        // 16-bit field and a four-byte write would run into the compression field at 30.
        if (c.truncateTo != 0)
            file.resize(c.truncateTo);
        else if (c.at == 0)
        {
            file[0] = 'M';
            file[1] = 'B';
        }
        else if (c.at == 28)
            file[28] = (unsigned char)c.value;
        else
            PutU32(file, c.at, c.value);
        Win32Bitmap bitmap;
        EXPECT_FALSE(DecodeBMP(file.data(), file.size(), bitmap));
        // A refusal must also leave the output without pixels.
        EXPECT_TRUE(bitmap.pixels.empty());
    }
}

TEST(BitmapReader, LoadImageReadsFilesAndGivesNullForMissingOrDamagedOnes)
{
    TempFolder folder;
    const EngineString good = folder.Sub("good.bmp"), bad = folder.Sub("bad.bmp");
    const Bytes file = MakeBMP(5, 3, 32);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(good.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // The fifteen 32-bit pixels alone need 60 bytes, so a file cut to 60 bytes including its
    // headers cannot hold them all.
    std::ofstream(bad.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), 60);
    HANDLE image = LoadImageA(nullptr, good.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    ASSERT_NE(nullptr, image);
    BITMAP info = {};
    // GetObjectW returns the number of bytes it filled in, so the full size means that every
    // BITMAP field was written.
    ASSERT_EQ(int(sizeof(info)), GetObjectW(image, int(sizeof(info)), &info));
    EXPECT_EQ(5, info.bmWidth);
    EXPECT_EQ(3, info.bmHeight);
    EXPECT_TRUE(DeleteObject(image));
    EXPECT_EQ(nullptr, LoadImageA(nullptr, bad.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    // The error is read straight after the failed load, before another call can replace it.
    EXPECT_EQ(DWORD(ERROR_BAD_FORMAT), GetLastError());
    EXPECT_EQ(nullptr, LoadImageA(nullptr, folder.Sub("missing.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST(BitmapReader, LoadImageRefusesSpecialAndOversizedFilesWithoutWaiting)
{
    TempFolder folder;
    const std::string path = folder.Sub("banner.bmp").c_str();
    for (const SpecialFileCase& c : kSpecialFileCases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(MakeSpecialFile(path, c.form));
        HANDLE image = nullptr;
        DWORD error = 0;
        // A load that blocks on a special file would hang the test, hence the time limit. The
        // error is fetched inside the callback because the last error belongs to the calling
        // thread.
        RunWithinOrEndTestRun(30, c.what, [&] {
            image = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
            error = GetLastError();
        });
        EXPECT_EQ(nullptr, image);
        EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), error);
    }
    // A sparse file one byte beyond the bound is refused before anything is read.
    std::remove(path.c_str());
    {
        // The file starts as a valid 1 x 1 bitmap, so its size is the only ground for refusing it.
        const Bytes header = MakeBMP(1, 1, 32);
        std::ofstream(path.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    }
    // Growing a file with truncate adds a hole instead of written data, so the test stays quick
    // whatever the bound is.
    ASSERT_EQ(0, truncate(path.c_str(), off_t(kMaxBitmapFileBytes + 1)));
    EXPECT_EQ(nullptr, LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    EXPECT_EQ(DWORD(ERROR_FILE_TOO_LARGE), GetLastError());
}

TEST(BitmapReader, FuzzTargetSurvivesMutatedFiles)
{
    // The fixed seed repeats the same mutations on each run, so a failing round can be reproduced.
    std::mt19937 random(1234);
    const Bytes seeds[] = {MakeBMP(3, 2, 24), MakeBMP(2, -3, 32)};
    for (const Bytes& seed : seeds)
        for (int round = 0; round < 2000; ++round)
        {
            Bytes file = seed;
            const int edits = 1 + int(random() % 4);
            for (int e = 0; e < edits; ++e)
                file[random() % file.size()] = (unsigned char)random();
            // About one round in four also shortens the file, to anything from 0 bytes to one less
            // than its size. The edits come first, while the size used as divisor is still
            // nonzero.
            if (random() % 4 == 0)
                file.resize(random() % file.size());
            // The target returns 0 for decoded and refused input alike. What can fail here is a
            // crash, or its trap when the pixel count differs from width times height.
            EXPECT_EQ(0, LLVMFuzzerTestOneInput(file.data(), file.size()));
        }
}
