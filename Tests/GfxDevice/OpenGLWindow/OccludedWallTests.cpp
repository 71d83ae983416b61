// Baked occlusion data in a player run, as the X server shows it: the built player (OpenGL on
// Mesa) runs a level whose scene settings carry the data the data-folder tool baked for a wall
// with a gap (the wallOcclusion filler, mode 2), seen by a 90-degree camera at (7, 1, 5) looking
// along +y. With occlusion culling the box behind the wall that the data knows (Object1) and the
// dynamic one behind it (Hidden, culled by the depth buffer) are not rendered, while the box seen
// through the gap (Object3) and the one just beyond the near plane (Near) are; without it they
// are. Both pictures (the script's capture with culling, the window without) are the same, and
// chosen pixels show the boxes the rays through their centres meet first. The script also records
// frames with the profiler into its binary log, each with a sample that says whether the camera
// culled; with the device on the main thread (whose statistics are those of the frame itself) the
// frames with culling have two draws fewer (Object1, Hidden) than those without.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"
#include "Tests/GfxDevice/OpenGLWindow/PngPicture.h"
#include "Tests/Profiler/FrameRecordReader.h"
#include "Tests/WinPlayer/Display/PlayerChild.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace OccludedWallTestsFile
{

namespace
{
const char kFrameLine[] = "Occlusion watch done";
const int kWidth = 640, kHeight = 480;

struct Probe
{
    int x, y;              // pixel, rows top-down
    int rgb[3];
    const char* what;      // what the ray through the pixel centre meets first
};
// Rays from (7, 1, 5): x = 7 + ndcX * 4/3 * (y - 1), z = 5 - ndcY * (y - 1).
const Probe kProbes[] = {
    {320, 240, {255, 255, 255}, "Near (y 1.07, just beyond the near plane)"},
    {468, 240, {255, 255, 0}, "Object3 through the gap (x 10.7 at y 7)"},
    {256, 100, {128, 128, 128}, "the wall (x 5.97, z 2.73)"},
    {100, 240, {255, 0, 0}, "Object0 (x 5.17 at y 3)"},
    {600, 60, {0, 0, 0}, "nothing (past the wall's end)"},
};

std::string CheckProbes(const std::vector<unsigned char>& rgb)
{
    std::ostringstream out;
    for (const Probe& p : kProbes)
    {
        const unsigned char* got = &rgb[(size_t(p.y) * kWidth + size_t(p.x)) * 3];
        bool near = true;
        for (int c = 0; c < 3; ++c)
            near &= std::abs(int(got[c]) - p.rgb[c]) <= 2;
        if (!near)
            out << "(" << p.x << ", " << p.y << ") shows " << int(got[0]) << " " << int(got[1]) << " " << int(got[2])
                << ", expected " << p.what << "\n";
    }
    return out.str();
}

std::string LineAfter(const std::string& log, const std::string& prefix)
{
    const size_t at = log.find(prefix);
    if (at == std::string::npos)
        return "(missing)";
    const size_t start = at + prefix.size();
    return log.substr(start, log.find('\n', start) - start);
}

// The draw-call word of the recorded frames whose script sample is marker.
std::vector<uint32_t> DrawCallsOfFramesWith(const std::vector<ReadFrameRecord>& frames, const char* marker)
{
    const size_t kDrawCallsWord = 5;
    std::vector<uint32_t> calls;
    for (const ReadFrameRecord& frame : frames)
        for (const ReadFrameRecord::Sample& sample : frame.samples)
            if (sample.name == marker)
            {
                calls.push_back(frame.rendering[kDrawCallsWord]);
                break;
            }
    return calls;
}

std::string Joined(const std::vector<uint32_t>& values)
{
    std::ostringstream out;
    for (uint32_t v : values)
        out << v << " ";
    return out.str();
}
}  // namespace

TEST(OccludedWall, CullingLeavesOutWhatTheWallHidesAndThePictureStaysTheSame)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    std::vector<unsigned char> window;
    const GameWindowRun run = RunGameAndGrab(VORNA_OCCLUDED_WALL_DESCRIPTION, kFrameLine,
                                             [&](const std::vector<unsigned char>& rgb) {
                                                 window = rgb;
                                                 return CheckProbes(rgb);
                                             },
                                             "occluded.png");
    ASSERT_TRUE(run.sawLine) << "the level never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ("", run.mismatch);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Exception")) << run.log;
    EXPECT_EQ("Front,Near,Object0,Object3,Wall", LineAfter(run.log, "Visible with occlusion culling: "));
    EXPECT_EQ("Front,Hidden,Near,Object0,Object1,Object3,Wall", LineAfter(run.log, "Visible without occlusion culling: "));

    std::vector<unsigned char> occluded;
    ASSERT_EQ("", DecodeWindowPicture(run.keptFile, occluded)) << "occluded.png";
    EXPECT_EQ("", CheckProbes(occluded));
    ASSERT_EQ(occluded.size(), window.size());
    size_t differing = 0;
    for (size_t i = 0; i < occluded.size(); ++i)
        differing += std::abs(int(occluded[i]) - int(window[i])) > 2;
    EXPECT_EQ(0u, differing) << "channels that differ between the pictures with and without culling";
}

TEST(OccludedWall, ProfiledFramesWithCullingHaveTwoDrawsFewer)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    // The same game with the device on the main thread: a threaded device's statistics reach the
    // main thread one or more frames late.
    std::string description = ReadWholeFile(VORNA_OCCLUDED_WALL_DESCRIPTION);
    const std::string settings = "object 1 PlayerSettings\n";
    const size_t at = description.find(settings);
    ASSERT_NE(std::string::npos, at);
    description.insert(at + settings.size(), "set m_MTRendering false\n");
    TempFolder folder;
    const std::string path = std::string(folder.Sub("OccludedWallMainThread.desc").c_str());
    std::ofstream(path) << description;
    const GameWindowRun run = RunGameAndGrab(path.c_str(), kFrameLine, &CheckProbes, nullptr, nullptr,
                                             { "profiler.txt", "profiler.txt.data" });
    ASSERT_TRUE(run.sawLine) << "the level never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ("", run.mismatch);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_NE(std::string::npos, run.log.find("threaded=0")) << run.log;
    EXPECT_EQ("Front,Near,Object0,Object3,Wall", LineAfter(run.log, "Visible with occlusion culling: "));
    EXPECT_EQ("Front,Hidden,Near,Object0,Object1,Object3,Wall", LineAfter(run.log, "Visible without occlusion culling: "));

    // Recorded from frame 2 to 9 (before the line the run waits for); the last two recorded
    // frames are never written.
    ASSERT_EQ(2u, run.otherKeptFiles.size());
    std::vector<ReadFrameRecord> frames;
    ASSERT_EQ("", ReadDataLog(run.otherKeptFiles[1], frames));
    EXPECT_EQ(6u, frames.size());
    EXPECT_EQ(frames.size(), size_t(std::count(run.otherKeptFiles[0].begin(), run.otherKeptFiles[0].end(), '\n')))
        << run.otherKeptFiles[0];
    const std::vector<uint32_t> culled = DrawCallsOfFramesWith(frames, "OcclusionWatch.CullingOn");
    const std::vector<uint32_t> unculled = DrawCallsOfFramesWith(frames, "OcclusionWatch.CullingOff");
    EXPECT_EQ(4u, culled.size()) << "frames 2 to 5";
    EXPECT_EQ(2u, unculled.size()) << "frames 6 and 7";
    ASSERT_FALSE(culled.empty());
    ASSERT_FALSE(unculled.empty());
    const std::string counts = Joined(culled) + "| " + Joined(unculled);
    // Every frame draws the same but for the two renderers that culling leaves out.
    EXPECT_LT(0u, culled[0]) << counts;
    for (uint32_t c : culled)
        EXPECT_EQ(culled[0], c) << counts;
    for (uint32_t c : unculled)
        EXPECT_EQ(culled[0] + 2, c) << counts;
}

}  // namespace OccludedWallTestsFile
