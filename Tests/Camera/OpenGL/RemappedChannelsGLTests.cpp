// A camera's dynamic batch and line drawn through a pass that binds texture coordinate 0 to unit 1,
// on the desktop OpenGL and the OpenGL ES 2.0 devices on Mesa: two small quads in front of the
// camera, each with u running from 0 on its left edge to 1 on its right one, batched into one
// chunk, and a line below them, whose u runs from its first point to its last, show unit 1's
// stripes on both devices: red on each shape's left half, green on its right one.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/LineRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/OpenGL/CameraPipelineGLTest.h"
#include "Tests/Camera/OpenGL/RemappedStripesMaterial.h"

namespace RemappedChannelsGLTests
{

namespace
{
class RemappedChannelsGL : public CameraPipelineGLTest
{
protected:
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
        if (settings != nullptr)
            DestroySingleObject(settings);
        CameraPipelineGLTest::TearDown();
    }
    // The two quads at depth 5 under the remapping material, drawn by a camera with dynamic
    // batching on; the frame's RGBA bytes and the batches the device counted.
    std::vector<unsigned char> DrawQuads(int* batches)
    {
        if (settings == nullptr)
        {
            settings = NewTestObject<BuildSettings>();
            settings->m_EnableDynamicBatching = true;
            SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
        }
        Material* material = MakeRemappedStripesMaterial(objects);
        EXPECT_NE(nullptr, material);
        const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
        for (float x0 : {-2.0f, 0.2f})
        {
            Mesh* mesh = MakeQuadMesh(x0, -1.0f, x0 + 1.8f, 1.0f);
            mesh->SetUv(0, uvs, 4);
            MakeMeshObject(mesh, material, Vector3f(0, 0, 5), Quaternionf::identity());
        }
        Vorna::GameObject* go = MakeGameObject("Line");
        made.push_back(go);
        LineRenderer* line = NewTestObject<LineRenderer>();
        go->AddComponentInternal(line);
        line->SetUseWorldSpace(true);
        line->SetVertexCount(2);
        line->SetPosition(0, Vector3f(-2.0f, -2.0f, 5.0f));
        line->SetPosition(1, Vector3f(2.0f, -2.0f, 5.0f));
        line->SetWidth(0.6f, 0.6f);
        line->SetMaterialCount(1);
        line->SetMaterial(PPtr<Material>(material), 0);
        line->SetEnabled(true);
        Camera* camera = MakeCamera(ColorRGBAf(0, 0, 0, 1), 2);
        GfxFrameStatistics& stats = GetGfxDevice().GetFrameStats();
        stats.ResetFrameStats();
        stats.BeginFrameStats();
        const std::vector<unsigned char> frame = RenderAndRead(*camera);
        *batches = stats.batches;
        stats.EndFrameStats();
        return frame;
    }
    // The quads' quarter and three-quarter columns, on the middle row: the camera's 60-degree view
    // puts world x at depth 5 on column (x / (5 tan 30) + 1) / 2 * 64.
    void ExpectStripes(const std::vector<unsigned char>& frame)
    {
        const auto column = [](double x) { return int((x / (5.0 * 0.57735026918962576) + 1.0) * 0.5 * kSize); };
        // The quads on the middle row; the line (y -2: row 9.8 from the bottom) on row 10.
        const struct
        {
            float x0, length;
            int row;
        } shapes[] = {{-2.0f, 1.8f, kSize / 2}, {0.2f, 1.8f, kSize / 2}, {-2.0f, 4.0f, 10}};
        for (const auto& shape : shapes)
            for (float along : {0.25f, 0.75f})
            {
                const int px = column(shape.x0 + shape.length * along);
                const unsigned char* got = &frame[(size_t(shape.row) * kSize + size_t(px)) * 4];
                EXPECT_EQ(along < 0.5f ? 255 : 0, got[0]) << "row " << shape.row << " column " << px;
                EXPECT_EQ(along < 0.5f ? 0 : 255, got[1]) << "row " << shape.row << " column " << px;
                EXPECT_EQ(0, got[2]) << "row " << shape.row << " column " << px;
            }
    }

    BuildSettings* settings = nullptr;
};
}  // namespace

TEST_F(RemappedChannelsGL, ADynamicBatchAndALineShowUnitOnesStripesOnOpenGLAndOpenGLES20)
{
    int batches = 0;
    ExpectStripes(DrawQuads(&batches));
    EXPECT_EQ(1, batches) << "OpenGL";
    if (!SwitchToGLES20())
        GTEST_SKIP() << "Mesa gave no OpenGL ES 2.0 context";
    ExpectStripes(DrawQuads(&batches));
    EXPECT_EQ(1, batches) << "OpenGL ES 2.0";
}
}  // namespace RemappedChannelsGLTests
