#pragma once
// A built player started as a child process by the display tests, killed when the test leaves
// it running; the game folder it runs from; and the whole text of a file (the player's log).
#include <string>
#include <sys/types.h>
#include <vector>
#include "Tests/PlatformDependent/Win/TempFolder.h"

std::string ReadWholeFile(const std::string& path);

struct PlayerChild
{
    pid_t pid = -1;
    // A player left running by a failed expectation would hold the display and the output.
    ~PlayerChild();
    // options: further command-line arguments after the log file's.
    bool Start(const std::string& executable, const std::string& log,
               const std::vector<std::string>& options = std::vector<std::string>());
    // The exit code, or -1 when the player had to be killed after timeoutSeconds.
    int Wait(double timeoutSeconds);
};

// "Game" beside "Game_Data" in a temporary folder: a copy of the built player, the built
// sample's runtime folders and the sample's description, changed by replacing each "from" text
// with its "to" text (false when one is missing), written by the data-folder tool.
struct GameFolder
{
    TempFolder temp;
    std::string Root() const { return temp.Path().c_str(); }
    std::string Executable() const { return Root() + "/Game"; }
    std::string DataFolder() const { return Root() + "/Game_Data"; }

    struct Edit
    {
        const char* from;
        const char* to;
    };
    bool Prepare(const Edit* edits, int editCount);
    // The same from a description of its own (false when it cannot be read or built).
    bool PrepareFrom(const std::string& descriptionPath);

private:
    bool Build(const std::string& description);
};
