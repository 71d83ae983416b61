/*
 * Spawns the player as a child that inherits this process's environment, then polls until it ends
 * or its time is up. A nonzero pid from a start goes to one wait call, which reaps the child on
 * either path.
 */
#include "Tests/GfxDevice/OpenGLWindow/PlayerProcess.h"
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include "Runtime/Threads/Thread.h"

extern char** environ;

pid_t StartPlayer(const std::vector<std::string>& arguments)
{
    return StartPlayerAt(VORNA_PLAYER_EXECUTABLE, arguments);
}

pid_t StartPlayerAt(const std::string& executable, const std::vector<std::string>& arguments)
{
    // The entries point into executable and arguments, which outlive the spawn call.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    return pid;
}

bool WaitForPlayerExitZero(pid_t pid, double timeoutSeconds, bool* ended)
{
    int status = -1;
    bool done = false;
    // One poll per 0.05 s: 30.0 gives 600 attempts, and anything under 0.05 gives none, so the
    // player is killed at once.
    const int attempts = int(timeoutSeconds / 0.05);
    for (int attempt = 0; attempt < attempts && !done; ++attempt)
    {
        done = waitpid(pid, &status, WNOHANG) == pid;
        if (!done)
            Thread::Sleep(0.05);
    }
    if (!done)
    {
        kill(pid, SIGKILL);
        // Reaps the killed child so no zombie stays; done remains false, and with it the result,
        // whatever the status.
        waitpid(pid, &status, 0);
    }
    if (ended != nullptr)
        *ended = done;
    return done && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ReadTextFile(const std::string& path, size_t maxBytes)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0 && text.size() < maxBytes)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}
