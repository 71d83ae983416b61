#pragma once
// A game of its own (a fixture description) set up to record or play back a reproduction log in
// its window: the game folder, its reproduction folder ("reproduction", with "Images") and the
// private TEMP that holds the playback instructions; the player runs from the folder's copy.
#include <map>
#include <string>
#include <sys/types.h>
#include "Tests/WinPlayer/Display/PlayerChild.h"

// Bound of the log files the tests read.
constexpr size_t kReproductionLogBytes = size_t(1) << 24;

struct ReproductionGame
{
    GameFolder game;
    std::string Folder() const { return game.Root() + "/reproduction"; }
    std::string Images() const { return Folder() + "/Images"; }
    std::string Log() const { return Folder() + "/PlayerComplete.log"; }
    std::string Stream() const { return Folder() + "/Reproduction.log"; }

    // Writes the game of the description and makes the reproduction folders.
    bool Prepare(const char* descriptionPath);
    // Starts the player under X with the playback instructions' options ("-recordInput\n",
    // "-reproduceInput\n", ...) and the device option; 0 when it cannot be started.
    pid_t Start(const std::string& options, const char* device) const;
    static void WriteTextFile(const std::string& path, const std::string& text);
};

// The screenshots of a run by number ("0.png" ...), as file bytes; the files are removed.
std::map<int, std::string> TakeImages(const std::string& folder);
