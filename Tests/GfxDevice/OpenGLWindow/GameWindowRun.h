#pragma once
// A game of its own (a description written by the data-folder tool beside a copy of the player)
// run in its window on the X display until its script logs a line; the 640 x 480 window is then
// grabbed until the comparison accepts it (the server may still show an older swap for a moment),
// closed as a window manager would, and the player waited for.
#include <functional>
#include <string>
#include <vector>

struct GameWindowRun
{
    std::string log;
    std::string mismatch = "no window to grab";  // empty when a grab was accepted
    bool sawLine = false, closed = false;
    int width = 0, height = 0, exitCode = -1;
    std::string keptFile;  // the bytes of the file asked to be kept, read before the folder goes
    std::vector<std::string> otherKeptFiles;  // the bytes of the further files asked to be kept, in their order
};

// compare: the top-down RGB grab of the window's size -> empty when it is right, else what is wrong.
// keepFile: a file the game writes in its root folder, kept in keptFile (none: nullptr).
// dataHome: the player's per-user data folder (its download cache lives there), kept across
// runs; none: the game's root folder.
// otherKeepFiles: further files of the game's root folder to keep (binary files too), read
// once the player has exited.
// playerOptions: further command-line arguments of the player (such as a forced device).
GameWindowRun RunGameAndGrab(const char* descriptionPath, const char* frameLine,
                             const std::function<std::string(const std::vector<unsigned char>&)>& compare,
                             const char* keepFile = nullptr, const char* dataHome = nullptr,
                             const std::vector<std::string>& otherKeepFiles = std::vector<std::string>(),
                             const std::vector<std::string>& playerOptions = std::vector<std::string>());
// The same, with compare also given the player's log as it stands at the grab (for pictures whose
// expected content the game logs).
GameWindowRun RunGameAndGrabWithLog(
    const char* descriptionPath, const char* frameLine,
    const std::function<std::string(const std::vector<unsigned char>&, const std::string&)>& compare,
    const char* keepFile = nullptr, const std::vector<std::string>& otherKeepFiles = std::vector<std::string>());
