#pragma once
// A game of the tests' own beside a copy of the built player, written by the data-folder tool:
// "Game" beside "Game_Data", with the sample's runtime and assemblies and the probes' assembly.
#include <string>
#include <vector>
#include "Tests/PlatformDependent/Win/TempFolder.h"

struct ProbeGame
{
    TempFolder temp;
    std::string Root() const { return temp.Path().c_str(); }
    std::string Executable() const { return Root() + "/Game"; }
    std::string DataFolder() const { return Root() + "/Game_Data"; }
    std::string Log() const { return DataFolder() + "/output_log.txt"; }

    // With sampleScene, the sample's scene whose scripted object runs the probe class instead of
    // its mover; else the probes' own scene (a camera, a light) whose camera runs it.
    bool Build(const char* probeClass, bool sampleScene = true);
    bool WriteData(const std::string& description, const std::vector<std::string>& assemblies) const;
};
