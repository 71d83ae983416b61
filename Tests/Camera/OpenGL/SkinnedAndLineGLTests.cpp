// A skinned strip and a line on the desktop OpenGL device on Mesa (surfaceless EGL), in clip
// coordinates on a 64 x 64 frame: the strip's lower edge follows a bone left at the origin and its
// upper edge a bone moved by (dx, 0), so it draws the parallelogram those positions span; a line
// of known width draws the rectangle its two points and half-width give. Each must show its colour
// on exactly the pixels whose centres the shape covers and the clear colour elsewhere (pixels
// within a pixel of an edge are not judged).
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Filters/LineRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/OpenGL/FlatColourGLTest.h"

namespace SkinnedAndLineGLTests
{

namespace
{
const int kFrame = 64;
const unsigned char kShapeColour[4] = { 255, 0, 0, 255 };
const unsigned char kClearColour[4] = { 0, 0, 255, 255 };

class SkinnedAndLineGL : public FlatColourGLTest
{
protected:
    SkinnedAndLineGL() : FlatColourGLTest(kFrame) {}

    // Clears, draws one renderer with the red material's pass and reads the frame back.
    std::vector<unsigned char> Draw(Renderer& renderer)
    {
        const float clear[4] = { 0, 0, 1, 1 };
        gl.Device().Clear(kGfxClearAll, clear, 1.0f, 0);
        const ShaderChannelBindings* bindings = red->SetPass(0, red->GetShader()->GetActiveSubShaderIndex());
        EXPECT_NE(nullptr, bindings);
        if (bindings != nullptr)
            renderer.Render(0, *bindings);
        return ReadFrame();
    }

    // The frame against the shape: the count of judged pixels inside it, -1 at the first wrong one.
    int CompareWithShape(const std::vector<unsigned char>& frame, const std::vector<Vector2f>& shape)
    {
        const float pixel = 2.0f / float(kFrame);
        int covered = 0;
        for (int py = 0; py < kFrame; ++py)
            for (int px = 0; px < kFrame; ++px)
            {
                const float cx = (float(px) + 0.5f) * pixel - 1.0f;
                const float cy = (float(py) + 0.5f) * pixel - 1.0f;
                const int where = ClassifyAgainstConvex(shape, cx, cy, pixel);
                if (where < 0)
                    continue;
                const unsigned char* expected = where > 0 ? kShapeColour : kClearColour;
                const unsigned char* got = &frame[(size_t(py) * kFrame + size_t(px)) * 4];
                for (int i = 0; i < 4; ++i)
                    if (got[i] != expected[i])
                    {
                        ADD_FAILURE() << "pixel (" << px << ", " << py << ") channel " << i << " is " << int(got[i])
                                      << ", expected " << int(expected[i]);
                        return -1;
                    }
                covered += where;
            }
        return covered;
    }

    Material* red = nullptr;
};
}  // namespace

TEST_F(SkinnedAndLineGL, TwoBoneStripDrawsTheParallelogramItsBonesSpan)
{
    red = MakeMaterial("(1, 0, 0, 1)");
    ASSERT_NE(nullptr, red);
    // Vertices 0 and 1 (y = -0.6) follow bone 0, vertices 2 and 3 (y = 0.4) bone 1; identity bind poses.
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    objects.push_back(mesh);
    const Vector3f positions[4] = { Vector3f(-0.5f, -0.6f, 0), Vector3f(0.5f, -0.6f, 0), Vector3f(-0.5f, 0.4f, 0),
                                    Vector3f(0.5f, 0.4f, 0) };
    const Vector3f normals[4] = { Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1) };
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    const UInt32 quad[6] = { 0, 1, 3, 0, 3, 2 };
    mesh->SetIndices(quad, 6, 0, kTopologyTriangles);
    BoneInfluence weights[4];
    for (int v = 0; v < 4; ++v)
    {
        weights[v].weight[0] = 1.0f;
        weights[v].boneIndex[0] = v < 2 ? 0 : 1;
    }
    ASSERT_TRUE(mesh->SetBoneWeights(weights, 4));
    const Matrix4x4f poses[2];
    mesh->SetBindposes(poses, 2);

    for (const float dx : { 0.0f, 0.3f, -0.25f })
    {
        SCOPED_TRACE(dx);
        // A renderer of its own per case: one already drawn keeps its skin until the frame's pass.
        Transform* lower = MakeObject("Lower")->QueryComponent<Transform>();
        Transform* upper = MakeObject("Upper")->QueryComponent<Transform>();
        upper->SetPosition(Vector3f(dx, 0, 0));
        SkinnedMeshRenderer* skin = NewTestObject<SkinnedMeshRenderer>();
        MakeObject("Skin")->AddComponentInternal(skin);
        skin->SetMesh(PPtr<Mesh>(mesh));
        const int bones[2] = { lower->GetInstanceID(), upper->GetInstanceID() };
        skin->SetBones(bones, 2);
        skin->SetQuality(4);
        const std::vector<Vector2f> shape = { Vector2f(-0.5f, -0.6f), Vector2f(0.5f, -0.6f), Vector2f(0.5f + dx, 0.4f),
                                              Vector2f(-0.5f + dx, 0.4f) };
        // The strip covers 16 of 32 columns over 16 rows: about 256 pixels, less the unjudged edges.
        EXPECT_GT(CompareWithShape(Draw(*skin), shape), 150);
    }
}

TEST_F(SkinnedAndLineGL, LineOfKnownWidthDrawsTheRectangleAroundItsPoints)
{
    red = MakeMaterial("(1, 0, 0, 1)");
    ASSERT_NE(nullptr, red);
    LineRenderer* line = NewTestObject<LineRenderer>();
    MakeObject("Line")->AddComponentInternal(line);
    line->SetUseWorldSpace(true);
    line->SetVertexCount(2);
    // In front of the camera (its forward is -z): the width lies across the line and the view ray.
    line->SetPosition(0, Vector3f(-0.6f, 0.2f, -0.5f));
    line->SetPosition(1, Vector3f(0.6f, 0.2f, -0.5f));
    struct Case
    {
        float width;
        int leastCovered;
    };
    for (const Case& c : { Case{ 0.25f, 100 }, Case{ 0.5f, 250 } })
    {
        SCOPED_TRACE(c.width);
        line->SetWidth(c.width, c.width);
        const float h = c.width * 0.5f;
        const std::vector<Vector2f> shape = { Vector2f(-0.6f, 0.2f - h), Vector2f(0.6f, 0.2f - h), Vector2f(0.6f, 0.2f + h),
                                              Vector2f(-0.6f, 0.2f + h) };
        EXPECT_GT(CompareWithShape(Draw(*line), shape), c.leastCovered);
    }
}
// The line's u runs from 0 at its first point to 1 at its last: through a pass that feeds its
// texture coordinate to unit 1 it shows unit 1's stripes, red then green.
TEST_F(SkinnedAndLineGL, LineDrawnWithAPassThatRemapsItsTextureCoordinateToUnitOne)
{
    Material* remapped = MakeRemappedStripesMaterial();
    ASSERT_NE(nullptr, remapped);
    Shader* shader = remapped->GetShader();
    LineRenderer* line = NewTestObject<LineRenderer>();
    MakeObject("Line")->AddComponentInternal(line);
    line->SetUseWorldSpace(true);
    line->SetVertexCount(2);
    line->SetPosition(0, Vector3f(-0.8f, 0.0f, -0.5f));
    line->SetPosition(1, Vector3f(0.8f, 0.0f, -0.5f));
    line->SetWidth(0.5f, 0.5f);
    const float clear[4] = { 0, 0, 0, 1 };
    gl.Device().Clear(kGfxClearAll, clear, 1.0f, 0);
    const ShaderChannelBindings* bindings = remapped->SetPass(0, shader->GetActiveSubShaderIndex());
    ASSERT_NE(nullptr, bindings);
    EXPECT_EQ(kShaderChannelTexCoord0, bindings->GetSourceChannel(ShaderChannelBindings::kSlotFirstStageTexCoord + 1));
    line->Render(0, *bindings);
    const std::vector<unsigned char> frame = ReadFrame();
    // Columns a quarter of the line's length from each end, on its middle row.
    const auto pixel = [&](int px) { return &frame[(size_t(kFrame / 2) * kFrame + size_t(px)) * 4]; };
    const unsigned char* left = pixel(kFrame / 2 - 13);
    const unsigned char* right = pixel(kFrame / 2 + 13);
    EXPECT_EQ(255, left[0]);
    EXPECT_EQ(0, left[1]);
    EXPECT_EQ(0, right[0]) << "the right half shows the texel of coordinate (0, 0)";
    EXPECT_EQ(255, right[1]);
}
}  // namespace SkinnedAndLineGLTests
