#include "Tests/Export/TestHttpServer.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
const char kPython[] = "/usr/bin/python3";

bool WaitForExit(pid_t pid, int timeoutMs, int& status)
{
    for (int waited = 0; waited <= timeoutMs; waited += 10)
    {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return true;
        if (done < 0 && errno != EINTR)
            return false;
        usleep(10000);
    }
    return false;
}
}

TestHttpServer::TestHttpServer(const TestHttpServerOptions& options)
{
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        return;
    if (pipe2(output, O_CLOEXEC) != 0)
    {
        close(input[0]);
        close(input[1]);
        return;
    }
    std::vector<std::string> args = {kPython, VORNA_TEST_HTTP_SERVER};
    if (!options.filesFolder.empty())
        args.insert(args.end(), {"--files", options.filesFolder});
    if (!options.certificate.empty())
    {
        args.insert(args.end(), {"--cert", options.certificate, "--key", options.key});
        m_TLS = true;
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    const int spawned = posix_spawn(&m_Pid, kPython, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    m_Input = input[1];
    if (spawned != 0)
    {
        m_Pid = -1;
        close(output[0]);
        return;
    }
    // The server prints its port once it listens; give it up to 20 s on a busy machine.
    std::string line;
    for (int waited = 0; waited < 20000 && line.find('\n') == std::string::npos;)
    {
        pollfd fd = {output[0], POLLIN, 0};
        const int ready = poll(&fd, 1, 100);
        waited += 100;
        if (ready <= 0)
            continue;
        char buffer[64];
        const ssize_t n = read(output[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        line.append(buffer, size_t(n));
    }
    close(output[0]);
    if (line.compare(0, 5, "PORT ") == 0)
        m_Port = std::atoi(line.c_str() + 5);
}

TestHttpServer::~TestHttpServer()
{
    if (m_Input >= 0)
        close(m_Input);
    if (m_Pid > 0)
    {
        int status = 0;
        if (!WaitForExit(m_Pid, 5000, status))
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, &status, 0);
        }
    }
}

std::string TestHttpServer::URL(const std::string& path) const
{
    return std::string(m_TLS ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port) + path;
}

bool RunProgram(const char* const* argv)
{
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    if (!WaitForExit(pid, 60000, status))
    {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakeSelfSignedCertificate(const std::string& folder, std::string& certificate, std::string& key)
{
    certificate = folder + "/server.crt";
    key = folder + "/server.key";
    const char* argv[] = {"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                          "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                          "-keyout", key.c_str(), "-out", certificate.c_str(), nullptr};
    return RunProgram(argv);
}

void ClearProxyEnvironment()
{
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY", "VORNA_PROXYSERVER"})
        unsetenv(name);
}
