#pragma once
// Test support: reads a square target every way a device offers (a full RGBA32 capture, then half the
// target into the right half of an ARGB32 and of an RGB24 image), so backends can be compared reading by
// reading.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"

typedef std::vector<std::vector<UInt8> > SquareTargetReadings;

inline void ReadSquareTarget(GfxDevice& device, int side, SquareTargetReadings& out)
{
    std::vector<UInt8> rgba(size_t(side) * side * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, side, side, rgba.data()));
    out.push_back(rgba);
    for (int format : {kTexFormatARGB32, kTexFormatRGB24})
    {
        const int bpp = format == kTexFormatARGB32 ? 4 : 3;
        std::vector<UInt8> bytes(size_t(side) * side * size_t(bpp), 0);
        ImageReference image(side, side, side * bpp, format, bytes.data());
        // Half the target into the image's right half (rows from the bottom as read).
        EXPECT_TRUE(device.ReadbackImage(image, 2, 1, side / 2, side - 1, side / 2, 0));
        out.push_back(bytes);
    }
}
