// The scripted frame (state objects, matrices, a light, fog, meshes, a dynamic chunk and batch,
// skinning, immediate quads, a GLSL program and a recorded pass called twice) on OpenGL through
// Mesa: the device alone, the same-thread client and the threaded client give the same pixels,
// and the direct picture shows every object in its cell.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Tests/GfxDevice/Support/ScriptedFrame.h"
#include "Tests/GfxDevice/opengl/GLDeviceInMode.h"
#include "Tests/GfxDevice/Support/NaturalChannelBindings.h"

namespace ScriptedFrameGLTests
{

namespace
{
const int kSize = 32;
const int kCellPixels = kSize / 4;
const char kTintProgram[] =
    "!!GLSL"
    "#ifdef VERTEX\nvoid main() { gl_Position = ftransform(); }\n#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _ScriptedTint;\nvoid main() { gl_FragColor = _ScriptedTint; }\n#endif\n";

// The frame's pixels in the mode; empty with *skipped set when Mesa gave no context.
std::vector<unsigned char> DrawInMode(GLDeviceMode mode, bool* skipped)
{
    GLDeviceInMode gl(mode, kSize);
    if (!gl.IsValid())
    {
        *skipped = true;
        return {};
    }
    GpuProgramCreationOutput output;
    Prismel::ProgramVariant* variant = VORNA_NEW(Prismel::ProgramVariant, kMemShader)(kTintProgram, output);
    EXPECT_NE(variant->GetGpuProgram(), nullptr) << GLDeviceModeName(mode);
    ScriptedFrameResources resources;
    resources.Create(gl.Device(), variant);
    DrawScriptedFrame(gl.Device(), resources);
    std::vector<unsigned char> pixels = gl.ReadWindow();
    resources.Release(gl.Device());
    variant->ReleaseGpuProgram();
    VORNA_DELETE(variant, kMemShader);
    return pixels;
}

const unsigned char* CellCentre(const std::vector<unsigned char>& pixels, int column, int row)
{
    const int x = column * kCellPixels + kCellPixels / 2, y = row * kCellPixels + kCellPixels / 2;
    return &pixels[(size_t(y) * kSize + size_t(x)) * 4];
}

// Empty when equal, else the first differing pixels.
std::string Differences(const std::vector<unsigned char>& expected, const std::vector<unsigned char>& seen)
{
    if (expected.size() != seen.size())
        return "the pictures differ in size";
    std::ostringstream out;
    int wrong = 0;
    for (size_t i = 0; i < expected.size(); i += 4)
    {
        bool same = true;
        for (int c = 0; c < 4; ++c)
            same &= expected[i + size_t(c)] == seen[i + size_t(c)];
        if (!same && ++wrong <= 5)
            out << "(" << (i / 4) % kSize << ", " << (i / 4) / kSize << ") shows " << int(seen[i]) << " "
                << int(seen[i + 1]) << " " << int(seen[i + 2]) << " " << int(seen[i + 3]) << ", directly "
                << int(expected[i]) << " " << int(expected[i + 1]) << " " << int(expected[i + 2]) << " "
                << int(expected[i + 3]) << "\n";
    }
    if (wrong > 5)
        out << "... " << wrong << " pixels in all\n";
    return out.str();
}
}

TEST(ScriptedFrameGL, DirectSameThreadAndThreadedDevicesGiveTheSamePixels)
{
    bool skipped = false;
    const std::vector<unsigned char> direct = DrawInMode(kGLDeviceDirect, &skipped);
    if (skipped)
        GTEST_SKIP() << "no OpenGL context from Mesa's EGL";
    ASSERT_EQ(direct.size(), size_t(kSize) * kSize * 4);

    // Every object shows in its cell; those whose colour follows from the calls show it.
    for (const ScriptedFrameCell& cell : ScriptedFrameDrawnCells())
    {
        const unsigned char* pixel = CellCentre(direct, cell.column, cell.row);
        int distance = 0;
        for (int c = 0; c < 3; ++c)
            distance = std::max(distance, std::abs(int(pixel[c]) - int(std::lround(kScriptedClearColor[c] * 255))));
        EXPECT_GT(distance, 16) << cell.what << " not drawn";
    }
    for (const ScriptedFrameCell& cell : ScriptedFrameKnownCells())
    {
        const unsigned char* pixel = CellCentre(direct, cell.column, cell.row);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(int(pixel[c]), std::lround(cell.rgb[c] * 255.0f), 2) << cell.what << ", channel " << c;
    }

    for (GLDeviceMode mode : { kGLDeviceSameThread, kGLDeviceThreaded })
    {
        skipped = false;
        const std::vector<unsigned char> seen = DrawInMode(mode, &skipped);
        ASSERT_FALSE(skipped) << GLDeviceModeName(mode);
        EXPECT_EQ(Differences(direct, seen), "") << GLDeviceModeName(mode);
    }
}

// A chunk of the dynamic buffer drawn while a list is recorded draws nothing then, and draws at
// every call of the list, after the world matrix recorded ahead of it.
class RecordedChunkGL : public testing::TestWithParam<GLDeviceMode>
{
};

TEST_P(RecordedChunkGL, ARecordedChunkDrawsAtEachCallInItsRecordedPlace)
{
    GLDeviceInMode gl(GetParam(), kSize);
    if (!gl.IsValid())
        GTEST_SKIP() << "no OpenGL context from Mesa's EGL";
    GfxDevice& device = gl.Device();
    const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    device.SetProjectionMatrix(identity);
    device.SetViewMatrix(identity);
    device.Clear(kGfxClearAll, kScriptedClearColor, 1.0f, 0);

    ASSERT_TRUE(device.BeginRecording(0));
    float cell[16];
    ScriptedCellMatrix(2, 1, 0.0f, cell);
    device.SetWorldMatrix(cell);
    DynamicVBO& dynamic = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk((1u << kShaderChannelVertex) | (1u << kShaderChannelColor), 4, 0, kDrawQuads,
                                 &vertices, &indices));
    struct Vertex
    {
        float x, y, z;
        UInt8 rgba[4];
    };
    const float corners[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    for (int i = 0; i < 4; ++i)
        static_cast<Vertex*>(vertices)[i] = Vertex{ corners[i][0], corners[i][1], 0, { 255, 0, 255, 255 } };
    dynamic.ReleaseChunk(4, 0);
    dynamic.DrawChunk(NaturalChannelBindings((1u << kShaderChannelVertex) | (1u << kShaderChannelColor)));
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(device.EndRecording(&list));
    ASSERT_NE(list, nullptr);
    std::vector<unsigned char> pixels = gl.ReadWindow();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(int(CellCentre(pixels, 2, 1)[1]), std::lround(kScriptedClearColor[1] * 255)) << "drawn while recorded";

    for (int call = 0; call < 2; ++call)
    {
        device.SetWorldMatrix(identity);
        device.Clear(kGfxClearAll, kScriptedClearColor, 1.0f, 0);
        list->Call();
        pixels = gl.ReadWindow();
        ASSERT_FALSE(pixels.empty());
        const unsigned char* inside = CellCentre(pixels, 2, 1);
        EXPECT_EQ(int(inside[0]), 255) << "call " << call;
        EXPECT_EQ(int(inside[1]), 0) << "call " << call;
        EXPECT_EQ(int(inside[2]), 255) << "call " << call;
        // Only the recorded cell: the chunk did not draw at the identity matrix set before the call.
        EXPECT_EQ(int(CellCentre(pixels, 0, 0)[1]), std::lround(kScriptedClearColor[1] * 255)) << "call " << call;
    }
    list->Release();
}

INSTANTIATE_TEST_SUITE_P(ClientModes, RecordedChunkGL, testing::Values(kGLDeviceSameThread, kGLDeviceThreaded),
                         [](const testing::TestParamInfo<GLDeviceMode>& info) {
                             return std::string(GLDeviceModeName(info.param));
                         });
}  // namespace ScriptedFrameGLTests
