#pragma once
// A development host stand-in for the player connection: finds a listening player by its
// announcement or accepts one that connects, switches the player's profiler on and collects what
// the player sends (forwarded log lines, profiler frame records decoded by the frame record
// reader) until the player says goodbye or closes the connection. Standard library and POSIX
// sockets only, so the tool builds without the engine.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "Tests/Profiler/FrameRecordReader.h"

namespace DevelopmentHost
{
enum : uint16_t
{
    kMessageMagic = 0x4E8F,
    kProfilerFrameMessage = 0x20,
    kEnableProfilerMessage = 0x21,
    kConsoleOutputMessage = 0x64,
    kLogMessage = 0x65,
    kQuitMessage = 0x12D
};
enum : uint16_t
{
    kMulticastPort = 54997,
    kDirectConnectPort = 54999
};
// A payload above this is taken for a damaged stream (the player's own receive limit).
const uint32_t kMaxPayloadBytes = 8u << 20;

struct Announcement
{
    std::string ip;
    uint16_t port = 0;
    uint32_t guid = 0;
    std::string text;
};
// Reads the fields of one announcement text; false when it is not one.
bool ParseAnnouncement(const char* text, Announcement& out);
// Joins the players' multicast group on the interface with that address and waits up to the
// timeout for an announcement.
bool WaitForAnnouncement(const char* interfaceAddress, double timeoutSeconds, Announcement& out, std::string& error);
// A socket connected to ip:port, or -1.
int ConnectTo(const std::string& ip, uint16_t port, double timeoutSeconds, std::string& error);
// A socket listening on address:port, or -1.
int ListenOn(const char* address, uint16_t port, std::string& error);
// The next player connecting to the listening socket within the timeout: its socket, or -1.
int AcceptFrom(int listener, double timeoutSeconds);

struct Session
{
    std::vector<std::string> logLines;              // 0x64 and 0x65 payloads, in order
    std::vector<std::vector<uint32_t>> frameWords;  // each frame record as it arrived
    std::vector<ReadFrameRecord> frames;            // the same, decoded
    std::vector<std::string> errors;                // records that do not decode, bad headers
    bool sawQuit = false;
};
// Called with one printable line per log line and per frame, as each arrives.
using LineReport = std::function<void(const std::string& line)>;
// Sends the enable-profiler message, then reads until the goodbye message, the end of the
// connection or the timeout; closes the socket. True when the player said goodbye.
bool RunSession(int socket, double timeoutSeconds, Session& session, const LineReport& report);
}  // namespace DevelopmentHost
