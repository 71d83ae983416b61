// The sample game's first rendered frame, as the X server shows it: the built player (OpenGL on
// Mesa in an SDL window) runs the sample until its script logs its fifth frame; the whole 640 x 480
// window is then read with XGetImage and must match the picture worked out apart from the engine
// (the directional light's N.L on each face, the floor with the cube's shadow; every judged pixel
// within 2 per channel), with the device on the main thread or its own, and with the OpenGL ES 2.0
// device forced (the diffuse shader's GLSL ES passes, its shadow collected in screen space too).
// Over it the camera's GUI layer draws the GUIText "Hello" from the window's centre down and to the
// right: its box is left out of the cube's comparison and must match FreeType's own render of the
// same glyphs blended over the cube's picture (within 8 per channel, placed within one pixel); the
// text mesh of the same word in the upper-left corner must ink its box white.
// The top-right quarter is the terrain inset, judged against its own worked-out picture: the
// sample's terrain seen from above at 60 degrees, drawn by the built-in Terrain component, with
// its grass and a tree.
// The window is closed as a window manager would, and the player exits with 0.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Threads/Thread.h"
#include "Tests/Camera/SampleCubeReference.h"
#include "Tests/Camera/SampleTerrainInsetReference.h"
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"
#include "Tests/GfxDevice/OpenGLWindow/PlayerProcess.h"
#include "Tests/GfxDevice/OpenGLWindow/SampleFrame.h"
#include "Tests/GfxDevice/OpenGLWindow/XScreenshot.h"
#include "Tests/Profiler/FrameRecordReader.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

extern char** environ;

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace SampleFirstFrameTestsFile
{

namespace
{
const char kFrameLine[] = "Sample frame 5";

struct FirstFrame
{
    std::string log;
    std::string mismatch;  // empty when the grab matched
    bool sawLine = false, grabbed = false, closed = false, exitedZero = false, ended = false;
    int width = 0, height = 0;
    SampleTerrainInset::Judgement inset;  // of the last grab
};

// Runs the player (with the extra option, or none), waits (bounded: 90 s, a loaded machine starts
// the runtime and Mesa slowly) for the frame line, grabs the window until it matches the picture
// (with the cube's shadow, or without it where the device draws the vertex-lit path) (the server
// may still show an older swap for a moment) within the tolerance, closes it and waits for the
// player to end.
FirstFrame RunSampleAndGrab(const char* option, bool shadows = true, int tolerance = 2, bool treeShown = true)
{
    FirstFrame result;
    TempFolder temp;
    const std::string log = std::string(temp.Path().c_str()) + "/player.log";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("XDG_DATA_HOME", temp.Path().c_str(), 1);
    std::vector<std::string> arguments = {"-no-dialogs", "-logfile", log};
    if (option != nullptr)
        arguments.push_back(option);
    const pid_t pid = StartPlayer(arguments);
    if (pid == 0)
        return result;
    for (int attempt = 0; attempt < 1800 && !result.sawLine; ++attempt)
    {
        result.sawLine = ReadTextFile(log).find(kFrameLine) != std::string::npos;
        if (!result.sawLine)
            Thread::Sleep(0.05);
    }
    if (result.sawLine)
    {
        SampleCube::Expected expected = SampleCube::Compute(640, 480, shadows, true);
        SampleTerrainInset::Unjudge(expected);
        std::vector<unsigned char> rgb;
        result.mismatch = "no window to grab";
        for (int attempt = 0; attempt < 40 && !result.mismatch.empty(); ++attempt)
        {
            if (GrabXWindowOfProcess(int(pid), &result.width, &result.height, rgb))
            {
                result.grabbed = true;
                result.mismatch = CompareWithInset(expected, rgb, tolerance, &result.inset, treeShown);
            }
            if (!result.mismatch.empty())
                Thread::Sleep(0.1);
        }
    }
    for (int attempt = 0; attempt < 200 && !result.closed; ++attempt)
    {
        result.closed = CloseXWindowOfProcess(int(pid));
        if (!result.closed)
            Thread::Sleep(0.05);
    }
    result.exitedZero = WaitForPlayerExitZero(pid, 30.0, &result.ended);
    result.log = ReadTextFile(log);
    unsetenv("XDG_DATA_HOME");
    return result;
}

void ExpectTheCube(const FirstFrame& frame)
{
    ASSERT_TRUE(frame.sawLine) << "the sample never logged \"" << kFrameLine << "\"; its log:\n" << frame.log;
    ASSERT_TRUE(frame.grabbed) << frame.log;
    EXPECT_EQ(640, frame.width);
    EXPECT_EQ(480, frame.height);
    EXPECT_EQ("", frame.mismatch);
    // The inset shows the terrain: nearly all its inner pixels are judged terrain pixels.
    EXPECT_GT(frame.inset.judged, 130 * 90) << frame.inset.wrong;
    EXPECT_TRUE(frame.closed);
    EXPECT_TRUE(frame.ended) << "the player did not end after its window closed";
    EXPECT_TRUE(frame.exitedZero) << frame.log;
    EXPECT_EQ(std::string::npos, frame.log.find("Exception")) << frame.log;
}
}  // namespace

TEST(SampleFirstFrame, ReferenceSeesThreeFacesOfTheCube)
{
    const SampleCube::Expected expected = SampleCube::Compute(640, 480);
    // Classes 0-5 are the cube's faces (the floor's classes follow them).
    int faces[6] = {};
    for (size_t i = 0; i < expected.face.size(); ++i)
        if (expected.judged[i] && expected.face[i] >= 0 && expected.face[i] < 6)
            ++faces[expected.face[i]];
    // +x, +y and -z face the camera; the others never show.
    EXPECT_GT(faces[0], 5000);
    EXPECT_GT(faces[2], 5000);
    EXPECT_GT(faces[5], 5000);
    EXPECT_EQ(0, faces[1] + faces[3] + faces[4]);
    EXPECT_GT(SampleCube::CountCubePixels(expected), 30000);

    // Each visible face takes its own N.L of the light: the three shades differ, the brightest face
    // is the one most turned to the light (+y), and every face is brighter than the ambient alone.
    int green[6] = {-1, -1, -1, -1, -1, -1};
    for (size_t i = 0; i < expected.face.size(); ++i)
        if (expected.judged[i] && expected.face[i] >= 0 && expected.face[i] < 6)
            green[expected.face[i]] = expected.rgb[i * 3 + 1];
    const int ambientOnly = SampleCube::ToByte(SampleCube::kAlbedo[1] * SampleCube::kAmbient[1]);
    for (int face : {0, 2, 5})
        EXPECT_GT(green[face], ambientOnly + 5) << "face " << face;
    EXPECT_GT(green[2], green[0] + 10);
    EXPECT_GT(green[0], green[5] + 10);

    // The floor shows around the cube, its shadow beside it in the ambient colour alone; without
    // shadows the same pixels are lit floor.
    EXPECT_GT(SampleCube::CountFloorPixels(expected, SampleCube::kLitFloor), 100000);
    EXPECT_GT(SampleCube::CountFloorPixels(expected, SampleCube::kShadowedFloor), 500);
    const SampleCube::Expected unshadowed = SampleCube::Compute(640, 480, false);
    EXPECT_EQ(0, SampleCube::CountFloorPixels(unshadowed, SampleCube::kShadowedFloor));
    int shadowGreen = -1, litGreen = -1;
    for (size_t i = 0; i < expected.face.size(); ++i)
        if (expected.judged[i] && expected.face[i] == SampleCube::kShadowedFloor)
        {
            shadowGreen = expected.rgb[i * 3 + 1];
            litGreen = unshadowed.rgb[i * 3 + 1];
        }
    EXPECT_EQ(SampleCube::ToByte(SampleCube::kFloorAlbedo[1] * SampleCube::kAmbient[1]), shadowGreen);
    EXPECT_GT(litGreen, shadowGreen + 30);

    // The sparks' white square (0.3 units at 2.5 from the camera: about 50 pixels a side) above the
    // cube, over the floor and the background; none without them.
    EXPECT_EQ(0, SampleCube::CountFloorPixels(expected, SampleCube::kSparks));
    const SampleCube::Expected withSparks = SampleCube::Compute(640, 480, true, true);
    const int sparks = SampleCube::CountFloorPixels(withSparks, SampleCube::kSparks);
    EXPECT_GT(sparks, 40 * 40);
    EXPECT_LT(sparks, 55 * 55);
    EXPECT_EQ(SampleCube::CountCubePixels(expected), SampleCube::CountCubePixels(withSparks));
}

TEST(SampleFirstFrame, WindowShowsTheCubeAndThePlayerExitsWithZero)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    ExpectTheCube(RunSampleAndGrab(nullptr));
}

TEST(SampleFirstFrame, ThreadedDeviceShowsTheSameFrame)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    const FirstFrame frame = RunSampleAndGrab("-force-gfx-mt");
    ExpectTheCube(frame);
}

// Direct3D 9 is asked for, the player finds no Direct3D library here and falls back to OpenGL.
TEST(SampleFirstFrame, ForcedDirect3D9FallsBackToOpenGLAndShowsTheSameFrame)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    const FirstFrame frame = RunSampleAndGrab("-force-d3d9");
    for (const char* line : {"Forcing GfxDevice: 1\n", "d3d: no D3D9 installed\n", "D3D9 initialization failed, trying OpenGL\n"})
        EXPECT_NE(std::string::npos, frame.log.find(line)) << line << frame.log;
    ExpectTheCube(frame);
}

// Direct3D 11 is asked for: no Direct3D 11 library, then no Direct3D 9 library, then OpenGL.
TEST(SampleFirstFrame, ForcedDirect3D11FallsBackThroughDirect3D9ToOpenGLAndShowsTheSameFrame)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    const FirstFrame frame = RunSampleAndGrab("-force-d3d11");
    size_t at = 0;
    for (const char* line : {"Forcing GfxDevice: 2\n", "d3d11: no D3D11 installed\n", "d3d: no D3D9 installed\n",
                             "D3D9 initialization failed, trying OpenGL\n"})
    {
        const size_t found = frame.log.find(line, at);
        EXPECT_NE(std::string::npos, found) << line << frame.log;
        at = found == std::string::npos ? at : found;
    }
    ExpectTheCube(frame);
}

// The reference device cannot fall back: the player ends with 1 and says why on standard error.
TEST(SampleFirstFrame, ForcedReferenceDeviceEndsThePlayerWithItsMessage)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    TempFolder temp;
    const std::string log = std::string(temp.Path().c_str()) + "/player.log";
    const std::string errors = std::string(temp.Path().c_str()) + "/stderr.txt";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("XDG_DATA_HOME", temp.Path().c_str(), 1);
    const std::string executable = VORNA_PLAYER_EXECUTABLE;
    std::vector<std::string> arguments = {executable, "-no-dialogs", "-logfile", log, "-force-d3d9-ref"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(0, spawned);
    int status = -1;
    bool ended = false;
    for (int attempt = 0; attempt < 1800 && !ended; ++attempt)
    {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            Thread::Sleep(0.05);
    }
    if (!ended)
    {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(ended) << ReadTextFile(log);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(1, WEXITSTATUS(status));
    // The fatal exit writes the message's line breaks as the terminal's.
    const std::string text = ReadTextFile(errors);
    EXPECT_NE(std::string::npos,
              text.find("Error: Failed to initialize Direct3D 9 REF device.\nMake sure you have DX9 SDK installed."))
        << text;
    EXPECT_NE(std::string::npos, ReadTextFile(log).find("d3d: no D3D9 installed\n"));
}

TEST(SampleFirstFrame, ForcedOpenGLES20DeviceShowsTheSameFrame)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    const FirstFrame frame = RunSampleAndGrab("-force-gles20");
    EXPECT_NE(std::string::npos, frame.log.find("Forcing GfxDevice: 8\n")) << frame.log;
    EXPECT_NE(std::string::npos, frame.log.find("Creating OpenGLES2.0 graphics device\n")) << frame.log;
    EXPECT_NE(std::string::npos, frame.log.find("Renderer: ")) << frame.log;
    EXPECT_NE(std::string::npos, frame.log.find("Version:  OpenGL ES")) << frame.log;
    ExpectTheCube(frame);
}

namespace
{
// The mean colour of the inset's grass pixels that differ from the bare terrain.
std::vector<double> GrassColour(const FirstFrame& frame)
{
    std::vector<double> mean(3, 0.0);
    for (int c = 0; c < 3; ++c)
        mean[c] = frame.inset.grassDifferingSum[c] / std::max(1, frame.inset.grassDiffering);
    return mean;
}
}  // namespace

// The grass patch draws alike on the three OpenGL devices: lit vertex colours tinted towards the
// waving tint by their sway weight, times the grass texture, through the detail shader's desktop
// and ES 2.0 programs and through its fixed-function stages on ES 1.1 (lit by the vertex-lit path,
// the tint worked out by the combiners). ES 1.1 has no vertex programs, so its grass does not
// sway: the patch's mean colour stays within 3 levels all the same.
TEST(SampleFirstFrame, GrassPatchHasTheSameColourOnTheThreeOpenGLDevices)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    const FirstFrame desktop = RunSampleAndGrab(nullptr);
    const FirstFrame es20 = RunSampleAndGrab("-force-gles20");
    const FirstFrame es11 = RunSampleAndGrab("-force-gles11", false, 3, false);
    for (const FirstFrame* frame : {&desktop, &es20, &es11})
    {
        ASSERT_TRUE(frame->grabbed) << frame->log;
        ASSERT_GT(frame->inset.grassDiffering * 2, frame->inset.grass) << "the grass is not drawn";
    }
    const std::vector<double> reference = GrassColour(desktop), gles20 = GrassColour(es20), gles11 = GrassColour(es11);
    // Green grass: the green channel leads, far above black.
    EXPECT_GT(reference[1], 40.0);
    EXPECT_GT(reference[1], 2.0 * reference[0]);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(reference[c], gles20[c], 3.0) << "channel " << c;
        EXPECT_NEAR(reference[c], gles11[c], 3.0) << "channel " << c;
    }
}

namespace
{
// The sample written with its camera on the light pre-pass path (rendering path 2), run with the
// player option (none: nullptr); the window judged as the shadowed first frame within 3 per channel.
// The sample's profiler log is kept: whether its frames hold the pre-pass's lighting marker.
struct PrePassRun
{
    GameWindowRun run;
    bool lightPassRecorded = false;
    std::string profilerLog;  // what was wrong with the frame log, if anything
};

PrePassRun RunSampleOnThePrePassPath(const char* option)
{
    PrePassRun result;
    std::ifstream in(VORNA_SAMPLE_DESCRIPTION, std::ios::binary);
    std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string camera = "object 403 Camera mainCamera\n";
    const size_t at = description.find(camera);
    if (at == std::string::npos)
    {
        result.run.mismatch = "the sample has no main camera";
        return result;
    }
    description.insert(at + camera.size(), "set m_RenderingPath 2\n");
    TempFolder temp;
    const std::string path = std::string(temp.Path().c_str()) + "/PrePassSample.desc";
    std::ofstream(path, std::ios::binary) << description;
    SampleCube::Expected expected = SampleCube::Compute(640, 480, true, true);
    SampleTerrainInset::Unjudge(expected);
    SampleTerrainInset::Judgement inset;
    result.run = RunGameAndGrab(
        path.c_str(), kFrameLine,
        [&](const std::vector<unsigned char>& rgb) { return CompareWithInset(expected, rgb, 3, &inset); }, nullptr,
        nullptr, {"Game_Data/particles-profile.txt.data"},
        option != nullptr ? std::vector<std::string>{option} : std::vector<std::string>());
    std::vector<ReadFrameRecord> frames;
    result.profilerLog = result.run.otherKeptFiles.empty() ? "no frame log" : ReadDataLog(result.run.otherKeptFiles[0], frames);
    for (const ReadFrameRecord& frame : frames)
        for (const ReadFrameRecord::Sample& sample : frame.samples)
            result.lightPassRecorded |= sample.name == "RenderPrePass.LightPass";
    return result;
}

void ExpectThePrePassFrame(const PrePassRun& result)
{
    const GameWindowRun& run = result.run;
    ASSERT_TRUE(run.sawLine) << "the sample never logged \"" << kFrameLine << "\"; its log:\n" << run.log;
    EXPECT_EQ(640, run.width);
    EXPECT_EQ(480, run.height);
    EXPECT_EQ("", run.mismatch) << run.log;
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("Exception")) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("GLSL error")) << run.log;
    EXPECT_EQ("", result.profilerLog);
    EXPECT_TRUE(result.lightPassRecorded) << "no recorded frame drew through the pre-pass's lighting";
}
}  // namespace

// The OpenGL ES 1.1 device has no programs: the camera draws the vertex-lit path, each face as
// albedo x (ambient + light colour x 2 x intensity x max(0, N.L)) and no shadows. The terrain
// inset shows its ground and grass; its tree, whose shader has programs only, is not drawn there.
TEST(SampleFirstFrame, ForcedOpenGLES11DeviceShowsTheVertexLitFrame)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    const FirstFrame frame = RunSampleAndGrab("-force-gles11", false, 3, false);
    EXPECT_NE(std::string::npos, frame.log.find("Forcing GfxDevice: 7\n")) << frame.log;
    ExpectTheCube(frame);
}

// The sample's camera on the light pre-pass path shows the same frame within 3 per channel: the
// cube's faces lit through the light buffer and the floor with the cube's shadow collected into
// the screen.
TEST(SampleFirstFrame, LightPrePassPathShowsTheSameFrame)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    ExpectThePrePassFrame(RunSampleOnThePrePassPath(nullptr));
}

// The same on the OpenGL ES 2.0 device, whose render targets keep their depth where it cannot be
// sampled: the pre-pass draws its own depth texture, and the floor shows the cube's shadow there too.
TEST(SampleFirstFrame, LightPrePassPathOnTheForcedOpenGLES20DeviceShowsTheSameFrame)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    const PrePassRun result = RunSampleOnThePrePassPath("-force-gles20");
    EXPECT_NE(std::string::npos, result.run.log.find("Creating OpenGLES2.0 graphics device\n")) << result.run.log;
    ExpectThePrePassFrame(result);
}

}  // namespace SampleFirstFrameTestsFile
