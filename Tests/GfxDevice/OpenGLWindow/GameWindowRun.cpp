/*
 * Runs one built game from start to exit and collects what a window test needs: log, picture
 * verdict, exit code and kept files. Both public functions forward to RunAndGrab, which polls in
 * turn for the logged line, an accepted grab and a delivered close request, each with a limited
 * number of attempts. Failures are reported through the returned fields, so callers check those.
 */
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"
#include <cstdlib>
#include "Runtime/Threads/Thread.h"
#include "Tests/GfxDevice/OpenGLWindow/PlayerProcess.h"
#include "Tests/GfxDevice/OpenGLWindow/XScreenshot.h"
#include "Tests/WinPlayer/Display/PlayerChild.h"

namespace
{
GameWindowRun RunAndGrab(const char* descriptionPath, const char* frameLine,
                         const std::function<std::string(const std::vector<unsigned char>&, const std::string&)>& compare,
                         const char* keepFile, const char* dataHome, const std::vector<std::string>& otherKeepFiles,
                         const std::vector<std::string>& playerOptions)
{
    GameWindowRun run;
    GameFolder game;
    if (!game.PrepareFrom(descriptionPath))
    {
        run.mismatch = "the game folder could not be built";
        return run;
    }
    const std::string log = game.Root() + "/player.log";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // Set before the player starts so that it can inherit the value; the paths out after this
    // remove it again, so a later run does not pick up this game's folder.
    setenv("XDG_DATA_HOME", dataHome != nullptr ? dataHome : game.Root().c_str(), 1);
    PlayerChild player;
    if (!player.Start(game.Executable(), log, playerOptions))
    {
        unsetenv("XDG_DATA_HOME");
        run.mismatch = "the player could not be started";
        return run;
    }
    // Bounded: 90 s, a loaded machine starts the runtime and Mesa slowly.
    for (int attempt = 0; attempt < 1800 && !run.sawLine; ++attempt)
    {
        run.sawLine = ReadTextFile(log).find(frameLine) != std::string::npos;
        if (!run.sawLine)
            Thread::Sleep(0.05);
    }
    std::vector<unsigned char> rgb;
    // mismatch starts out non-empty, which lets the first attempt run; an accepted grab empties it
    // and ends the loop. Otherwise the last comparison's text remains after 40 attempts, about 4 s
    // of sleeping.
    for (int attempt = 0; run.sawLine && attempt < 40 && !run.mismatch.empty(); ++attempt)
    {
        // compare may index the picture as 640 x 480, so a window of another size is not passed
        // on. The log is read again for each grab to include lines written since.
        if (GrabXWindowOfProcess(int(player.pid), &run.width, &run.height, rgb) && run.width == 640 && run.height == 480)
            run.mismatch = compare(rgb, ReadTextFile(log, 1u << 20));
        if (!run.mismatch.empty())
            Thread::Sleep(0.1);
    }
    // Reached even when the line never came, so that the player is still asked to quit; up to 200
    // tries, about 10 s of sleeping.
    for (int attempt = 0; attempt < 200 && !run.closed; ++attempt)
    {
        run.closed = CloseXWindowOfProcess(int(player.pid));
        if (!run.closed)
            Thread::Sleep(0.05);
    }
    // The final log and the kept files are read only after this wait, so they include what the
    // game writes while quitting.
    run.exitCode = player.Wait(30.0);
    unsetenv("XDG_DATA_HOME");
    run.log = ReadTextFile(log);
    if (keepFile != nullptr)
        run.keptFile = ReadTextFile(game.Root() + "/" + keepFile, 16u << 20);
    for (const std::string& name : otherKeepFiles)
        run.otherKeptFiles.push_back(ReadTextFile(game.Root() + "/" + name, 16u << 20));
    return run;
}
}  // namespace

GameWindowRun RunGameAndGrab(const char* descriptionPath, const char* frameLine,
                             const std::function<std::string(const std::vector<unsigned char>&)>& compare,
                             const char* keepFile, const char* dataHome, const std::vector<std::string>& otherKeepFiles,
                             const std::vector<std::string>& playerOptions)
{
    // Capturing compare by reference works because RunAndGrab uses the wrapper only until it
    // returns.
    return RunAndGrab(
        descriptionPath, frameLine, [&](const std::vector<unsigned char>& rgb, const std::string&) { return compare(rgb); },
        keepFile, dataHome, otherKeepFiles, playerOptions);
}

GameWindowRun RunGameAndGrabWithLog(
    const char* descriptionPath, const char* frameLine,
    const std::function<std::string(const std::vector<unsigned char>&, const std::string&)>& compare, const char* keepFile,
    const std::vector<std::string>& otherKeepFiles)
{
    return RunAndGrab(descriptionPath, frameLine, compare, keepFile, nullptr, otherKeepFiles, std::vector<std::string>());
}
