// The immediate-mode contract every device keeps, observed through its statistics and the
// log. A backend's test file defines an ImmediateDeviceMaker, includes this file once and
// instantiates INSTANTIATE_TEST_SUITE_P(Name, ImmediateModeContract, testing::Values(maker)).
// A maker that gives no device (no driver on this machine) skips the tests.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

struct ImmediateDeviceMaker
{
    GfxDevice* (*make)();
    void (*destroy)(GfxDevice* device);
};

class ImmediateModeContract : public testing::TestWithParam<ImmediateDeviceMaker>
{
protected:
    void SetUp() override
    {
        device = GetParam().make();
        if (device == nullptr)
            GTEST_SKIP() << "no device of this kind can be made here";
        scope = new ScopedGfxDevice(device);
        device->GetFrameStats().active = true;
        ms_Log = &log;
        SetLogEntryHandler([](const char* message, const char*, int) { ms_Log->push_back(message); }, false);
    }
    void TearDown() override
    {
        if (device == nullptr)
            return;
        SetLogEntryHandler(nullptr, false);
        ms_Log = nullptr;
        delete scope;
        GetParam().destroy(device);
    }
    const GfxFrameStatistics& Stats() const { return device->GetFrameStats(); }

    GfxDevice* device = nullptr;
    ScopedGfxDevice* scope = nullptr;
    std::vector<std::string> log;
    static std::vector<std::string>* ms_Log;
};
std::vector<std::string>* ImmediateModeContract::ms_Log = nullptr;

TEST_P(ImmediateModeContract, AnEmptyBatchDrawsNothing)
{
    device->ImmediateBegin(kPrimitiveTriangles);
    device->ImmediateEnd();
    EXPECT_EQ(Stats().calls, 0);
    EXPECT_EQ(Stats().tris, 0);
    EXPECT_EQ(Stats().verts, 0);
}

TEST_P(ImmediateModeContract, PrimitivesCountByType)
{
    struct Case { GfxPrimitiveType type; int vertices; int primitives; };
    const Case cases[] = { { kPrimitiveQuads, 6, 2 }, { kPrimitiveTriangles, 7, 2 },
                           { kPrimitiveTriangleStripDeprecated, 5, 3 }, { kPrimitiveLines, 5, 2 } };
    int calls = 0, tris = 0, verts = 0;
    for (const Case& c : cases)
    {
        device->ImmediateBegin(c.type);
        device->ImmediateColor(1, 0, 0, 1);
        for (int v = 0; v < c.vertices; ++v)
            device->ImmediateVertex(float(v), 0, 0);
        device->ImmediateEnd();
        calls += 1;
        tris += c.primitives;
        verts += c.vertices;
        EXPECT_EQ(Stats().calls, calls);
        EXPECT_EQ(Stats().tris, tris) << "type " << int(c.type);
        EXPECT_EQ(Stats().trisSent, tris);
        EXPECT_EQ(Stats().verts, verts);
    }
    // The batch is emptied: ending again draws nothing more.
    device->ImmediateEnd();
    EXPECT_EQ(Stats().calls, calls);
}

TEST_P(ImmediateModeContract, BeginDiscardsAnUndrawnBatch)
{
    device->ImmediateBegin(kPrimitiveTriangles);
    device->ImmediateVertex(0, 0, 0);
    device->ImmediateBegin(kPrimitiveTriangles);
    for (int v = 0; v < 3; ++v)
        device->ImmediateVertex(0, 0, 0);
    device->ImmediateEnd();
    EXPECT_EQ(Stats().verts, 3);
}

TEST_P(ImmediateModeContract, TexCoordUnitsOutsideZeroToSevenAreLoggedAndIgnored)
{
    device->ImmediateBegin(kPrimitiveTriangles);
    device->ImmediateTexCoord(7, 0, 0, 0);
    EXPECT_TRUE(log.empty());
    device->ImmediateTexCoord(8, 0, 0, 0);
    device->ImmediateTexCoord(-1, 0, 0, 0);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "Invalid unit for texcoord");
    device->ImmediateEnd();
}

TEST_P(ImmediateModeContract, StatisticsChangeOnlyWhileActive)
{
    device->GetFrameStats().active = false;
    device->ImmediateBegin(kPrimitiveTriangles);
    for (int v = 0; v < 3; ++v)
        device->ImmediateVertex(0, 0, 0);
    device->ImmediateEnd();
    EXPECT_EQ(Stats().calls, 0);
}
