#pragma once
// A camera's frame of shapes drawn under the remapping material (RemappedStripesMaterial.h) with
// dynamic batching on, on the pipeline of CameraPipelineGLTest: a shape whose u runs from 0 on
// its left edge to 1 on its right one shows red on its left half and green on its right one when
// the device feeds its texture coordinate to the unit the pass binds it to.
#include <vector>
#include "Tests/Camera/OpenGL/CameraPipelineGLTest.h"

class BuildSettings;
class GfxFrameStatistics;

class RemappedStripesGLTest : public CameraPipelineGLTest
{
protected:
    void TearDown() override;
    // The remapping material, kept until the end of the case; dynamic batching is switched on.
    Material* MakeBatchingStripesMaterial();
    // A camera at the origin looking along +z renders the scene; the frame's RGBA bytes, and the
    // frame's statistics in *stats.
    std::vector<unsigned char> RenderStripes(GfxFrameStatistics* stats);
    // Expects the stripes along a shape over world x from x0 to x0 + length at depth 5, on the row
    // (from the bottom): red at its quarter, green at its three quarters. The camera's 60-degree
    // view puts world x at depth 5 on column (x / (5 tan 30) + 1) / 2 * 64.
    void ExpectStripes(const std::vector<unsigned char>& frame, float x0, float length, int row);

    BuildSettings* settings = nullptr;
};
