#pragma once
// Runs the built player executable (copied under another name when asked) as a child process
// and collects its exit code and output.
#include <string>
#include <vector>

struct PlayerRun
{
    int exitCode = -1;
    std::string output; // standard output
    std::string errors; // standard error
    double seconds = 0;
    bool stopped = false; // still running at the time limit, then ended with the stop signal
};

// Copies the built player to path (executable bits kept).
bool CopyPlayerExecutable(const std::string& path);
// Runs executable with the arguments; environment entries "NAME=value" are set, "NAME" removed.
// XDG_DATA_HOME is a fresh folder of the run (removed afterwards) unless an entry sets it.
// With a time limit above 0 a player still running after that many seconds is stopped by
// stopSignal (SIGTERM unless given).
PlayerRun RunPlayer(const std::string& executable, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment = {}, double timeLimitSeconds = 0,
                    int stopSignal = 15);
// Like RunPlayer with a time limit, but the player is stopped as soon as the file at logPath
// holds marker: the run waits for what the test needs to see rather than a fixed time, so a
// slow, loaded machine changes how long it takes, not what it shows.
PlayerRun RunPlayerUntilLogged(const std::string& executable, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment, const std::string& logPath,
                               const std::string& marker, double timeLimitSeconds, int stopSignal = 15);
std::string ReadTextFile(const std::string& path);
void WriteTextFile(const std::string& path, const std::string& text);
