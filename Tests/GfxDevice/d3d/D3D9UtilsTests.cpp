// Result-code texts, format sizes and the memory accounting of depth-stencil surfaces.
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/D3D9Utils.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

TEST(D3D9ErrorText, KnownAndUnknownCodes)
{
    EXPECT_STREQ("device lost", D3D9ErrorText(D3DERR_DEVICELOST));
    EXPECT_STREQ("out of VRAM", D3D9ErrorText(D3DERR_OUTOFVIDEOMEMORY));
    EXPECT_STREQ("S_OK", D3D9ErrorText(S_OK));
    EXPECT_STREQ("out of memory", D3D9ErrorText(E_OUTOFMEMORY));
    EXPECT_STREQ("unknown error, code 0x1234", D3D9ErrorText(0x1234));
}

TEST(D3D9FormatBits, SizesAndStencil)
{
    // Sizes are per pixel, so the block formats come out as averages: DXT1 stores 16 texels in 8
    // bytes, which is 4 bits. R8G8B8 is expected at 32 bits rather than 24.
    const struct
    {
        D3DFORMAT format;
        int bits;
    } cases[] = {
        {D3DFMT_UNKNOWN, 0},  {D3DFORMAT(kD3D9FourCC_NULL), 0}, {D3DFMT_DXT1, 4},        {D3DFMT_DXT5, 8},
        {D3DFMT_R5G6B5, 16},  {D3DFORMAT(kD3D9FourCC_DF16), 16}, {D3DFMT_R8G8B8, 32},     {D3DFMT_D24S8, 32},
        {D3DFORMAT(kD3D9FourCC_INTZ), 32}, {D3DFMT_A16B16G16R16F, 64}, {D3DFMT_A32B32G32R32F, 128},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bits, GetD3D9FormatBits(c.format)) << c.format;
    LogCapture log;
    // An unlisted format falls back to 32 bits and is logged in hexadecimal. The four characters
    // are packed lowest byte first: 'A' 0x41, 'T' 0x54, 'I' 0x49 and '2' 0x32 give 32495441.
    EXPECT_EQ(32, GetD3D9FormatBits(D3DFORMAT(MakeD3D9FourCC('A', 'T', 'I', '2'))));
    EXPECT_TRUE(log.Contains("Unknown D3D format 32495441")) << log.Text();
    EXPECT_EQ(8, GetStencilBits(D3DFMT_D24S8));
    EXPECT_EQ(4, GetStencilBits(D3DFMT_D24X4S4));
    EXPECT_EQ(1, GetStencilBits(D3DFMT_D15S1));
    EXPECT_EQ(0, GetStencilBits(D3DFMT_D16));
    // INTZ reports no stencil bits although its total size above is 32.
    EXPECT_EQ(0, GetStencilBits(D3DFORMAT(kD3D9FourCC_INTZ)));
}

// The surface counts its bytes (bits / 8), not its bits, and gives them back on release.
TEST(D3D9DepthStencilSurface, RegistersBytesAndUnregistersThem)
{
    D3D9TestEnvironment env;
    ASSERT_NE(nullptr, env.CreateDevice());
    IDirect3DSurface9* backBufferDepth = GetD3D9BackBufferDepth().surface;
    ASSERT_NE(nullptr, backBufferDepth);
    // The device's own depth buffer is registered too: 640 x 480 pixels at 32 bits are 1,228,800
    // bytes.
    EXPECT_EQ(size_t(640 * 480 * 4), GetExternalAllocationSize(backBufferDepth));

    // Taken after the device exists, so its own surfaces are part of the baseline and the
    // differences below belong to this one surface.
    const size_t before = GetExternalAllocationTotal();
    D3D9SurfacePair pair = CreateD3D9DepthStencilSurface(GetD3D9Device(), 100, 50, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0,
                                                         true);
    ASSERT_NE(nullptr, pair.surface);
    EXPECT_EQ(nullptr, pair.texture);
    // D16 takes 2 bytes a pixel, so 100 x 50 pixels are 10,000 bytes.
    EXPECT_EQ(size_t(100 * 50 * 2), GetExternalAllocationSize(pair.surface));
    EXPECT_EQ(before + 100 * 50 * 2, GetExternalAllocationTotal());
    // The release also clears the caller's pointer, which the next check relies on.
    ReleaseD3D9Surface(pair.surface);
    EXPECT_EQ(nullptr, pair.surface);
    EXPECT_EQ(before, GetExternalAllocationTotal());

    // With creation scripted to fail, the pair comes back without a surface and the total must not
    // move, or later releases could never balance it.
    env.layer.createDepthStencilResult = D3DERR_OUTOFVIDEOMEMORY;
    pair = CreateD3D9DepthStencilSurface(GetD3D9Device(), 100, 50, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, true);
    EXPECT_EQ(nullptr, pair.surface);
    EXPECT_EQ(before, GetExternalAllocationTotal());
}
