// The player's command-line options as the README's table gives them, each run on a game that
// quits by itself at its fifth frame (Fixtures/ScriptQuit.desc), in a window on the X display or
// in batch mode: the exit code and the log lines that show what the option did.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/PlayerProcess.h"
#include "Tests/WinPlayer/Display/PlayerChild.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace PlayerOptionTableTestsFile
{

namespace
{
struct OptionCase
{
    std::vector<std::string> options;
    int exitCode;
    std::vector<const char*> present; // lines (or parts of lines) the log must hold
    std::vector<const char*> absent;  // texts it must not hold
};

const char kQuitLine[] = "Quitting at frame 5";
const char kD3D9Fallback[] = "D3D9 initialization failed, trying OpenGL";

// Runs the player once; false (with what went wrong in *why) when it did not end by itself with
// the wanted code.
bool RunOnce(const GameFolder& game, const std::vector<std::string>& arguments, int wantedCode, std::string* why)
{
    const pid_t pid = StartPlayerAt(game.Executable(), arguments);
    if (pid == 0)
    {
        *why = "the player could not be started";
        return false;
    }
    bool ended = false;
    const bool zero = WaitForPlayerExitZero(pid, 90.0, &ended); // bounded: a loaded machine is slow
    if (!ended)
        *why = "the player did not end by itself";
    else if ((wantedCode == 0) != zero)
        *why = zero ? "the player exited 0" : "the player exited with a code other than 0";
    return ended && (wantedCode == 0) == zero;
}
}

TEST(PlayerOptionTable, EachOptionDoesWhatTheReadmeSays)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    GameFolder game;
    ASSERT_TRUE(game.PrepareFrom(VORNA_SCRIPT_QUIT_DESCRIPTION));
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("XDG_DATA_HOME", game.Root().c_str(), 1);
    const std::string cleaned = game.Root() + "/cleaned.log";
    const OptionCase cases[] = {
        // A window tries Direct3D 9 first, finds none here and draws with desktop OpenGL.
        {{}, 0, {"d3d: no D3D9 installed", kD3D9Fallback, "OpenGL:\n", kQuitLine}, {}},
        {{"-force-opengl"}, 0, {"Forcing GfxDevice: 0", "OpenGL:\n", kQuitLine}, {kD3D9Fallback}},
        {{"-force-d3d9"}, 0, {"Forcing GfxDevice: 1", kD3D9Fallback, "OpenGL:\n", kQuitLine}, {}},
        {{"-force-d3d11"}, 0, {"d3d11: no D3D11 installed", kD3D9Fallback, "OpenGL:\n", kQuitLine}, {}},
        // The reference rasterizer has no fallback: the player ends with its message.
        {{"-force-d3d9-ref"}, 1, {"Failed to initialize Direct3D 9 REF device."}, {kQuitLine}},
        {{"-batchmode", "-force-d3d9-ref"}, 0, {"NullGfxDevice:", kQuitLine}, {"REF device"}},
        {{"-force-gles11"}, 0, {"  loaded GLES: glClear\n", "Creating OpenGLES1.x graphics device", kQuitLine}, {}},
        {{"-force-gles20"}, 0, {"  loaded GLES2: glClear\n", "Creating OpenGLES2.0 graphics device", kQuitLine}, {}},
        {{"-force-gfx-direct"}, 0, {kQuitLine}, {"GfxDevice: creating device client"}},
        {{"-force-gfx-st"}, 0, {"GfxDevice: creating device client; threaded=0\n", kQuitLine}, {}},
        {{"-force-gfx-mt"}, 0, {"GfxDevice: creating device client; threaded=1\n", kQuitLine}, {}},
        {{"-popupwindow"}, 0, {"OpenGL:\n", kQuitLine}, {}},
        // Read and kept: they change nothing yet.
        {{"-adapter", "1", "-automated", "-connectserver"}, 0, {kD3D9Fallback, "OpenGL:\n", kQuitLine}, {}},
        {{"-screen-width", "100", "-screen-height", "100", "-screen-quality", "0"}, 0, {kQuitLine}, {}},
        {{"-cleanedLogFile", cleaned}, 0, {kQuitLine}, {}},
    };
    for (const OptionCase& c : cases)
    {
        std::string name = "(none)";
        if (!c.options.empty())
        {
            name.clear();
            for (const std::string& option : c.options)
                name += (name.empty() ? "" : " ") + option;
        }
        const std::string log = game.Root() + "/player.log";
        std::remove(log.c_str());
        std::vector<std::string> arguments = {"-no-dialogs", "-logfile", log};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        std::string why;
        EXPECT_TRUE(RunOnce(game, arguments, c.exitCode, &why)) << name << ": " << why << "\n" << ReadTextFile(log);
        const std::string text = ReadTextFile(log, 1 << 20);
        for (const char* line : c.present)
            EXPECT_NE(text.find(line), std::string::npos) << name << ": no \"" << line << "\" in\n" << text;
        for (const char* line : c.absent)
            EXPECT_EQ(text.find(line), std::string::npos) << name << ": \"" << line << "\" in\n" << text;
    }
    // The cleaned log has the log's lines without their file and line entries.
    const std::string cleanedText = ReadTextFile(cleaned, 1 << 20);
    EXPECT_NE(cleanedText.find(kQuitLine), std::string::npos) << cleanedText;
    EXPECT_EQ(cleanedText.find("(Filename:"), std::string::npos) << cleanedText;
    unsetenv("XDG_DATA_HOME");
}

}  // namespace PlayerOptionTableTestsFile
