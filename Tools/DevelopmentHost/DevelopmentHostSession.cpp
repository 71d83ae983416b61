/*
 * Speaks the host side of a framed message protocol over POSIX sockets, with poll and a
 * steady-clock deadline bounding the waits for incoming data. A stream socket comes either from
 * ConnectTo, whose address can be taken from WaitForAnnouncement, or from ListenOn followed by
 * AcceptFrom. RunSession then takes the socket over and closes it at the end. Incoming bytes pass
 * through ReadExactly and the header check into the caller's Session. The code here keeps no
 * global state, so what a session gathers lives in the Session passed in.
 */
#include "Tools/DevelopmentHost/DevelopmentHostSession.h"
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace DevelopmentHost
{
namespace
{
using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as "wait forever".
int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

Clock::time_point DeadlineAfter(double seconds)
{
    return Clock::now() + std::chrono::milliseconds(long(seconds * 1000.0));
}

// Waits until the socket is readable (true) or the deadline passes.
bool WaitReadable(int socket, Clock::time_point deadline)
{
    // A signal can interrupt poll, so the loop retries with the time still left instead of the
    // full timeout. Once the deadline has passed, poll still runs with 0 and reports data that is
    // already queued.
    for (;;)
    {
        pollfd p = {socket, POLLIN, 0};
        const int ready = poll(&p, 1, MillisecondsLeft(deadline));
        // Readiness also covers a hang-up or socket error; the recv or accept that follows finds
        // out which.
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// TCP may deliver a message in pieces, so this loops until size bytes have arrived. One deadline
// covers all the pieces. On false, into may be partly filled and the stream position is lost, so
// the caller has to stop reading.
bool ReadExactly(int socket, void* into, size_t size, Clock::time_point deadline)
{
    char* at = static_cast<char*>(into);
    while (size > 0)
    {
        if (!WaitReadable(socket, deadline))
            return false;
        const ssize_t got = recv(socket, at, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed the connection.
        if (got <= 0)
            return false;
        at += got;
        size -= size_t(got);
    }
    return true;
}

bool SendMessage(int socket, uint16_t id, const void* payload, uint32_t size)
{
    // The magic and id go out low byte first, the size in host byte order. On a little-endian host
    // the enable message's header is 8F 4E 21 00 04 00 00 00.
    unsigned char header[8] = {uint8_t(kMessageMagic), uint8_t(kMessageMagic >> 8), uint8_t(id), uint8_t(id >> 8)};
    std::memcpy(header + 4, &size, 4);
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would by default end the process. A short send counts as failure.
    return send(socket, header, 8, MSG_NOSIGNAL) == 8 &&
           (size == 0 || send(socket, payload, size, MSG_NOSIGNAL) == ssize_t(size));
}

bool MakeAddress(const std::string& ip, uint16_t port, sockaddr_in& out)
{
    std::memset(&out, 0, sizeof(out));
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return inet_pton(AF_INET, ip.c_str(), &out.sin_addr) == 1;
}

// A log payload as text: the player sends no terminating NUL, but one is cut if present.
std::string PayloadText(const std::vector<unsigned char>& payload)
{
    std::string text(payload.begin(), payload.end());
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n'))
        text.pop_back();
    return text;
}
}  // namespace

bool ParseAnnouncement(const char* text, Announcement& out)
{
    char ip[64] = {}, id[256] = {};
    unsigned long port = 0, flags = 0, guid = 0, editor = 0;
    int version = 0, debug = 0;
    // The widths leave room for the terminating NUL. All eight fields must match, though only some
    // are kept, and out is untouched on failure.
    if (std::sscanf(text, "[IP] %63s [Port] %lu [Flags] %lu [Guid] %lu [EditorId] %lu [Version] %d [Id] %255s [Debug] %d",
                    ip, &port, &flags, &guid, &editor, &version, id, &debug) != 8 ||
        port == 0 || port > 65535)
        return false;
    out.ip = ip;
    out.port = uint16_t(port);
    out.guid = uint32_t(guid);
    out.text = text;
    return true;
}

bool WaitForAnnouncement(const char* interfaceAddress, double timeoutSeconds, Announcement& out, std::string& error)
{
    const int receiver = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (receiver < 0)
    {
        error = std::string("no socket: ") + std::strerror(errno);
        return false;
    }
    const int one = 1;
    // Lets several receivers on this machine share the multicast port.
    setsockopt(receiver, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address;
    MakeAddress("0.0.0.0", kMulticastPort, address);
    ip_mreq membership = {};
    inet_pton(AF_INET, "225.0.0.222", &membership.imr_multiaddr);
    inet_pton(AF_INET, interfaceAddress, &membership.imr_interface);
    bool found = false;
    if (bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        error = std::string("cannot bind the announcement port: ") + std::strerror(errno);
    else if (setsockopt(receiver, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) != 0)
        error = std::string("cannot join the announcement group: ") + std::strerror(errno);
    else
    {
        const Clock::time_point deadline = DeadlineAfter(timeoutSeconds);
        char text[1024];
        error = "no announcement in time";
        // The deadline spans all datagrams, so unrelated traffic cannot prolong the wait. The
        // error text is set beforehand and stays set on success, so it only means something when
        // the result is false.
        while (!found && WaitReadable(receiver, deadline))
        {
            const ssize_t got = recv(receiver, text, sizeof(text) - 1, 0);
            // An empty datagram gives 0 here, which for UDP does not mean a closed connection.
            if (got <= 0)
                continue;
            text[got] = '\0';
            found = ParseAnnouncement(text, out);
        }
    }
    close(receiver);
    return found;
}

int ConnectTo(const std::string& ip, uint16_t port, double timeoutSeconds, std::string& error)
{
    sockaddr_in address;
    if (!MakeAddress(ip, port, address))
    {
        error = "not an address: " + ip;
        return -1;
    }
    const Clock::time_point deadline = DeadlineAfter(timeoutSeconds);
    // At least one attempt is made, even with a zero timeout. Each attempt uses a new socket,
    // since the state of one whose connect failed is unspecified.
    do
    {
        const int s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
            return s;
        // Built before close, which may change errno.
        error = std::string("cannot connect: ") + std::strerror(errno);
        if (s >= 0)
            close(s);
        usleep(50000);
    } while (MillisecondsLeft(deadline) > 0);
    return -1;
}

int ListenOn(const char* addressText, uint16_t port, std::string& error)
{
    sockaddr_in address;
    if (!MakeAddress(addressText, port, address))
    {
        error = std::string("not an address: ") + addressText;
        return -1;
    }
    const int listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener < 0)
    {
        error = std::string("no socket: ") + std::strerror(errno);
        return -1;
    }
    const int one = 1;
    // Allows a restart to bind while connections of an earlier run linger in TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 4) != 0)
    {
        error = std::string("cannot listen: ") + std::strerror(errno);
        close(listener);
        return -1;
    }
    return listener;
}

// The listener stays open, so this can be called repeatedly with a short timeout to poll for more
// players. A timeout and a failed accept both give -1.
int AcceptFrom(int listener, double timeoutSeconds)
{
    return WaitReadable(listener, DeadlineAfter(timeoutSeconds)) ? accept(listener, nullptr, nullptr) : -1;
}

// Expects a fresh Session: with sawQuit already set nothing would be read. The report callback
// runs on the calling thread, between reads.
bool RunSession(int socket, double timeoutSeconds, Session& session, const LineReport& report)
{
    const uint32_t enable = 1;
    if (!SendMessage(socket, kEnableProfilerMessage, &enable, sizeof(enable)))
        session.errors.push_back("the enable-profiler message could not be sent");
    // One deadline limits the whole session, not each message.
    const Clock::time_point deadline = DeadlineAfter(timeoutSeconds);
    std::vector<unsigned char> payload;
    unsigned char header[8];
    while (!session.sawQuit && ReadExactly(socket, header, sizeof(header), deadline))
    {
        const uint16_t magic = uint16_t(header[0] | header[1] << 8), id = uint16_t(header[2] | header[3] << 8);
        uint32_t size = 0;
        std::memcpy(&size, header + 4, 4);
        // Checked before the resize, so a damaged size cannot cause a huge allocation. Nothing
        // marks where the next message starts, so a bad header ends the session.
        if (magic != kMessageMagic || size > kMaxPayloadBytes)
        {
            session.errors.push_back("a message header with magic " + std::to_string(magic) + " and size " +
                                     std::to_string(size) + " ends the session");
            break;
        }
        // The payload is read before the id is looked at, so messages with unknown ids are skipped
        // and the stream stays aligned on the next header.
        payload.resize(size);
        if (size > 0 && !ReadExactly(socket, payload.data(), size, deadline))
            break;
        if (id == kConsoleOutputMessage || id == kLogMessage)
        {
            // The player forwards each entry twice: its log entry and the console text it printed.
            session.logLines.push_back(PayloadText(payload));
            report((id == kLogMessage ? "log: " : "console: ") + session.logLines.back());
        }
        else if (id == kProfilerFrameMessage)
        {
            // Copied into words because the byte buffer is not typed as uint32_t. A size of 10
            // would give 2 words, but the remainder check below rejects it before decoding.
            std::vector<uint32_t> words(size / 4);
            if (!words.empty())
                std::memcpy(words.data(), payload.data(), words.size() * 4);
            ReadFrameRecord record;
            const std::string problem = size % 4 != 0 ? std::string("a size that is not whole words")
                                                      : ReadRecord(words.data(), words.size(), record);
            if (!problem.empty())
            {
                // The number counts decoded frames only, so after a failure the next good frame
                // reports the same number.
                session.errors.push_back("frame " + std::to_string(session.frames.size()) + ": " + problem);
                report("frame " + std::to_string(session.frames.size()) + " does not decode: " + problem);
                continue;
            }
            // Both vectors grow together, keeping raw words and decoded record at the same index.
            session.frameWords.push_back(std::move(words));
            session.frames.push_back(record);
            // The root sample (no marker) holds the frame's time in microseconds.
            char time[32] = "no samples";
            // For example, 16670 microseconds prints as "16.67 ms".
            if (!record.samples.empty())
                std::snprintf(time, sizeof(time), "%.2f ms", record.samples[0].time / 1000.0);
            report("frame " + std::to_string(session.frames.size() - 1) + ": " + std::to_string(record.samples.size()) +
                   " samples, " + time);
        }
        else if (id == kQuitMessage)
            session.sawQuit = true;
    }
    close(socket);
    return session.sawQuit;
}
}  // namespace DevelopmentHost
