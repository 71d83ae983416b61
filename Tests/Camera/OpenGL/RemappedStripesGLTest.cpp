/*
 * Supplies the steps shared by tests of the striped material: make it with dynamic batching
 * switched on, render a frame while the device counts its batches, then check stripe colours in
 * the bytes read back. The build settings made for the first material last until TearDown.
 */
#include "Tests/Camera/OpenGL/RemappedStripesGLTest.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/OpenGL/RemappedStripesMaterial.h"

void RemappedStripesGLTest::TearDown()
{
    // The context lets go of the settings before they are destroyed, so it never holds a dangling
    // pointer.
    SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
    if (settings != nullptr)
        DestroySingleObject(settings);
    settings = nullptr;
    CameraPipelineGLTest::TearDown();
}

Material* RemappedStripesGLTest::MakeBatchingStripesMaterial()
{
    // Later calls in the same test reuse these settings and add only a material.
    if (settings == nullptr)
    {
        settings = NewTestObject<BuildSettings>();
        settings->m_EnableDynamicBatching = true;
        SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
    }
    Material* material = MakeRemappedStripesMaterial(objects);
    EXPECT_NE(nullptr, material);
    return material;
}

std::vector<unsigned char> RemappedStripesGLTest::RenderStripes(GfxFrameStatistics* stats)
{
    Camera* camera = MakeCamera(ColorRGBAf(0, 0, 0, 1), 2);
    // A reference to the device's own counters, hence the copy for the caller once the frame is
    // drawn.
    GfxFrameStatistics& counted = GetGfxDevice().GetFrameStats();
    counted.ResetFrameStats();
    counted.BeginFrameStats();
    const std::vector<unsigned char> frame = RenderAndRead(*camera);
    *stats = counted;
    counted.EndFrameStats();
    return frame;
}

void RemappedStripesGLTest::ExpectStripes(const std::vector<unsigned char>& frame, float x0, float length, int row)
{
    // Projects x at depth 5 under a 60 degree field of view: with kSize 64, x -1.55 gives column
    // 14.
    const auto column = [](double x) { return int((x / (5.0 * 0.57735026918962576) + 1.0) * 0.5 * kSize); };
    // Quarter points keep clear of the shape's edges and the colour change at its middle.
    for (float along : {0.25f, 0.75f})
    {
        const int px = column(x0 + length * along);
        const unsigned char* got = &frame[(size_t(row) * kSize + size_t(px)) * 4];
        EXPECT_EQ(along < 0.5f ? 255 : 0, got[0]) << "row " << row << " column " << px;
        EXPECT_EQ(along < 0.5f ? 0 : 255, got[1]) << "row " << row << " column " << px;
        EXPECT_EQ(0, got[2]) << "row " << row << " column " << px;
    }
}
