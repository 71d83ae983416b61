// A script's Application.Quit ends the windowed player by itself, with exit code 0, whichever way
// the device runs: the OpenGL device alone, behind the same-thread client, or on the worker behind
// the threaded client. Two games quit at their fifth frame: one of a camera alone
// (Fixtures/ScriptQuit.desc), and the sample's level (lit cube, physics, door) with the same script
// added to its camera in a copy of its description.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/PlayerProcess.h"
#include "Tests/WinPlayer/Display/PlayerChild.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace ScriptQuitTestsFile
{

namespace
{
struct QuitCase
{
    const char* option;
    const char* clientLine;  // null: no client is made
};

// The sample with the QuitOnFrame script on its camera (IDs far from the sample's own).
const GameFolder::Edit kSampleWithQuit[] = {
    { "add m_Assets doorWatcherClass\n", "add m_Assets doorWatcherClass\nadd m_Assets quitClass\n" },
    { "object 500 MonoScript doorWatcherClass\n",
      "object 90001 MonoScript quitClass\nset m_Name \"QuitOnFrame\"\nset m_ClassName \"QuitOnFrame\"\n"
      "set m_AssemblyName \"SampleGame.dll\"\nawake\nobject 500 MonoScript doorWatcherClass\n" },
    { "component mainCamera\n", "component mainCamera\ncomponent quitScript\n" },
    { "object 403 Camera mainCamera\n", "object 90002 MonoBehaviour quitScript\nref m_Script quitClass\n"
      "ref m_GameObject cameraObject\nset m_Enabled true\nobject 403 Camera mainCamera\n" },
};

// Runs the game once per device mode; each run must end by itself with 0 after the script's line.
void ExpectEveryModeQuits(const GameFolder& game, const char* what)
{
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("XDG_DATA_HOME", game.Root().c_str(), 1);
    const QuitCase cases[] = {
        { "-force-gfx-direct", nullptr },
        { "-force-gfx-st", "GfxDevice: creating device client; threaded=0\n" },
        { "-force-gfx-mt", "GfxDevice: creating device client; threaded=1\n" },
    };
    for (const QuitCase& c : cases)
    {
        const std::string log = game.Root() + "/player-" + std::string(c.option + 1) + ".log";
        const pid_t pid = StartPlayerAt(game.Executable(), { "-logfile", log, c.option });
        ASSERT_NE(pid, 0) << what << " " << c.option;
        // Bounded: 90 s, a loaded machine starts the runtime and Mesa slowly.
        bool ended = false;
        const bool exitedZero = WaitForPlayerExitZero(pid, 90.0, &ended);
        const std::string text = ReadTextFile(log);
        EXPECT_TRUE(ended) << what << " " << c.option << ": the player did not end after its script quit; its log:\n"
                           << text;
        EXPECT_TRUE(exitedZero) << what << " " << c.option << "\n" << text;
        EXPECT_NE(text.find("Quitting at frame 5"), std::string::npos) << what << " " << c.option << "\n" << text;
        if (c.clientLine != nullptr)
            EXPECT_NE(text.find(c.clientLine), std::string::npos) << what << " " << c.option << "\n" << text;
        else
            EXPECT_EQ(text.find("GfxDevice: creating device client"), std::string::npos) << what << " " << c.option;
    }
    unsetenv("XDG_DATA_HOME");
}
}

TEST(ScriptQuit, ApplicationQuitEndsThePlayerInEveryDeviceMode)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    GameFolder camera;
    ASSERT_TRUE(camera.PrepareFrom(VORNA_SCRIPT_QUIT_DESCRIPTION));
    ExpectEveryModeQuits(camera, "camera game");
    GameFolder sample;
    ASSERT_TRUE(sample.Prepare(kSampleWithQuit, int(sizeof(kSampleWithQuit) / sizeof(kSampleWithQuit[0]))));
    ExpectEveryModeQuits(sample, "sample level");
}

}  // namespace ScriptQuitTestsFile
