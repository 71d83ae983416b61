#pragma once
// A stand-in service of the tests as a child process on a port the system picks: started with
// "-port 0" and further arguments, its port read from the "listening on port N" line it prints,
// ended (SIGTERM, then waited for) when the object goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Tests/Utilities/PollUntil.h"

class StandInProcess
{
public:
    StandInProcess(const char* program, std::vector<std::string> arguments = {})
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        std::vector<std::string> all = {program, "-port", "0"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            std::vector<char*> argv;
            for (std::string& argument : all)
                argv.push_back(&argument[0]);
            argv.push_back(nullptr);
            execv(program, argv.data());
            _exit(127);
        }
        close(pipeEnds[1]);
        m_Output = pipeEnds[0];
        fcntl(m_Output, F_SETFL, O_NONBLOCK);
        if (m_Pid < 0)
            return;
        PollUntil([this] { return m_Port != 0 || Ended(); }, [this] { ReadOutput(); });
    }
    ~StandInProcess()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            int status = 0;
            waitpid(m_Pid, &status, 0);
        }
        if (m_Output >= 0)
            close(m_Output);
    }
    // The service's port; 0 when it did not start.
    uint16_t GetPort() const { return m_Port; }
    // Everything the service printed so far.
    const std::string& Output()
    {
        ReadOutput();
        return m_Text;
    }

private:
    bool Ended()
    {
        int status = 0;
        if (m_Pid <= 0 || waitpid(m_Pid, &status, WNOHANG) != m_Pid)
            return m_Pid <= 0;
        m_Pid = -1;
        return true;
    }
    void ReadOutput()
    {
        pollfd readable = {m_Output, POLLIN, 0};
        if (poll(&readable, 1, 10) <= 0)
            return;
        char buffer[512];
        const ssize_t got = read(m_Output, buffer, sizeof buffer);
        if (got > 0)
            m_Text.append(buffer, size_t(got));
        const size_t at = m_Text.find("listening on port ");
        unsigned port = 0;
        if (m_Port == 0 && at != std::string::npos && m_Text.find('\n', at) != std::string::npos &&
            std::sscanf(m_Text.c_str() + at, "listening on port %u", &port) == 1 && port > 0 && port <= 0xFFFF)
            m_Port = uint16_t(port);
    }

    pid_t m_Pid = -1;
    int m_Output = -1;
    uint16_t m_Port = 0;
    std::string m_Text;
};
