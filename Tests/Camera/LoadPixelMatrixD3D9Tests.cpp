// The pixel matrix on the Direct3D 9 device: the half-texel shift of the back buffer reaches the
// projection the recording layer is given (depth range remapped, third column negated).
#include <gtest/gtest.h>
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"

TEST(LoadPixelMatrixD3D9, TheBackBuffersHalfTexelShiftReachesTheProjection)
{
    D3D9TestEnvironment env;
    GfxDevice* device = env.CreateDevice();
    ASSERT_NE(nullptr, device);
    ScopedGfxDevice current(device);
    device->InvalidateState();
    const float width = 200.0f, height = 100.0f;
    LoadPixelMatrix(Rectf(0.0f, 0.0f, width, height), *device, true, false);
    const D3DMATRIX* sent = GetD3D9Device()->GetTransform(D3DTS_PROJECTION);
    ASSERT_NE(nullptr, sent);
    // Orthographic over the pixels (near -1, far 100), shifted left and up by half a pixel; z
    // remapped to 0..1 and negated for Direct3D's view space.
    EXPECT_FLOAT_EQ(2.0f / width, sent->m[0][0]);
    EXPECT_FLOAT_EQ(2.0f / height, sent->m[1][1]);
    EXPECT_FLOAT_EQ(-1.0f - 1.0f / width, sent->m[3][0]);
    EXPECT_FLOAT_EQ(-1.0f + 1.0f / height, sent->m[3][1]);
    EXPECT_FLOAT_EQ(1.0f / 101.0f, sent->m[2][2]);
    EXPECT_FLOAT_EQ(1.0f / 101.0f, sent->m[3][2]);
    EXPECT_FLOAT_EQ(1.0f, sent->m[3][3]);
    EXPECT_FLOAT_EQ(0.0f, sent->m[2][3]);
}
