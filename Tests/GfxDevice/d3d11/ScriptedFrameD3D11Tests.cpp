// The scripted frame with the quad mesh and the strip on the Direct3D 11 device over the
// recording layer: the draws the frame makes, with no misuse, and the same layer log and draws in
// the direct, same-thread and threaded client modes.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Tests/GfxDevice/d3d11/ScriptedFrameD3D11.h"

namespace
{
bool SameDraws(const std::vector<D3D11FrameDraw>& a, const std::vector<D3D11FrameDraw>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const D3D11DrawRecord& x = a[i].record;
        const D3D11DrawRecord& y = b[i].record;
        if (x.call != y.call || x.topology != y.topology || x.indices != y.indices || x.vertices != y.vertices ||
            x.streams.size() != y.streams.size())
            return false;
        for (size_t s = 0; s < x.streams.size(); ++s)
            if (x.streams[s].slot != y.streams[s].slot || x.streams[s].bytes != y.streams[s].bytes)
                return false;
    }
    return true;
}
}  // namespace

TEST(D3D11ScriptedFrame, DrawsTheSameInEveryClientMode)
{
    const D3D11FrameRecord direct = DrawD3D11FrameInMode(kGfxCreateDeviceDirect);
    EXPECT_EQ(std::vector<std::string>(), direct.errors);
    ASSERT_FALSE(direct.log.empty());
    // Mesh with colours, lit, fogged, chunk, batch, skinned, the immediate quad, program cell,
    // two pass uses, two blended, then the quad mesh (expanded through the shared buffer) and the
    // strip.
    ASSERT_EQ(14u, direct.draws.size());
    const D3D11DrawRecord& immediate = direct.draws[6].record;
    EXPECT_EQ(124u, immediate.streams.at(0).stride);
    const D3D11DrawRecord& quads = direct.draws[12].record;
    EXPECT_EQ(uint32_t(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST), quads.topology);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), quads.vertices);
    const D3D11DrawRecord& strip = direct.draws[13].record;
    EXPECT_EQ(uint32_t(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP), strip.topology);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 3, 2}), strip.vertices);
    for (UInt32 flags : {0u, UInt32(kGfxCreateDeviceThreaded)})
    {
        SCOPED_TRACE(flags == 0 ? "same-thread client" : "threaded client");
        const D3D11FrameRecord mode = DrawD3D11FrameInMode(flags);
        EXPECT_EQ(std::vector<std::string>(), mode.errors);
        EXPECT_EQ(direct.log.size(), mode.log.size());
        // The first line that differs, with the twelve before it.
        for (size_t i = 0; i < std::min(direct.log.size(), mode.log.size()); ++i)
            if (direct.log[i] != mode.log[i])
            {
                std::string context;
                for (size_t j = (i > 12 ? i - 12 : 0); j <= i; ++j)
                    context += direct.log[j] + " | " + mode.log[j] + "\n";
                ADD_FAILURE() << "the logs differ at line " << i << ":\n" << context;
                break;
            }
        EXPECT_TRUE(SameDraws(direct.draws, mode.draws));
    }
}
