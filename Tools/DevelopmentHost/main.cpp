// VornaDevelopmentHost: a development host stand-in for trying the player connection by hand.
//   VornaDevelopmentHost [--port N]      accept a player that connects to 127.0.0.1:N (54999)
//   VornaDevelopmentHost --discover [--interface ADDRESS]
//                                        wait for a listening player's announcement and connect
// Prints each forwarded log line and one line per profiler frame it decodes; exits with 0 when
// the player said goodbye, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Tools/DevelopmentHost/DevelopmentHostSession.h"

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
    int socket = -1;
    if (discover)
    {
        DevelopmentHost::Announcement announcement;
        if (DevelopmentHost::WaitForAnnouncement(interfaceAddress.c_str(), kWaitSeconds, announcement, error))
        {
            std::printf("found: %s\n", announcement.text.c_str());
            socket = DevelopmentHost::ConnectTo(announcement.ip == "0.0.0.0" ? "127.0.0.1" : announcement.ip,
                                                announcement.port, 30.0, error);
        }
    }
    else
    {
        socket = DevelopmentHost::AcceptOne("127.0.0.1", uint16_t(port), kWaitSeconds, error, [port] {
            std::printf("waiting for a player on 127.0.0.1:%lu\n", port);
            std::fflush(stdout);
        });
    }
    if (socket < 0)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    DevelopmentHost::Session session;
    const bool goodbye = DevelopmentHost::RunSession(socket, 24 * 3600.0, session, [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
    for (const std::string& problem : session.errors)
        std::fprintf(stderr, "%s\n", problem.c_str());
    std::printf("%s after %zu log lines and %zu frames\n", goodbye ? "the player said goodbye" : "the connection ended",
                session.logLines.size(), session.frames.size());
    return goodbye ? 0 : 1;
}
