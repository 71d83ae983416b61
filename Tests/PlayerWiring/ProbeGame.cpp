/*
 * Lays out a runnable game in a temporary folder: a copy of the player, links to the sample's
 * runtime and assemblies, and data written by the data-folder tool. Build prepares the folders
 * first, then adapts one of two text descriptions so that the probe class is the script that runs,
 * and hands it to WriteData. WriteData saves the description and runs the tool on it, with the
 * tool's exit code deciding success.
 */
#include "Tests/PlayerWiring/ProbeGame.h"
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Tests/WinPlayer/PlayerProcess.h"

bool ProbeGame::Build(const char* probeClass, bool sampleScene)
{
    // mkdir fails on an existing folder, so Build can succeed only once for each ProbeGame.
    if (!CopyPlayerExecutable(Executable()) || mkdir(DataFolder().c_str(), 0755) != 0)
        return false;
    const std::string sample = VORNA_SAMPLE_DATA_FOLDER;
    const std::string managed = DataFolder() + "/Managed";
    // Mono is linked whole, but Managed is a real folder with a link per file, so the probes'
    // assembly can be added without touching the sample.
    bool linked = symlink((sample + "/Mono").c_str(), (DataFolder() + "/Mono").c_str()) == 0 &&
                  mkdir(managed.c_str(), 0755) == 0;
    if (DIR* folder = opendir((sample + "/Managed").c_str()))
    {
        while (dirent* entry = readdir(folder))
            if (entry->d_name[0] != '.')
                linked = linked && symlink((sample + "/Managed/" + entry->d_name).c_str(),
                                           (managed + "/" + entry->d_name).c_str()) == 0;
        closedir(folder);
    }
    linked = linked && symlink(VORNA_SERVICE_PROBES_DLL, (managed + "/PlayerServiceProbes.dll").c_str()) == 0;
    if (!linked)
        return false;

    if (!sampleScene)
    {
        std::string description = ReadTextFile(VORNA_PROBE_SCENE_DESCRIPTION);
        // Replaces every occurrence; the loop ends only if probeClass does not itself contain
        // PROBE_CLASS.
        for (size_t at; (at = description.find("PROBE_CLASS")) != std::string::npos;)
            description.replace(at, std::strlen("PROBE_CLASS"), probeClass);
        return WriteData(description, {"PlayerServiceProbes.dll"});
    }
    std::string description = ReadTextFile(VORNA_SAMPLE_DESCRIPTION);
    const struct
    {
        const char* from;
        std::string to;
    } edits[] = {
        {"set m_ClassName \"Mover\"\nset m_AssemblyName \"SampleGame.dll\"\n",
         std::string("set m_ClassName \"") + probeClass + "\"\nset m_AssemblyName \"PlayerServiceProbes.dll\"\n"},
        {"add m_AssemblyNames \"SampleGame.dll\"\n",
         "add m_AssemblyNames \"SampleGame.dll\"\nadd m_AssemblyNames \"PlayerServiceProbes.dll\"\n"},
        {"set step 0.25\n", ""},
        {"set expectedX 12\n", ""},
    };
    // Each text must be found exactly as written, otherwise the build stops; only its first
    // occurrence is replaced.
    for (const auto& edit : edits)
    {
        const size_t at = description.find(edit.from);
        EXPECT_NE(std::string::npos, at) << edit.from;
        if (at == std::string::npos)
            return false;
        description.replace(at, std::strlen(edit.from), edit.to);
    }
    return WriteData(description, {"SampleGame.dll", "PlayerServiceProbes.dll"});
}

bool ProbeGame::WriteData(const std::string& description, const std::vector<std::string>& assemblies) const
{
    const std::string path = Root() + "/game.desc";
    WriteTextFile(path, description);
    std::vector<std::string> arguments = {path, DataFolder()};
    arguments.insert(arguments.end(), assemblies.begin(), assemblies.end());
    const PlayerRun build = RunPlayer(VORNA_DATA_FOLDER_BUILDER, arguments);
    EXPECT_EQ(0, build.exitCode) << build.errors;
    return build.exitCode == 0;
}
