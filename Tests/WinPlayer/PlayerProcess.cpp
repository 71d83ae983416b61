/*
 * Forks and execs a player executable, waits for it to finish or ends it with a signal, and
 * returns its exit code, running time and captured output. Both public run functions go through
 * one worker and differ in whether they hand it a log path and marker to watch for. The child
 * writes to temporary files rather than pipes, so a talkative player can't block on a full pipe
 * while the parent merely waits. The small file helpers serve both this worker and the tests.
 */
#include "PlayerProcess.h"
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "PlatformDependent/Win/FileSystemServices.h"

bool CopyPlayerExecutable(const std::string& path)
{
    std::ifstream in(VORNA_PLAYER_EXECUTABLE, std::ios::binary);
    std::ofstream out(path, std::ios::binary);
    out << in.rdbuf();
    // Closing flushes the buffered bytes, so a failed write shows up in out.good() below.
    out.close();
    // Copying through rdbuf() leaves the state of in alone, so in.good() tells whether the source
    // opened. An empty source also fails, because inserting no characters sets failbit on out.
    return in.good() && out.good() && chmod(path.c_str(), 0755) == 0;
}

std::string ReadTextFile(const std::string& path)
{
    // A file that can't be opened gives "", the same as an empty one. The marker polling relies on
    // this, since the log may not exist yet.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

namespace
{
PlayerRun RunPlayerProcess(const std::string& executable, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment, double timeLimitSeconds,
                           const std::string& logPath, const std::string& marker, int stopSignal)
{
    // mkstemp and mkdtemp write the final name over the X's, so these must be writable arrays; the
    // names are used again for reading and removal.
    char outName[] = "/tmp/vorna_player_out_XXXXXX";
    char errName[] = "/tmp/vorna_player_err_XXXXXX";
    const int outFile = mkstemp(outName);
    const int errFile = mkstemp(errName);
    // The player's per-user files (its registry store) go to a folder of this run alone,
    // unless the caller names one.
    char dataHome[] = "/tmp/vorna_player_home_XXXXXX";
    const bool ownDataHome = mkdtemp(dataHome) != nullptr;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(outFile, 1);
        dup2(errFile, 2);
        if (ownDataHome)
            setenv("XDG_DATA_HOME", dataHome, 1);
        // Applied in order and after XDG_DATA_HOME, so a later entry overrides an earlier one and
        // the caller can override the folder.
        for (const std::string& entry : environment)
        {
            // Splits at the first '=', so "A=b=c" sets A to "b=c".
            const size_t equals = entry.find('=');
            if (equals == std::string::npos)
                unsetenv(entry.c_str());
            else
                setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(executable.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(executable.c_str(), argv.data());
        // Reached when execv fails. _exit keeps the forked copy from running the test program's
        // exit handlers or flushing its stdio buffers a second time; 127 is the shell's code for a
        // command not found.
        _exit(127);
    }
    PlayerRun run;
    int status = 0;
    if (child > 0 && timeLimitSeconds > 0)
    {
        // With WNOHANG, 0 means that the child is still running.
        while (waitpid(child, &status, WNOHANG) == 0)
        {
            const bool logged = !marker.empty() && ReadTextFile(logPath).find(marker) != std::string::npos;
            if (logged || std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > timeLimitSeconds)
            {
                // Set for a marker hit as well as for a time-out, so a caller that must tell them
                // apart has to look at the log.
                run.stopped = true;
                kill(child, stopSignal);
                // Reaps the signalled child, so status holds how it really ended.
                waitpid(child, &status, 0);
                break;
            }
            // Polls more slowly with a marker, because each round reads the whole log again.
            usleep(marker.empty() ? 20000 : 100000);
        }
        // A death by signal is reported the way a shell does: SIGTERM (15) gives 143.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    else if (child > 0 && waitpid(child, &status, 0) == child)
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(outFile);
    close(errFile);
    run.output = ReadTextFile(outName);
    run.errors = ReadTextFile(errName);
    unlink(outName);
    unlink(errName);
    if (ownDataHome)
        DeleteFileOrDirectory(dataHome);
    return run;
}
}

PlayerRun RunPlayer(const std::string& executable, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment, double timeLimitSeconds, int stopSignal)
{
    return RunPlayerProcess(executable, arguments, environment, timeLimitSeconds, std::string(), std::string(),
                            stopSignal);
}

PlayerRun RunPlayerUntilLogged(const std::string& executable, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment, const std::string& logPath,
                               const std::string& marker, double timeLimitSeconds, int stopSignal)
{
    return RunPlayerProcess(executable, arguments, environment, timeLimitSeconds, logPath, marker, stopSignal);
}
