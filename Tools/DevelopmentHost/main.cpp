// VornaDevelopmentHost: a development host stand-in for trying the player connection by hand.
//   VornaDevelopmentHost [--port N]      accept the players that connect to 127.0.0.1:N (54999)
//   VornaDevelopmentHost --discover [--interface ADDRESS]
//                                        wait for a listening player's announcement and connect
// Prints each forwarded log line and one line per profiler frame it decodes (with several
// players, each line names its player); ends once every player it served has gone, with 0 when
// each of them said goodbye, 1 otherwise.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Tools/DevelopmentHost/DevelopmentHostSession.h"

namespace
{
std::mutex s_OutputLock;

void Print(const std::string& line)
{
    std::lock_guard<std::mutex> lock(s_OutputLock);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// One player's session to its end; true when it said goodbye.
bool Serve(int socket, const std::string& prefix)
{
    DevelopmentHost::Session session;
    const bool goodbye =
        DevelopmentHost::RunSession(socket, 24 * 3600.0, session, [&](const std::string& line) { Print(prefix + line); });
    for (const std::string& problem : session.errors)
        Print(prefix + problem);
    Print(prefix + (goodbye ? "the player said goodbye" : "the connection ended") + " after " +
          std::to_string(session.logLines.size()) + " log lines and " + std::to_string(session.frames.size()) +
          " frames");
    return goodbye;
}
}  // namespace

int main(int argc, char** argv)
{
    bool discover = false;
    unsigned long port = DevelopmentHost::kDirectConnectPort;
    std::string interfaceAddress = "0.0.0.0";
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--discover") == 0)
            discover = true;
        else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc)
            port = std::strtoul(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--interface") == 0 && i + 1 < argc)
            interfaceAddress = argv[++i];
        else
            port = 0;
        if (port == 0 || port > 65535)
        {
            std::fprintf(stderr, "usage: %s [--port N] | --discover [--interface ADDRESS]\n", argv[0]);
            return 2;
        }
    }
    const double kWaitSeconds = 600.0;
    std::string error;
    if (discover)
    {
        DevelopmentHost::Announcement announcement;
        int socket = -1;
        if (DevelopmentHost::WaitForAnnouncement(interfaceAddress.c_str(), kWaitSeconds, announcement, error))
        {
            Print("found: " + announcement.text);
            socket = DevelopmentHost::ConnectTo(announcement.ip == "0.0.0.0" ? "127.0.0.1" : announcement.ip,
                                                announcement.port, 30.0, error);
        }
        if (socket < 0)
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return Serve(socket, "") ? 0 : 1;
    }
    const int listener = DevelopmentHost::ListenOn("127.0.0.1", uint16_t(port), error);
    if (listener < 0)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Print("waiting for a player on 127.0.0.1:" + std::to_string(port));
    std::vector<std::thread> sessions;
    std::atomic<int> running{0}, failed{0};
    const int first = DevelopmentHost::AcceptFrom(listener, kWaitSeconds);
    if (first < 0)
    {
        std::fprintf(stderr, "no player connected in time\n");
        close(listener);
        return 1;
    }
    // Players that connect while one is served get a session of their own.
    for (int socket = first; socket >= 0 || running.load() > 0; socket = DevelopmentHost::AcceptFrom(listener, 0.2))
    {
        if (socket < 0)
            continue;
        const std::string prefix = "[player " + std::to_string(sessions.size() + 1) + "] ";
        ++running;
        sessions.emplace_back([socket, prefix, &running, &failed] {
            if (!Serve(socket, prefix))
                ++failed;
            --running;
        });
    }
    for (std::thread& session : sessions)
        session.join();
    close(listener);
    return failed.load() == 0 ? 0 : 1;
}
