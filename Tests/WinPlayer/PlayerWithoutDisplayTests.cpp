// The built player started for a window on a machine without a display says so on standard
// error (and in its log) instead of running on unseen.
#include <gtest/gtest.h>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "PlayerProcess.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
const char kNoDisplayLine[] = "No display found: the player runs without a window until the game quits or the "
                              "process is stopped (use -batchmode to run headless on purpose).\n";

// "Game" beside "Game_Data", whose entries are links to the built sample's (its log is the
// folder's own file, never the sample's).
struct LinkedSampleGame
{
    LinkedSampleGame()
    {
        CopyPlayerExecutable(Executable());
        mkdir(DataFolder().c_str(), 0755);
        const std::string sample = VORNA_SAMPLE_DATA_FOLDER;
        if (DIR* folder = opendir(sample.c_str()))
        {
            while (dirent* entry = readdir(folder))
            {
                const std::string name = entry->d_name;
                if (name == "." || name == ".." || name.find("log") != std::string::npos)
                    continue;
                EXPECT_EQ(0, symlink((sample + "/" + name).c_str(), (DataFolder() + "/" + name).c_str()));
            }
            closedir(folder);
        }
    }
    std::string Executable() const { return std::string(temp.Path().c_str()) + "/Game"; }
    std::string DataFolder() const { return std::string(temp.Path().c_str()) + "/Game_Data"; }
    TempFolder temp;
};
}

TEST(PlayerWithoutDisplay, AWindowedStartSaysOnStandardErrorThatNoWindowCanBeShown)
{
    LinkedSampleGame game;
    const std::string log = game.DataFolder() + "/output_log.txt";
    // As a user's shell without a display: no display variables, no video driver chosen.
    const PlayerRun run = RunPlayerUntilLogged(
        game.Executable(), {"-no-dialogs"},
        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "VORNA_LOG_FILE", "SDL_AUDIODRIVER=dummy"}, log,
        "No display found", 240.0);
    EXPECT_NE(run.errors.find(kNoDisplayLine), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find(kNoDisplayLine), run.errors.rfind(kNoDisplayLine)) << "said once";
    EXPECT_NE(ReadTextFile(log).find(kNoDisplayLine), std::string::npos);
}
