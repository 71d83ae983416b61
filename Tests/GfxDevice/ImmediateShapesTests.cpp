/*
 * Draws the immediate shapes and the full-screen clear quad on a recording device and checks the
 * calls that come out. Vertices are read back by parsing the recorded text, and errors are read
 * from a captured log. The clear quad also relies on installed material services, which the tests
 * replace with lambdas that report through static variables. The fixture resets those statics
 * before a test and removes the handler and services after it.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/ImmediateShapes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace ImmediateShapesTests
{

namespace
{
std::vector<std::string>* s_Log = nullptr;
int s_PassCount = 0;
std::vector<int> s_AppliedPasses;

// GoogleTest builds a new fixture for every test, so the device, its recorded calls and its
// statistics start fresh. The statics above do not, which is why SetUp resets them.
class ImmediateShapesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Log = &log;
        s_PassCount = 0;
        s_AppliedPasses.clear();
        SetLogEntryHandler([](const char* message, const char*, int) { s_Log->push_back(message); }, false);
        // Statistics are switched on because the tests read triangle and draw counts from them.
        device.GetFrameStats().active = true;
    }
    void TearDown() override
    {
        SetLogEntryHandler(nullptr, false);
        s_Log = nullptr;
        // Installs an empty set of services, so no later test can reach the lambdas of this one.
        SetClearMaterialServices(ClearMaterialServices());
    }
    std::vector<std::vector<float>> Vertices() const
    {
        std::vector<std::vector<float>> out;
        for (const std::string& line : device.CallsNamed("ImmediateVertex"))
        {
            float x, y, z;
            // All three numbers must parse; otherwise the coordinates pushed below would be
            // uninitialised.
            EXPECT_EQ(std::sscanf(line.c_str(), "ImmediateVertex(%f, %f, %f)", &x, &y, &z), 3);
            out.push_back({ x, y, z });
        }
        return out;
    }
    RecordingGfxDevice device;
    // Declared after the device, so it is destroyed first and the device is still alive while the
    // scope ends.
    ScopedGfxDevice scope{ &device };
    std::vector<std::string> log;
};

// The size is the distance from the centre to a face, so size 0.5 around (1, 2, 3) gives x values
// of 0.5 and 1.5. Six faces of four vertices make 24, and each quad counts as two triangles,
// giving 12.
TEST_F(ImmediateShapesTest, CubeSendsSixQuadFacesAtTheCorners)
{
    DrawImmediateShape(1, 2, 3, 0.5f, 0);
    EXPECT_EQ(device.CallsNamed("ImmediateBegin"), std::vector<std::string>{ "ImmediateBegin(2)" });
    const auto v = Vertices();
    ASSERT_EQ(v.size(), 24u);
    EXPECT_EQ(v[0], (std::vector<float>{ 1.5f, 1.5f, 2.5f }));
    for (const auto& p : v)
    {
        EXPECT_EQ(std::fabs(p[0] - 1), 0.5f);
        EXPECT_EQ(std::fabs(p[1] - 2), 0.5f);
        EXPECT_EQ(std::fabs(p[2] - 3), 0.5f);
    }
    EXPECT_EQ(device.GetFrameStats().tris, 12);
}

// A dodecahedron has twelve pentagons, each split into three triangles, so 36 triangles and 108
// vertices. Every vertex must lie at size * 1.258408 from the centre, about 2.517 for size 2.
TEST_F(ImmediateShapesTest, SphereIsADodecahedronOfThirtySixTriangles)
{
    const float cx = 1, cy = -2, cz = 0.5f, size = 2;
    DrawImmediateShape(cx, cy, cz, size, 1);
    EXPECT_EQ(device.CallsNamed("ImmediateBegin"), std::vector<std::string>{ "ImmediateBegin(0)" });
    const auto v = Vertices();
    ASSERT_EQ(v.size(), 108u);
    const double r = size * 1.258408;
    bool foundTop = false, foundLower = false;
    for (const auto& p : v)
    {
        const double dx = p[0] - cx, dy = p[1] - cy, dz = p[2] - cz;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), r, 2e-3 * r);
        // Compares directions after dividing by the radius, which pins the solid's orientation;
        // the distance check alone would accept any rotation.
        foundTop |= std::fabs(dx / r - 0.607) < 2e-3 && std::fabs(dy / r) < 2e-3 && std::fabs(dz / r - 0.795) < 2e-3;
        foundLower |= std::fabs(dx / r - 0.795) < 2e-3 && std::fabs(dy / r - 0.577) < 2e-3 && std::fabs(dz / r + 0.188) < 2e-3;
    }
    EXPECT_TRUE(foundTop);
    EXPECT_TRUE(foundLower);
    // Every corner appears: 20 distinct points.
    std::vector<std::vector<float>> distinct;
    // Points closer than 0.001 in summed distance count as one, which absorbs the rounding of the
    // recorded text.
    for (const auto& p : v)
    {
        bool seen = false;
        for (const auto& q : distinct)
            seen |= std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]) + std::fabs(p[2] - q[2]) < 1e-3f;
        if (!seen)
            distinct.push_back(p);
    }
    EXPECT_EQ(distinct.size(), 20u);
}

TEST_F(ImmediateShapesTest, UnknownShapeIsLoggedAndDrawsNothing)
{
    DrawImmediateShape(0, 0, 0, 1, 2);
    EXPECT_EQ(log, std::vector<std::string>{ "Unknown ImmediateShape" });
    EXPECT_TRUE(device.CallsNamed("ImmediateBegin").empty());
}

// The clear is tried with no services, then with three passes, and both must leave the device
// untouched. With four passes, clearing everything applies pass 3 and draws one quad.
TEST_F(ImmediateShapesTest, ClearWithQuadNeedsAFourPassClearMaterial)
{
    const float color[4] = { 0.25f, 0.5f, 0.75f, 1 };
    ClearWithQuad(kGfxClearAll, color, 1.0f);
    ClearMaterialServices services;
    services.getPassCount = [] { return s_PassCount; };
    services.applyPass = [](int pass) { s_AppliedPasses.push_back(pass); };
    SetClearMaterialServices(services);
    s_PassCount = 3;
    ClearWithQuad(kGfxClearAll, color, 1.0f);
    EXPECT_TRUE(device.calls.empty());
    EXPECT_TRUE(s_AppliedPasses.empty());

    s_PassCount = 4;
    // Wireframe is on beforehand so that the quad has something to switch off and restore.
    device.SetWireframe(true);
    Matrix4x4f view, world, projection;
    // The three matrices differ from one another, so restoring one into the wrong slot would fail
    // the comparison at the end.
    view.SetTranslate(Vector3f(1, 0, 0));
    world.SetTranslate(Vector3f(0, 2, 0));
    projection.SetPerspective(60, 1, 0.1f, 10);
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
    device.SetProjectionMatrix(projection.GetPtr());
    // Discards the setup calls; otherwise the wireframe and projection counts below would include
    // them.
    device.ClearCalls();
    ClearWithQuad(kGfxClearAll, color, 1.0f);
    EXPECT_EQ(s_AppliedPasses, std::vector<int>{ 3 });
    EXPECT_EQ(device.CallsNamed("ImmediateColor"), std::vector<std::string>{ "ImmediateColor(0.25, 0.5, 0.75, 1)" });
    EXPECT_EQ(Vertices(), (std::vector<std::vector<float>>{ { 0, 0, -100 }, { 0, 1, -100 }, { 1, 1, -100 }, { 1, 0, -100 } }));
    const auto wire = device.CallsNamed("SetWireframe");
    EXPECT_EQ(wire, (std::vector<std::string>{ "SetWireframe(false)", "SetWireframe(true)" }));
    // The quad was drawn under the orthographic projection of the 0..1 square (x scale 2, far 100).
    const auto projections = device.CallsNamed("SetProjectionMatrix");
    ASSERT_EQ(projections.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(projections[0].rfind("SetProjectionMatrix([2 0 0 0 0 2 0 0", 0), 0u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(device.GetViewMatrix()[i], view.GetPtr()[i]);
        EXPECT_EQ(device.GetWorldMatrix()[i], world.GetPtr()[i]);
        EXPECT_EQ(device.GetProjectionMatrix()[i], projection.GetPtr()[i]);
    }
    // One draw for the whole test, so the two refused clears added nothing to the statistics.
    EXPECT_EQ(device.GetFrameStats().calls, 1);
}
}
}  // namespace ImmediateShapesTests
