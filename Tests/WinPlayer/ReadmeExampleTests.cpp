// The README's smallest game, taken from the README as it stands: its files saved into an empty
// folder and its commands run there as written, against this build, give a player that exits 0
// with the script's lines in its log.
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include "PlayerProcess.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
struct ReadmeExample
{
    std::vector<std::pair<std::string, std::string>> files; // name, text
    std::string commands;
};

// The files and commands of one README section: each fenced block after a line that ends in
// "`name`:" is that file; the block fenced as "sh" holds the commands.
ReadmeExample ExampleOfSection(const std::string& readme, const std::string& heading)
{
    ReadmeExample example;
    const size_t start = readme.find("\n" + heading + "\n");
    if (start == std::string::npos)
        return example;
    const size_t end = readme.find("\n## ", start + 1);
    std::istringstream lines(readme.substr(start, end == std::string::npos ? std::string::npos : end - start));
    const std::regex fileName("`([A-Za-z0-9_]+\\.[A-Za-z]+)`:\\s*$");
    std::string line, name, language, block;
    bool inBlock = false;
    while (std::getline(lines, line))
    {
        if (!inBlock && line.rfind("```", 0) == 0)
        {
            inBlock = true;
            language = line.substr(3);
            block.clear();
        }
        else if (inBlock && line == "```")
        {
            inBlock = false;
            if (language == "sh")
                example.commands = block;
            else if (!name.empty())
                example.files.emplace_back(name, block);
            name.clear();
        }
        else if (inBlock)
            block += line + "\n";
        else
        {
            std::smatch match;
            if (std::regex_search(line, match, fileName))
                name = match[1];
        }
    }
    return example;
}

std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}
}

TEST(ReadmeExample, TheSmallestGameBuildsAndRunsAsWritten)
{
    const ReadmeExample example = ExampleOfSection(ReadTextFile(VORNA_README), "## Make a data folder of your own");
    ASSERT_EQ(example.files.size(), 2u) << "the section names its two files";
    ASSERT_FALSE(example.commands.empty());
    TempFolder temp;
    const std::string folder = temp.Path().c_str();
    for (const auto& file : example.files)
        WriteTextFile(folder + "/" + file.first, file.second);
    WriteTextFile(folder + "/commands.sh", "cd '" + folder + "'\n" + example.commands);
    // B is the build folder, which holds the player, the data-folder tool and the sample's data.
    const PlayerRun run = RunPlayer("/bin/sh", {"-e", folder + "/commands.sh"},
                                    {"B=" + FolderOf(VORNA_PLAYER_EXECUTABLE), "DISPLAY", "WAYLAND_DISPLAY",
                                     "VORNA_LOG_FILE", "SDL_AUDIODRIVER=dummy"},
                                    120.0);
    EXPECT_FALSE(run.stopped);
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    const std::string log = ReadTextFile(folder + "/MyGame_Data/output_log.txt");
    EXPECT_NE(log.find("Hello from Cube"), std::string::npos) << log;
    EXPECT_NE(log.find("Hello: 60 frames, quitting"), std::string::npos);
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
}
