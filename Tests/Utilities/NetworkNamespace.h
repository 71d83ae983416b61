#pragma once
// Test support for a forked child: moves it into a network namespace of its own and runs the
// commands that set the namespace up, so nothing a test sends leaves the machine and no port is
// shared with another run. Where that cannot be done here the child exits with one of the two
// codes below, and the parent skips.
#include <sched.h>
#include <unistd.h>
#include <cstdlib>
#include <string>

enum
{
    kNoNetworkNamespace = 100,
    kNoNetworkNamespaceSetup = 101
};

// By default: the loopback interface up with the multicast route on it.
inline void EnterNetworkNamespaceOrExit(const std::string& setup = "ip link set lo up && ip route add 224.0.0.0/4 dev lo")
{
    if (unshare(CLONE_NEWNET) != 0)
        _exit(kNoNetworkNamespace);
    if (std::system((setup + " 2>/dev/null").c_str()) != 0)
        _exit(kNoNetworkNamespaceSetup);
}

// In the parent: the child's exit code says it could not make its namespace.
inline bool NoNetworkNamespace(int exitCode)
{
    return exitCode == kNoNetworkNamespace || exitCode == kNoNetworkNamespaceSetup;
}
