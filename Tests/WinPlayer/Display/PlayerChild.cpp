/*
 * Runs a player as a child process from a temporary game folder and reads its log back. The folder
 * must be prepared first, since that copies the executable and has the builder tool write the data
 * that the child starts on. The child's process ID is the shared state: a start sets it, and a
 * finished wait resets it to -1 so that the destructor leaves the reaped process alone.
 */
#include "Tests/WinPlayer/Display/PlayerChild.h"
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include "Runtime/Threads/Thread.h"

extern char** environ;

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

PlayerChild::~PlayerChild()
{
    // With WNOHANG, waitpid gives 0 only while the child still runs; a child that has ended is
    // reaped by this same call.
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool PlayerChild::Start(const std::string& executable, const std::string& log, const std::vector<std::string>& options)
{
    std::vector<const char*> argv = {executable.c_str(), "-logfile", log.c_str()};
    for (const std::string& option : options)
        argv.push_back(option.c_str());
    argv.push_back(nullptr);
    return posix_spawn(&pid, executable.c_str(), nullptr, nullptr, const_cast<char**>(argv.data()), environ) == 0;
}

int PlayerChild::Wait(double timeoutSeconds)
{
    int status = 0;
    for (int i = 0; i < int(timeoutSeconds / 0.05); ++i)
    {
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            pid = -1;
            // A player ended by a signal has no exit code and gives -1, just like a timeout.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        Thread::Sleep(0.05);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
    return -1;
}

bool GameFolder::Prepare(const Edit* edits, int editCount)
{
    std::string description = ReadWholeFile(VORNA_SAMPLE_DESCRIPTION);
    for (int i = 0; i < editCount; ++i)
    {
        const std::string from = edits[i].from;
        const size_t at = description.find(from);
        if (at == std::string::npos)
            return false;
        // Only the first match is replaced, and later edits search the text already changed.
        description.replace(at, from.size(), edits[i].to);
    }
    return Build(description);
}

bool GameFolder::PrepareFrom(const std::string& descriptionPath)
{
    const std::string description = ReadWholeFile(descriptionPath);
    return !description.empty() && Build(description);
}

bool GameFolder::Build(const std::string& description)
{
    std::ifstream player(VORNA_PLAYER_EXECUTABLE, std::ios::binary);
    std::ofstream copy(Executable(), std::ios::binary);
    copy << player.rdbuf();
    copy.close();
    // Copying through streams carries the bytes but not the execute permission.
    chmod(Executable().c_str(), 0755);
    mkdir(DataFolder().c_str(), 0755);
    for (const char* folder : {"Mono", "Managed"})
        if (symlink((std::string(VORNA_SAMPLE_DATA_FOLDER) + "/" + folder).c_str(), (DataFolder() + "/" + folder).c_str()) != 0)
            return false;
    // The temporary stream closes at the end of this statement, so the tool reads a complete file.
    std::ofstream(Root() + "/game.desc") << description;
    const std::string command = std::string(VORNA_DATA_FOLDER_BUILDER) + " " + Root() + "/game.desc " + DataFolder() + " SampleGame.dll";
    return std::system(command.c_str()) == 0;
}
