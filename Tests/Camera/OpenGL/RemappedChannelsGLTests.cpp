// A camera's dynamic batch and line, and a texture drawn as a script's Graphics.DrawTexture draws it,
// through a pass that binds texture coordinate 0 to unit 1, on the desktop OpenGL, OpenGL ES 2.0
// and 1.1 devices on Mesa: two small quads in front of the camera, each with u running from 0 on
// its left edge to 1 on its right one, batched into one chunk, a line below them, whose u runs
// from its first point to its last, and the drawn texture's rectangle show unit 1's stripes on
// each device: red on each shape's left half, green on its right one.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Filters/LineRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxFrameStatistics.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/DrawGUITexture.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/OpenGL/RemappedStripesGLTest.h"

namespace RemappedChannelsGLTests
{

namespace
{
class RemappedChannelsGL : public RemappedStripesGLTest
{
protected:
    // The two quads and the line under the remapping material; the frame's RGBA bytes and the
    // batches the device counted.
    std::vector<unsigned char> DrawQuads(int* batches)
    {
        Material* material = MakeBatchingStripesMaterial();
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
        GfxFrameStatistics stats;
        const std::vector<unsigned char> frame = RenderStripes(&stats);
        *batches = stats.batches;
        return frame;
    }
    // The quads on the middle row; the line (y -2: row 9.8 from the bottom) on row 10.
    void ExpectTheShapesStripes(const std::vector<unsigned char>& frame)
    {
        ExpectStripes(frame, -2.0f, 1.8f, kSize / 2);
        ExpectStripes(frame, 0.2f, 1.8f, kSize / 2);
        ExpectStripes(frame, -2.0f, 4.0f, 10);
    }
    // As a script's Graphics.DrawTexture under GL.LoadPixelMatrix: a texture drawn with the
    // remapping material over pixels 8 to 56 of rows 24 to 40 of the cleared target.
    void ExpectTextureStripes()
    {
        Material* material = MakeBatchingStripesMaterial();
        MakeCamera(ColorRGBAf(0, 0, 0, 1), 2);
        RenderTexture::SetActive(target);
        const float black[4] = {0, 0, 0, 0};
        GfxDevice& device = GetGfxDevice();
        device.Clear(kGfxClearAll, black, 1.0f, 0);
        LoadPixelMatrix(Rectf(0, 0, float(kSize), float(kSize)), device, true, false);
        DrawGUITexture(Rectf(8, 24, 48, 16), GetWhiteTexture(), PackedColor32(255, 255, 255, 255), material);
        const std::vector<unsigned char> frame = ReadTarget();
        for (int column : {20, 44})
        {
            const unsigned char* got = &frame[(size_t(kSize / 2) * kSize + size_t(column)) * 4];
            EXPECT_EQ(column < 32 ? 255 : 0, got[0]) << "column " << column;
            EXPECT_EQ(column < 32 ? 0 : 255, got[1]) << "column " << column;
            EXPECT_EQ(0, got[2]) << "column " << column;
        }
    }
};
}  // namespace

TEST_F(RemappedChannelsGL, ADynamicBatchALineAndADrawnTextureShowUnitOnesStripesOnOpenGLAndOpenGLES20)
{
    int batches = 0;
    ExpectTheShapesStripes(DrawQuads(&batches));
    EXPECT_EQ(1, batches) << "OpenGL";
    ExpectTextureStripes();
    if (!SwitchToGLES20())
        GTEST_SKIP() << "Mesa gave no OpenGL ES 2.0 context";
    ExpectTheShapesStripes(DrawQuads(&batches));
    EXPECT_EQ(1, batches) << "OpenGL ES 2.0";
    ExpectTextureStripes();
}

TEST_F(RemappedChannelsGL, ADynamicBatchALineAndADrawnTextureShowUnitOnesStripesOnOpenGLES11)
{
    if (!SwitchToGLES11())
        GTEST_SKIP() << "Mesa gave no OpenGL ES 1.1 context";
    int batches = 0;
    ExpectTheShapesStripes(DrawQuads(&batches));
    EXPECT_EQ(1, batches);
    ExpectTextureStripes();
}
}  // namespace RemappedChannelsGLTests
