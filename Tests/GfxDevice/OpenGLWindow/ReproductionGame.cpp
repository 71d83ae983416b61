/*
 * Sets up a game folder, launches its player copy with an instructions file placed under TEMP, and
 * collects the numbered screenshots afterwards. Prepare comes first, since Start writes into the
 * temp folder it makes.
 */
#include "Tests/GfxDevice/OpenGLWindow/ReproductionGame.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include "Tests/GfxDevice/OpenGLWindow/PlayerProcess.h"

bool ReproductionGame::Prepare(const char* descriptionPath)
{
    if (!game.PrepareFrom(descriptionPath))
        return false;
    mkdir(Folder().c_str(), 0755);
    mkdir(Images().c_str(), 0755);
    mkdir((game.Root() + "/temp").c_str(), 0700);
    return true;
}

pid_t ReproductionGame::Start(const std::string& options, const char* device) const
{
    // The first line names the reproduction folder; the options follow it.
    const std::string instructions = game.Root() + "/temp/VornaGlobalPlaybackInstructions.log";
    WriteTextFile(instructions, Folder() + "\n" + options);
    chmod(instructions.c_str(), 0600);
    // Set in this process because the child inherits its environment. Once spawned it has its own
    // copy, so TEMP and XDG_DATA_HOME are dropped again, while SDL_VIDEODRIVER stays set.
    setenv("TEMP", (game.Root() + "/temp").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("XDG_DATA_HOME", game.Root().c_str(), 1);
    const pid_t pid = StartPlayerAt(game.Executable(), {"-logfile", game.Root() + "/start.log", device});
    unsetenv("TEMP");
    unsetenv("XDG_DATA_HOME");
    return pid;
}

void ReproductionGame::WriteTextFile(const std::string& path, const std::string& text)
{
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

std::map<int, std::string> TakeImages(const std::string& folder)
{
    std::map<int, std::string> images;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            char* end = nullptr;
            const long number = std::strtol(entry->d_name, &end, 10);
            // Digits must come first with exactly .png after them: 12.png gives 12, while .png and
            // 12a.png are passed over.
            if (end != entry->d_name && std::string(end) == ".png")
            {
                const std::string path = folder + "/" + entry->d_name;
                images[int(number)] = ReadTextFile(path, kReproductionLogBytes);
                // Removed so that the next run's images do not mix with these.
                unlink(path.c_str());
            }
        }
        closedir(dir);
    }
    return images;
}
